// The shared find panel: which way an action searches, what it asks of the current deck window,
// the match count it shows, the flash when nothing is found, and what closing it does.

#include "LWEditorTestSupport.h"
#include "LWFindPanelController.h"
#include "LWSearchFieldWithFeedback.h"

#include <QMainWindow>
#include <QSignalSpy>

namespace {

using Panel = LWFindPanelController;

// Stands for the current deck window: records each search and answers what the test says (or
// keeps the completion when no answer is set).
struct FakeDeckWindow {
    QStringList searches;
    std::optional<LWFindResult> answer;
    LWFindCompletion pending;

    Panel::DeckSearch search()
    {
        return [this](const QString& text, bool forward, LWFindCompletion completion) {
            searches << text + (forward ? QStringLiteral(" >") : QStringLiteral(" <"));
            if (answer && completion)
                completion(*answer);
            else if (completion)
                pending = std::move(completion);
        };
    }
};

class LWFindPanelControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Panel::setCurrentDeckSearch(
            [this]() -> Panel::DeckSearch { return deckIsCurrent ? deck.search() : Panel::DeckSearch(); });
    }
    void TearDown() override
    {
        if (LWFindPanelController::isSharedFindPanelVisible())
            Panel::sharedFindPanelController()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Panel::setCurrentDeckSearch({});
    }

    // The shared panel, shown, with `text` in its search field.
    Panel* showPanel(const QString& text)
    {
        sharedPanel.showWindow();
        Panel* panel = Panel::sharedFindPanelController();
        panel->searchField()->setText(text);
        return panel;
    }

    FakeDeckWindow deck;
    bool deckIsCurrent = true;
    LWSharedFindPanel sharedPanel;
};

} // namespace

TEST(LWFindPanelControllerRules, OnlyShiftAloneInTheFieldAndTheFirstSegmentFindBack)
{
    using S = Panel::Sender;
    const struct {
        S sender;
        Qt::KeyboardModifiers modifiers;
        int segment;
        bool forward;
    } cases[] = {
        { S::SearchField, Qt::NoModifier, -1, true },
        { S::SearchField, Qt::ShiftModifier, -1, false },
        // The keypad's Return with Shift is still Shift alone.
        { S::SearchField, Qt::ShiftModifier | Qt::KeypadModifier, -1, false },
        { S::SearchField, Qt::ShiftModifier | Qt::ControlModifier, -1, true },
        { S::SearchField, Qt::ShiftModifier | Qt::AltModifier, -1, true },
        { S::SearchField, Qt::ShiftModifier | Qt::MetaModifier, -1, true },
        { S::SearchField, Qt::ControlModifier, -1, true },
        { S::SegmentedControl, Qt::NoModifier, 1, true },
        { S::SegmentedControl, Qt::NoModifier, 0, false },
        { S::SegmentedControl, Qt::ShiftModifier, 2, false },
        { S::SegmentedControl, Qt::NoModifier, -1, false },
        { S::Other, Qt::ShiftModifier, 0, true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Panel::findsForward(c.sender, c.modifiers, c.segment), c.forward)
            << int(c.sender) << " " << c.modifiers.toInt() << " " << c.segment;
    }
}

TEST_F(LWFindPanelControllerTest, SearchesTheCurrentDeckAndShowsTheMatchCount)
{
    EXPECT_FALSE(sharedPanel.isVisible());
    Panel* panel = showPanel(QStringLiteral("needle"));
    EXPECT_TRUE(sharedPanel.isVisible());
    EXPECT_FALSE(panel->didSearchAtLeastOnce());

    deck.answer = LWFindResult(2, 5);
    panel->findNextOrPrevious(Panel::Sender::SearchField, Qt::NoModifier, -1);
    EXPECT_EQ(panel->matchCountText(), QStringLiteral("2 of 5"));
    EXPECT_FALSE(panel->searchField()->blinkColor());
    deck.answer = LWFindResult(1, 5);
    panel->findNextOrPrevious(Panel::Sender::SearchField, Qt::ShiftModifier, -1);
    EXPECT_EQ(panel->matchCountText(), QStringLiteral("1 of 5"));
    // A card found by its number has no count.
    deck.answer = LWFindResult(true);
    sharedPanel.findNext();
    EXPECT_EQ(panel->matchCountText(), QString());
    deck.answer = LWFindResult(false);
    sharedPanel.findPrevious();
    EXPECT_EQ(deck.searches, QStringList({ "needle >", "needle <", "needle >", "needle <" }));
    EXPECT_TRUE(panel->didSearchAtLeastOnce());

    // Nothing found: the field flashes red at 40 % for a moment.
    const std::optional<QColor> flash = panel->searchField()->blinkColor();
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->red(), 255);
    EXPECT_NEAR(flash->alphaF(), 0.4, 0.01);
    EXPECT_EQ(panel->matchCountText(), QStringLiteral("Not found"));
    EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->searchField()->blinkColor(); }, 5000));

    // An answer that comes after the panel closed is dropped.
    deck.answer.reset();
    panel->findNext();
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(deck.pending);
    deck.pending(LWFindResult(1, 1));
}

