#pragma once
// DocumentActivityQueue: a document's work that must not overlap, run one activity at a time in
// the order it was queued. Saving, reverting and the document's user activities (sheets, printing,
// exports) all go through one queue, so an activity never sees a half-written file and a save never
// runs while a revert replaces the contents.
//
// An activity is a function given a completion handler. The activity is running from the moment
// it is called until its handler is called, which may happen inside the call or any time later.
// The handler is one-shot: a second call is logged and ignored. The next activity starts only after
// the running activity's handler was called and the running activity's function has returned, so
// activities never nest.
//
// Thread: the thread the queue lives in (the document's, the main thread). Activities run there,
// and completion handlers must be called there. A handler that outlives its queue does nothing.
// Ownership: the queue owns the queued functions; nothing is owned by a running activity.

#include <QObject>
#include <QQueue>
#include <functional>

class DocumentActivityQueue : public QObject {
    Q_OBJECT
public:
    using CompletionHandler = std::function<void()>;
    using Activity = std::function<void(CompletionHandler activityCompletionHandler)>;

    explicit DocumentActivityQueue(QObject* parent = nullptr);
    ~DocumentActivityQueue() override;

    // Queues an activity; it runs at once when nothing runs and nothing waits before it.
    // `dropped` (optional) is called instead of the activity when the queue is closed first.
    void enqueue(Activity activity, std::function<void()> dropped = {});

    bool isRunning() const { return m_running; }
    int pendingCount() const { return int(m_pending.size()); }

    // Stops the queue for good: waiting activities are dropped (their `dropped` functions run) and
    // activities queued later are dropped at once. A running activity may still call its handler.
    void close();
    bool isClosed() const { return m_closed; }

private:
    struct Entry {
        Activity activity;
        std::function<void()> dropped;
    };

    void runPending();
    void finish(quint64 activityNumber);

    QQueue<Entry> m_pending;
    bool m_running = false;
    bool m_runningPending = false; // inside runPending: finishing only clears m_running
    bool m_closed = false;
    quint64 m_activityNumber = 0; // of the running activity, so a stale handler is recognised
};
