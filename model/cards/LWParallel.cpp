#include "LWParallel.h"

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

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
