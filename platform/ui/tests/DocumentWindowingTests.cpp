/*
 * Drives document windows through opening, saving, duplicating and closing, with real files in a
 * temporary folder and scripted answers in place of panels. A test sets the answers in the
 * fixture's ScriptedPanels, calls the windowing or closes a widget, and then compares windows,
 * file contents and the recorded questions. Closing a changed document finishes later, after its
 * save, so tests run the event loop until a QPointer to the document turns null or a callback has
 * reported. Autosaving is pushed an hour away, which leaves the windowing as the source of the
 * saves seen here.
 */
#include "../../core/tests/TextDocument.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class TestWindowController : public WindowController {
public:
    // Static, so it keeps counting from one test to the next; compare it with a value taken at the
    // start of the test.
    static inline int s_windowsMade = 0;

protected:
    QWidget* makeWindow() override
    {
        ++s_windowsMade;
        return new QWidget;
    }
};

// Answers the panels the way a test says, and records what was asked.
struct ScriptedPanels {
    QStringList filesToOpen;
    // Handed to the save panel's callback as it stands, so while unset the callback receives no
    // path.
    std::optional<QString> savePath;
    // Cancel by default, so a test that expects changes to be saved or thrown away has to say so.
    DocumentPanels::UnsavedChangesChoice unsavedChoice = DocumentPanels::UnsavedChangesChoice::Cancel;

    QStringList openFilters;
    QStringList proposedSavePaths;
    int unsavedQuestions = 0;
    QList<Error> presented;
    // Kept apart from presented, so a test can tell a failed save during a close from an error
    // that was just shown.
    QList<Error> failedSavesOnClose; // answered Cancel

    // The closures capture this object and read its fields when called. A test can therefore
    // change an answer after the windowing was built, but the object must stay where it is and
    // outlive the panels.
    DocumentPanels panels()
    {
        DocumentPanels panels;
        panels.chooseFilesToOpen = [this](QWidget*, const QStringList& filters, DocumentPanels::FilesChosen done) {
            openFilters = filters;
            // Answers before the panel call returns, so code that asks for files continues within
            // the same call.
            done(filesToOpen);
        };
        panels.chooseSavePath
            = [this](QWidget*, const QString& proposed, const QStringList&, DocumentPanels::PathChosen done) {
                  proposedSavePaths.append(proposed);
                  done(savePath);
              };
        panels.askToSaveChanges
            = [this](QWidget*, const QString&, std::function<void(DocumentPanels::UnsavedChangesChoice)> done) {
                  ++unsavedQuestions;
                  done(unsavedChoice);
              };
        panels.presentError = [this](QWidget*, const Error& error) { presented.append(error); };
        panels.askAfterFailedSaveOnClose
            = [this](QWidget*, const Error& error, std::function<void(DocumentPanels::FailedSaveChoice)> done) {
                  failedSavesOnClose.append(error);
                  done(DocumentPanels::FailedSaveChoice::Cancel);
              };
        return panels;
    }
};

class DocumentWindowingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        controller.registerDocumentType(
            QStringLiteral("text"), { QStringLiteral("txt") }, [] { return std::make_unique<TextDocument>(); });
        // Saves happen because the windowing asks for them, never behind a test's back.
        controller.setAutosavingDelay(1h);
        // Uses the same type name as the registration with the controller above; the two are
        // matched by that string.
        windowing.registerWindowFactory(QStringLiteral("text"), QStringLiteral("Text"),
            [](Document&) { return std::make_unique<TestWindowController>(); });
        // Starts the recent list empty, so its first entry can be compared with the path a test
        // has just saved.
        controller.clearRecentDocuments();
    }

    QString file(const QString& name, const QString& contents = QStringLiteral("original"))
    {
        const QString path = dir.filePath(name);
        writeTextFile(path, contents);
        return path;
    }

    // Relies on the callback running before the call returns: a later one would write to a local
    // that is gone. The result is null when opening fails, and the cast holds because the
    // registered factory makes a TextDocument.
    TextDocument* open(const QString& path)
    {
        Document* opened = nullptr;
        windowing.openDocumentWithContentsOfURL(
            path, true, [&](Document* document, const std::optional<Error>&) { opened = document; });
        return static_cast<TextDocument*>(opened);
    }

    // Gives null unless the document has exactly one window controller, so a non-null result also
    // proves that no second window was made.
    QWidget* windowOf(const Document* document)
    {
        const QList<WindowController*> controllers = windowing.windowControllers(document);
        return controllers.size() == 1 ? controllers.first()->window() : nullptr;
    }

    // The order of these members matters. The defaults file lies in dir, the controller uses the
    // defaults, and the windowing uses both the controller and the scripted panels. Destruction
    // runs in reverse, so the windowing goes first and the folder last.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
    ScriptedPanels scripted;
    DocumentWindowing windowing { controller, scripted.panels() };
};

