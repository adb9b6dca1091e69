// Cards between two deck windows: copied and pasted through the clipboard, and dragged from one
// outline to the other; with their images, their statistics and the choice about duplicates. Also
// what the clipboard offers other programs, and drops the outline refuses.
#include "DocumentController.h"
#include "LWCardClipboard.h"
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWDeckTreeModel.h"
#include "LWDeckWindowMenuValidation.h"
#include "LWEditorTestSupport.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWReversedStudyCard.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsViewController.h"
#include "TestImages.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace {

using Controller = LWFlashcardsDocumentWindowController;
// The same name stands in the card's image address below. Tests store the picture under this name
// and look it up by it, so the two must change together.
const QString kImage = QStringLiteral("pic.png");
const QString kImageCard = QStringLiteral("a <img src=\"card-attachment://pic.png\">");

// One deck window over a document of the test's own document controller, its editor's page a
// recording page.
struct DeckWindow {
    // Declared before the controller, so it is destroyed after it and outlives the editor that
    // uses it.
    LWRecordingCardsPage page;
    // Borrowed: open() hands the document to the test's document controller and keeps only this
    // pointer. closeSource() sets it to null, after which tree() and undoName() must not be
    // called.
    LWFlashcardsDocument* document = nullptr;
    std::unique_ptr<Controller> controller;
    LWTableOfContentsViewController* editor = nullptr;

    QString tree() const { return lwTreeText(document->deck()->cards()); }
    std::shared_ptr<LWCard> card(qint64 key) const
    {
        // Keys count per deck, so key 1 is T1 in the source but x in the target.
        return editor->deckTreeController()->model()->findCardWithPrimaryKey(key);
    }
    QString undoName() const { return document->undoManager()->undoActionName(); }
};

