#pragma once
// Additions to QList<T>: bounds-safe and neighbour access, mapping, trimming texts, and the random
// operations the study code uses to pick and shuffle cards (their algorithms are fixed, so that a
// seeded generator gives the same choices everywhere).
//
// "Missing" values: for QList<std::shared_ptr<U>> a null pointer is missing, for
// QList<std::optional<U>> nullopt is; other element types have no missing value. Results that may
// be missing are PMOptional<T>: the null pointer, nullopt, or std::optional<T> respectively.
//
// Randomness: every random operation takes a generator of 32-bit values, by default the
// process-wide one (pmSharedRandomGenerator(), thread-safe). Tests pass a seeded QRandomGenerator
// or a scripted generator of their own, which must not be shared between threads. The functions
// themselves are pure apart from the generator and may run on any thread.

#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>

template <typename T> struct PMElementTraits {
    using Optional = std::optional<T>;
    static bool isMissing(const T&) { return false; }
    static bool isPresent(const Optional& o) { return o.has_value(); }
    static const T& value(const Optional& o) { return *o; }
};

template <typename U> struct PMElementTraits<std::shared_ptr<U>> {
    using Optional = std::shared_ptr<U>;
    static bool isMissing(const std::shared_ptr<U>& p) { return !p; }
    static bool isPresent(const Optional& p) { return p != nullptr; }
    static const Optional& value(const Optional& p) { return p; }
};

template <typename U> struct PMElementTraits<std::optional<U>> {
    using Optional = std::optional<U>;
    static bool isMissing(const std::optional<U>& o) { return !o.has_value(); }
    static bool isPresent(const Optional& o) { return o.has_value(); }
    static const Optional& value(const Optional& o) { return o; }
};

template <typename T> using PMOptional = typename PMElementTraits<T>::Optional;

// A source of uniformly distributed 32-bit values (QRandomGenerator, std::mt19937, a test's script).
// clang-format off
template <typename G>
concept PMRandomBits32 = std::uniform_random_bit_generator<G> && (G::min() == 0) && (G::max() == 0xFFFFFFFFu);
// clang-format on

using PMRandomGenerator = QRandomGenerator;

// The process-wide generator, securely seeded and safe to use from any thread.
inline PMRandomGenerator& pmSharedRandomGenerator()
{
    return *QRandomGenerator::global();
}

// The element at a signed index; nothing when the index is negative or not below the count.
template <typename T> PMOptional<T> pmBoundsSafeObjectAtIndex(const QList<T>& list, qint64 index)
{
    if (index < 0 || index >= list.size())
        return {};
    return list.at(index);
}

// The first element; nothing for an empty list.
template <typename T> PMOptional<T> pmFirstObject(const QList<T>& list)
{
    return pmBoundsSafeObjectAtIndex(list, 0);
}

// The elements from a signed index to the end; empty when the index is negative or not below the count.
template <typename T> QList<T> pmSubarrayStartingAtIndex(const QList<T>& list, qint64 index)
{
    if (index < 0 || index >= list.size())
        return {};
    return list.mid(index);
}

// The element after the first occurrence of `object`; past the last element, the first one when
// `rotate` is true, else nothing. Nothing when the object is missing or not in the list.
template <typename T>
PMOptional<T> pmObjectAfter(const QList<T>& list, const std::type_identity_t<PMOptional<T>>& object, bool rotate)
{
    using Traits = PMElementTraits<T>;
    if (!Traits::isPresent(object))
        return {};
    const qsizetype i = list.indexOf(Traits::value(object));
    if (i < 0)
        return {};
    if (i + 1 < list.size())
        return list.at(i + 1);
    return rotate ? PMOptional<T>(list.first()) : PMOptional<T> {};
}

// The element before the first occurrence of `object`; before the first element, the last one when
// `rotate` is true, else nothing. Nothing when the object is missing or not in the list.
template <typename T>
PMOptional<T> pmObjectBefore(const QList<T>& list, const std::type_identity_t<PMOptional<T>>& object, bool rotate)
{
    using Traits = PMElementTraits<T>;
    if (!Traits::isPresent(object))
        return {};
    const qsizetype i = list.indexOf(Traits::value(object));
    if (i < 0)
        return {};
    if (i > 0)
        return list.at(i - 1);
    return rotate ? PMOptional<T>(list.last()) : PMOptional<T> {};
}

