/*
 * Puts a single-shot QTimer and its pending action behind the timer interface, and supplies the
 * default factory. Starting stores the action and arms the timer, firing takes the action out and
 * runs it, and stopping drops both.
 */
#include "LWOneShotTimer.h"

#include <QTimer>

namespace {

class QtOneShotTimer final : public LWOneShotTimer {
public:
    QtOneShotTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The action may restart or destroy this timer: take it out first.
            std::function<void()> action = std::move(m_action);
            // A moved-from std::function has an unspecified value, so it is emptied explicitly.
            m_action = nullptr;
            if (action)
                action();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        m_action = std::move(action);
        // Starting a running QTimer restarts it with the new delay.
        m_timer.start(delay);
    }
    void stop() override
    {
        m_timer.stop();
        m_action = nullptr;
    }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace

std::unique_ptr<LWOneShotTimer> LWMakeOneShotTimer()
{
    return std::make_unique<QtOneShotTimer>();
}

LWOneShotTimerFactory LWOneShotTimerFactoryOrDefault(LWOneShotTimerFactory factory)
{
    if (factory)
        return factory;
    return [] { return LWMakeOneShotTimer(); };
}
