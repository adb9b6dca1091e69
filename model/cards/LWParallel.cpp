#include "LWParallel.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

void lwRunInParallel(size_t count, int threads, const std::function<void(size_t)>& work)
{
    std::atomic<size_t> next { 0 };
    auto run = [&] {
        for (size_t index; (index = next.fetch_add(1)) < count;)
            work(index);
    };
    std::vector<std::unique_ptr<QThread>> helpers;
    for (int helper = 1; helper < std::min<qsizetype>(threads, qsizetype(count)); ++helper) {
        helpers.emplace_back(QThread::create(run));
        helpers.back()->start();
    }
    // This thread takes its share too, and whatever a helper the system refused to start left.
    run();
    for (const std::unique_ptr<QThread>& helper : helpers)
        helper->wait();
}
