#include "DocumentActivityQueue.h"

#include "SystemLog.h"

#include <QPointer>
#include <memory>

DocumentActivityQueue::DocumentActivityQueue(QObject* parent)
    : QObject(parent)
{
}

DocumentActivityQueue::~DocumentActivityQueue() = default;

void DocumentActivityQueue::enqueue(Activity activity, std::function<void()> dropped)
{
    if (m_closed) {
        if (dropped)
            dropped();
        return;
    }
    m_pending.enqueue(Entry { std::move(activity), std::move(dropped) });
    runPending();
}

void DocumentActivityQueue::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // A dropped function may queue more work; it is dropped at once since the queue is closed.
    QQueue<Entry> pending = std::exchange(m_pending, {});
    for (Entry& entry : pending) {
        if (entry.dropped)
            entry.dropped();
    }
}

void DocumentActivityQueue::runPending()
{
    // A handler called inside its activity lands here again; the loop below starts the next one
    // once the activity has returned, so activities never nest.
    if (m_runningPending)
        return;
    m_runningPending = true;
    while (!m_running && !m_closed && !m_pending.isEmpty()) {
        Entry entry = m_pending.dequeue();
        m_running = true;
        const quint64 number = ++m_activityNumber;
        auto called = std::make_shared<bool>(false);
        QPointer<DocumentActivityQueue> queue(this);
        entry.activity([queue, number, called] {
            if (*called) {
                systemLogLine(QStringLiteral("DocumentActivityQueue: completion handler called twice; ignored"));
                return;
            }
            *called = true;
            if (queue)
                queue->finish(number);
        });
        if (!queue)
            return; // the activity destroyed its document and with it this queue
    }
    m_runningPending = false;
}

void DocumentActivityQueue::finish(quint64 activityNumber)
{
    if (!m_running || activityNumber != m_activityNumber)
        return;
    m_running = false;
    runPending();
}