// Runs the event loop while it waits, which lets a pending save and close finish. Returns false if
// the document still exists at the timeout.
template <typename T> bool waitUntilGone(const QPointer<T>& document)
{
    return QTest::qWaitFor([&] { return document.isNull(); }, kTestTimeoutMs);
}

} // namespace

TEST_F(DocumentWindowingTest, OneWindowSetPerDocumentRaisedWhenOpenedAgain)
{
    const int madeBefore = TestWindowController::s_windowsMade;
    const QString path = file(QStringLiteral("a.txt"));
    TextDocument* doc = open(path);
    ASSERT_NE(doc, nullptr);
    QWidget* window = windowOf(doc);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Qt shows the [*] as the mark for unsaved changes, but windowTitle() returns the placeholder
    // itself. The file's extension is left out of the title.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("a[*]"));

    // Hidden first, so that the later visibility check proves the window was shown again and not
    // merely left open.
    window->hide();
    EXPECT_EQ(open(path), doc);
    windowing.showDocument(doc);
    EXPECT_EQ(windowOf(doc), window);
    EXPECT_TRUE(window->isVisible()) << "opening it again shows the same window";

    doc->setText(QStringLiteral("changed"));
    EXPECT_TRUE(window->isWindowModified());

    TextDocument* other = open(file(QStringLiteral("b.txt")));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(windowOf(other), window);
    // One window for a.txt and one for b.txt; opening a.txt a second time added none.
    EXPECT_EQ(TestWindowController::s_windowsMade - madeBefore, 2);
    EXPECT_EQ(windowing.allWindowControllers().size(), 2);
}

TEST_F(DocumentWindowingTest, ClosingTheLastWindowSavesAndClosesTheDocument)
{
    QSignalSpy lastClosed(&windowing, &DocumentWindowing::lastDocumentWindowClosed);
    const QString path = file(QStringLiteral("a.txt"));
    QPointer<TextDocument> doc = open(path);
    TextDocument* other = open(file(QStringLiteral("b.txt")));
    ASSERT_TRUE(doc && other);
    QPointer<QWidget> window = windowOf(doc);
    doc->setText(QStringLiteral("changed"));

    // close() returns false because the close event is refused for now. The window goes away
    // later, once the changed text is on disk.
    EXPECT_FALSE(window->close()) << "kept open until the document is saved";
    ASSERT_TRUE(waitUntilGone(doc));
    EXPECT_EQ(readTextFile(path), QStringLiteral("changed"));
    // The window may be deleted or just hidden by the time the document is gone, so both count as
    // closed.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_TRUE(scripted.presented.isEmpty());
    EXPECT_EQ(lastClosed.count(), 0) << "another document window is open";

    // The raw pointer dangles once the document is destroyed; the QPointer turns null instead and
    // can be waited on.
    QPointer<TextDocument> clean = other;
    windowOf(other)->close();
    ASSERT_TRUE(waitUntilGone(clean));
    EXPECT_EQ(lastClosed.count(), 1);
    EXPECT_TRUE(controller.documents().isEmpty());
}

TEST_F(DocumentWindowingTest, FailedSaveKeepsTheWindowAndTheDocument)
{
    const QString path = file(QStringLiteral("a.txt"));
    QPointer<TextDocument> doc = open(path);
    ASSERT_TRUE(doc);
    QWidget* window = windowOf(doc);
    // Makes the write fail with an error whose description is "disk full", which the test looks
    // for further down.
    doc->failure = TextDocument::Failure::WithError;
    doc->setText(QStringLiteral("changed"));
    QSignalSpy cancelled(&windowing, &DocumentWindowing::windowCloseCancelled);

    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scripted.failedSavesOnClose.isEmpty(); }, kTestTimeoutMs));
    // Lets events run a little longer, so a second question or a late close would show up in the
    // checks that follow.
    QTest::qWait(20);
    EXPECT_EQ(cancelled.count(), 1) << "the close ended with the window open";
    ASSERT_EQ(scripted.failedSavesOnClose.size(), 1);
    EXPECT_EQ(scripted.failedSavesOnClose.first().localizedDescription(), QStringLiteral("disk full"));
    // The failure went to the question asked on close; it must not be presented a second time as a
    // plain error.
    EXPECT_TRUE(scripted.presented.isEmpty());
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isClosed());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(readTextFile(path), QStringLiteral("original"));

    // Once the disk has room again, closing works.
    doc->failure = TextDocument::Failure::None;
    window->close();
    ASSERT_TRUE(waitUntilGone(doc));
    EXPECT_EQ(readTextFile(path), QStringLiteral("changed"));
}