// The texts trimmed of white space and line breaks at both ends, empty results dropped, order kept.
QStringList pmArrayByTrimmingStringsAndRemovingEmptyOnes(const QStringList& list);

// The block's results for each element in order, missing results left out. The block takes an
// element and returns std::optional<R>.
template <typename T, typename Block> auto pmMap(const QList<T>& list, Block&& block)
{
    using Result = std::invoke_result_t<Block&, const T&>;
    using R = typename Result::value_type;
    QList<R> mapped;
    mapped.reserve(list.size());
    for (const T& element : list)
        if (Result r = block(element))
            mapped.append(std::move(*r));
    return mapped;
}

// An element chosen uniformly at random; nothing for an empty list.
template <typename T, PMRandomBits32 Rng = PMRandomGenerator>
PMOptional<T> pmRandomObject(const QList<T>& list, Rng& rng = pmSharedRandomGenerator())
{
    if (list.isEmpty())
        return {};
    std::uniform_int_distribution<quint64> draw(0, quint64(list.size()) - 1);
    return list.at(qsizetype(draw(rng)));
}

// Decides whether a candidate is refused, given the elements chosen so far.
template <typename T> using PMRejectBlock = std::function<bool(const T& candidate, const QList<T>& chosen)>;

// Up to n distinct random elements that `reject` (when given) does not refuse, in the order chosen.
// n is compared as an unsigned number, so a negative n asks for as many as can be found. Missing
// elements and elements equal to one already chosen are refused too. The loop draws unbiased
// indexes until it has n elements or every index has been refused at least once.
template <typename T, PMRandomBits32 Rng = PMRandomGenerator>
QList<T> pmSubarrayWith(const QList<T>& list, qint64 n, const std::type_identity_t<PMRejectBlock<T>>& reject,
    Rng& rng = pmSharedRandomGenerator())
{
    QList<T> chosen;
    if (list.isEmpty())
        return chosen;
    QSet<qsizetype> rejected;
    std::uniform_int_distribution<quint64> draw(0, quint64(list.size()) - 1);
    while (quint64(chosen.size()) < quint64(n)) {
        if (rejected.size() == list.size())
            break;
        const qsizetype index = qsizetype(draw(rng));
        const T& candidate = list.at(index);
        if (PMElementTraits<T>::isMissing(candidate) || chosen.contains(candidate)
            || (reject && reject(candidate, chosen)))
            rejected.insert(index);
        else
            chosen.append(candidate);
    }
    return chosen;
}

// As above, refusing every element that `except` contains; a missing exception list refuses nothing.
template <typename T, PMRandomBits32 Rng = PMRandomGenerator>
QList<T> pmSubarrayWith(const QList<T>& list, qint64 n, const std::type_identity_t<std::optional<QList<T>>>& except,
    Rng& rng = pmSharedRandomGenerator())
{
    PMRejectBlock<T> reject;
    if (except)
        reject = [&except](const T& candidate, const QList<T>&) { return except->contains(candidate); };
    return pmSubarrayWith(list, n, reject, rng);
}

// Appends the object unless it is missing.
template <typename T> void pmAddObjectIfNotNil(QList<T>& list, const std::type_identity_t<PMOptional<T>>& object)
{
    using Traits = PMElementTraits<T>;
    if (Traits::isPresent(object))
        list.append(Traits::value(object));
}

// Shuffles in place: for each position i in order, exchanges the elements at i and
// i + (r mod (count - i)), r a fresh random 32-bit value. (The modulo keeps the fixed algorithm,
// slight bias included.)
template <typename T, PMRandomBits32 Rng = PMRandomGenerator>
void pmShuffle(QList<T>& list, Rng& rng = pmSharedRandomGenerator())
{
    const qsizetype count = list.size();
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 r = static_cast<quint32>(rng());
        list.swapItemsAt(i, i + qsizetype(r % quint64(count - i)));
    }
}

// Removes and returns the element at r mod count, r a fresh random 32-bit value; nothing when empty.
template <typename T, PMRandomBits32 Rng = PMRandomGenerator>
PMOptional<T> pmRemoveRandomObject(QList<T>& list, Rng& rng = pmSharedRandomGenerator())
{
    if (list.isEmpty())
        return {};
    const quint32 r = static_cast<quint32>(rng());
    return list.takeAt(qsizetype(r % quint64(list.size())));
}
