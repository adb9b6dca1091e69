// The ratings view in a real deck window over a deck file, offscreen: grouping, the pie slices and
// Study buttons of the headers, studying a group with the study screen, following ratings while it
// shows, editing and copying from it, and keeping the chosen grouping in the document.
#include "LWDeckEditorOperations.h"
#include "LWDeckProgressViews.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWRatingsGroupCellView.h"
#include "LWRatingsOutlineViewController.h"
#include "LWRatingsViewRegistration.h"
#include "LWReversedStudyCard.h"
#include "LWScopeBarControl.h"
#include "LWStudyScreenRegistration.h"
#include "LWTopicCard.h"
#include "LWUnderlineButton.h"

#include <QAbstractButton>
#include <QPainter>
#include <QButtonGroup>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Cards are named by their question "q<n>": "n", and "-n" for the reversed copy of card n.
QString label(const std::shared_ptr<LWCard>& card)
{
    // Topic cards and others that are not study cards have no number here and show up as "?".
    const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get());
    if (!studyCard)
        return QStringLiteral("?");
    // The number comes from the original card, so the copy of "q1" reads "-1". The static cast
    // relies on isReversed() being true only for LWReversedStudyCard.
    if (studyCard->isReversed())
        return QLatin1Char('-') + static_cast<const LWReversedStudyCard*>(studyCard)->originalCard()->top()->mid(1);
    return studyCard->top().value_or(QString()).mid(1);
}

// An editor that only records what it is asked.
class RecordingEditor : public LWDeckRepresentationViewController, public LWDeckEditorOperations {
public:
    // Belongs to the test fixture, so the record does not depend on the life of the editor. It has
    // to be set before the first call, as the methods write through it unchecked.
    QStringList* calls = nullptr;
    void beginEditingTopOfCard(const std::shared_ptr<LWCard>& card) override
    {
        *calls << QStringLiteral("top ") + label(card);
    }
    void beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card) override
    {
        *calls << QStringLiteral("bottom ") + label(card);
    }
    void beginEditingCoverCard() override { }
    void copyCardsToPasteboard(const LWCardList& cards) override
    {
        QStringList labels;
        for (const auto& card : cards)
            labels << label(card);
        *calls << QStringLiteral("copy ") + labels.join(QLatin1Char(' '));
    }
    void toggleRightSidebar() override { }
    void addExternalCards(const LWCardList&, const QMap<QString, QByteArray>&) override { }
    void findAndHighlightNextText(const QString&, bool, const LWFindCompletion&) override { }
};

// Builds card n with the question "q<n>" and the answer "a<n>". In the ratings 1 is right, 2 wrong
// and 3 unsure. Each direction gets a study date only if it has ratings, so an unrated card also
// looks never studied.
std::shared_ptr<LWStudyCard> card(qint64 key, const QList<qint64>& ratings, const QList<qint64>& reverse = {})
{
    auto result = LWStudyCard::studyCardWithTop(QStringLiteral("q%1").arg(key), QStringLiteral("a%1").arg(key), key);
    auto stats = std::make_shared<LWStudyStats>(ratings);
    if (!ratings.isEmpty())
        stats->setLastStudied(QDateTime::currentDateTime());
    result->setStudyStats(stats);
    auto reverseStats = std::make_shared<LWStudyStats>(reverse);
    if (!reverse.isEmpty())
        reverseStats->setLastStudied(QDateTime::currentDateTime());
    result->setReverseStudyStats(reverseStats);
    return result;
}

QStringList keysOf(const LWStudyCardList& cards)
{
    QStringList keys;
    for (const auto& c : cards)
        keys << label(c);
    return keys;
}

// The same for lists of general cards, which is what the study screen and the copy command deal
// in.
QStringList keysOf(const LWCardList& cards)
{
    QStringList keys;
    for (const auto& c : cards)
        keys << label(c);
    return keys;
}

