#pragma once
// A one-way gate for tests that hold a worker thread at a chosen point: wait() blocks until open()
// was called, from any thread.

#include <condition_variable>
#include <mutex>

class TestGate {
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};