TEST_F(DocumentWindowingTest, UntitledDocumentWithChangesAsksBeforeClosing)
{
    using Choice = DocumentPanels::UnsavedChangesChoice;
    // One row for each answer to the unsaved changes question: whether the document then closes,
    // and whether a file appears at the save path.
    struct Case {
        Choice choice;
        bool closes;
        bool savesFile;
    };
    for (const Case& c : { Case { Choice::Cancel, false, false }, Case { Choice::Discard, true, false },
             Case { Choice::Save, true, true } }) {
        SCOPED_TRACE(int(c.choice));
        // A path of its own for each choice, so the existence check cannot be satisfied by a file
        // from another round.
        const QString savePath = dir.filePath(QStringLiteral("saved-%1.txt").arg(int(c.choice)));
        scripted.unsavedChoice = c.choice;
        scripted.savePath = savePath;
        scripted.unsavedQuestions = 0;
        windowing.newDocument();
        // Holds in each round only because the round before has removed its document, by closing
        // or by the cleanup at the end of the loop.
        ASSERT_EQ(controller.documents().size(), 1);
        QPointer<TextDocument> doc = static_cast<TextDocument*>(controller.documents().first());
        ASSERT_FALSE(doc->filePath());
        doc->setText(QStringLiteral("new text"));
        QWidget* window = windowOf(doc);
        ASSERT_TRUE(window && window->isVisible());
        QSignalSpy cancelled(&windowing, &DocumentWindowing::windowCloseCancelled);

        window->close();
        if (c.closes) {
            ASSERT_TRUE(waitUntilGone(doc));
        } else {
            // A cancelled close leaves no change to wait for, so the test gives a wrong close 50
            // ms to happen before it looks.
            QTest::qWait(50);
            ASSERT_TRUE(doc);
            EXPECT_TRUE(window->isVisible());
        }
        // The signal belongs to a close that ends with the window open: one for Cancel, none for
        // Discard and Save.
        EXPECT_EQ(cancelled.count(), c.closes ? 0 : 1);
        EXPECT_EQ(scripted.unsavedQuestions, 1);
        EXPECT_EQ(QFileInfo::exists(savePath), c.savesFile);
        if (c.savesFile) {
            EXPECT_EQ(readTextFile(savePath), QStringLiteral("new text"));
            EXPECT_EQ(controller.recentDocumentURLs().value(0), savePath);
        }
        // Cancel leaves the document open. It is closed directly here, without the question, so
        // that the next round starts with none.
        if (doc) {
            doc->close();
            waitUntilGone(doc);
        }
    }
    EXPECT_TRUE(scripted.presented.isEmpty());

    // Without changes there is nothing to ask.
    scripted.unsavedQuestions = 0;
    windowing.newDocument();
    QPointer<Document> untouched = controller.documents().value(0);
    ASSERT_TRUE(untouched);
    windowOf(untouched)->close();
    ASSERT_TRUE(waitUntilGone(untouched));
    EXPECT_EQ(scripted.unsavedQuestions, 0);
}