// A deck window over the file of the deck T[1 (right; reverse wrong), 2 (new)], 3 (wrong),
// 4 (right, right), 5 (wrong, wrong), showing its ratings view.
class RatingsViewTest : public LWDocumentTestFolder {
protected:
    // The deck is written to a file and read back through the document, so the tests work on the
    // cards that were loaded and not on the objects built here.
    void SetUp() override
    {
        LWDocumentTestFolder::SetUp();
        QStandardPaths::setTestModeEnabled(true);
        auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("T"), 10);
        topic->setCards({ card(1, { 1 }, { 2 }), card(2, {}) });
        auto deck = std::make_shared<LWDeck>();
        deck->setCards({ topic, card(3, { 2 }), card(4, { 1, 1 }), card(5, { 2, 2 }) });
        // Called once the deck has its cards and before it is written.
        deck->finishInitialization();
        ASSERT_TRUE(writeDeckFile(path, deck));
        openWindow(openDocument(path));
    }

    // The view classes are registered before the controller is built, and so before the switch to
    // the ratings asks for one. The recording editor goes in under the name of the table of
    // contents, which makes it the target of editing and copying.
    void openWindow(std::unique_ptr<LWFlashcardsDocument> opened)
    {
        document = std::move(opened);
        registry.registerViewClass(LWDeckViewRegistry::kTableOfContentsViewControllerClassName, [this] {
            auto* editor = new RecordingEditor;
            editor->calls = &editorCalls;
            return editor;
        });
        LWRegisterStudyScreen(registry);
        LWRegisterRatingsView(registry);
        controller = std::make_unique<LWFlashcardsDocumentWindowController>(document.get(), registry);
        window = controller->window();
        window->resize(900, 700);
        window->show();
        // Clicks, pixel probes and tile positions below need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        controller->switchToRatings();
        ratings = dynamic_cast<LWRatingsOutlineViewController*>(controller->currentViewController());
        ASSERT_NE(ratings, nullptr);
        // Waits for the grid's layout. The tile helpers turn an index into row and column by
        // dividing by 3, so any other number of columns would make them hit the wrong tiles.
        ASSERT_TRUE(waitFor([this] { return ratings->outlineView()->gridModel().numberOfColumns() == 3; }));
    }

    // The controller holds a plain pointer to the document, so it goes first and the document is
    // closed after it. The null checks matter because this also runs when SetUp() stopped at a
    // failed assertion.
    void TearDown() override
    {
        if (window)
            window->close();
        controller.reset();
        if (document)
            document->close();
        document.reset();
        LWDocumentTestFolder::TearDown();
    }

    LWTiledOutlineView* grid() const { return ratings->outlineView(); }
    // Gives null while the grid has no header view for the group; buttonTitles() then writes "-"
    // in its place.
    LWRatingsGroupCellView* header(qint64 group) const
    {
        return qobject_cast<LWRatingsGroupCellView*>(grid()->existingGroupView(group));
    }
    QStringList buttonTitles() const
    {
        QStringList titles;
        for (qint64 g = 0; g < ratings->entries().size(); ++g)
            titles << (header(g) ? header(g)->studyButton()->text() : QStringLiteral("-"));
        return titles;
    }
    QStringList groupTitles() const
    {
        QStringList titles;
        for (const auto& group : ratings->entries())
            titles << group->representedGroupObject();
        return titles;
    }
    void clickTile(qint64 group, qint64 index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // With three tiles to a row, index 5 is row 1, column 2.
        const QRect rect = grid()->visualRectOfEntry({ group, index / 3, index % 3 });
        // A failed assertion in a helper leaves only the helper; the test itself carries on
        // without the click.
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    QColor markerPixel(qint64 group, qint64 index)
    {
        const QRect rect = grid()->visualRectOfEntry({ group, index / 3, index % 3 });
        const QImage image = grid()->viewport()->grab().toImage();
        const QPoint strip = LWRatingsOutlineViewCardCellView::markerRect(rect).center();
        // The rectangles are in logical pixels and the grabbed image in device pixels: at a ratio
        // of 2 the point (10, 20) is the image's pixel (20, 40).
        return image.pixelColor(strip * image.devicePixelRatio());
    }
    // Holds no value until a grouping has been stored in the document, which is different from an
    // empty text.
    std::optional<QString> storedGrouping() const
    {
        return document->userDocumentSettings()->stringSettingForKey(
            LWRatingsOutlineViewController::kPreferredGroupingStrategyKey);
    }

    LWDeckViewRegistry registry;
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<LWFlashcardsDocumentWindowController> controller;
    LWFlashcardsDocumentWindow* window = nullptr;
    // Owned elsewhere, like the window above. The tests keep using this pointer after going to
    // another view and back, so they rely on the controller keeping one ratings view.
    LWRatingsOutlineViewController* ratings = nullptr;
    QStringList editorCalls;
};

} // namespace

