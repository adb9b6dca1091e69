/*
 * Keeps a card list's serialized records as separately snappy-compressed slices, so that a later
 * save encodes again only the slices whose cards changed. An update matches remembered slices
 * against the current list by card pointers, child counts and change stamps, cuts the rest into
 * new slices and compresses those on several threads. The output is one snappy block: a single
 * length varint for the total, then each slice's elements without its own varint. That works
 * because snappy's copies only reach back within the slice that was compressed. The size and
 * append methods describe the last successful update.
 */
#include "LWCardRecordSlices.h"

#include "RVDocumentSchema.h"
#include "RVSnappy.h"

#include <QHash>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Encoding fewer cards than this on a thread of its own costs more than it saves.
constexpr qsizetype kMinimumCardsPerThread = 4096;
// Caps only the automatic choice; a positive thread count from the caller is limited by the number
// of jobs alone.
constexpr int kMostThreads = 8;

// The length in bytes of the varint at the start of snappy's output (at most five for 32 bits).
qsizetype varintLength(const QByteArray& bytes)
{
    // Bytes with the high bit set continue the varint: AC 02 (300) stops at index 1 and gives 2.
    // Empty input would give 1, so the caller tests for it first.
    qsizetype length = 0;
    while (length < bytes.size() && (uchar(bytes.at(length)) & 0x80))
        ++length;
    return length + 1;
}

// Writes seven bits at a time, lowest first, with the high bit marking that more follow: 300
// becomes AC 02. Zero still takes one byte.
void appendVarint(QByteArray& out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(uchar(value) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

Error compressionError(quint64 uncompressedSize)
{
    // The same error as compressing the joined records in one piece would give.
    return Error::make(QStringLiteral("RVRuvanet"), -1,
        QStringLiteral("Got 0 bytes after compressing %1 bytes.").arg(uncompressedSize));
}

} // namespace

// At least one card per slice, since addSlicesToEncode divides by this number.
LWCardRecordSlices::LWCardRecordSlices(qsizetype cardsPerSlice)
    : m_cardsPerSlice(std::max<qsizetype>(cardsPerSlice, 1))
{
}

void LWCardRecordSlices::clear()
{
    m_slices.clear();
    m_uncompressedSize = 0;
}

// Records the slice's cards in pre-order with their child counts. The counts fix the shape: A
// holding B gives A1 B0, while A followed by B gives A0 B0. An explicit stack replaces recursion.
void LWCardRecordSlices::walk(const LWCardList& cards, qsizetype begin, qsizetype count, Slice& slice)
{
    slice.topLevelCount = count;
    slice.tree.clear();
    slice.newestStamp = 0;
    slice.known = true;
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
        // The position advances before any push, because growing the stack invalidates the
        // references list and next.
        const LWCard* card = list->at(next++).get();
        if (topLevel)
            --topLevelLeft;
        const LWCardList* children = card ? card->cards() : nullptr;
        slice.tree.push_back({ card, children ? children->size() : 0 });
        if (card)
            slice.newestStamp = std::max(slice.newestStamp, card->changeStamp());
        if (children && !children->isEmpty()) {
            // The record format refuses deeper trees (and cycles): such a slice is never reused.
            if (stack.size() > size_t(RVDocumentSchema::kMaxNestingDepth)) {
                // topLevelCount stays set, as the slice must still be encoded; only its reuse is
                // ruled out.
                slice.known = false;
                slice.tree.clear();
                return;
            }
            stack.emplace_back(children, 0);
        }
    }
}

// Repeats the order of walk over the current list and compares as it goes. Remembered card
// pointers may be stale, so they are compared but never followed. Only the largest stamp is kept,
// so an edit shows when it raises that maximum.
bool LWCardRecordSlices::matches(const Slice& slice, const LWCardList& cards, qsizetype begin)
{
    if (!slice.known || begin + slice.topLevelCount > cards.size())
        return false;
    std::vector<std::pair<const LWCardList*, qsizetype>> stack { { &cards, begin } };
    qsizetype topLevelLeft = slice.topLevelCount;
    size_t position = 0;
    quint64 newest = 0;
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
        if (position >= slice.tree.size() || !(slice.tree[position] == TreeItem { card, children ? children->size() : 0 }))
            return false;
        ++position;
        if (card)
            newest = std::max(newest, card->changeStamp());
        // The remembered tree bounds the walk, so a cycle added since ends at its first mismatch.
        if (children && !children->isEmpty())
            stack.emplace_back(children, 0);
    }
    // The position test catches a walk that ended before the remembered tree did.
    return position == slice.tree.size() && newest == slice.newestStamp;
}

void LWCardRecordSlices::addSlicesToEncode(
    const LWCardList& cards, qsizetype begin, qsizetype end, std::vector<Slice>& into, std::vector<Job>& jobs) const
{
    const qsizetype count = end - begin;
    if (count <= 0)
        return;
    // Even slices: a run just over the limit becomes two halves, not a full slice and a sliver.
    const qsizetype pieces = (count + m_cardsPerSlice - 1) / m_cardsPerSlice;
    for (qsizetype piece = 0; piece < pieces; ++piece) {
        // With 100 cards per slice, 101 cards make 2 pieces: 0 to 50 and 50 to 101. Each piece
        // starts where the previous one ends.
        const qsizetype first = begin + count * piece / pieces;
        const qsizetype last = begin + count * (piece + 1) / pieces;
        Slice slice;
        walk(cards, first, last - first, slice);
        // The job holds an index, not a pointer, because the vector may still move its slices as
        // it grows.
        jobs.push_back({ into.size(), first });
        into.push_back(std::move(slice));
    }
}

