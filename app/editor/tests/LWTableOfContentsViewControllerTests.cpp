// The card editor view in a real deck window over a deck document saved to a file: the card
// commands with their undo names and page calls, deleting a topic, reordering by dragging within
// the outline, cards from outside with their images, clearing statistics behind its sheet, copying
// cards, and the commands' states. Every change is saved and read back.
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWDeckTreeModel.h"
#include "LWDeckWindowMenuValidation.h"
#include "LWEditorTestSupport.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWReversedStudyCard.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsViewController.h"
#include "LWViewControllerBehavior.h"
#include "TestImages.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

namespace {

using Controller = LWFlashcardsDocumentWindowController;

// A real, decodable PNG of 4 by 3 red pixels, so the image that travels with the imported cards
// has valid content.
QByteArray pngBytes()
{
    return lwTestPngOfSolidColor(4, 3, Qt::red);
}

// A deck window over a saved deck T1[a b] c (keys T1 1, a 2, b 3, c 4) whose editor's card page is
// the recording page, loaded.
class TableOfContentsWindowTest : public ::testing::Test {
protected:
    // The order matters: the recording page has to be in place before the controller builds the
    // editor, and the document is saved before a window shows it. The steps that later code
    // depends on are ASSERTs, which end SetUp at once; TearDown therefore copes with a fixture
    // that is half built.
    void SetUp() override
    {
        lwUseRecordingCardsPage(page);
        // A study screen that is only a view, to switch away from the editor.
        registry.registerViewClass(LWDeckViewRegistry::kBetterStudyViewControllerClassName,
            [] { return new LWDeckRepresentationViewController; });

        auto deck = std::make_shared<LWDeck>();
        deck->setCards({ lwTestTopic(QStringLiteral("T1"), { lwTestStudyCard("a"), lwTestStudyCard("b") }),
            lwTestStudyCard("c") });
        document = std::make_unique<LWFlashcardsDocument>();
        document->setUserDefaults(&defaults);
        // With an autosave an hour away, the file changes during a test when save() is called and
        // not in between, so what is read back is the state the test chose to save.
        document->setAutosavingDelay(std::chrono::hours(1));
        ASSERT_TRUE(document->initWithLegacyDeck(deck));
        path = folder.filePath(QStringLiteral("Deck.flashcards"));
        save();

        controller = std::make_unique<Controller>(document.get(), registry);
        window = controller->window();
        window->show();
        editor = dynamic_cast<LWTableOfContentsViewController*>(controller->_tableOfContentsViewController());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(controller->currentViewController(), editor);
        EXPECT_TRUE(page.calls.contains(QStringLiteral("loadCards()")));
        // The recording page reports nothing by itself, so the test plays its part and tells the
        // controller that the cards are loaded. The calls made up to here are then dropped, and a
        // test sees the ones it causes.
        editor->deckTreeController()->didLoadCards();
        page.calls.clear();
    }

    // Goes from the outside in: the window closes, then the controller goes, and the document it
    // was given as a plain pointer is closed after it. The null checks are for a SetUp that
    // stopped early. The page factory is static and would outlast this fixture's page, so it is
    // reset for the next test.
    void TearDown() override
    {
        if (window)
            window->close();
        controller.reset();
        if (document)
            document->close();
        LWTableOfContentsViewController::setDefaultCardsPageFactory({});
    }

    // The completion handler may run later from the event loop, so the loop is kept running for up
    // to 20 seconds until it has. The ASSERT leaves this function and not the calling test, which
    // goes on after a failed save.
    void save()
    {
        bool saved = false;
        document->saveToURL(
            path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&saved](const std::optional<Error>& error) {
                EXPECT_FALSE(error) << error->toString().toStdString();
                saved = true;
            });
        ASSERT_TRUE(QTest::qWaitFor([&saved] { return saved; }, 20000));
    }