TEST_F(RatingsViewTest, StudiesTheSelectedTilesOfAGroupOrTheWholeGroup)
{
    // The difficulty grouping by default, every group unfolded at the first layout; card 1's
    // reversed copy follows it.
    EXPECT_EQ(ratings->groupingStrategySegmentedControl()->selectedSegment(), 2);
    // The six entries are five cards and one reversed copy. Card 1 is right forwards and wrong in
    // reverse, so it counts as memorized while its copy counts as difficult.
    EXPECT_EQ(groupTitles(),
        QStringList({ "Not Studied (1)", "Difficult Cards (3)", "Somewhat Difficult (0)", "Memorized (2)" }));
    // Only card 1 has ratings in reverse, and only it has a reversed copy in the list.
    EXPECT_EQ(keysOf(*ratings->cards()), QStringList({ "1", "-1", "2", "3", "4", "5" }));
    // Equally difficult cards keep their order.
    EXPECT_EQ(keysOf(ratings->entries()[1]->representedEntryObjects()), QStringList({ "-1", "3", "5" }));
    for (qint64 g = 0; g < 4; ++g)
        EXPECT_TRUE(grid()->gridModel().isExpanded(g));

    // One pie among the headers: 1, 3, 0 and 2 of 6 cards.
    const std::pair<double, double> slices[] = { { 60, 0 }, { 180, 60 }, { 0, 0 }, { 120, 240 } };
    for (qint64 g = 0; g < 4; ++g) {
        // Each slice is the group's share of 360 degrees, for example 3 of 6 cards make 180. Its
        // offset is the sum of the slices before it, 60 + 180 + 0 = 240 for the last group, but an
        // empty group reports 0 for both.
        ASSERT_NE(header(g), nullptr);
        const LWPieSliceView& pie = header(g)->pieSliceWidget()->pieSliceView();
        EXPECT_NEAR(pie.slizeSizeInDegrees(), slices[g].first, 1e-9) << g;
        EXPECT_NEAR(pie.offsetDegrees(), slices[g].second, 1e-9) << g;
    }
    EXPECT_FALSE(header(2)->studyButton()->isEnabled()) << "an empty group";

    clickTile(1, 0);
    // Adds the third tile and leaves out the one between, so the selection is the reversed copy
    // and card 5.
    clickTile(1, 2, Qt::ControlModifier);
    // Only the button of the group that holds the selection shows a number.
    EXPECT_EQ(buttonTitles(), QStringList({ "Study", "Study (2)", "Study", "Study" }));
    EXPECT_EQ(keysOf(*ratings->cardsForStudyingBasedOnSelection()), QStringList({ "-1", "5" }));
    // Starts at the first selected card and runs on through the groups in their order, unselected
    // cards included, then wraps round to the groups before it: card 2 of the first group comes
    // last.
    EXPECT_EQ(
        keysOf(*ratings->cardsForStudyingStartingAtSelectedCard()), QStringList({ "-1", "3", "5", "1", "4", "2" }));

    QTest::mouseClick(header(1)->studyButton(), Qt::LeftButton);
    auto* study = controller->currentViewController();
    ASSERT_EQ(controller->currentViewClass(), LWDeckViewRegistry::kBetterStudyViewControllerClassName);
    EXPECT_EQ(keysOf(*study->cards()), QStringList({ "-1", "5" }));

    // Back to the ratings: grouped anew with nothing selected; a group's button then studies all of it.
    controller->switchToRatings();
    EXPECT_TRUE(ratings->cardsForStudyingBasedOnSelection()->isEmpty());
    // With nothing selected the list starts at the first card of the first group.
    EXPECT_EQ(
        keysOf(*ratings->cardsForStudyingStartingAtSelectedCard()), QStringList({ "2", "-1", "3", "5", "1", "4" }));
    ASSERT_NE(header(3), nullptr);
    QTest::mouseClick(header(3)->studyButton(), Qt::LeftButton);
    ASSERT_EQ(controller->currentViewClass(), LWDeckViewRegistry::kBetterStudyViewControllerClassName);
    EXPECT_EQ(keysOf(*controller->currentViewController()->cards()), QStringList({ "1", "4" }));
}

