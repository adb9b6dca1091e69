#include "LWViewControllerBehavior.h"
#include "SystemLog.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Outside the anonymous namespace, so that the warning names the class plainly.
class LWBehaviorCountingRemovals : public LWViewControllerBehavior {
public:
    int removals = 0;

protected:
    void removeKeyValueObservers() override { ++removals; }
};

namespace {

// Collects the system-log lines written while it lives.
class LogLines {
public:
    LogLines()
    {
        m_previous = setSystemLogSink([this](const QString& line) { lines << line; });
    }
    ~LogLines() { setSystemLogSink(m_previous); }
    QStringList lines;

private:
    SystemLogSink m_previous;
};

} // namespace

TEST(LWViewControllerBehavior, StoppingTwiceRemovesTheObserversOnce)
{
    LWBehaviorCountingRemovals behavior;
    EXPECT_FALSE(behavior.isStopped());
    behavior.stopBehavior();
    behavior.stopBehavior();
    EXPECT_TRUE(behavior.isStopped());
    EXPECT_EQ(behavior.removals, 1);
}

TEST(LWViewControllerBehavior, WakingWithoutItsViewWarnsWithTheBehavioursClass)
{
    LWBehaviorCountingRemovals behavior;
    auto view = std::make_unique<QWidget>();
    behavior.setExtendedViewController(view.get());
    {
        LogLines log;
        behavior.awakeFromNib();
        EXPECT_TRUE(log.lines.isEmpty());
    }

    // The view is not owned: once it is gone the outlet reads as unset.
    view.reset();
    EXPECT_EQ(behavior.extendedViewController(), nullptr);
    LogLines log;
    behavior.awakeFromNib();
    EXPECT_EQ(log.lines,
        QStringList { QStringLiteral(
            "Warning: Required outlet not set: self.extendedViewController in LWBehaviorCountingRemovals.") });
}