    // Saves, reads the file into a fresh document and answers its tree (see lwTreeText).
    QString savedAndReopenedTree(std::shared_ptr<LWDeck>* deckOut = nullptr)
    {
        // Every call saves first, so a test cannot compare against an older file by mistake. It
        // also means that undo and redo steps taken afterwards run on a document that has just
        // been saved.
        save();
        // A second document reads the file, so the answer comes from what was written and not from
        // the cards in memory.
        LWFlashcardsDocument reopened;
        reopened.setUserDefaults(&defaults);
        Error error;
        EXPECT_TRUE(reopened.initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), &error))
            << error.toString().toStdString();
        // A file that could not be read gives an empty text, which makes the caller's comparison
        // fail instead of following a null deck.
        const QString tree = reopened.deck() ? lwTreeText(reopened.deck()->cards()) : QString();
        // Asked while the reopened document is still open; the answer stays in the member after
        // the document is gone.
        reopenedHasNewImage = reopened.hasCardAttachmentWithName(QStringLiteral("new.png"));
        // The caller shares ownership of the deck, so its cards can still be looked at after the
        // reopened document has been closed and destroyed.
        if (deckOut)
            *deckOut = reopened.deck();
        reopened.close();
        return tree;
    }

    // The notation used throughout: a topic is followed by its cards in brackets, neighbours are
    // separated by a blank, and ∅ is a card without text. "T1[a b] c ∅" is a topic with two cards,
    // then c, then an empty card.
    QString tree() const { return lwTreeText(document->deck()->cards()); }
    // Looks the card up in the outline's model at the time of the call, so it can also find a card
    // that a command has just added, such as key 5.
    std::shared_ptr<LWCard> card(qint64 key) const
    {
        return editor->deckTreeController()->model()->findCardWithPrimaryKey(key);
    }
    QAction* action(const char* name) const { return editor->actionFor(QLatin1String(name)); }
    QAction* windowUndo() const { return window->actionForCommand(LWDeckWindowAction::kUndo); }
    QAction* windowRedo() const { return window->actionForCommand(LWDeckWindowAction::kRedo); }
    // Reads the first column of the model depth first, a topic before its cards. Brackets are lost
    // here, so "T1[a b] c" gives T1, a, b, c, and the tests check tree() as well. A card without
    // text gives an empty string, not ∅.
    QStringList outlineTexts() const
    {
        QStringList texts;
        const LWDeckTreeModel& model = *editor->deckTreeController()->model();
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                texts << model.index(row, 0, parent).data().toString();
                walk(model.index(row, 0, parent));
            }
        };
        walk(QModelIndex());
        return texts;
    }

    QTemporaryDir folder;
    // Uses the folder's path in its initializer, so it has to stay declared after the folder.
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    // Declared before the controller: members are destroyed in reverse order, so the page outlives
    // the editor that talks to it.
    LWRecordingCardsPage page;
    // A copy of the shared registry; the study screen that SetUp registers goes into this copy.
    LWDeckViewRegistry registry = LWDeckViewRegistry::sharedRegistry();
    QString path;
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<Controller> controller;
    // This pointer and the editor below are got from the controller and own nothing. They are not
    // to be used once TearDown has reset the controller.
    LWFlashcardsDocumentWindow* window = nullptr;
    LWTableOfContentsViewController* editor = nullptr;
    // Holds the finding of the latest savedAndReopenedTree() call, so it is read directly after
    // that call.
    bool reopenedHasNewImage = false;
};

