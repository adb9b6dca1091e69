#pragma once
// What the writer and the reader made for the card clipboard's payload (LWCopiedCardsWriter,
// LWCopiedCardsReader) share: the tags, and how the top-level cards are split into runs for threads.
//
// The tags are the card schema's (LWCCardsDocumentSchema) and the payload's own three
// (LWCopiedCardsPasteboardInfo), as those schemas map them, and the record format's reserved ones
// (doc/record-format.md). A test holds these numbers against the schemas.

#include "LWParallel.h"
#include <QtGlobal>
#include <algorithm>
#include <cstddef>

namespace lwCopiedCardsTag {

constexpr quint8 kEnd = 0;
constexpr quint8 kAllAbsent = 1;
constexpr quint8 kStringRecord = 2;

// LWStudyCard
constexpr quint8 kTop = 10;
constexpr quint8 kBottom = 11;
constexpr quint8 kStudyStats = 12;
constexpr quint8 kReverseStudyStats = 13;
// LWTopicCard
constexpr quint8 kTitle = 14;
constexpr quint8 kTopicCards = 15;
// LWStudyStats
constexpr quint8 kLastStudied = 16;
constexpr quint8 kPastResults = 17;
// LWCopiedCardsPasteboardInfo
constexpr quint8 kTransientDocumentIdentifier = 18;
constexpr quint8 kCards = 19;
constexpr quint8 kPromisedImageFileNames = 20;

} // namespace lwCopiedCardsTag

// Runs of consecutive top-level cards, written or read on up to `threads` threads: as when a deck opens,
// a few thousand cards per run at least, so a small payload is one run on the calling thread.
struct LWCopiedCardsRuns {
    size_t runs = 1;
    int threads = 1;
};

// `threads` 0 chooses by the number of cards; more makes that many runs on that many threads whatever
// the number (tests).
inline LWCopiedCardsRuns lwCopiedCardsRunsFor(size_t cards, int threads = 0)
{
    if (threads > 0)
        return { size_t(threads), threads };
    constexpr size_t kMinimumCardsPerRun = 2048;
    constexpr int kMostThreads = 8;
    constexpr size_t kRunsPerThread = 4;
    const int chosen = lwThreadsFor(qsizetype(cards), kMinimumCardsPerRun, kMostThreads);
    if (chosen < 2)
        return {};
    return { std::min(cards / kMinimumCardsPerRun, size_t(chosen) * kRunsPerThread), chosen };
}