TEST_F(RatingsViewTest, RatingsShowWhileTheViewShowsAndTilesEditAndCopyTheirCards)
{
    // The deck's only unrated card, hence the only tile of the first group.
    const auto newCard = ratings->entries()[0]->representedEntryObjects().first();
    EXPECT_EQ(label(newCard), QStringLiteral("2"));
    const QColor before = markerPixel(0, 0);
    EXPECT_EQ(before.red(), before.green()) << "an unrated card's strip is grey";

    // Rating changes the card's statistics; the document then has to be told, which is how the
    // open view learns of it. Events are processed before the pixel is read so that a pending
    // repaint can happen.
    newCard->rate(1);
    document->didUpdateStudyStatsForMultipleCards_recordChange({ newCard });
    QCoreApplication::processEvents();
    const QColor after = markerPixel(0, 0);
    EXPECT_GT(after.green(), after.red() + 40) << "now green, without regrouping";
    // The card is rated by now but still sits among the unstudied ones: tiles do not move under
    // the user while the view shows.
    EXPECT_EQ(ratings->entries()[0]->representedEntryObjects().first(), newCard);
    EXPECT_GT(ratings->deckStatusView()->progress().width(), 0);

    // Double clicks edit the question of a card, the answer of a reversed copy's card.
    const QRect reversed = grid()->visualRectOfEntry({ 1, 0, 0 });
    // The reversed copy's question is the original's answer, so the editor is asked for the bottom
    // of card 1 itself and the record reads "bottom 1", without the minus sign.
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, reversed.center());
    // The double click led to the editor, so the ratings have to be shown again, and the tile's
    // place is looked up only after that.
    controller->switchToRatings();
    const QRect forward = grid()->visualRectOfEntry({ 1, 0, 2 });
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, forward.center());
    EXPECT_EQ(editorCalls, QStringList({ "bottom 1", "top 5" }));

    controller->switchToRatings();
    // Returning to the view cleared the selection. Copying needs one, studying does not.
    EXPECT_FALSE(ratings->validateMenuItem(QStringLiteral("copy:")));
    EXPECT_TRUE(ratings->validateMenuItem(QStringLiteral("studyDeck:")));
    editorCalls.clear();
    ratings->copy();
    EXPECT_TRUE(editorCalls.isEmpty());
    grid()->setFocus();
    // The first group is empty now that card 2 is rated, so the first step lands on the reversed
    // copy at the head of the difficult cards. The second step, with Shift, extends the selection
    // to card 3.
    QTest::keyClick(grid(), Qt::Key_Right);
    QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(ratings->validateMenuItem(QStringLiteral("copy:")));
    QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(editorCalls, QStringList({ "copy -1 3" }));
    // Return studies the selection.
    QTest::keyClick(grid(), Qt::Key_Return);
    ASSERT_EQ(controller->currentViewClass(), LWDeckViewRegistry::kBetterStudyViewControllerClassName);
    EXPECT_EQ(keysOf(*controller->currentViewController()->cards()), QStringList({ "-1", "3" }));
}

