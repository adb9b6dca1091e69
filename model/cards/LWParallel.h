#pragma once
// Splitting a piece of work over several threads: the few walks over a whole big deck, and runs over
// independent items (decks of an upgrade) whose outcomes are taken in order.

#include <QtGlobal>
#include <cstddef>
#include <functional>

// How many threads to give `items` independent items: one per processor (or per `available`), at
// most `mostThreads`, and few enough that each has `minimumPerThread` items; never fewer than one.
int lwThreadsFor(qsizetype items, qsizetype minimumPerThread, int mostThreads, int available = 0);

// Runs work(0) ... work(count - 1) on up to `threads` threads, the calling one included, and returns
// when all have run. `work` must be safe to run concurrently for different indices.
void lwRunInParallel(size_t count, int threads, const std::function<void(size_t)>& work);

// Runs prepare(0) ... prepare(count - 1) on up to `threads` threads and finish(i) on the calling
// thread in index order, each after prepare(i) has returned, so that work whose outcome must keep
// its order (logs, names, progress) can still run side by side. At most `ahead` indices beyond the
// one being finished are prepared before it is finished (a bound on what prepared results hold).
// When finish answers false, no further prepare begins; the calling thread waits for those begun
// and hands each to discard(i), in order. The calling thread prepares an index itself rather than
// wait for one no helper has begun. Answers how many indices were finished.
qsizetype lwRunInOrder(qsizetype count, int threads, qsizetype ahead, const std::function<void(qsizetype)>& prepare,
    const std::function<bool(qsizetype)>& finish, const std::function<void(qsizetype)>& discard = {});
