#include "LWCardRecordSlices.h"

#include "LWCardRecordBlock.h"
#include "LWCardWalk.h"
#include "LWParallel.h"
#include "LWStudyCard.h"

#include "RVDocumentSchema.h"
#include "RVRecordBytes.h"
#include "RVSnappy.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <snappy.h>
#include <typeinfo>

namespace {

// Encoding fewer cards than this on a thread of its own costs more than it saves.
constexpr qsizetype kMinimumCardsPerThread = 4096;
constexpr int kMostThreads = 8;

// The length in bytes of the varint at the start of snappy's output (at most five for 32 bits).
qsizetype varintLength(const QByteArray& bytes)
{
    qsizetype length = 0;
    while (length < bytes.size() && (uchar(bytes.at(length)) & 0x80))
        ++length;
    return length + 1;
}

// snappy's output without its length preamble: the elements, which the slices' joined stream takes
// as they are. Dropping the front of a QByteArray moves no bytes.
QByteArray elementsOf(QByteArray compressed)
{
    if (!compressed.isEmpty())
        compressed.remove(0, varintLength(compressed));
    return compressed;
}

void appendVarint(QByteArray& out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(uchar(value) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// The records [data, data + size) compressed in blocks of LWCardRecordBlock::kBlockBytes, their
// elements joined one after the other into the slice's compressed bytes, each block sharing them.
bool compressInBlocks(const char* data, quint64 size, QByteArray& compressed,
    std::vector<std::shared_ptr<LWCardRecordBlock>>& blocks)
{
    compressed = QByteArray();
    blocks.clear();
    if (size == 0)
        return true;
    if (size > RVSnappy::kMaxUncompressedLength)
        return false;
    constexpr quint64 kBlockBytes = quint64(LWCardRecordBlock::kBlockBytes);
    const quint64 blockCount = (size + kBlockBytes - 1) / kBlockBytes;
    try {
        QByteArray joined(qsizetype(snappy::MaxCompressedLength(size_t(size)) + 32 * blockCount), Qt::Uninitialized);
        std::vector<char> piece(snappy::MaxCompressedLength(size_t(kBlockBytes)));
        std::vector<std::pair<qsizetype, qsizetype>> places;
        places.reserve(size_t(blockCount));
        qsizetype used = 0;
        for (quint64 at = 0; at < size; at += kBlockBytes) {
            const size_t length = size_t(std::min(kBlockBytes, size - at));
            size_t written = 0;
            snappy::RawCompress(data + at, length, piece.data(), &written);
            const QByteArray output = QByteArray::fromRawData(piece.data(), qsizetype(written));
            const qsizetype preamble = varintLength(output);
            if (written == 0 || qsizetype(written) < preamble)
                return false;
            std::memcpy(joined.data() + used, piece.data() + preamble, written - size_t(preamble));
            places.emplace_back(used, qsizetype(written) - preamble);
            used += qsizetype(written) - preamble;
        }
        joined.resize(used);
        joined.squeeze();
        compressed = joined;
        blocks.reserve(places.size());
        for (size_t index = 0; index < places.size(); ++index) {
            const quint64 decoded = std::min(kBlockBytes, size - quint64(index) * kBlockBytes);
            LWCardRecordBlock* block = LWCardRecordBlock::create(
                rv::bytes::sharedSlice(compressed, places[index].first, places[index].second), decoded);
            blocks.emplace_back(block, [](LWCardRecordBlock* held) { held->release(); });
        }
        return true;
    } catch (const std::bad_alloc&) {
        compressed = QByteArray();
        blocks.clear();
        return false;
    }
}

Error recordCountError()
{
    return Error::make(QStringLiteral("RVRuvanet"), -1,
        QStringLiteral("Objects to serialize exceed %1 records").arg(RVDocumentSchema::kMaxRecordsPerStream));
}

Error compressionError(quint64 uncompressedSize)
{
    // The same error as compressing the joined records in one piece would give.
    return Error::make(QStringLiteral("RVRuvanet"), -1,
        QStringLiteral("Got 0 bytes after compressing %1 bytes.").arg(uncompressedSize));
}

} // namespace

LWCardRecordSlices::LWCardRecordSlices(qsizetype cardsPerSlice)
    : m_cardsPerSlice(std::max<qsizetype>(cardsPerSlice, 1))
{
}

const LWCard* LWCardRecordSlices::firstCardOf(const Slice& slice)
{
    return slice.tree.cards.empty() ? nullptr : slice.tree.cards.front();
}

void LWCardRecordSlices::clear()
{
    m_slices.clear();
    m_uncompressedSize = 0;
}

namespace {

// Visits the cards of the `count` top-level cards from `begin`, with their descendants, depth first,
// parents first: visit(card, children, depth) with depth 1 for top-level cards. The walk stops when
// visit answers false; the answer is whether it ran to the end.
template <class Visit>
bool walkSliceCards(const LWCardList& cards, qsizetype begin, qsizetype count, Visit&& visit)
{
    // Lists still being walked, innermost last, each with the position of its next card.
    std::vector<std::pair<const LWCardList*, qsizetype>> stack { { &cards, begin } };
    qsizetype topLevelLeft = count;
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        const bool topLevel = stack.size() == 1;
        if (next >= list->size() || (topLevel && topLevelLeft == 0)) {
            stack.pop_back();
            continue;
        }
        const LWCard* card = list->at(next++).get();
        if (topLevel)
            --topLevelLeft;
        const LWCardList* children = card ? card->cards() : nullptr;
        if (!visit(card, children, stack.size()))
            return false;
        if (children && !children->isEmpty())
            stack.emplace_back(children, 0);
    }
    return true;
}

} // namespace

void LWCardRecordSlices::walk(const LWCardList& cards, qsizetype begin, qsizetype count, Slice& slice)
{
    slice.topLevelCount = count;
    slice.tree.clear();
    slice.newestStamp = 0;
    slice.known = walkSliceCards(cards, begin, count,
        [&slice](const LWCard* card, const LWCardList* children, size_t depth) {
            if (children && !children->isEmpty())
                slice.tree.children.emplace_back(slice.tree.cards.size(), children->size());
            slice.tree.cards.push_back(card);
            if (card)
                slice.newestStamp = std::max(slice.newestStamp, card->changeStamp());
            // The record format refuses deeper trees (and cycles): such a slice is never reused.
            return !(children && !children->isEmpty() && depth > size_t(RVDocumentSchema::kMaxNestingDepth));
        });
    if (!slice.known)
        slice.tree.clear();
}

void LWCardRecordSlices::prefetchStamps(const LWCardList& cards, qsizetype begin, qsizetype count)
{
    // The cards and their statistics lie scattered through the heap, and the comparison reads each of
    // them once: one cache miss after another. Asked for ahead, in two waves (a card must be loaded
    // before its statistics can be asked for), many misses are under way at the same time.
    constexpr qsizetype kAhead = 16;
    const qsizetype end = begin + count;
    for (qsizetype i = begin; i < end + kAhead; ++i) {
        if (i < end)
            __builtin_prefetch(cards.at(i).get());
        if (i - kAhead >= begin) {
            if (const LWCard* card = cards.at(i - kAhead).get())
                card->prefetchChangeStamp();
        }
    }
}

bool LWCardRecordSlices::matches(const Slice& slice, const LWCardList& cards, qsizetype begin)
{
    if (!slice.known || begin + slice.topLevelCount > cards.size())
        return false;
    prefetchStamps(cards, begin, slice.topLevelCount);
    size_t position = 0;
    size_t topic = 0;
    quint64 newest = 0;
    const Tree& tree = slice.tree;
    // The remembered tree bounds the walk, so a cycle added since ends at its first mismatch.
    const bool same = walkSliceCards(cards, begin, slice.topLevelCount,
        [&](const LWCard* card, const LWCardList* children, size_t) {
            if (position >= tree.cards.size() || tree.cards[position] != card)
                return false;
            const bool hadChildren = topic < tree.children.size() && tree.children[topic].first == position;
            const qsizetype remembered = hadChildren ? tree.children[topic++].second : 0;
            if ((children ? children->size() : 0) != remembered)
                return false;
            ++position;
            if (card)
                newest = std::max(newest, card->changeStamp());
            return true;
        });
    return same && position == tree.cards.size() && newest == slice.newestStamp;
}

void LWCardRecordSlices::addSlicesToEncode(
    qsizetype begin, qsizetype end, std::vector<Slice>& into, std::vector<Job>& jobs) const
{
    const qsizetype count = end - begin;
    if (count <= 0)
        return;
    // Even slices: a run just over the limit becomes two halves, not a full slice and a sliver.
    const qsizetype pieces = (count + m_cardsPerSlice - 1) / m_cardsPerSlice;
    for (qsizetype piece = 0; piece < pieces; ++piece) {
        const qsizetype first = begin + count * piece / pieces;
        const qsizetype last = begin + count * (piece + 1) / pieces;
        Slice slice;
        slice.topLevelCount = last - first;
        jobs.push_back({ into.size(), first });
        into.push_back(std::move(slice));
    }
}

bool LWCardRecordSlices::update(const LWCardList& cards, const LWCCardsDocumentSchema& schema, int threads, Error* error)
{
    auto threadsFor = [threads](qsizetype cards) {
        if (threads > 0)
            return threads;
        return lwThreadsFor(cards, kMinimumCardsPerThread, kMostThreads);
    };
    // Where each remembered slice starts, to find it again wherever it moved.
    QHash<const LWCard*, size_t> slicesByFirstCard;
    slicesByFirstCard.reserve(qsizetype(m_slices.size()));
    for (size_t index = 0; index < m_slices.size(); ++index) {
        if (const LWCard* first = firstCardOf(m_slices[index]))
            slicesByFirstCard.insert(first, index);
    }
    auto sliceStartingAt = [&](qsizetype position, size_t expected) -> std::optional<size_t> {
        const LWCard* card = cards.at(position).get();
        if (expected < m_slices.size() && firstCardOf(m_slices[expected]) == card)
            return expected;
        const auto found = slicesByFirstCard.constFind(card);
        return found == slicesByFirstCard.cend() ? std::nullopt : std::optional<size_t>(*found);
    };

    // Walking the cards to compare them costs a memory access per card and statistics object, so
    // the comparisons run in parallel first, at the places where the slices are expected: one after
    // the other, as they were.
    std::vector<std::pair<qsizetype, size_t>> expectedPlaces;
    for (qsizetype position = 0; position < cards.size();) {
        const std::optional<size_t> slice
            = sliceStartingAt(position, expectedPlaces.empty() ? 0 : expectedPlaces.back().second + 1);
        if (!slice) {
            ++position;
            continue;
        }
        expectedPlaces.emplace_back(position, *slice);
        position += m_slices[*slice].topLevelCount;
    }
    std::vector<char> matchesAtExpectedPlace(expectedPlaces.size(), 0);
    lwRunInParallel(expectedPlaces.size(), threadsFor(cards.size()), [&](size_t index) {
        const auto& [position, slice] = expectedPlaces[index];
        matchesAtExpectedPlace[index] = matches(m_slices[slice], cards, position);
    });
    auto sliceMatches = [&](size_t slice, qsizetype position) {
        const auto place = std::lower_bound(expectedPlaces.cbegin(), expectedPlaces.cend(), std::make_pair(position, slice));
        if (place != expectedPlaces.cend() && *place == std::make_pair(position, slice))
            return bool(matchesAtExpectedPlace[size_t(place - expectedPlaces.cbegin())]);
        return matches(m_slices[slice], cards, position);
    };

    // Then the cards in order: a remembered slice that starts here and still holds what it held is
    // kept; the cards between kept slices are encoded anew.
    std::vector<bool> reused(m_slices.size(), false);
    std::vector<Slice> slices;
    std::vector<Job> jobs;
    qsizetype pendingBegin = 0;
    size_t expected = 0;
    for (qsizetype position = 0; position < cards.size();) {
        const std::optional<size_t> slice = sliceStartingAt(position, expected);
        if (slice && !reused[*slice] && sliceMatches(*slice, position)) {
            addSlicesToEncode(pendingBegin, position, slices, jobs);
            reused[*slice] = true;
            position += m_slices[*slice].topLevelCount;
            slices.push_back(std::move(m_slices[*slice]));
            pendingBegin = position;
            expected = *slice + 1;
        } else {
            ++position;
        }
    }
    addSlicesToEncode(pendingBegin, cards.size(), slices, jobs);
    m_slices.clear();
    m_uncompressedSize = 0;
    m_lastEncodedSliceCount = qsizetype(jobs.size());

    qsizetype cardsToEncode = 0;
    for (const Job& job : jobs)
        cardsToEncode += slices[job.slice].topLevelCount;
    std::vector<Error> errors(jobs.size());
    std::vector<char> failed(jobs.size(), 0);
    lwRunInParallel(jobs.size(), threadsFor(cardsToEncode), [&](size_t index) {
        const Job& job = jobs[index];
        Slice& slice = slices[job.slice];
        // The stamps are read before the records: a card's records are never older than its stamp.
        walk(cards, job.begin, slice.topLevelCount, slice);
        rv::Array objects;
        objects.reserve(size_t(slice.topLevelCount));
        for (qsizetype i = job.begin; i < job.begin + slice.topLevelCount; ++i)
            objects.emplace_back(rv::ObjectPtr(cards.at(i)));
        std::optional<QByteArray> records = schema.serializeDelimited(objects, slice.recordCount, &errors[index]);
        std::optional<QByteArray> compressed = records ? RVSnappy::compressData(records, &errors[index]) : std::nullopt;
        if (!compressed) {
            failed[index] = 1;
            return;
        }
        slice.uncompressedSize = quint64(records->size());
        slice.compressed = elementsOf(std::move(*compressed));
    });
    // The stamps just remembered must stay below those of any change to come, whatever thread makes it.
    lwRaiseChangeStampFloor();

    for (size_t index = 0; index < jobs.size(); ++index) {
        if (failed[index]) {
            setOutError(error, errors[index]);
            return false;
        }
    }
    // The slices are joined into one stream, which must stay within what reading accepts.
    quint64 total = 0;
    quint64 records = 0;
    for (const Slice& slice : slices) {
        total += slice.uncompressedSize;
        records += slice.recordCount;
    }
    if (total > RVSnappy::kMaxUncompressedLength) {
        setOutError(error, compressionError(total));
        return false;
    }
    if (records > RVDocumentSchema::kMaxRecordsPerStream) {
        setOutError(error, recordCountError());
        return false;
    }
    m_slices = std::move(slices);
    m_uncompressedSize = total;
    return true;
}

bool LWCardRecordSlices::adoptRecords(
    const LWCardList& cards, const QByteArray& records, const std::vector<quint64>& recordBoundaries, int threads)
{
    clear();
    if (recordBoundaries.size() != size_t(cards.size()) + 1 || recordBoundaries.back() > quint64(records.size())
        || !std::is_sorted(recordBoundaries.cbegin(), recordBoundaries.cend()))
        return false;
    if (threads <= 0)
        threads = lwThreadsFor(cards.size(), kMinimumCardsPerThread, kMostThreads);
    std::vector<Slice> slices;
    std::vector<Job> jobs;
    addSlicesToEncode(0, cards.size(), slices, jobs);
    std::vector<char> failed(jobs.size(), 0);
    lwRunInParallel(jobs.size(), threads, [&](size_t index) {
        const Job& job = jobs[index];
        Slice& slice = slices[job.slice];
        walk(cards, job.begin, slice.topLevelCount, slice);
        const quint64 from = recordBoundaries[size_t(job.begin)];
        const quint64 to = recordBoundaries[size_t(job.begin + slice.topLevelCount)];
        if (!compressInBlocks(records.constData() + from, to - from, slice.compressed, slice.textBlocks)) {
            failed[index] = 1;
            return;
        }
        slice.uncompressedSize = to - from;
    });
    lwRaiseChangeStampFloor();
    quint64 total = 0;
    for (size_t index = 0; index < jobs.size(); ++index) {
        if (failed[index])
            return false;
        total += slices[jobs[index].slice].uncompressedSize;
    }
    if (total > std::numeric_limits<uint32_t>::max())
        return false;
    m_slices = std::move(slices);
    m_uncompressedSize = total;
    return true;
}

bool LWCardRecordSlices::moveCardTextIntoBlocks(
    const LWCardList& cards, const QByteArray& records, const std::vector<quint64>& recordBoundaries, int threads)
{
    if (m_slices.empty() || recordBoundaries.size() != size_t(cards.size()) + 1)
        return false;
    std::vector<qsizetype> begins;
    begins.reserve(m_slices.size());
    qsizetype count = 0;
    for (const Slice& slice : m_slices) {
        begins.push_back(count);
        count += slice.topLevelCount;
    }
    if (count != cards.size())
        return false;
    if (threads <= 0)
        threads = lwThreadsFor(cards.size(), kMinimumCardsPerThread, kMostThreads);
    const char* const recordsBegin = records.constData();
    lwRunInParallel(m_slices.size(), threads, [&](size_t index) {
        Slice& slice = m_slices[index];
        const quint64 from = recordBoundaries[size_t(begins[index])];
        if (from > quint64(records.size()) || slice.uncompressedSize > quint64(records.size()) - from)
            return;
        const char* const sliceBegin = recordsBegin + from;
        const quint64 sliceSize = slice.uncompressedSize;
        // The block of the slice that holds the byte, if any.
        const auto blockOf = [&](const char* byte) -> std::optional<size_t> {
            if (!byte || quintptr(byte) < quintptr(sliceBegin) || quintptr(byte) - quintptr(sliceBegin) >= sliceSize)
                return std::nullopt;
            const size_t block = size_t((quintptr(byte) - quintptr(sliceBegin)) / quint64(LWCardRecordBlock::kBlockBytes));
            return block < slice.textBlocks.size() ? std::optional<size_t>(block) : std::nullopt;
        };
        const auto move = [&](const std::shared_ptr<LWCard>& card) {
            const LWCard& exact = *card;
            if (!card->isStudyCard() || typeid(exact) != typeid(LWStudyCard))
                return true;
            LWCardSides& sides = static_cast<LWStudyCard&>(*card).sidesAsHeld();
            std::optional<size_t> block = blockOf(sides.handedOverBytes(true));
            if (!block)
                block = blockOf(sides.handedOverBytes(false));
            const bool moved = block
                && sides.moveIntoBlock(slice.textBlocks[*block].get(),
                    sliceBegin + *block * size_t(LWCardRecordBlock::kBlockBytes));
            // Sides across two blocks, or anywhere else in the records, are copied.
            if (!moved)
                sides.keepApartFrom(recordsBegin, records.size());
            return true;
        };
        for (qsizetype position = begins[index]; position < begins[index] + slice.topLevelCount; ++position) {
            const std::shared_ptr<LWCard>& card = cards.at(position);
            if (!card)
                continue;
            move(card);
            if (const LWCardList* children = card->cards())
                lwWalkCards(*children, move);
        }
        // From here on the cards hold what they read.
        slice.textBlocks.clear();
    });
    return true;
}

qsizetype LWCardRecordSlices::compressedSize() const
{
    qsizetype size = 0;
    for (const QByteArray& piece : compressedRecordPieces())
        size += piece.size();
    return size;
}

QList<QByteArray> LWCardRecordSlices::compressedRecordPieces() const
{
    if (m_uncompressedSize == 0)
        return {};
    QList<QByteArray> pieces;
    pieces.reserve(qsizetype(m_slices.size()) + 1);
    QByteArray preamble;
    appendVarint(preamble, m_uncompressedSize);
    pieces.append(preamble);
    for (const Slice& slice : m_slices)
        pieces.append(slice.compressed);
    return pieces;
}

void LWCardRecordSlices::appendCompressedRecords(QByteArray& out) const
{
    for (const QByteArray& piece : compressedRecordPieces())
        out.append(piece);
}