TEST_F(RatingsViewTest, HeaderClicksFoldGroups)
{
    // The second tile of the memorized group is card 4, and it is the selection followed through
    // the rest of the test.
    clickTile(3, 1);
    const QPoint title(header(0)->width() / 2, 4);
    QTest::mouseClick(header(0), Qt::LeftButton, Qt::NoModifier, title);
    // A plain click folds its own group and no other.
    EXPECT_FALSE(grid()->gridModel().isExpanded(0));
    EXPECT_TRUE(grid()->gridModel().isExpanded(1));
    EXPECT_EQ(keysOf(grid()->selectedEntries()), QStringList({ "4" })) << "a header click keeps the selection";
    // With Control, all groups take the new state of the clicked one. The first was folded already
    // and stays so; if each group merely switched its own state, it would open here.
    QTest::mouseClick(header(1), Qt::LeftButton, Qt::ControlModifier, title);
    for (qint64 g = 0; g < 4; ++g)
        EXPECT_FALSE(grid()->gridModel().isExpanded(g)) << g;
    // The clicked group is folded this time, so all of them open.
    QTest::mouseClick(header(2), Qt::LeftButton, Qt::ControlModifier, title);
    for (qint64 g = 0; g < 4; ++g)
        EXPECT_TRUE(grid()->gridModel().isExpanded(g)) << g;

    // The context menu's study command studies the selection.
    ASSERT_TRUE(ratings->studySelectionAction()->isEnabled());
    // The selection has outlived folding and unfolding: card 4 is still the one studied.
    ratings->studySelectionAction()->trigger();
    ASSERT_EQ(controller->currentViewClass(), LWDeckViewRegistry::kBetterStudyViewControllerClassName);
    EXPECT_EQ(keysOf(*controller->currentViewController()->cards()), QStringList({ "4" }));
}

TEST_F(RatingsViewTest, TheChosenGroupingIsKeptInTheDocument)
{
    EXPECT_FALSE(storedGrouping().has_value());
    EXPECT_TRUE(ratings->isGroupedAscending());
    // Falling back to the default grouping stores nothing, so just looking at the ratings does not
    // mark the document as edited.
    EXPECT_FALSE(document->isDocumentEdited());
    ratings->groupingStrategySegmentedControl()->scopeButtons().at(3)->click();
    EXPECT_EQ(ratings->selectedGroupingStrategy().name(), QStringLiteral("leitner"));
    EXPECT_EQ(groupTitles().first(), QStringLiteral("Not Studied (1 card)"));
    // The stored text is the strategy's name, with "_asc" added for ascending and nothing for
    // descending.
    EXPECT_EQ(storedGrouping(), QStringLiteral("leitner_asc"));
    EXPECT_TRUE(document->isDocumentEdited()) << "the choice is saved with the document";
    EXPECT_FALSE(document->undoManager()->canUndo()) << "without an undo step";
    // The groups are compared by pointer, so equal lists prove that they were not built a second
    // time, even with the same contents.
    const auto entries = ratings->entries();
    ratings->groupingStrategySegmentedControl()->scopeButtons().at(3)->click();
    EXPECT_EQ(ratings->entries(), entries) << "the same grouping again changes nothing";

    // The ending "_asc" sets the direction and what is left names the strategy. An empty name
    // ("_asc" alone) and an unknown one ("shuffled") both fall back to difficulty but keep the
    // direction read from the text.
    struct Case {
        const char* stored;
        const char* strategy;
        bool ascending;
        int segment;
        const char* afterAlphabetic;
    } cases[] = {
        { "laststudied", "laststudied", false, 1, "alphabetically" },
        { "leitner_asc", "leitner", true, 3, "alphabetically_asc" },
        { "_asc", "difficulty", true, 2, "alphabetically_asc" },
        { "shuffled", "difficulty", false, 2, "alphabetically" },
    };
    for (const Case& c : cases) {
        document->userDocumentSettings()->setStringSetting(
            QString::fromLatin1(c.stored), LWRatingsOutlineViewController::kPreferredGroupingStrategyKey);
        // A view of its own, outside the window. It gets the document before the cards, because
        // the stored grouping comes from the document's settings.
        LWRatingsOutlineViewController view;
        view.setFlashcardsDocument(document.get());
        view.setDeck(document->deck());
        view.setCards(document->deck()->cards());
        EXPECT_EQ(view.selectedGroupingStrategy().name(), QLatin1String(c.strategy)) << c.stored;
        EXPECT_EQ(view.isGroupedAscending(), c.ascending) << c.stored;
        EXPECT_EQ(view.groupingStrategySegmentedControl()->selectedSegment(), c.segment) << c.stored;
        view.changeGroupingStrategy(0);
        // Picking another strategy keeps the direction that was read: "laststudied" turns into
        // "alphabetically" and "leitner_asc" into "alphabetically_asc".
        EXPECT_EQ(storedGrouping(), QLatin1String(c.afterAlphabetic)) << c.stored;
        EXPECT_EQ(view.entries().size(), 1);
    }
}

