#pragma once
// Test helper: a thread kept for a test's lifetime that runs the work it is given, one piece at a
// time. Work that depends on the thread it runs on (change stamps a thread reserved) can so be done on
// the same thread again and again, before and after what the main thread does in between.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class LWTestThread {
public:
    LWTestThread()
        : m_thread([this] { loop(); })
    {
    }
    ~LWTestThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    LWTestThread(const LWTestThread&) = delete;
    LWTestThread& operator=(const LWTestThread&) = delete;

    // Hands the thread `work` and returns at once; wait() returns once it has run.
    void start(std::function<void()> work)
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_work; });
            m_work = std::move(work);
        }
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_work; });
    }
    // Runs `work` on the thread and returns when it is done.
    void run(std::function<void()> work)
    {
        start(std::move(work));
        wait();
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || m_work; });
            if (!m_work)
                return;
            lock.unlock();
            m_work();
            lock.lock();
            m_work = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_work;
    bool m_stop = false;
    std::thread m_thread;
};
