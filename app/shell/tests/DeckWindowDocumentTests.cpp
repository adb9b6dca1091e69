// The deck window over real deck documents: what it shows for readable and unreadable files, the
// zoom setting kept with the file, re-reads, the view picker, routing of undo and find.
#include "DeckWindowTestSupport.h"
#include "LWDeckWindowMenuValidation.h"
#include "LWDeckWindowZoom.h"
#include "LWErrorStateViewController.h"
#include "LWFindPanel.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsViewController.h"
#include "LWZipReadArchive.h"
#include "PMCustomerSupportController.h"
#include "UndoManager.h"
#include "ZipTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrlQuery>
#include <functional>

namespace {

using Controller = LWFlashcardsDocumentWindowController;
namespace A = LWDeckWindowAction;

// The stored integer is in hundredths of a percent: 12500 is 125 %, which the controller reports
// as a zoom level of 1.25.
qint64 zoomSetting(const LWFlashcardsDocument& document)
{
    return document.userDocumentSettings()->integerSettingForKey(LWDeckWindowZoom::kZoomLevelSettingKey);
}

// Lists the first column depth first, each parent before its children, so for the test deck index
// 0 is the topic and index 1 its first card. The walker is a std::function because it calls
// itself.
QStringList outlineTexts(const LWTableOfContentsViewController& editor)
{
    QStringList texts;
    const QAbstractItemModel& model = *editor.outlineView()->model();
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            texts << model.index(row, 0, parent).data().toString();
            walk(model.index(row, 0, parent));
        }
    };
    walk(QModelIndex());
    return texts;
}

using DeckWindowDocumentTest = DeckFileTest;

TEST_F(DeckWindowDocumentTest, ReadableDeckShowsTheEditorAndAZoomChangeAloneIsSavedWhenTheWindowCloses)
{
    // A zoom other than 100 % is written into the file before opening, so the 1.25 expected below
    // can only come from reading the setting.
    writeDeckFile(path, testDeck(), { { LWDeckWindowZoom::kZoomLevelSettingKey, qint64(12500) } });
    auto document = openDocument();
    {
        Controller controller(document.get());
        LWFlashcardsDocumentWindow* window = controller.window();
        window->show();
        EXPECT_EQ(window->selectedSegment(), 0);
        auto* editor = qobject_cast<LWTableOfContentsViewController*>(window->contentStack()->currentWidget());
        ASSERT_NE(editor, nullptr);
        // The editor shows the deck while its cards are decoded, and takes them as they come.
        const QStringList cards({ "Topic", "first question", "second question", "third question" });
        // Cards arrive while events are processed, so the outline is polled; the comparison after
        // it repeats the check to print both lists when it fails.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outlineTexts(*editor) == cards; }, 5000));
        EXPECT_EQ(outlineTexts(*editor), cards);
        EXPECT_DOUBLE_EQ(editor->zoomLevel(), 1.25);

        // One step goes from 125 % to 130 %. The 125 % command therefore stays available but loses
        // its check mark, which it would keep if the menu state were not updated.
        window->actionForCommand(A::kZoomIn)->trigger();
        EXPECT_EQ(zoomSetting(*document), 13000);
        EXPECT_TRUE(window->actionForCommand(A::kZoomToCustomSize, 125)->isEnabled());
        EXPECT_FALSE(window->actionForCommand(A::kZoomToCustomSize, 125)->isChecked());
        // The new zoom must not mark the document edited, so saving it cannot depend on that flag.
        EXPECT_FALSE(document->isDocumentEdited());
        window->close();
    }
    // The controller is gone by the end of the scope above, while the document it points to is
    // still alive; closing the document comes last.
    EXPECT_TRUE(document->close());

    // Reading the file again shows that 13000 reached the disk and not just the settings in
    // memory.
    auto reopened = openDocument();
    EXPECT_EQ(zoomSetting(*reopened), 13000);
    {
        Controller controller(reopened.get());
        EXPECT_DOUBLE_EQ(controller.zoomLevel(), 1.3);
        controller.window()->close();
    }
    EXPECT_FALSE(reopened->isDocumentEdited()) << "an unchanged zoom is not saved again";
    EXPECT_TRUE(reopened->close());
}