TEST_F(LWFindPanelControllerTest, WithoutACurrentDeckTheFieldFlashesAndNothingIsAsked)
{
    deckIsCurrent = false;
    Panel* panel = showPanel(QStringLiteral("needle"));
    panel->findNext();
    EXPECT_TRUE(panel->searchField()->blinkColor());
    EXPECT_TRUE(deck.searches.isEmpty());
}

TEST_F(LWFindPanelControllerTest, ClosingClearsTheHighlightOnlyAfterASearchAndEndsTheSharedPanel)
{
    // Unused: closing touches no deck window.
    QPointer<Panel> first = showPanel(QStringLiteral("needle"));
    first->close();
    EXPECT_FALSE(sharedPanel.isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(deck.searches.isEmpty());

    // The next use makes a new panel, which starts unused; after a search, closing sends the empty
    // text forward, which clears the highlight.
    Panel* second = showPanel(QStringLiteral("needle"));
    EXPECT_FALSE(second->didSearchAtLeastOnce());
    deck.answer = LWFindResult(1, 1);
    second->findNextOrPrevious(Panel::Sender::SegmentedControl, 0);
    second->close();
    EXPECT_EQ(deck.searches, QStringList({ "needle <", " >" }));
    EXPECT_FALSE(sharedPanel.isVisible());

    // Find Next and Find Previous reach no panel while none shows.
    sharedPanel.findNext();
    EXPECT_EQ(deck.searches.size(), 2);
}

TEST_F(LWFindPanelControllerTest, OpensAtTheTopOfItsDeckWindowNoWiderThanItAndAnswersItsKeys)
{
    QMainWindow deckWindow;
    deckWindow.setGeometry(120, 90, 640, 480);
    deckWindow.show();
    deckWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&deckWindow));

    Panel* panel = showPanel(QStringLiteral("needle"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->parentWidget(), &deckWindow);
    EXPECT_TRUE(panel->isWindow());
    // On screen: within the deck window's width and at its top, as high as one row of controls.
    const QRect frame = deckWindow.geometry();
    const QRect placed = panel->geometry();
    EXPECT_LE(placed.width(), frame.width());
    EXPECT_GE(placed.width(), 240);
    EXPECT_GE(placed.left(), frame.left());
    EXPECT_LE(placed.right(), frame.right());
    EXPECT_EQ(placed.top(), frame.top());
    EXPECT_LT(placed.height(), 100);
    const QImage shot = panel->grab().toImage();
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), placed.size());
    // The field shows whole inside the panel.
    const QRect field(panel->searchField()->mapTo(panel, QPoint(0, 0)), panel->searchField()->size());
    EXPECT_TRUE(panel->rect().contains(field)) << field.x() << "," << field.y() << " " << field.width();

    // Real keys on the focused field: F3 finds on, Shift+F3 back, Escape closes the panel.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, panel->searchField());
    QTest::keyClick(focused, Qt::Key_F3);
    QTest::keyClick(focused, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(deck.searches, (QStringList { QStringLiteral("needle >"), QStringLiteral("needle <") }));
    QPointer<Panel> shown = panel;
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_FALSE(Panel::isSharedFindPanelVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

TEST_F(LWFindPanelControllerTest, IsNoWiderThanANarrowDeckWindow)
{
    QMainWindow deckWindow;
    deckWindow.setGeometry(40, 40, 300, 400);
    deckWindow.show();
    deckWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&deckWindow));
    Panel* panel = showPanel(QStringLiteral("needle"));
    EXPECT_LE(panel->width(), deckWindow.width());
    EXPECT_EQ(panel->geometry().topLeft(),
        deckWindow.geometry().topLeft() + QPoint(deckWindow.width() - panel->width(), 0));
}
