// The guided tour when the window it points at goes away mid-tour: the tour ends, and neither its
// next phase nor its end touches the dot overlay that went with the window. Runs under the sanitizers.
#include "LWAddDeckDotScript.h"
#include "LWBlueDotOverlay.h"

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Tour {
    std::unique_ptr<LWAddDeckDotScript> script;
    QPointer<QWidget> window = new QWidget;

    Tour()
    {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(400, 300);
        window->show();
        script = std::make_unique<LWAddDeckDotScript>([this](const QPointF& start) -> LWBlueDotRunner* {
            return new LWBlueDotOverlay(window, *script, start);
        });
        script->startScript(QPointF(20, 20), QRectF(100, 100, 100, 40), QPointF(0, 0));
    }
    ~Tour() { delete window.data(); }
};

} // namespace

TEST(LWGuidedTourWindow, ClosingTheWindowEndsTheTourWhateverComesNext)
{
    enum class Next { Library, DeckContents, DestroyScript };
    for (Next next : { Next::Library, Next::DeckContents, Next::DestroyScript }) {
        Tour tour;
        ASSERT_TRUE(tour.script->isRunning());
        ASSERT_NE(tour.window->findChild<LWBlueDotOverlay*>(), nullptr);
        tour.window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tour.window.isNull(); }, 5000));
        EXPECT_FALSE(tour.script->isRunning());
        switch (next) {
        case Next::Library:
            emit LWAddDeckDotNotifier::sharedNotifier().scriptDidOpenDeckLibrary();
            QTest::qWait(300); // the phase change waits 0.2 s
            break;
        case Next::DeckContents:
            emit LWAddDeckDotNotifier::sharedNotifier().scriptDidOpenDeckTOCView(QRectF(10, 10, 200, 30));
            break;
        case Next::DestroyScript:
            break;
        }
        EXPECT_FALSE(tour.script->isRunning());
        EXPECT_EQ(tour.script->phase(), 0);
        tour.script.reset();
    }
}

TEST(LWGuidedTourWindow, ATourEndedByItsBurstLeavesTheWindowAlone)
{
    Tour tour;
    emit LWAddDeckDotNotifier::sharedNotifier().scriptDidOpenDeckTOCView(QRectF(10, 10, 200, 30));
    EXPECT_EQ(tour.script->phase(), 3);
    tour.script.reset(); // the overlay is closed by the script and goes later
    ASSERT_TRUE(QTest::qWaitFor([&] { return tour.window->findChild<LWBlueDotOverlay*>() == nullptr; }, 5000));
    tour.window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tour.window.isNull(); }, 5000));
}