// A damaged file still gives a document, in its error state, and the controller must build a
// window for it. The commands are checked one by one because each is validated by its own action.
TEST_F(DeckWindowDocumentTest, DamagedFileShowsTheErrorViewWithEveryWindowCommandOff)
{
    writeDamagedFile(path);
    auto document = openDocument();
    ASSERT_TRUE(document->isErrorState());
    Controller controller(document.get());
    LWFlashcardsDocumentWindow* window = controller.window();

    // With the error view showing, no segment of the view picker is selected, which reads as -1.
    EXPECT_EQ(window->selectedSegment(), -1);
    auto* errorView = qobject_cast<LWErrorStateViewController*>(window->contentStack()->currentWidget());
    ASSERT_NE(errorView, nullptr);
    for (const QString& action : { A::kSwitchToEditor, A::kStudyDeck, A::kZoomIn, A::kZoomOut, A::kUndo })
        EXPECT_FALSE(window->actionForCommand(action)->isEnabled()) << action.toStdString();
    // The second argument tells apart actions that share one command, here by the percentage.
    EXPECT_FALSE(window->actionForCommand(A::kZoomToCustomSize, 100)->isEnabled());
    EXPECT_FALSE(window->actionForCommand(A::kShowFindPanel, 1)->isEnabled());
    document->close();
}

// The explanation is several lines long once wrapped: all of them show, below the title, however
// small or large the window.
TEST_F(DeckWindowDocumentTest, ErrorViewShowsItsWholeExplanationBelowTheTitleAtAnyWindowSize)
{
    writeDamagedFile(path);
    auto document = openDocument();
    Controller controller(document.get());
    LWFlashcardsDocumentWindow* window = controller.window();
    auto* errorView = qobject_cast<LWErrorStateViewController*>(window->contentStack()->currentWidget());
    ASSERT_NE(errorView, nullptr);
    window->show();
    // Layout and resizing take effect through events, so these are processed before sizes are
    // read, here and after each resize.
    QCoreApplication::processEvents();
    // The minimum size wraps the text into the most lines, while the large one shows whether the
    // labels still keep their order and place when there is room to spare.
    const QSize minimum = window->minimumSize();
    for (const QSize& size : { minimum, QSize(2400, 1600) }) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        QCoreApplication::processEvents();
        const QLabel* title = errorView->titleTextField();
        const QLabel* message = errorView->messageTextField();
        // Both rectangles are mapped into the error view's coordinates, so they can be compared
        // whatever widgets the labels sit in.
        const QRect titleRect(title->mapTo(errorView, QPoint()), title->size());
        const QRect messageRect(message->mapTo(errorView, QPoint()), message->size());
        // A label without width would make the height checks below meaningless.
        ASSERT_GT(message->width(), 0);
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // lower label would cut lines off.
        EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "the whole text fits the label";
        EXPECT_GE(title->height(), title->heightForWidth(title->width()));
        EXPECT_GT(messageRect.top(), titleRect.bottom()) << "below the title, not under it";
        EXPECT_TRUE(errorView->rect().contains(messageRect)) << "inside the window, not scrolled away";
    }
    document->close();
}

// Uses the view by itself, without a document or window, and catches the support mail before it
// leaves the process.
TEST_F(DeckWindowDocumentTest, ErrorViewWritesToSupportAndFollowsTheVersionBrowser)
{
    LWErrorStateViewController view;
    EXPECT_TRUE(view.isErrorState());
    // The view is never shown, so isVisible() would be false for each button; isVisibleTo asks
    // whether the button would show along with its parent.
    EXPECT_FALSE(view.browseVersionsButton()->isVisibleTo(&view)) << "no version browsing on Linux";
    EXPECT_EQ(view.preferredFirstResponder(), view.contactSupportButton());

    // Entering must switch both buttons off and leaving must switch both on again, the hidden one
    // included.
    view.willEnterVersionBrowser();
    EXPECT_FALSE(view.contactSupportButton()->isEnabled());
    EXPECT_FALSE(view.browseVersionsButton()->isEnabled());
    view.didExitVersionBrowser();
    EXPECT_TRUE(view.contactSupportButton()->isEnabled());
    EXPECT_TRUE(view.browseVersionsButton()->isEnabled());

    QList<QUrl> opened;
    // The opener is shared by the whole process and this one refers to a local list. It is put
    // back right after the click, before the first ASSERT, because a failing ASSERT returns from
    // the test at once.
    const auto previous = PMCustomerSupportController::setURLOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    view.contactSupportButton()->click();
    PMCustomerSupportController::setURLOpener(previous);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    // The query values are percent-encoded in the link; full decoding brings back the line breaks
    // that the body check compares.
    const QUrlQuery query(opened[0]);
    EXPECT_TRUE(
        query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded).contains(QStringLiteral("problem")));
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("\nA deck file could not be opened.\n\n")));
}