// Two deck windows: the source holds T1[a-with-picture b] c (keys T1 1, a 2, b 3, c 4) and the picture;
// the target holds x (key 1) and c (key 2), c studied once.
class CardClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        // Must be in place before open() builds the window controllers, whose editors get their
        // page from it.
        LWTableOfContentsViewController::setDefaultCardsPageFactory(
            [this](LWDeckTreeController&, LWFlashcardsDocument* document, LWCardsPage*& pageOut) {
                // open() sets window.document before it builds the controller, so the source is
                // already recognised here; another document gets the target's page.
                pageOut = document == source.document ? &source.page : &target.page;
                return std::make_unique<QWidget>();
            });
        open(source, { lwTestTopic(QStringLiteral("T1"), { lwTestStudyCard(kImageCard), lwTestStudyCard("b") }),
                         lwTestStudyCard("c") });
        // Stored in the source only, so finding it in the target later shows that a paste or drop
        // brought it along.
        source.document->addNewAttachmentWithData(picture, kImage);
        auto studiedC = lwTestStudyCard("c");
        // Leaves the target's c with the past results {1}, the starting point of the duplicates
        // test.
        studiedC->rate(1);
        open(target, { lwTestStudyCard("x"), studiedC });
    }

    void TearDown() override
    {
        for (DeckWindow* window : { &source, &target }) {
            // closeSource() may already have dropped the source's controller.
            if (window->controller)
                window->controller->window()->close();
            window->controller.reset();
        }
        // The factory is a static setting and its lambda captures this fixture, so it must not
        // outlast the test.
        LWTableOfContentsViewController::setDefaultCardsPageFactory({});
        QGuiApplication::clipboard()->clear();
    }

    void open(DeckWindow& window, const LWCardList& cards)
    {
        auto deck = std::make_shared<LWDeck>();
        deck->setCards(cards);
        auto document = std::make_unique<LWFlashcardsDocument>();
        // Settings go to a file in the temporary folder, which keeps the user's own settings out
        // of the test.
        document->setUserDefaults(&defaults);
        // An hour is far longer than a test runs, so no autosave comes in between and clears the
        // edited state.
        document->setAutosavingDelay(std::chrono::hours(1));
        ASSERT_TRUE(document->initWithLegacyDeck(deck));
        // Taken before the move below, which leaves the unique pointer empty.
        window.document = document.get();
        documents.addDocument(std::move(document));
        window.controller = std::make_unique<Controller>(window.document, registry);
        window.controller->window()->show();
        window.editor = dynamic_cast<LWTableOfContentsViewController*>(window.controller->_tableOfContentsViewController());
        ASSERT_NE(window.editor, nullptr);
        window.editor->setDocumentController(&documents);
        window.editor->deckTreeController()->didLoadCards();
    }

    // Closes the source window and document.
    void closeSource()
    {
        // The window goes first, then its controller, then the document they show. The pointer is
        // cleared so that nothing here uses the document again.
        source.controller->window()->close();
        source.controller.reset();
        source.document->close();
        source.document = nullptr;
    }

    // Waits for the window's message box and clicks the button with that text; answers its text.
    static QString answerSheet(const DeckWindow& window, const QString& button)
    {
        QMessageBox* sheet = nullptr;
        // The box may appear only after control returns to the event loop, hence the wait of up to
        // five seconds. If none comes, the answer is an empty string, which fails the comparison
        // with an expected text.
        if (!QTest::qWaitFor([&] { return (sheet = window.controller->window()->findChild<QMessageBox*>()) != nullptr; }, 5000))
            return QString();
        // Read before the click, since the click may close and delete the box.
        const QString text = sheet->text();
        for (QAbstractButton* candidate : sheet->buttons()) {
            if (candidate->text() == button)
                candidate->click();
        }
        // Waiting until the box is gone keeps the next call from finding the old one. If no button
        // has the given text, nothing is clicked and this check fails.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.controller->window()->findChild<QMessageBox*>(); }, 5000))
            << "the message box stayed open";
        return text;
    }

    // Offers the drop of the source outline's dragged cards on the target outline's place, and takes it.
    bool dropFromSource(const LWCardList& dragged, const std::shared_ptr<LWCard>& targetCard, qint64 childIndex)
    {
        // The handler runs twice, as in a real drag: with false it only says whether the drop
        // would be accepted, with true it carries it out. A refused offer skips the second call. A
        // null target card means the top level, and index -1 names no position between rows.
        source.editor->outlineView()->setDraggedCards(dragged);
        const LWTOCOutlineView::DropHandler& handler = target.editor->outlineView()->dropHandler();
        const bool offered = handler({}, source.editor->outlineView(), targetCard, childIndex, false);
        const bool taken = offered && handler({}, source.editor->outlineView(), targetCard, childIndex, true);
        source.editor->outlineView()->setDraggedCards({});
        return taken;
    }

    // The order matters: the defaults need the folder and the document controller needs the
    // defaults, and destruction runs the other way round.
    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    DocumentController documents { defaults };
    LWDeckViewRegistry registry = LWDeckViewRegistry::sharedRegistry();
    const QByteArray picture = lwTestPngOfSolidColor(4, 3, Qt::red);
    DeckWindow source;
    DeckWindow target;
};

} // namespace