// On failure no slices remain and the size is 0, so the next update encodes everything. The cards
// and schema are read from several threads and must not change until this returns.
bool LWCardRecordSlices::update(const LWCardList& cards, const LWCCardsDocumentSchema& schema, int threads, Error* error)
{
    // Where each remembered slice starts, to find it again wherever it moved.
    QHash<const LWCard*, size_t> slicesByFirstCard;
    slicesByFirstCard.reserve(qsizetype(m_slices.size()));
    for (size_t index = 0; index < m_slices.size(); ++index) {
        if (!m_slices[index].tree.empty() && m_slices[index].tree.front().card)
            slicesByFirstCard.insert(m_slices[index].tree.front().card, index);
    }
    // A reused slice is moved out, so a card listed twice must not match it a second time.
    std::vector<bool> reused(m_slices.size(), false);
    std::vector<Slice> slices;
    std::vector<Job> jobs;
    qsizetype pendingBegin = 0;
    for (qsizetype position = 0; position < cards.size();) {
        const auto found = slicesByFirstCard.constFind(cards.at(position).get());
        if (found != slicesByFirstCard.cend() && !reused[*found] && matches(m_slices[*found], cards, position)) {
            // The unmatched cards before this slice go in first, which keeps the slices in card
            // order.
            addSlicesToEncode(cards, pendingBegin, position, slices, jobs);
            reused[*found] = true;
            position += m_slices[*found].topLevelCount;
            slices.push_back(std::move(m_slices[*found]));
            pendingBegin = position;
        } else {
            ++position;
        }
    }
    addSlicesToEncode(cards, pendingBegin, cards.size(), slices, jobs);
    m_slices.clear();
    m_uncompressedSize = 0;
    m_lastEncodedSliceCount = qsizetype(jobs.size());

    qsizetype cardsToEncode = 0;
    for (const Job& job : jobs)
        cardsToEncode += slices[job.slice].topLevelCount;
    if (threads <= 0) {
        // For 10000 cards on eight cores this gives min(8, 2) = 2. Below 4096 cards it gives 0,
        // which the next clamp raises to 1.
        threads = int(std::min<qsizetype>(
            std::clamp(QThread::idealThreadCount(), 1, kMostThreads), cardsToEncode / kMinimumCardsPerThread));
    }
    threads = int(std::clamp<qsizetype>(qsizetype(jobs.size()), 1, std::max(threads, 1)));

    std::vector<Error> errors(jobs.size());
    // Chars rather than vector<bool>, whose packed bits would make threads writing neighbouring
    // entries race.
    std::vector<char> failed(jobs.size(), 0);
    std::atomic<size_t> nextJob { 0 };
    auto work = [&] {
        // Each index is handed out once, so a thread writes only its own job's slice, error and
        // flag.
        for (size_t index; (index = nextJob.fetch_add(1)) < jobs.size();) {
            const Job& job = jobs[index];
            Slice& slice = slices[job.slice];
            rv::Array objects;
            objects.reserve(size_t(slice.topLevelCount));
            for (qsizetype i = job.begin; i < job.begin + slice.topLevelCount; ++i)
                objects.emplace_back(rv::ObjectPtr(cards.at(i)));
            std::optional<QByteArray> records = schema.serializeDelimited(objects, &errors[index]);
            std::optional<QByteArray> compressed
                = records ? RVSnappy::compressData(records, &errors[index]) : std::nullopt;
            if (!compressed) {
                failed[index] = 1;
                continue;
            }
            slice.uncompressedSize = quint64(records->size());
            slice.elementsOffset = compressed->isEmpty() ? 0 : varintLength(*compressed);
            slice.compressed = std::move(*compressed);
        }
    };
    std::vector<std::unique_ptr<QThread>> helpers;
    for (int helper = 1; helper < threads; ++helper) {
        helpers.emplace_back(QThread::create(work));
        helpers.back()->start();
    }
    // The saving thread takes its share too, and whatever a helper the system refused to start left.
    work();
    // The helpers use this function's locals by reference, so all must finish before the results
    // are read or the function returns.
    for (const std::unique_ptr<QThread>& helper : helpers)
        helper->wait();

    // Reports the first failure in card order, whichever thread finished first.
    for (size_t index = 0; index < jobs.size(); ++index) {
        if (failed[index]) {
            setOutError(error, errors[index]);
            return false;
        }
    }
    quint64 total = 0;
    for (const Slice& slice : slices)
        total += slice.uncompressedSize;
    // Snappy's length field holds 32 bits, so the joined total is limited, not just each slice.
    if (total > std::numeric_limits<uint32_t>::max()) {
        setOutError(error, compressionError(total));
        return false;
    }
    m_slices = std::move(slices);
    m_uncompressedSize = total;
    return true;
}

// Must count exactly the bytes appendCompressedRecords adds; without records both leave out even
// the length varint.
qsizetype LWCardRecordSlices::compressedSize() const
{
    if (m_uncompressedSize == 0)
        return 0;
    QByteArray preamble;
    appendVarint(preamble, m_uncompressedSize);
    qsizetype size = preamble.size();
    for (const Slice& slice : m_slices)
        size += slice.compressed.size() - slice.elementsOffset;
    return size;
}

void LWCardRecordSlices::appendCompressedRecords(QByteArray& out) const
{
    if (m_uncompressedSize == 0)
        return;
    appendVarint(out, m_uncompressedSize);
    for (const Slice& slice : m_slices)
        out.append(slice.compressed.constData() + slice.elementsOffset, slice.compressed.size() - slice.elementsOffset);
}
