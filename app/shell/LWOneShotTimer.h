#pragma once
// LWOneShotTimer: the delays of the shell's windows (a completion handler half a second after a window
// closed, a loading view that appears only when loading takes long) behind a small interface, so that
// tests fire them by hand instead of waiting.
//
// Main thread (or the thread whose event loop the timer uses). The owner destroys the timer; a
// destroyed or stopped timer never calls its action.

#include <chrono>
#include <functional>
#include <memory>

class LWOneShotTimer {
public:
    virtual ~LWOneShotTimer() = default;
    // Calls `action` once, `delay` from now; starting again replaces the pending call.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using LWOneShotTimerFactory = std::function<std::unique_ptr<LWOneShotTimer>()>;

// A timer on the calling thread's event loop (QTimer).
std::unique_ptr<LWOneShotTimer> LWMakeOneShotTimer();
// The factory itself: `factory` when it is set, else LWMakeOneShotTimer.
LWOneShotTimerFactory LWOneShotTimerFactoryOrDefault(LWOneShotTimerFactory factory);