TEST_F(CardClipboardTest, CopiedCardsPasteIntoAnotherDeckWithTheirImagesAndStatistics)
{
    auto withImage = std::static_pointer_cast<LWStudyCard>(source.card(2));
    // Different ratings for the two directions, so that the checks below would notice if the copy
    // mixed them up or lost one.
    withImage->rate(2);
    withImage->rateReverse(1);
    // The ratings view hands over a reversed stand-in: its own card is copied, once.
    source.editor->copyCardsToPasteboard({ std::make_shared<LWReversedStudyCard>(withImage), withImage, source.card(4) });

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(LWCopiedCardsPasteboardInfo::kCardsDataPasteboardType));
    // The plain text has one line per card, question and answer split by a tab; the picture leaves
    // no trace in it.
    EXPECT_EQ(data->text(), QStringLiteral("a\tanswer\nc\tanswer"));
    EXPECT_TRUE(data->html().contains(QStringLiteral("<td>c</td><td>answer</td>")));
    const auto info = LWCopiedCardsPasteboardInfo::copiedCardsPasteboardInfoFromPasteboardData(
        data->data(LWCopiedCardsPasteboardInfo::kCardsDataPasteboardType));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->cards().size(), 2);
    // The payload lists the picture by name; the document identifier checked next tells which open
    // document it belongs to.
    EXPECT_EQ(info->promisedImageFileNames(), QStringList { kImage });
    EXPECT_EQ(info->transientDocumentIdentifier(), source.document->transientIdentifier());

    // The paste goes in after the selected x. The target already has a c, and pasting adds the
    // second one without asking.
    target.editor->selectCards(LWCardList { target.card(1) }, false);
    target.editor->actionFor(QStringLiteral("paste:"))->trigger();
    EXPECT_EQ(target.tree(), QStringLiteral("x ") + kImageCard + QStringLiteral(" c c"));
    EXPECT_EQ(target.undoName(), QStringLiteral("Pasting Cards"));
    EXPECT_EQ(target.document->dataForAttachmentWithName(kImage), picture);
    auto pasted = std::static_pointer_cast<LWStudyCard>(target.document->deck()->cards().at(1));
    EXPECT_NE(pasted, withImage);
    EXPECT_EQ(pasted->studyStats()->pastResults(), QList<qint64> { 2 });
    EXPECT_EQ(pasted->reverseStudyStats()->pastResults(), QList<qint64> { 1 });
    // The target's own cards hold keys 1 and 2, so a new card must get a higher one.
    EXPECT_GT(pasted->primaryKey(), 2) << "a key of the target deck";

    // Into the deck the cards came from: copies with new keys, the picture not stored again.
    source.editor->actionFor(QStringLiteral("paste:"))->trigger();
    // T1 and c were the two cards at the top level, and the two copies make four.
    EXPECT_EQ(source.document->deck()->cards().size(), 4);
    EXPECT_EQ(source.undoName(), QStringLiteral("Pasting Cards"));

    // One step takes back both pasted cards. The paste into the source does not interfere, since
    // each document has its own undo manager.
    target.document->undoManager()->undo();
    EXPECT_EQ(target.tree(), QStringLiteral("x c"));

    // Cutting copies, then deletes.
    source.editor->selectCards(LWCardList { source.card(1) }, false);
    source.editor->cut();
    // The topic counts as one of the four top-level cards, so cutting it with its children leaves
    // three.
    EXPECT_EQ(source.document->deck()->cards().size(), 3);
    target.editor->paste();
    EXPECT_EQ(target.tree(), QStringLiteral("x T1[") + kImageCard + QStringLiteral(" b] c")) << "after the selection";
}

TEST_F(CardClipboardTest, CardsWithImagesNeedTheirSourceOpenAndUnreadableClipboardsPasteNothing)
{
    // The payloads are kept as bytes while the source is open, so that they can be put back on the
    // clipboard after it has closed.
    source.editor->copyCardsToPasteboard({ source.card(4) });
    const QByteArray withoutImages
        = QGuiApplication::clipboard()->mimeData()->data(LWCopiedCardsPasteboardInfo::kCardsDataPasteboardType);
    source.editor->copyCardsToPasteboard({ source.card(1) });
    const QByteArray withImages
        = QGuiApplication::clipboard()->mimeData()->data(LWCopiedCardsPasteboardInfo::kCardsDataPasteboardType);
    // A payload that does not list the picture its card shows still needs it.
    const QByteArray namesUnknown = *LWCopiedCardsPasteboardInfo::pasteboardDataWithCards(
        { lwTestStudyCard(kImageCard) }, std::nullopt, source.document->transientIdentifier());
    closeSource();

    const auto pasteBytes = [this](const QByteArray& bytes) {
        auto data = new QMimeData;
        data->setData(LWCopiedCardsPasteboardInfo::kCardsDataPasteboardType, bytes);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        target.editor->paste();
    };
    const QString unchanged = target.tree();
    pasteBytes(withImages);
    EXPECT_EQ(answerSheet(target, QStringLiteral("OK")),
        QStringLiteral("The images on the cards could not be retrieved from the original document."));
    EXPECT_EQ(target.tree(), unchanged);
    pasteBytes(namesUnknown);
    EXPECT_FALSE(answerSheet(target, QStringLiteral("OK")).isEmpty());
    EXPECT_EQ(target.tree(), unchanged);

    // Three payloads under the card format that cannot be read as one: a two-byte fragment, a good
    // payload written twice in a row, and no bytes at all. Each must leave the deck as it was
    // without a crash.
    for (const QByteArray& unreadable : { QByteArray("\x13\x05", 2), withoutImages + withoutImages, QByteArray() }) {
        pasteBytes(unreadable);
        EXPECT_EQ(target.tree(), unchanged);
    }
    // Text that looks like a card does not count as one without the card format.
    QGuiApplication::clipboard()->setText(QStringLiteral("question\tanswer"));
    target.editor->paste();
    EXPECT_EQ(target.tree(), unchanged);

    // The counterpart to the refusals: with the source still closed, a card without pictures
    // pastes, so a closed source alone does not stop a paste.
    pasteBytes(withoutImages);
    EXPECT_EQ(target.tree(), QStringLiteral("x c c"));
}

