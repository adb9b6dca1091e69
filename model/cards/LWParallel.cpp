#include "LWParallel.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Threads kept for these walks, so that a save or a recount does not start and end threads each
// time. The pool's queue may be busy with another walk (or a walk nested in one): the caller
// never waits for a helper that has not started, it does the work itself and only waits for the
// helpers that joined in.
QThreadPool& parallelPool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        created->setExpiryTimeout(5 * 60 * 1000);
        return created;
    }();
    return *pool;
}

struct ParallelRun {
    explicit ParallelRun(size_t count, const std::function<void(size_t)>& work)
        : count(count)
        , work(work)
    {
    }
    void runShare()
    {
        for (size_t index; (index = next.fetch_add(1)) < count;)
            work(index);
    }

    std::atomic<size_t> next { 0 };
    const size_t count;
    const std::function<void(size_t)>& work;
    std::mutex mutex;
    std::condition_variable helpersDone;
    int helpersRunning = 0;
    bool closed = false;
};

} // namespace

int lwThreadsFor(qsizetype items, qsizetype minimumPerThread, int mostThreads, int available)
{
    const int processors = std::clamp(available > 0 ? available : QThread::idealThreadCount(), 1, std::max(1, mostThreads));
    return int(std::max<qsizetype>(1, std::min<qsizetype>(processors, items / std::max<qsizetype>(1, minimumPerThread))));
}

void lwRunInParallel(size_t count, int threads, const std::function<void(size_t)>& work)
{
    auto run = std::make_shared<ParallelRun>(count, work);
    for (int helper = 1; helper < std::min<qsizetype>(threads, qsizetype(count)); ++helper) {
        parallelPool().start([run] {
            {
                std::lock_guard lock(run->mutex);
                // The caller has finished and returned: `work` may be gone.
                if (run->closed)
                    return;
                ++run->helpersRunning;
            }
            run->runShare();
            std::lock_guard lock(run->mutex);
            if (--run->helpersRunning == 0)
                run->helpersDone.notify_all();
        });
    }
    // This thread takes its share too, and whatever the helpers did not get to.
    run->runShare();
    std::unique_lock lock(run->mutex);
    run->closed = true;
    run->helpersDone.wait(lock, [&] { return run->helpersRunning == 0; });
}

namespace {

// The shared state of one lwRunInOrder call. Indices are begun in order: `nextToBegin` is the
// lowest not begun, and no index at or beyond `limit` is begun.
struct OrderedRun {
    OrderedRun(qsizetype count, const std::function<void(qsizetype)>& prepare)
        : prepare(prepare)
        , done(size_t(count), false)
    {
    }

    // Begins the next index when one may begin; -1 otherwise. Called with the mutex held.
    qsizetype takeNext()
    {
        if (stopped || nextToBegin >= limit || nextToBegin >= qsizetype(done.size()))
            return -1;
        return nextToBegin++;
    }

    void prepareAndMarkDone(qsizetype index, std::unique_lock<std::mutex>& lock)
    {
        lock.unlock();
        prepare(index);
        lock.lock();
        done[size_t(index)] = true;
        changed.notify_all();
    }

    const std::function<void(qsizetype)>& prepare;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> done;
    qsizetype nextToBegin = 0;
    qsizetype limit = 0;
    bool stopped = false;
    bool closed = false;
    int helpersRunning = 0;
};

} // namespace

qsizetype lwRunInOrder(qsizetype count, int threads, qsizetype ahead, const std::function<void(qsizetype)>& prepare,
    const std::function<bool(qsizetype)>& finish, const std::function<void(qsizetype)>& discard)
{
    if (count <= 0)
        return 0;
    auto run = std::make_shared<OrderedRun>(count, prepare);
    run->limit = 1 + std::max<qsizetype>(0, ahead);
    for (int helper = 1; helper < std::min<qsizetype>(threads, count); ++helper) {
        parallelPool().start([run] {
            std::unique_lock lock(run->mutex);
            // The caller has returned: `prepare` may be gone.
            if (run->closed)
                return;
            ++run->helpersRunning;
            while (!run->closed) {
                const qsizetype index = run->takeNext();
                if (index < 0) {
                    run->changed.wait(lock);
                    continue;
                }
                run->prepareAndMarkDone(index, lock);
            }
            if (--run->helpersRunning == 0)
                run->changed.notify_all();
        });
    }

    qsizetype finished = 0;
    std::unique_lock lock(run->mutex);
    for (; finished < count; ++finished) {
        // The index is begun by now or next in line: then this thread prepares it.
        if (run->nextToBegin == finished) {
            ++run->nextToBegin;
            run->prepareAndMarkDone(finished, lock);
        }
        run->changed.wait(lock, [&] { return bool(run->done[size_t(finished)]); });
        lock.unlock();
        const bool goOn = finish(finished);
        lock.lock();
        if (!goOn) {
            ++finished;
            run->stopped = true;
            break;
        }
        ++run->limit;
        run->changed.notify_all();
    }
    // Whatever was begun beyond the last finished index is waited for and discarded.
    const qsizetype begun = run->nextToBegin;
    run->changed.wait(lock, [&] {
        for (qsizetype index = finished; index < begun; ++index)
            if (!run->done[size_t(index)])
                return false;
        return true;
    });
    run->closed = true;
    run->changed.notify_all();
    run->changed.wait(lock, [&] { return run->helpersRunning == 0; });
    lock.unlock();
    if (discard)
        for (qsizetype index = finished; index < begun; ++index)
            discard(index);
    return finished;
}