// The groupings are a scope bar in the bar above the grid: every button shows, inside the window and
// clear of its neighbours and of the deck's ring; real clicks regroup, and a click on the grouping in
// force leaves it on.
TEST_F(RatingsViewTest, TheGroupingsAreAScopeBarAboveTheGrid)
{
    LWScopeBarControl* bar = ratings->groupingStrategySegmentedControl();
    const QList<QAbstractButton*> buttons = bar->scopeButtons();
    ASSERT_EQ(buttons.size(), 4);
    const LWCircularDeckStatusView* ring = ratings->findChild<LWCircularDeckStatusView*>();
    ASSERT_NE(ring, nullptr);
    // All rectangles are converted to the window's coordinates; positions relative to different
    // parents could not be compared.
    const QRect ringRect(ring->mapTo(window, QPoint()), ring->size());
    const QRect gridRect(grid()->mapTo(window, QPoint()), grid()->size());
    QList<QRect> placed;
    for (QAbstractButton* button : buttons) {
        ASSERT_NE(qobject_cast<LWUnderlineButton*>(button), nullptr) << button->text().toStdString();
        EXPECT_TRUE(button->isVisible());
        const QRect rect(button->mapTo(window, QPoint()), button->size());
        // A button narrower than its text would cut the text off.
        EXPECT_GE(rect.width(), button->fontMetrics().horizontalAdvance(button->text())) << button->text().toStdString();
        EXPECT_TRUE(window->rect().contains(rect)) << button->text().toStdString();
        EXPECT_FALSE(rect.intersects(ringRect)) << button->text().toStdString();
        EXPECT_LE(rect.bottom(), gridRect.top()) << "above the grid";
        // Checking each button against those already placed covers every pair once.
        for (const QRect& other : std::as_const(placed))
            EXPECT_FALSE(rect.intersects(other)) << button->text().toStdString();
        placed << rect;
    }

    // On screen the button that is on (difficulty) is drawn differently from the others.
    const QImage image = window->grab().toImage();
    // Takes the pixel two in from the button's left edge at half its height, scaled to device
    // pixels.
    const auto middle = [&](int index) {
        const QRect rect = placed[index];
        return image.pixelColor(QPoint(rect.left() + 2, rect.center().y()) * image.devicePixelRatio());
    };
    EXPECT_NE(middle(2), middle(0));
    // Both buttons are off and must look alike, which shows that the difference above comes from
    // being on.
    EXPECT_EQ(middle(0), middle(1));

    QTest::mouseClick(buttons[3], Qt::LeftButton);
    EXPECT_EQ(ratings->selectedGroupingStrategy().name(), QStringLiteral("leitner"));
    EXPECT_EQ(bar->selectedSegment(), 3);
    EXPECT_FALSE(buttons[2]->isChecked());
    // The button is already on; a plain checkable button would go off with this click and leave no
    // grouping chosen.
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    EXPECT_EQ(bar->selectedSegment(), 3) << "the grouping in force stays on";
    EXPECT_EQ(ratings->selectedGroupingStrategy().name(), QStringLiteral("leitner"));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(ratings->selectedGroupingStrategy().name(), QStringLiteral("alphabetically"));
    EXPECT_EQ(bar->selectedSegment(), 0);
}