// One controller lives through readable, damaged and readable contents of the same path, so the
// switch is tested in both directions without opening a new window.
TEST_F(DeckWindowDocumentTest, FailedReReadShowsTheErrorViewAndASuccessfulOneRefillsTheEditor)
{
    writeDeckFile(path, testDeck());
    auto document = openDocument();
    Controller controller(document.get());
    LWFlashcardsDocumentWindow* window = controller.window();
    // Kept from before the damage, so that the later comparison proves the same editor object
    // comes back instead of a new one.
    auto* editor = dynamic_cast<LWTableOfContentsViewController*>(controller._tableOfContentsViewController());
    ASSERT_NE(editor, nullptr);

    writeDamagedFile(path);
    revert(*document);
    EXPECT_TRUE(document->isErrorState());
    EXPECT_EQ(controller.currentViewClass(), LWDeckViewRegistry::kErrorStateViewControllerClassName);
    EXPECT_EQ(window->selectedSegment(), -1);
    EXPECT_FALSE(window->actionForCommand(A::kZoomIn)->isEnabled());

    writeDeckFile(path, testDeck(QStringLiteral("changed on disk")));
    revert(*document);
    EXPECT_EQ(controller.currentViewController(), editor);
    EXPECT_EQ(window->selectedSegment(), 0);
    // The editor has to hold the deck the document has now, not the one from before the re-reads.
    EXPECT_EQ(editor->deck(), document->deck());
    // Index 1 is the first card, after the topic. value() gives an empty string when the outline
    // is too short, so the test fails there without crashing.
    EXPECT_EQ(outlineTexts(*editor).value(1), QStringLiteral("changed on disk"));
    EXPECT_TRUE(window->actionForCommand(A::kZoomIn)->isEnabled());
    document->close();
}