TEST_F(CardClipboardTest, RowsDroppedFromAnotherDeckArriveAsCopiesWithTheirImages)
{
    auto topic = source.card(1);
    EXPECT_FALSE(dropFromSource({ source.card(2) }, target.card(1), -1)) << "onto a study card";
    // Index 1 at the top level lies between x and c, and the topic brings its children along.
    EXPECT_TRUE(dropFromSource({ topic }, nullptr, 1));
    EXPECT_EQ(target.tree(), QStringLiteral("x T1[") + kImageCard + QStringLiteral(" b] c"));
    EXPECT_EQ(target.undoName(), QStringLiteral("Adding Cards"));
    EXPECT_EQ(target.document->dataForAttachmentWithName(kImage), picture);
    EXPECT_EQ(source.tree(), QStringLiteral("T1[") + kImageCard + QStringLiteral(" b] c")) << "the source keeps them";
    EXPECT_NE(target.document->deck()->cards().at(1), topic);

    // A drag that no deck window's outline began is refused when it would be taken.
    LWTOCOutlineView stranger;
    const LWTOCOutlineView::DropHandler& handler = target.editor->outlineView()->dropHandler();
    EXPECT_FALSE(handler({}, &stranger, nullptr, 0, true));
}

TEST_F(CardClipboardTest, DroppedDuplicatesAreSkippedWithTheirStatisticsMergedOrAddedAsTheUserChooses)
{
    // The source's c was studied later, with ratings the target's lacks.
    auto sourceC = std::static_pointer_cast<LWStudyCard>(source.card(4));
    auto targetC = std::static_pointer_cast<LWStudyCard>(target.card(2));
    // The source's c now has the results {1, 2} against {1} in the target.
    sourceC->rate(1);
    sourceC->rate(2);
    auto later = sourceC->studyStats()->copy();
    // All the ratings here happen within moments, so the time is set a minute past the target's to
    // make clear which statistics are newer.
    later->setLastStudied(targetC->studyStats()->lastStudied()->addSecs(60));
    sourceC->setStudyStats(later);
    // Starts from an unedited document, so that the edited state checked below can only come from
    // the merge.
    target.document->updateChangeCount(DocumentChangeType::ChangeCleared);

    EXPECT_FALSE(dropFromSource({ sourceC }, nullptr, -1)) << "taken only once the user answers";
    EXPECT_EQ(answerSheet(target, QStringLiteral("Cancel")),
        QStringLiteral("1 of 1 cards are already present in this deck. Would you like to skip the duplicate cards?"));
    // Cancelling leaves both the cards and the statistics alone.
    EXPECT_EQ(target.tree(), QStringLiteral("x c"));
    EXPECT_EQ(targetC->studyStats()->pastResults(), QList<qint64> { 1 });

    // The result is ignored because the drop is settled only by the answer in the message box; the
    // tree and the statistics show the outcome.
    dropFromSource({ sourceC }, nullptr, -1);
    answerSheet(target, QStringLiteral("Skip Duplicates"));
    EXPECT_EQ(target.tree(), QStringLiteral("x c"));
    // The rating both sides share appears once: {1} and {1, 2} give {1, 2}, not {1, 1, 2}.
    EXPECT_EQ(targetC->studyStats()->pastResults(), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(targetC->studyStats()->lastStudied(), later->lastStudied());
    EXPECT_TRUE(target.document->isDocumentEdited()) << "merged statistics are saved";

    // Only c is a duplicate; b is new to the target. Adding all appends both at the end, the
    // second c included.
    dropFromSource({ sourceC, source.card(3) }, nullptr, -1);
    answerSheet(target, QStringLiteral("Add All"));
    EXPECT_EQ(target.tree(), QStringLiteral("x c c b"));
}

TEST_F(CardClipboardTest, TheOutlineRefusesDropsOfFilesAndTextFromOtherPrograms)
{
    LWTOCOutlineView* outline = target.editor->outlineView();
    // An empty argument leaves its format out altogether, so each drop offers just the kind of
    // data it is meant to test.
    const auto mime = [](const QList<QUrl>& urls, const QString& text, const QString& html) {
        auto data = std::make_unique<QMimeData>();
        if (!urls.isEmpty())
            data->setUrls(urls);
        if (!text.isEmpty())
            data->setText(text);
        if (!html.isEmpty())
            data->setHtml(html);
        return data;
    };
    const std::unique_ptr<QMimeData> drops[] = {
        mime({ QUrl::fromLocalFile(folder.filePath(QStringLiteral("picture.png"))) }, {}, {}),
        mime({ QUrl::fromLocalFile(folder.filePath(QStringLiteral("Other.flashcards"))) }, {}, {}),
        mime({ QUrl::fromLocalFile(folder.filePath(QStringLiteral("notes.txt"))) }, {}, {}),
        mime({}, QStringLiteral("question\tanswer"), {}),
        mime({}, {}, QStringLiteral("<b>bold</b>")),
    };
    // The middle of the first row, in the viewport's coordinates, which is where the events are
    // sent.
    const QPoint at = outline->visualRect(outline->model()->index(0, 0)).center();
    for (const auto& data : drops) {
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(outline->viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted()) << data->formats().join(QLatin1Char(' ')).toStdString();
        // Sent although the drag was refused on entering, so that the drop is tested on its own
        // and does not rely on the earlier refusal.
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(outline->viewport(), &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_EQ(target.tree(), QStringLiteral("x c"));
}

TEST_F(CardClipboardTest, ContextMenuOffersTheClipboardAndTheStudyCommandsForTheSelection)
{
    LWTOCOutlineView* outline = source.editor->outlineView();
    const auto menuTexts = [&](const QModelIndex& clicked) {
        // An invalid index stands for a click on the empty area, for which a point well below the
        // few rows is used.
        const QPoint at = clicked.isValid() ? outline->visualRect(clicked).center() : QPoint(5, 500);
        emit outline->customContextMenuRequested(at);
        auto* menu = source.editor->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        QStringList texts;
        // Menus from earlier calls may still be children of the editor, so the visible one is
        // preferred to the first one found.
        for (QMenu* candidate : source.editor->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (candidate->isVisible())
                menu = candidate;
        }
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Hidden again so that the next call finds only its own menu visible.
        menu->hide();
        return texts;
    };
    const LWDeckTreeModel& model = *source.editor->deckTreeController()->model();
    // The head and tail are the same for every click; only the study commands between them depend
    // on what is selected.
    const QStringList head { "Cut", "Copy", "Paste", "-", "New Question & Answer Card", "New Topic", "-" };
    const QStringList tail { "-", "Delete Selected Cards", "Clear Study Statistics" };
    const QStringList none { "Study Deck" };
    const QStringList one { "Study Cards From Here" };
    const QStringList several { "Study Selected Cards", "Show Progress for Selected Cards" };
    EXPECT_EQ(menuTexts(QModelIndex()), head + none + tail);
    // Row 1 is the study card c, which offers studying from that card on.
    EXPECT_EQ(menuTexts(model.index(1, 0)), head + one + tail);
    // Row 0 is the topic T1. Though a single row, it gets the commands for several cards, as it
    // holds two.
    EXPECT_EQ(menuTexts(model.index(0, 0)), head + several + tail);
    // The click before this one was on c, so this also shows that a click on another row replaces
    // the selection and does not extend it.
    EXPECT_EQ(source.editor->selectedCards(), LWCardList { source.card(1) }) << "the clicked row alone";
}