TEST_F(TableOfContentsWindowTest, AddedCardReachesOutlineAndPageAndUndoAndRedoReplayItUnderItsName)
{
    // With c selected, the new card is expected right after it, at the end of the top level. Its
    // key is 5, the next after the four cards of SetUp, and the page knows it as c5.
    editor->selectCards(LWCardList { card(4) }, false);
    page.calls.clear();
    action("addNewStudyCard:")->trigger();

    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c ∅"));
    EXPECT_EQ(outlineTexts(), QStringList({ "T1", "a", "b", "c", "" }));
    const QStringList calls = page.takeCalls();
    EXPECT_EQ(calls.value(0), QStringLiteral("insertCard(c5, 5, false)"));
    // One command renumbers the cards once, however many page calls it makes.
    EXPECT_EQ(calls.count(QStringLiteral("updateCardSequenceNumbers()")), 1);
    // Editing has to be the last call: the page can put the caret into a card only after it has
    // been told to insert it.
    EXPECT_EQ(calls.value(calls.size() - 1), QStringLiteral("beginEditingCardWithId(c5, true, true)"));
    EXPECT_EQ(editor->selectedCards(), LWCardList { card(5) });
    EXPECT_EQ(windowUndo()->text(), QStringLiteral("Undo Adding Card"));

    windowUndo()->trigger();
    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c"));
    EXPECT_EQ(outlineTexts(), QStringList({ "T1", "a", "b", "c" }));
    EXPECT_TRUE(page.takeCalls().contains(QStringLiteral("deleteCardsWithIds([c5], true)")));
    EXPECT_EQ(windowRedo()->text(), QStringLiteral("Redo Adding Card"));
    // Saves between undo and redo, so the redo that follows also shows that a save leaves the
    // undone step available.
    EXPECT_EQ(savedAndReopenedTree(), QStringLiteral("T1[a b] c"));

    windowRedo()->trigger();
    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c ∅"));
    // Redo brings the card back under the same id, c5, and not as a new card with another key.
    // Later steps and the page can go on using the id.
    EXPECT_TRUE(page.takeCalls().contains(QStringLiteral("insertCard(c5, 5, false)")));
    EXPECT_EQ(windowUndo()->text(), QStringLiteral("Undo Adding Card"));

    // A topic never goes into the selected topic; a multiple-choice card goes to its end.
    editor->selectCards(LWCardList { card(2) }, false);
    action("addNewTopicCard:")->trigger();
    EXPECT_EQ(windowUndo()->text(), QStringLiteral("Undo Adding Topic"));
    editor->selectCards(LWCardList { card(1) }, false);
    action("addNewMultipleChoiceCard:")->trigger();
    // With a selected, the topic went behind T1 and not into it, giving T1[a b] Topic[] c ∅. With
    // T1 itself selected, the multiple-choice card then became the last one inside, giving T1[a b
    // ∅].
    EXPECT_EQ(tree(), QStringLiteral("T1[a b ∅] Topic[] c ∅"));
    EXPECT_EQ(savedAndReopenedTree(), QStringLiteral("T1[a b ∅] Topic[] c ∅"));
}

TEST_F(TableOfContentsWindowTest, DeletingATopicTakesItsCardsAndUndoPutsThemBack)
{
    editor->selectCards(LWCardList { card(1) }, false);
    page.calls.clear();
    action("deleteSelectedCards:")->trigger();
    EXPECT_EQ(tree(), QStringLiteral("c"));
    EXPECT_EQ(outlineTexts(), QStringList({ "c" }));
    // The page is told in one call about the topic and the cards inside it, since it has to remove
    // all three. The selection held just the topic.
    EXPECT_TRUE(page.takeCalls().contains(QStringLiteral("deleteCardsWithIds([c1,c2,c3], true)")));
    EXPECT_EQ(windowUndo()->text(), QStringLiteral("Undo Deleting Card"));
    EXPECT_EQ(savedAndReopenedTree(), QStringLiteral("c"));

    windowUndo()->trigger();
    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c"));
    EXPECT_EQ(outlineTexts(), QStringList({ "T1", "a", "b", "c" }));
    // Undo inserts the topic before its cards and keeps their order. Only the first three calls
    // are compared; what follows them is left open here.
    EXPECT_EQ(page.takeCalls().mid(0, 3),
        QStringList({ "insertCard(c1, 1, false)", "insertCard(c2, 2, false)", "insertCard(c3, 3, false)" }));
    EXPECT_EQ(savedAndReopenedTree(), QStringLiteral("T1[a b] c"));

    // Two cards under different parents go in one step, and the undo name turns to the plural. T1
    // itself was not selected and stays, with b in it.
    editor->selectCards(LWCardList { card(2), card(4) }, false);
    action("deleteSelectedCards:")->trigger();
    EXPECT_EQ(windowUndo()->text(), QStringLiteral("Undo Deleting Cards"));
    EXPECT_EQ(tree(), QStringLiteral("T1[b]"));
}