TEST_F(DocumentWindowingTest, OpenPanelOpensEachChosenFileAndPresentsEachError)
{
    const QString path = file(QStringLiteral("a.txt"));
    // One file that exists and one that doesn't, so a single panel answer has to yield both a
    // window and an error.
    scripted.filesToOpen = { path, dir.filePath(QStringLiteral("missing.txt")) };
    windowing.openDocument();

    // The filter is built from the title given to the window factory and the extension given to
    // the controller.
    EXPECT_EQ(scripted.openFilters, QStringList { QStringLiteral("Text (*.txt)") });
    Document* doc = controller.documentForURL(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(windowOf(doc), nullptr);
    EXPECT_TRUE(windowOf(doc)->isVisible());
    EXPECT_EQ(controller.documents().size(), 1);
    ASSERT_EQ(scripted.presented.size(), 1);
    EXPECT_EQ(scripted.presented.first().code(), Document::kFileReadNoSuchFileError);

    // The caller of the programmatic open decides what to do with the error.
    std::optional<Error> handedBack;
    windowing.openDocumentWithContentsOfURL(
        dir.filePath(QStringLiteral("missing.txt")), true, [&](Document* document, const std::optional<Error>& error) {
            EXPECT_EQ(document, nullptr);
            handedBack = error;
        });
    EXPECT_TRUE(handedBack.has_value());
    // Still the one error from the panel: the failure handed to the callback was not presented as
    // well.
    EXPECT_EQ(scripted.presented.size(), 1);
}

TEST_F(DocumentWindowingTest, DuplicateIsAnUntitledCopyAndTheFileStaysUnchanged)
{
    const QString path = file(QStringLiteral("a.txt"));
    auto* copy = static_cast<TextDocument*>(
        windowing.duplicateDocumentWithContentsOfURL(path, QStringLiteral("Sample Cards")));
    ASSERT_NE(copy, nullptr);
    QWidget* window = windowOf(copy);
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Sample Cards[*]"));
    EXPECT_FALSE(copy->filePath());
    EXPECT_EQ(copy->text, QStringLiteral("original"));

    copy->setText(QStringLiteral("changed"));
    const QString savePath = dir.filePath(QStringLiteral("mine.txt"));
    scripted.savePath = savePath;
    // Empty until the callback runs, which keeps "not finished yet" apart from a save that
    // reported false.
    std::optional<bool> saved;
    windowing.saveDocument(copy, [&](bool didSave) { saved = didSave; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, kTestTimeoutMs));
    EXPECT_TRUE(*saved);
    // The copy has no path, so an ordinary save has to ask for one. The proposal joins the given
    // title and the type's extension: "Sample Cards" becomes "Sample Cards.txt".
    ASSERT_EQ(scripted.proposedSavePaths.size(), 1);
    EXPECT_TRUE(scripted.proposedSavePaths.first().endsWith(QStringLiteral("/Sample Cards.txt")));

    // The changed text must land in the chosen file alone. From then on the copy takes its path
    // and title from that file.
    EXPECT_EQ(readTextFile(path), QStringLiteral("original"));
    EXPECT_EQ(readTextFile(savePath), QStringLiteral("changed"));
    EXPECT_EQ(copy->filePath(), savePath);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("mine[*]"));
    EXPECT_EQ(controller.recentDocumentURLs().value(0), savePath);
}

TEST_F(DocumentWindowingTest, SaveAsRefusesThePathOfAnotherOpenDocument)
{
    TextDocument* a = open(file(QStringLiteral("a.txt")));
    const QString otherPath = file(QStringLiteral("b.txt"));
    ASSERT_NE(open(otherPath), nullptr);
    // The panel answers with the path of b.txt, which is open as a document of its own.
    scripted.savePath = otherPath;
    std::optional<bool> saved;
    windowing.saveDocumentAs(a, [&](bool didSave) { saved = didSave; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, kTestTimeoutMs));
    EXPECT_FALSE(*saved);
    EXPECT_EQ(scripted.presented.size(), 1);
    // A refusal must leave both sides as they were: b.txt keeps its contents, and the first
    // document keeps its old path.
    EXPECT_EQ(readTextFile(otherPath), QStringLiteral("original"));
    EXPECT_EQ(a->filePath(), dir.filePath(QStringLiteral("a.txt")));
}

TEST_F(DocumentWindowingTest, OpeningADocumentWhoseLastWindowIsClosingKeepsItOpen)
{
    const QString path = file(QStringLiteral("a.txt"));
    QPointer<TextDocument> doc = open(path);
    ASSERT_TRUE(doc);
    QWidget* window = windowOf(doc);
    // Holds the write back until opened, which keeps the close waiting for as long as the test
    // needs. The document keeps a pointer to this local, so the write has to get past the gate
    // before the test ends.
    Gate gate;
    doc->gate = &gate;
    doc->setText(QStringLiteral("changed"));

    window->close();
    // Only when the writer has reached the gate is the close surely waiting for its save; opening
    // the file earlier would test a different moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->waitingAtGate.load(); }, kTestTimeoutMs));
    EXPECT_EQ(open(path), doc); // say, from the file manager while the close waits for its save
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->writesFinished.load() == 1; }, kTestTimeoutMs));
    // The save has finished, so a close that was still pending would go through now. Opening the
    // file again must have called it off.
    QTest::qWait(50);

    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isClosed());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(readTextFile(path), QStringLiteral("changed"));
}
