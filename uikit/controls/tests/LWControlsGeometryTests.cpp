// Geometry and state of the application's own controls, as tables.
#include "LWButtons.h"
#include "LWPointyButton.h"
#include "LWScopeBarControl.h"
#include "LWTabSegmentedControl.h"
#include "LWTemperatureSlider.h"
#include "LWUnderlineButton.h"
#include "PMTitleBarWindow.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

TEST(LWTabSegmentedControl, SegmentsShareTheWidthInWholeSlotsWithGaps)
{
    // Three segments in 300 pixels get slots of 100, each 4 pixels wider than its segment. The
    // last case has no segments and must give an empty rectangle.
    const std::vector<std::tuple<int, int, int, QRect>> cases { { 300, 3, 0, QRect(2, 0, 96, 20) },
        { 300, 3, 1, QRect(102, 0, 96, 20) }, { 300, 3, 2, QRect(202, 0, 96, 20) }, { 100, 7, 0, QRect(2, 0, 10, 20) },
        { 100, 7, 6, QRect(86, 0, 10, 20) }, { 10, 0, 0, QRect() } };
    for (const auto& [width, count, segment, expected] : cases)
        EXPECT_EQ(LWTabSegmentedControl::rectForSegment(segment, count, QSize(width, 20)), expected)
            << width << "/" << count << "/" << segment;
    using Look = LWTabSegmentedControl::SegmentLook;
    EXPECT_EQ(LWTabSegmentedControl::segmentLook(false, false), Look::Plain);
    EXPECT_EQ(LWTabSegmentedControl::segmentLook(false, true), Look::Pressed);
    EXPECT_EQ(LWTabSegmentedControl::segmentLook(true, false), Look::Selected);
    EXPECT_EQ(LWTabSegmentedControl::segmentLook(true, true), Look::SelectedPressed);
}

TEST(LWTabSegmentedControl, PressMarksTheSegmentUntilReleaseAndKeysMoveTheSelection)
{
    LWTabSegmentedControl control;
    control.setLabels({ QStringLiteral("Editor"), QStringLiteral("Ratings"), QStringLiteral("Study") });
    // At this width segment 0 covers x 2 to 97 and segment 1 starts at 102, so x 150 is inside
    // segment 1 and x 99 is in the gap.
    control.resize(300, 24);
    control.setSelectedSegment(0);
    QSignalSpy clicked(&control, &LWTabSegmentedControl::segmentClicked);
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(control.mouseDownSegment(), 1);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(control.mouseDownSegment(), -1);
    EXPECT_EQ(control.selectedSegment(), 1);
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(99, 10)); // in the gap
    EXPECT_EQ(control.mouseDownSegment(), -1);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(99, 10));
    // The selection is at 1 after the click. The first Right moves it to 2, the second is held at
    // the end and emits nothing, and Home returns it to 0.
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Home);
    EXPECT_EQ(control.selectedSegment(), 0);
    ASSERT_EQ(clicked.size(), 3) << "one click and two moves (the second Right stays at the end)";
    // Entry 0 is the mouse click on segment 1, so entry 1 is the first Right.
    EXPECT_EQ(clicked[1].value(0).toInt(), 2);
    EXPECT_EQ(control.accessibleDescription(), QStringLiteral("Editor"));
}

TEST(LWScopeBarControl, OneButtonOnAtMostAndOnlyClicksReport)
{
    LWScopeBarControl bar;
    for (const char* title : { "All", "Due", "New" })
        bar.addScopeButton(QString::fromLatin1(title));
    const QList<QAbstractButton*> buttons = bar.scopeButtons();
    ASSERT_EQ(buttons.size(), 3);
    // Each button carries its position in the order of adding as its tag; the third one has 2.
    EXPECT_EQ(buttons[2]->property("tag").toInt(), 2);
    QSignalSpy activated(&bar, &LWScopeBarControl::scopeActivated);
    buttons[0]->click();
    buttons[1]->click();
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[1]->isChecked());
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated[1].value(0).toInt(), 1);
    // This third click also reports, so the count of 3 checked after setSelectedSegment(2) comes
    // from clicks alone.
    buttons[1]->click();
    EXPECT_FALSE(buttons[1]->isChecked()) << "clicking the one that is on leaves none on";
    bar.setSelectedSegment(2);
    EXPECT_EQ(activated.size(), 3) << "setting the selection reports nothing";
    EXPECT_TRUE(buttons[2]->isChecked());
    // An index without a button switches every button off.
    bar.setSelectedSegment(7);
    for (QAbstractButton* button : buttons)
        EXPECT_FALSE(button->isChecked());
    bar.addScopeButton(new QPushButton(QStringLiteral("Other")));
    EXPECT_EQ(bar.scopeButtons().size(), 4) << "a button of another kind is logged and taken";
}

TEST(LWTemperatureSlider, KnobPosition)
{
    // A scale 109 wide leaves 100 pixels after the offset of 9, so percent and pixels are equal
    // there. With 110 wide, 25 percent is 25.25 and rounds to 25. Values over 100 run past the
    // end, and a width of 0 gives −9.
    const std::vector<std::tuple<double, double, int>> cases { { 100, 109, 100 }, { 50, 109, 50 }, { 0, 109, 0 },
        { 25, 110, 25 }, { 150, 109, 150 }, { 100, 0, -9 } };
    for (const auto& [percent, width, x] : cases)
        EXPECT_EQ(LWTemperatureSlider::knobX(percent, width), x) << percent << " " << width;
    LWTemperatureSlider slider;
    EXPECT_EQ(slider.temperatureInPercent(), 100);
    slider.setTemperatureInPercent(42);
    EXPECT_EQ(slider.accessibleDescription(), QStringLiteral("42 %"));
}