// The tile is a selectable cell view: its background style follows its selection, whatever the grid
// asks, and the grid's cell starts every tile afresh.
TEST_F(RatingsViewTest, TilesAreSelectableCellViews)
{
    // Drives one tile directly, without the grid. The style and the selection are set through the
    // base class, the way code that knows only selectable cells would do it.
    LWRatingsOutlineViewCardCellView cell;
    LWSelectableTableCellView& selectable = cell;
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(Qt::blue));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(Qt::white));
    const QRect bounds(0, 0, 100, 40);
    const auto pixel = [&] {
        QImage image(bounds.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        cell.drawRect(painter, bounds, bounds, palette);
        // Painting is ended before the pixel is read, so the image holds the finished drawing.
        painter.end();
        return image.pixelColor(20, 30);
    };
    // Asking for the dark style has no effect on an unselected tile; only the selection changes
    // it, as the next steps show.
    selectable.setBackgroundStyle(LWSelectableTableCellView::BackgroundStyle::Dark);
    EXPECT_EQ(selectable.backgroundStyle(), LWSelectableTableCellView::BackgroundStyle::Light);
    EXPECT_EQ(pixel(), QColor(Qt::white));
    selectable.setIsSelected(true);
    EXPECT_EQ(selectable.backgroundStyle(), LWSelectableTableCellView::BackgroundStyle::Dark);
    EXPECT_EQ(pixel(), QColor(Qt::blue));

    cell.title = QStringLiteral("q1");
    cell.setMarkerColor(QColor(Qt::red));
    cell.setShowMarker(true);
    // Selection, title, marker colour and marker flag must all be cleared, or the next tile drawn
    // with this cell would show those of the last one.
    cell.prepareForReuse();
    EXPECT_FALSE(cell.isSelected());
    EXPECT_TRUE(cell.title.isEmpty());
    EXPECT_FALSE(cell.markerColor());
    EXPECT_FALSE(cell.showMarker());
    EXPECT_EQ(pixel(), QColor(Qt::white));

    // In the grid: a selected tile shows the selection, the others do not.
    clickTile(1, 0);
    const QImage image = grid()->viewport()->grab().toImage();
    const QRect selected = grid()->visualRectOfEntry({ 1, 0, 0 });
    const QRect other = grid()->visualRectOfEntry({ 1, 0, 1 });
    const QColor highlight = grid()->palette().color(QPalette::Active, QPalette::Highlight);
    // The probe sits near the lower left corner, four pixels in and three up, and is scaled to
    // device pixels like the others.
    EXPECT_EQ(image.pixelColor(QPoint(selected.left() + 4, selected.bottom() - 3) * image.devicePixelRatio()), highlight);
    EXPECT_NE(image.pixelColor(QPoint(other.left() + 4, other.bottom() - 3) * image.devicePixelRatio()), highlight);
}

// The grid reaches the bottom edge of the deck window: the rows just above the edge are the grid's
// empty area, not a strip or divider lines of a bar below it.
TEST_F(RatingsViewTest, TheGridReachesTheBottomOfTheWindow)
{
    const QRect gridRect(grid()->mapTo(window, QPoint()), grid()->size());
    EXPECT_EQ(gridRect.bottom(), window->rect().bottom());
    const QImage image = window->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const int height = window->height();
    int differing = 0;
    for (int x = 10; x < window->width() - 10; x += 7) {
        // Each column is compared with its own pixel 14 rows above the edge. In a window 700 high
        // that is row 686 against rows 694 to 698, so a bar or divider line in those five rows
        // would be counted.
        const QColor above = image.pixelColor(QPoint(x, height - 14) * ratio);
        for (int y = height - 6; y < height - 1; ++y)
            differing += image.pixelColor(QPoint(x, y) * ratio) != above;
    }
    EXPECT_EQ(differing, 0);
}
