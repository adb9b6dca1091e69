#pragma once
// Test helpers for the canvas and its pages: timers fired by hand, and a page that records what the
// canvas asks of it.

#include "LWCanvasEmbeddedViewController.h"
#include "LWOneShotTimer.h"

#include <QList>
#include <memory>

// Timers made by factory(); a test fires them instead of waiting. A destroyed timer never fires.
class LWFakeTimers {
public:
    struct State {
        bool active = false;
        std::chrono::milliseconds delay { 0 };
        std::function<void()> action;
    };

    LWOneShotTimerFactory factory()
    {
        return [this] {
            auto state = std::make_shared<State>();
            m_states.append(state);
            return std::unique_ptr<LWOneShotTimer>(new Timer(state));
        };
    }
    qsizetype count() const { return m_states.size(); }
    const State& timer(qsizetype index) const { return *m_states.at(index); }
    // Runs the pending action of the timer; false when it is not active.
    bool fire(qsizetype index)
    {
        State& state = *m_states.at(index);
        if (!state.active)
            return false;
        state.active = false;
        std::function<void()> action = std::move(state.action);
        state.action = nullptr;
        action();
        return true;
    }

private:
    class Timer final : public LWOneShotTimer {
    public:
        explicit Timer(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        ~Timer() override { stop(); }
        void start(std::chrono::milliseconds delay, std::function<void()> action) override
        {
            m_state->active = true;
            m_state->delay = delay;
            m_state->action = std::move(action);
        }
        void stop() override
        {
            m_state->active = false;
            m_state->action = nullptr;
        }
        bool isActive() const override { return m_state->active; }

    private:
        std::shared_ptr<State> m_state;
    };

    QList<std::shared_ptr<State>> m_states;
};

// A page that counts what the canvas forwards to it and completes on request.
class LWTestCanvasPage : public LWCanvasEmbeddedViewController {
public:
    explicit LWTestCanvasPage(bool canUserCloseWindow = false, bool answersMoveRight = false)
        : m_answersMoveRight(answersMoveRight)
    {
        setCanUserCloseWindow(canUserCloseWindow);
    }
    void complete() { completePage(); }
    bool moveRight() override
    {
        if (m_answersMoveRight)
            ++moveRightCount;
        return m_answersMoveRight;
    }

    int viewDidLoadCount = 0;
    int moveRightCount = 0;

protected:
    void viewDidLoad() override { ++viewDidLoadCount; }

private:
    bool m_answersMoveRight;
};