// Stub views stand in for the real ones, so the test can set a selection and look at the study
// state directly while the real controller and window route the commands.
TEST_F(DeckWindowDocumentTest, ViewPickerUndoAndSelectionCommandsFollowTheShownView)
{
    writeDeckFile(path, testDeck());
    auto document = openDocument();
    CallLog log;
    StubViews views;
    const LWDeckViewRegistry registry = stubRegistry(log, views);
    Controller controller(document.get(), registry);
    LWFlashcardsDocumentWindow* window = controller.window();
    QAction* studySegment = window->actionForCommand(A::kSwitchToStudyMode);

    studySegment->trigger();
    EXPECT_EQ(window->contentStack()->currentWidget(), views.study);
    studySegment->trigger(); // stops the session: the segment stays selected
    EXPECT_TRUE(views.study->showingSummary);
    // Segment 2 is study and segment 0 the editor; showing the summary is still part of the study
    // view.
    EXPECT_EQ(window->selectedSegment(), 2);
    EXPECT_FALSE(window->actionForCommand(A::kStudyDeck)->isEnabled());

    window->actionForCommand(A::kSwitchToEditor)->trigger();
    EXPECT_EQ(window->selectedSegment(), 0);
    QAction* undo = window->actionForCommand(A::kUndo);
    EXPECT_FALSE(undo->isEnabled());
    // An empty action is enough: the command's state and text depend on the undo manager's
    // contents and action name, and must follow without a change of view.
    document->undoManager()->registerUndo([] {});
    document->undoManager()->setActionName(QStringLiteral("Typing"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Typing"));

    QAction* studySelected = window->actionForCommand(A::kStudySelectedCards);
    EXPECT_FALSE(studySelected->isEnabled());
    // Setting the stub's field announces nothing by itself; the signal emitted next is what makes
    // the window look at the selection again.
    views.editor->selection = LWCardList { document->deck()->cards().value(1) };
    emit views.editor->selectionChanged();
    EXPECT_TRUE(studySelected->isEnabled());

    // The "Typing" action registered above is still on the undo stack, so undo is off here because
    // of the view and not because the stack is empty.
    window->actionForCommand(A::kSwitchToRatings)->trigger();
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo in the ratings view";
    document->close();
}

// Records the calls in order, and lets the test decide whether the panel counts as visible.
class FakeFindPanel : public LWFindPanel {
public:
    bool isVisible() const override { return visible; }
    void findNext() override { calls << QStringLiteral("next"); }
    void findPrevious() override { calls << QStringLiteral("previous"); }
    void showWindow() override { calls << QStringLiteral("show"); }
    bool visible = false;
    QStringList calls;
};

// Finding starts from the study view each time, so every search also has to bring the editor back.
// Only the study view is a stub here; the editor and its search are the real ones.
TEST_F(DeckWindowDocumentTest, FindGoesToTheEditorAndAnswersThroughTheCompletion)
{
    writeDeckFile(path, testDeck());
    auto document = openDocument();
    CallLog log;
    StubViews views;
    // This is a copy, so the stub registered next does not reach the shared registry or other
    // tests. The factory refers to the log and the stubs, which are declared before the controller
    // and so outlive it.
    LWDeckViewRegistry registry = LWDeckViewRegistry::sharedRegistry();
    registry.registerViewClass(LWDeckViewRegistry::kBetterStudyViewControllerClassName,
        [&] { return views.study = new StubStudyScreen(log); });
    Controller controller(document.get(), registry);
    controller.window();
    controller.switchToStudyMode();
    auto* editor = dynamic_cast<LWTableOfContentsViewController*>(controller._tableOfContentsViewController());

    // A card number is found at once; other texts are searched in the card page, which here is the
    // plain page that finds nothing.
    const struct {
        QString text;
        bool direction;
        bool found;
    } cases[] = {
        { QStringLiteral(" #2 "), true, true },
        { QStringLiteral("#9"), true, false },
        { QStringLiteral("question"), false, false },
    };
    for (const auto& c : cases) {
        controller.switchToStudyMode();
        // Empty until the completion runs, so a completion that is never called differs from an
        // answer of false. As no events are processed before the check, the answer must come
        // during the call.
        std::optional<bool> answer;
        controller.findAndHighlightNextText(c.text, c.direction, [&](bool found) { answer = found; });
        EXPECT_EQ(controller.currentViewController(), editor);
        EXPECT_EQ(answer, c.found) << c.text.toStdString();
    }

    FakeFindPanel panel;
    // The shared panel points to a local object, so it is reset before that object goes out of
    // scope.
    LWFindPanel::setSharedFindPanel(&panel);
    controller.showFindPanel(1); // hidden: only a beep
    panel.visible = true;
    controller.showFindPanel(1);
    controller.showFindPanel(2);
    controller.showFindPanel(0);
    LWFindPanel::setSharedFindPanel(nullptr);
    // The first call, made while the panel was hidden, leaves no entry; after that 1 means next, 2
    // previous and 0 show.
    EXPECT_EQ(panel.calls, QStringList({ "next", "previous", "show" }));
    document->close();
}

} // namespace

// Repacks a good deck with one more entry whose name leads out of the archive. The deck must still
// open normally, with the skipped entry named in a sheet.
TEST_F(DeckWindowDocumentTest, FilesOfTheDeckThatCouldNotBeReadAreToldOnceInASheet)
{
    writeDeckFile(path, testDeck());
    QList<TestZipEntry> entries;
    {
        // The scope releases the archive before its file is removed and written again.
        const auto archive = LWZipReadArchive::open(path);
        ASSERT_TRUE(archive);
        for (const LWZipEntryInfo& entry : archive->entries())
            entries.append(TestZipEntry { entry.rawName, archive->contentsOfEntry(entry).value() });
    }
    entries.append(TestZipEntry { "../outside.png", "x" });
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(writeTestZip(path, entries));

    auto document = openDocument();
    ASSERT_FALSE(document->isErrorState());
    {
        Controller controller(document.get());
        LWFlashcardsDocumentWindow* window = controller.window();
        window->show();
        QMessageBox* sheet = nullptr;
        // The sheet comes up only after events have run, so the test polls for it; the lambda also
        // stores the pointer used below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = window->findChild<QMessageBox*>()) != nullptr; }, 5000));
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(sheet->informativeText().contains(QStringLiteral("../outside.png")));
        sheet->accept();
        // Carries out pending deleteLater calls now, so a dismissed sheet waiting for deletion is
        // gone before the second window opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A second window of the same deck does not tell it again.
        Controller second(document.get());
        second.window()->show();
        // Gives a late sheet time to appear; without the wait, its absence would prove nothing.
        QTest::qWait(50);
        EXPECT_EQ(second.window()->findChild<QMessageBox*>(), nullptr);
        second.window()->close();
        window->close();
    }
    EXPECT_TRUE(document->close());
}
