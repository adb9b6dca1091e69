/*
 * Keeps a list of waiting operations and starts a worker thread when one is added while no worker
 * is running. The worker takes operations from the front and runs each to its end before it looks
 * for the next. List and flags sit in a state shared by the queue object and the worker, so the
 * worker can outlive the queue.
 */
#include "LWOperationQueue.h"

#include "LWOperationWithProgress.h"

#include <QCoreApplication>
#include <QThread>
#include <deque>
#include <mutex>

struct LWOperationQueue::State {
    std::mutex mutex;
    std::deque<std::shared_ptr<LWOperationWithProgress>> pending;
    bool threadRunning = false;
    bool closed = false;
};

LWOperationQueue::LWOperationQueue()
    : m_state(std::make_shared<State>())
{
}

LWOperationQueue::~LWOperationQueue()
{
    std::lock_guard lock(m_state->mutex);
    m_state->closed = true;
    m_state->pending.clear();
}

void LWOperationQueue::addOperation(std::shared_ptr<LWOperationWithProgress> operation)
{
    if (!operation)
        return;
    std::lock_guard lock(m_state->mutex);
    if (m_state->closed)
        return;
    m_state->pending.push_back(std::move(operation));
    if (m_state->threadRunning)
        return;
    // Set under the lock the worker holds when it finds the list empty and clears this flag, so an
    // added operation is never left without a worker.
    m_state->threadRunning = true;
    QThread* thread = QThread::create([state = m_state] {
        for (;;) {
            std::shared_ptr<LWOperationWithProgress> next;
            {
                std::lock_guard lock(state->mutex);
                if (state->pending.empty()) {
                    state->threadRunning = false;
                    return;
                }
                next = std::move(state->pending.front());
                state->pending.pop_front();
            }
            // Run without the lock, so operations can be added meanwhile.
            next->start();
            // The operation is a QObject of the main thread: its last share is dropped there.
            if (QCoreApplication* application = QCoreApplication::instance())
                QMetaObject::invokeMethod(application, [done = std::move(next)] { }, Qt::QueuedConnection);
        }
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