TEST(LWPointyButton, OutlinePointsForA100By24Button)
{
    const QPainterPath path = LWPointyButton::outline(QSizeF(100, 24));
    // The edges lie on half pixels, where a line one pixel wide fills whole pixels; the right edge
    // of a button 100 wide is therefore 99.5.
    const QRectF bounds = path.boundingRect();
    EXPECT_DOUBLE_EQ(bounds.left(), 0);
    EXPECT_DOUBLE_EQ(bounds.right(), 99.5);
    EXPECT_DOUBLE_EQ(bounds.top(), 1.5);
    EXPECT_DOUBLE_EQ(bounds.bottom(), 21.5);
    EXPECT_TRUE(path.contains(QPointF(0.5, 11))) << "the point at (0, 11)";
    EXPECT_FALSE(path.contains(QPointF(1, 3))) << "left of the slanted side";
    // The point is inside the bounding rectangle, so only the rounding of the corner can exclude
    // it.
    EXPECT_FALSE(path.contains(QPointF(99.3, 1.7))) << "the corner is rounded";
    EXPECT_TRUE(path.contains(QPointF(98, 11)));
}

TEST(LWButtons, TwoLineTitlesAutoHideAndTitleColour)
{
    using Lines = std::optional<std::pair<QString, QString>>;
    // A title splits only at a single separator, either a line feed or U+2028. Two line feeds give
    // no pair, and neither does a carriage return followed by a line feed.
    const std::vector<std::pair<QString, Lines>> titles {
        { QStringLiteral("Study\nnow"), Lines(std::pair(QStringLiteral("Study"), QStringLiteral("now"))) },
        { QStringLiteral("Study now"), std::nullopt },
        { QStringLiteral("a\nb\nc"), std::nullopt },
        { QStringLiteral("a\r\nb"), std::nullopt },
        { QStringLiteral("a\u2028b"), Lines(std::pair(QStringLiteral("a"), QStringLiteral("b"))) },
    };
    for (const auto& [title, lines] : titles)
        EXPECT_EQ(LWMultilineButton::twoLines(title), lines) << title.toStdString();

    QWidget parent;
    auto* button = new LWAutoHideButton(&parent);
    // The button exists before its parent is shown, so it is shown along with it; a child added to
    // a visible parent would stay hidden until shown itself, and the isHidden checks would start
    // from another state.
    parent.show();
    button->setAlphaValue(0);
    EXPECT_TRUE(button->isHidden());
    button->setAlphaValue(0.5);
    EXPECT_FALSE(button->isHidden());
    EXPECT_DOUBLE_EQ(button->alphaValue(), 0.5);

    LWColoredTextButton colored;
    // Kept to check that taking the title colour away brings back the original colour, not just
    // some default.
    const QColor before = colored.palette().color(QPalette::ButtonText);
    colored.setTitleColor(QColor(Qt::red));
    // A text set after the colour must not reset the colour.
    colored.setText(QStringLiteral("later"));
    EXPECT_EQ(colored.palette().color(QPalette::ButtonText), QColor(Qt::red));
    colored.setTitleColor(std::nullopt);
    EXPECT_EQ(colored.palette().color(QPalette::ButtonText), before);
}

TEST(PMTitleBarWindow, ButtonsCentredInTheTitleBarAndDraggingMovesOnlyOutsideFullScreen)
{
    // The button is centred by half the difference, with halves rounded up: (38 − 14) / 2 = 12,
    // and 37 gives 11.5, which also becomes 12. A bar lower than the button gives a negative
    // position: (0 − 14) / 2 = −7.
    const std::vector<std::tuple<int, int, int>> cases { { 38, 14, 12 }, { 37, 14, 12 }, { 14, 14, 0 }, { 0, 14, -7 },
        { 22, 16, 3 } };
    for (const auto& [bar, button, y] : cases)
        EXPECT_EQ(PMTitleBarWindow::windowButtonY(bar, button), y) << bar << " " << button;
    EXPECT_EQ(PMTitleBarWindow::layoutWarnings(1, true), QStringList());
    EXPECT_EQ(PMTitleBarWindow::layoutWarnings(2, false).size(), 2);

    PMTitleBarWindow window;
    auto* bar = new QWidget;
    // The height of 38 determines the later numbers: buttons at y 12, as in the first case of the
    // table, and 300 − 38 = 262 for the content.
    bar->resize(300, 38);
    window.setTitlebarView(bar);
    auto* content = new QWidget;
    window.setContentView(content);
    window.resize(400, 300);
    int moves = 0;
    // The function takes the place of the system's window move: it counts the call and, through
    // the comma operator, returns true.
    window.titleBarContainer()->setSystemMoveForTesting([&moves](QWindow*) { return ++moves, true; });
    window.show();
    // Positions and heights are read only once the window is exposed, when its layout has been
    // applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.closeButton()->pos(), QPoint(13, 12));
    EXPECT_EQ(window.zoomButton()->pos(), QPoint(53, 12));
    EXPECT_EQ(window.closeButton()->accessibleName(), QStringLiteral("Close"));
    const int contentHeight = content->height();
    EXPECT_EQ(contentHeight, 300 - 38);

    QTest::mousePress(window.titleBarContainer(), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(moves, 1);
    window.showFullScreen();
    // The same press at the same point as before, so full screen is the only difference and the
    // count must stay at 1.
    QTest::mousePress(window.titleBarContainer(), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(moves, 1) << "no move in full screen";
    EXPECT_FALSE(window.titleBarContainer()->isVisible());
    window.showNormal();
    // The size is set again so that the height compared below does not depend on what the window
    // system restores; processing the events applies the pending changes first.
    window.resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.titleBarContainer()->isVisible());
    EXPECT_EQ(content->height(), contentHeight) << "the content has its height back";
}