TEST_F(TableOfContentsWindowTest, CommandsFollowTheSelectionAndAreOffWhileAnotherViewShows)
{
    QMenu* cardsMenu = editor->windowMenu();
    ASSERT_TRUE(window->menuBar()->actions().contains(cardsMenu->menuAction()));
    EXPECT_TRUE(cardsMenu->menuAction()->isVisible());

    const auto enabled = [this] {
        QStringList names;
        for (const char* name : { "addNewStudyCard:", "addNewMultipleChoiceCard:", "addNewTopicCard:",
                 "deleteSelectedCards:", "clearStudyStatisticsForSelectedCards:" }) {
            if (action(name)->isEnabled())
                names << QLatin1String(name);
        }
        return names;
    };
    const QStringList adding { "addNewStudyCard:", "addNewMultipleChoiceCard:", "addNewTopicCard:" };
    // Nothing is selected yet. A card can be added without a selection, while deleting and
    // clearing statistics need one.
    EXPECT_EQ(enabled(), adding);

    // Selecting in the outline itself.
    LWTOCOutlineView* outline = editor->outlineView();
    // Row 1 of the top level is c, since T1 is row 0 and its cards are counted under it. Going
    // through the selection model, and not through selectCards(), checks that a selection made in
    // the view reaches both the commands and the page.
    outline->selectionModel()->select(editor->deckTreeController()->model()->index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(enabled(), adding + QStringList({ "deleteSelectedCards:", "clearStudyStatisticsForSelectedCards:" }));
    EXPECT_EQ(editor->selectedCards(), LWCardList { card(4) });
    EXPECT_TRUE(page.takeCalls().contains(QStringLiteral("selectCardWithId(c4, true)")));

    // Return edits the first selected card's question.
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(outline, &returnKey);
    // takeCalls() emptied the list just before, so the whole list can be compared: the key press
    // leads to this one call and no other.
    EXPECT_EQ(page.takeCalls(), QStringList({ "beginEditingCardWithId(c4, true, true)" }));

    // Tab at the end of the page's last card sends the add command along the responder chain.
    editor->deckTreeController()->appendNewStudyCardAfterTab();
    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c ∅"));

    controller->switchToStudyMode();
    // The selection alone does not enable a command: while the study screen shows, the editor's
    // commands are off, even those for adding that need no selection.
    EXPECT_EQ(enabled(), QStringList());
    EXPECT_FALSE(cardsMenu->menuAction()->isVisible());
    EXPECT_TRUE(page.takeCalls().contains(QStringLiteral("clearFocus()")));
    controller->switchToEditor();
    // All five are on again without a new selection by the test, so switching away and back leaves
    // one in place.
    EXPECT_EQ(enabled().size(), 5);
    EXPECT_TRUE(cardsMenu->menuAction()->isVisible());
}

TEST_F(TableOfContentsWindowTest, DraggingRowsWithinTheOutlineMovesTheCardsAsOneUndoableStep)
{
    LWTOCOutlineView* outline = editor->outlineView();
    const LWDeckTreeModel& model = *editor->deckTreeController()->model();
    const QModelIndex topic = model.index(0, 0);
    const QModelIndex rowA = model.index(0, 0, topic);
    QMimeData data;
    data.setData(LWTOCOutlineView::kReorderPasteboardType, QByteArray());
    // Plays a whole drag at one point and answers whether the outline offered to take it there.
    // The entry is accepted even where the drop is refused, because without it no moves would
    // arrive. The drop has to agree with the last move, so a place that was refused cannot take
    // the cards after all.
    const auto drop = [&](const LWCardList& dragged, QPoint at) {
        outline->setDraggedCards(dragged);
        // Qt delivers moves and the drop to the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(outline->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(outline->viewport(), &move);
        const bool offered = move.isAccepted();
        QDropEvent dropped(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(outline->viewport(), &dropped);
        // The dragged cards are state of the outline and not part of the mime data, so they are
        // cleared as at the end of a real drag; the next drop sets its own.
        outline->setDraggedCards({});
        EXPECT_EQ(dropped.isAccepted(), offered);
        return offered;
    };
    // Valid only while T1 is expanded: a row under a collapsed topic has no rectangle, and the
    // drop points below are worked out from this one.
    const QRect rectA = outline->visualRect(rowA);
    ASSERT_TRUE(rectA.isValid());

    EXPECT_EQ(rectA.height(), LWTOCOutlineView::kRowHeight);

    // A topic cannot go into itself.
    EXPECT_FALSE(drop({ card(1) }, rectA.center()));
    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c"));

    // c onto the upper edge of a: the first place in T1.
    EXPECT_TRUE(drop({ card(4) }, QPoint(rectA.center().x(), rectA.top() + 2)));
    // Two pixels below the top edge of a still counts as the gap above it, so c leaves the top
    // level and becomes the first card of T1.
    EXPECT_EQ(tree(), QStringLiteral("T1[c a b]"));
    EXPECT_EQ(outlineTexts(), QStringList({ "T1", "c", "a", "b" }));
    EXPECT_EQ(windowUndo()->text(), QStringLiteral("Undo Moving Cards"));
    EXPECT_EQ(savedAndReopenedTree(), QStringLiteral("T1[c a b]"));

    // Below every row: the end of the top level.
    const QPoint belowRows(10, outline->visualRect(model.index(2, 0, model.index(0, 0))).bottom() + 20);
    EXPECT_TRUE(drop({ card(2), card(3) }, belowRows));
    // T1 held c, a and b, so row 2 in it is b, the lowest visible row, and the drop was 20 pixels
    // under it. Both dragged cards leave T1 in their order, and c stays behind.
    EXPECT_EQ(tree(), QStringLiteral("T1[c] a b"));

    // Two drags take two undos, although the second drag moved two cards. The first undo brings a
    // and b back into T1, the second puts c back at the top level.
    windowUndo()->trigger();
    windowUndo()->trigger();
    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c"));
    EXPECT_EQ(outlineTexts(), QStringList({ "T1", "a", "b", "c" }));
    windowRedo()->trigger();
    EXPECT_EQ(tree(), QStringLiteral("T1[c a b]"));
    EXPECT_EQ(savedAndReopenedTree(), QStringLiteral("T1[c a b]"));
}

TEST_F(TableOfContentsWindowTest, CardsFromOutsideBringTheirImageAndTheLastOneIsEdited)
{
    editor->selectCards(LWCardList { card(4) }, false);
    page.calls.clear();
    auto imported = lwTestTopic(QStringLiteral("Imported"),
        { lwTestStudyCard(QStringLiteral("<img src=\"card-attachment://new.png\">")), lwTestStudyCard("last") });
    controller->addExternalCards(
        { imported }, { { QStringLiteral("new.png"), pngBytes() } }, QStringLiteral("Import Cards"));

    EXPECT_TRUE(document->hasCardAttachmentWithName(QStringLiteral("new.png")));
    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c Imported[<img src=\"card-attachment://new.png\"> last]"));
    // The name handed to addExternalCards() appears in the menu as it is, behind "Undo".
    EXPECT_EQ(windowUndo()->text(), QStringLiteral("Undo Import Cards"));
    const QString lastId = imported->cards()->last()->primaryKeyAsString();
    // Editing starts in the last card inside the topic, not in the topic. The last argument is
    // false here, where a card added by command has true.
    EXPECT_TRUE(page.takeCalls().contains(QStringLiteral("beginEditingCardWithId(%1, true, false)").arg(lastId)));
    EXPECT_EQ(editor->listAllCardImageNames(), QSet<QString>({ QStringLiteral("new.png") }));

    // The page puts the caret there and reports it: the outline follows.
    editor->deckTreeController()->cardDidReceiveFocusIsInBottomEditor(lastId, false);
    // The selection holds the very card object that was handed in, so the deck took over the
    // imported cards themselves and not copies.
    EXPECT_EQ(editor->selectedCards(), LWCardList { imported->cards()->last() });

    EXPECT_EQ(savedAndReopenedTree(), tree());
    // The tree shows the image tag alone; this shows that the image behind it went into the file
    // as well.
    EXPECT_TRUE(reopenedHasNewImage);
}

TEST_F(TableOfContentsWindowTest, ClearingStatisticsAsksInASheetWhoseReturnKeyCancels)
{
    auto studied = std::static_pointer_cast<LWStudyCard>(card(4));
    // Gives c one rating to lose and tells the document about it. The save afterwards leaves the
    // document unedited, so the edited state checked at the end comes from clearing.
    studied->rate(1);
    document->didUpdateStudyStatsForMultipleCards_recordChange({ studied });
    save();
    editor->selectCards(LWCardList { studied }, false);

    // The command returns while its sheet is still open, so the sheet is waited for among the
    // window's children. The button is found by its text; if none matches, nothing is clicked and
    // the checks after the call fail.
    const auto answerSheet = [this](const QString& button) {
        QMessageBox* sheet = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (sheet = window->findChild<QMessageBox*>()) != nullptr; }, 5000));
        if (!sheet)
            return;
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->defaultButton()->text(), QStringLiteral("Cancel"));
        for (QAbstractButton* candidate : sheet->buttons()) {
            if (candidate->text() == button)
                candidate->click();
        }
        QTest::qWait(0);
    };

    action("clearStudyStatisticsForSelectedCards:")->trigger();
    answerSheet(QStringLiteral("Cancel"));
    EXPECT_EQ(studied->studyStats()->numberOfRatings(), 1);

    // The cancelled sheet has to be gone first, or the next search could find it again instead of
    // the new one.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->findChild<QMessageBox*>(); }, 5000));
    action("clearStudyStatisticsForSelectedCards:")->trigger();
    answerSheet(QStringLiteral("Clear Statistics"));
    EXPECT_EQ(studied->studyStats()->numberOfRatings(), 0);
    EXPECT_TRUE(document->isDocumentEdited());

    std::shared_ptr<LWDeck> reopened;
    savedAndReopenedTree(&reopened);
    ASSERT_TRUE(reopened);
    // Read from the file: the last card of the top level is c, and its rating is gone there too.
    EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(reopened->cards().last())->studyStats()->numberOfRatings(), 0);
}

TEST_F(TableOfContentsWindowTest, CopiedCardsAreTheirOwnCardsWithImageNamesAndTheDocument)
{
    auto withImage = std::static_pointer_cast<LWStudyCard>(card(2));
    // The document has no image called pic.png. That does not matter here, because the payload is
    // checked for the name found in the text and not for image data.
    withImage->setTop(QStringLiteral("a <img src=\"card-attachment://pic.png\">"));
    auto reversed = std::make_shared<LWReversedStudyCard>(withImage);
    // The reversed card wraps the card that follows it in the list, so three entries stand for two
    // cards.
    editor->copyCardsToPasteboard({ reversed, withImage, card(4) });

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(LWTableOfContentsViewController::kCardsDataPasteboardType));
    const auto payload = LWCopiedCardsPasteboardInfo::copiedCardsPasteboardInfoFromPasteboardData(
        data->data(LWTableOfContentsViewController::kCardsDataPasteboardType));
    ASSERT_TRUE(payload);
    const LWCardList& cards = payload->cards();
    ASSERT_EQ(cards.size(), 2) << "the reversed stand-in is its card, copied once";
    EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(cards[0])->top(), withImage->top());
    EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(cards[1])->top(), QStringLiteral("c"));
    EXPECT_EQ(payload->promisedImageFileNames(), QStringList({ QStringLiteral("pic.png") }));
    // The identifier ties the copied cards to the open document they came from.
    EXPECT_EQ(payload->transientDocumentIdentifier(), document->transientIdentifier());

    // Cleared first, so that cards found afterwards could only come from the second call. Copying
    // an empty list must not put any there.
    QGuiApplication::clipboard()->clear();
    editor->copyCardsToPasteboard({});
    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(after && after->hasFormat(LWTableOfContentsViewController::kCardsDataPasteboardType));
}

} // namespace

TEST_F(TableOfContentsWindowTest, ClosingTheWindowStopsTheCoverStyleBehaviourOnce)
{
    // Counts how often the observers are removed. The counter is outside the object, so it can be
    // read without going through the editor.
    struct Behavior : LWViewControllerBehavior {
        int* removals;
        explicit Behavior(int* count)
            : removals(count)
        {
        }
        void removeKeyValueObservers() override { ++*removals; }
    };
    int removals = 0;
    editor->setCoverStyleBehavior(std::make_unique<Behavior>(&removals));
    ASSERT_NE(editor->coverStyleBehavior(), nullptr);
    // Handing the behaviour to the editor also links it back: it now names the editor as the
    // controller it extends.
    EXPECT_EQ(editor->coverStyleBehavior()->extendedViewController(), editor);
    EXPECT_FALSE(editor->coverStyleBehavior()->isStopped());

    window->close();
    EXPECT_TRUE(editor->coverStyleBehavior()->isStopped());
    // The editor is told of the closing a second time. Stopping has to be harmless when repeated,
    // so the count stays at 1.
    editor->documentWindowWillClose();
    EXPECT_EQ(removals, 1);
}
