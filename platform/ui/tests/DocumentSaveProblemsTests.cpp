// The document windowing tells the user in the window when saving goes wrong: a file changed by
// another program, an autosave that failed, a close that cannot save, and Revert to Saved.
#include "../../core/tests/TextDocument.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using ChangedFileChoice = DocumentPanels::ChangedFileChoice;
using FailedSaveChoice = DocumentPanels::FailedSaveChoice;

// The least a document needs to be shown: an empty window for the questions to attach to.
class PlainWindowController : public WindowController {
protected:
    QWidget* makeWindow() override { return new QWidget; }
};

// Answers every question as the test says and counts the questions.
struct Answers {
    ChangedFileChoice changedFile = ChangedFileChoice::KeepMine;
    FailedSaveChoice autosaveFailed = FailedSaveChoice::Cancel;
    FailedSaveChoice failedClose = FailedSaveChoice::Cancel;
    bool revert = false;
    // Empty until a test expects the save panel and sets a path.
    std::optional<QString> savePath;

    int changedFileQuestions = 0;
    // One entry per question about a changed file: whether the file was gone.
    QList<bool> fileGone;
    QList<Error> autosaveFailures;
    QList<Error> failedCloses;
    int revertQuestions = 0;
    QList<Error> presented;

    // The functions capture this object and read its fields when a question comes, so a test can
    // change an answer midway. It must therefore stay in place for as long as the panels are used.
    // Each one answers before it returns, with no dialog or waiting.
    DocumentPanels panels()
    {
        DocumentPanels panels;
        panels.chooseSavePath
            = [this](QWidget*, const QString&, const QStringList&, DocumentPanels::PathChosen done) { done(savePath); };
        panels.presentError = [this](QWidget*, const Error& error) { presented.append(error); };
        panels.askAboutChangedFile
            = [this](QWidget* parent, const QString&, bool gone, std::function<void(ChangedFileChoice)> done) {
                  // The question has to belong to a window, or it could not be shown as a sheet on
                  // it.
                  EXPECT_NE(parent, nullptr);
                  ++changedFileQuestions;
                  fileGone.append(gone);
                  done(changedFile);
              };
        panels.tellAutosaveFailed
            = [this](QWidget* parent, const Error& error, std::function<void(FailedSaveChoice)> done) {
                  EXPECT_NE(parent, nullptr);
                  autosaveFailures.append(error);
                  done(autosaveFailed);
              };
        panels.askAfterFailedSaveOnClose
            = [this](QWidget*, const Error& error, std::function<void(FailedSaveChoice)> done) {
                  failedCloses.append(error);
                  done(failedClose);
              };
        panels.confirmRevert = [this](QWidget*, const QString&, std::function<void(bool)> done) {
            ++revertQuestions;
            done(revert);
        };
        return panels;
    }
};

// Opens one text file with the content "original" in a window of its own; each test then makes
// saving it go wrong. The order of the members matters: the folder comes first because the paths
// and the defaults file lie in it, and the answers come before the windowing that calls them.
class DocumentSaveProblemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        controller.registerDocumentType(
            QStringLiteral("text"), { QStringLiteral("txt") }, [] { return std::make_unique<TextDocument>(); });
        // Long enough that no autosave fires by itself during a test; those that need one shorten
        // the delay on the document.
        controller.setAutosavingDelay(1h);
        windowing.registerWindowFactory(QStringLiteral("text"), QStringLiteral("Text"),
            [](Document&) { return std::make_unique<PlainWindowController>(); });
        path = dir.filePath(QStringLiteral("notes.txt"));
        writeTextFile(path, QStringLiteral("original"));
        windowing.openDocumentWithContentsOfURL(path, true,
            [&](Document* document, const std::optional<Error>&) { doc = static_cast<TextDocument*>(document); });
        // Checked with no wait in between: the open is expected to have called back already.
        ASSERT_TRUE(doc);
    }

    // Needs an open document with a window: for an empty list value(0) gives a null controller.
    QWidget* window() const { return windowing.windowControllers(doc).value(0)->window(); }
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kTestTimeoutMs); }

    QTemporaryDir dir;
    QString path;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
    Answers answers;
    DocumentWindowing windowing { controller, answers.panels() };
    // Turns null when the document is deleted, which is how the closing test learns that it is
    // gone.
    QPointer<TextDocument> doc;
};

} // namespace

// Runs three conflicts on one document. Each round ends without unsaved changes, so the next edit
// starts a fresh one.
TEST_F(DocumentSaveProblemsTest, AFileChangedByAnotherProgramAsksWhoseVersionStays)
{
    struct Case {
        ChangedFileChoice choice;
        QString textAfterwards;
        QString fileAfterwards;
    };
    const QString elsewhere = dir.filePath(QStringLiteral("mine.txt"));
    answers.savePath = elsewhere;
    // SaveMineElsewhere comes last because it moves the document to another file; a later change
    // to the first path would then no longer concern it.
    for (const Case& c : { Case { ChangedFileChoice::KeepMine, QStringLiteral("mine"), QStringLiteral("mine") },
             Case { ChangedFileChoice::TakeTheirs, QStringLiteral("theirs"), QStringLiteral("theirs") },
             Case { ChangedFileChoice::SaveMineElsewhere, QStringLiteral("mine"), QStringLiteral("theirs") } }) {
        SCOPED_TRACE(int(c.choice));
        answers.changedFile = c.choice;
        // Reset so that the wait below means one question in this round, not one in total.
        answers.changedFileQuestions = 0;
        // Edited before the file changes on disk, so that both sides have something to lose.
        doc->setText(QStringLiteral("mine"));
        writeTextFile(path, QStringLiteral("theirs"));
        ASSERT_TRUE(waitFor([&] { return answers.changedFileQuestions == 1 && !doc->isDocumentEdited(); }));
        EXPECT_EQ(doc->text, c.textAfterwards);
        EXPECT_EQ(readTextFile(path), c.fileAfterwards);
        if (c.choice == ChangedFileChoice::SaveMineElsewhere) {
            EXPECT_EQ(doc->filePath(), elsewhere);
            // Both versions survive: "mine" in the new file, "theirs" in the old one.
            EXPECT_EQ(readTextFile(elsewhere), QStringLiteral("mine"));
        }
    }
    // The conflict is put as a question only, never as an error on top of it.
    EXPECT_TRUE(answers.presented.isEmpty());
}

TEST_F(DocumentSaveProblemsTest, AnExplicitSaveOverAChangedFileAsksInsteadOfWriting)
{
    answers.changedFile = ChangedFileChoice::KeepMine;
    doc->setText(QStringLiteral("mine"));
    writeTextFile(path, QStringLiteral("theirs"));
    // The watch asks first; an explicit save asks again, whatever the earlier answer.
    ASSERT_TRUE(waitFor([&] { return answers.changedFileQuestions == 1 && !doc->isDocumentEdited(); }));
    doc->setText(QStringLiteral("mine again"));
    // Removing the file is the second conflict; the question about it must report the file as
    // gone.
    QFile::remove(path);
    std::optional<bool> saved;
    windowing.saveDocument(doc, [&](bool didSave) { saved = didSave; });
    // At least two, not exactly two: the watch may notice the removal and ask as well as the save.
    ASSERT_TRUE(waitFor([&] { return saved.has_value() && answers.changedFileQuestions >= 2; }));
    // The save answers false although KeepMine stands. The text reaches the file afterwards, hence
    // the separate wait for the document to be clean.
    EXPECT_FALSE(*saved);
    EXPECT_EQ(answers.fileGone.last(), true);
    ASSERT_TRUE(waitFor([&] { return !doc->isDocumentEdited(); }));
    EXPECT_EQ(readTextFile(path), QStringLiteral("mine again"));
    EXPECT_TRUE(answers.presented.isEmpty());
}

TEST_F(DocumentSaveProblemsTest, AFailedAutosaveIsToldOncePerFailureAndOffersSaveAs)
{
    // With no delay, each edit below leads to its own autosave attempt.
    doc->setAutosavingDelay(0ms);
    doc->failure = TextDocument::Failure::WithError;
    for (const QString& text : { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }) {
        // Taken before the edit, so the wait ends on a write this edit caused and not on an
        // earlier one.
        const int writes = doc->writesStarted;
        doc->setText(text);
        ASSERT_TRUE(waitFor([&] { return doc->writesStarted > writes; }));
        // The wait above ends when the write starts; this leaves time for its failure to come
        // back.
        QTest::qWait(20);
    }
    // Three edits and three failed writes, but a single message: repeats of a failure already told
    // stay silent.
    ASSERT_EQ(answers.autosaveFailures.size(), 1);
    EXPECT_EQ(answers.autosaveFailures.first().localizedDescription(), QStringLiteral("disk full"));

    // Saving works again, then fails again: that is a new failure to tell, and this time the user
    // saves elsewhere.
    doc->failure = TextDocument::Failure::None;
    // This successful save ends the run of failures, so the next one counts as new.
    doc->setText(QStringLiteral("d"));
    ASSERT_TRUE(waitFor([&] { return !doc->isDocumentEdited(); }));
    doc->failure = TextDocument::Failure::WithError;
    answers.autosaveFailed = FailedSaveChoice::SaveAs;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
    answers.savePath = elsewhere;
    // The save panel's save goes to another disk, which has room.
    QObject::connect(
        doc, &Document::autosaveFinished, doc, [d = doc.data()] { d->failure = TextDocument::Failure::None; });
    // The autosave of "e" fails and brings the second message; its answer SaveAs takes the path
    // set above, and the document moves there.
    doc->setText(QStringLiteral("e"));
    ASSERT_TRUE(waitFor([&] { return answers.autosaveFailures.size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return doc->filePath() == elsewhere && !doc->isDocumentEdited(); }));
    EXPECT_EQ(readTextFile(elsewhere), QStringLiteral("e"));
}

TEST_F(DocumentSaveProblemsTest, AFailedSaveIsToldOnceNotAgainByTheAutosaveThatFailsTheSameWay)
{
    // Long enough for the explicit save below to start before the autosave does, yet short enough
    // to wait for.
    doc->setAutosavingDelay(50ms);
    doc->failure = TextDocument::Failure::WithError;
    doc->setText(QStringLiteral("a"));
    std::optional<bool> saved;
    windowing.saveDocument(doc, [&](bool didSave) { saved = didSave; });
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    // An explicit save reports through presentError; the autosave question is a separate channel
    // and must stay unused here.
    ASSERT_EQ(answers.presented.size(), 1);
    EXPECT_EQ(answers.presented.first().localizedDescription(), QStringLiteral("disk full"));

    // The autosave after it fails the same way: nothing new to tell.
    const int writes = doc->writesStarted;
    doc->setText(QStringLiteral("b"));
    ASSERT_TRUE(waitFor([&] { return doc->writesStarted > writes; }));
    // Gives the failed autosave time to report, since a message that must not come cannot be
    // waited for.
    QTest::qWait(100);
    EXPECT_TRUE(answers.autosaveFailures.isEmpty());
    EXPECT_EQ(answers.presented.size(), 1);
}

TEST_F(DocumentSaveProblemsTest, ClosingWithAFailedSaveOffersSaveAsDiscardOrCancel)
{
    struct Case {
        FailedSaveChoice choice;
        bool closes;
        QString fileAfterwards;
    };
    const QString elsewhere = dir.filePath(QStringLiteral("rescued.txt"));
    answers.savePath = elsewhere;
    // Cancel goes first because it leaves the document open for the next round. The original file
    // stays untouched in all three rounds, as even SaveAs writes to the other path.
    for (const Case& c : { Case { FailedSaveChoice::Cancel, false, QStringLiteral("original") },
             Case { FailedSaveChoice::Discard, true, QStringLiteral("original") },
             Case { FailedSaveChoice::SaveAs, true, QStringLiteral("original") } }) {
        SCOPED_TRACE(int(c.choice));
        // True in the SaveAs round: Discard has closed and deleted the document, so the file is
        // opened again.
        if (!doc) {
            windowing.openDocumentWithContentsOfURL(path, true,
                [&](Document* document, const std::optional<Error>&) { doc = static_cast<TextDocument*>(document); });
            ASSERT_TRUE(doc);
        }
        answers.failedClose = c.choice;
        answers.failedCloses.clear();
        doc->setText(QStringLiteral("unsaved"));
        // Set in every round, since a reopened document is a new object that does not carry over
        // the earlier setting.
        doc->failure = TextDocument::Failure::WithError;
        if (c.choice == FailedSaveChoice::SaveAs) {
            // The panel's save goes to another disk, which has room.
            QObject::connect(
                doc, &Document::saveFinished, doc, [d = doc.data()] { d->failure = TextDocument::Failure::None; });
        }
        // Closes as the user would, through the controller's event filter, so the save is tried
        // and the question asked before the window may go.
        window()->close();
        ASSERT_TRUE(waitFor([&] { return answers.failedCloses.size() == 1; }));
        if (c.closes) {
            ASSERT_TRUE(waitFor([&] { return doc.isNull(); }));
        } else {
            // Leaves time for a close that should not happen, so the checks below would notice it.
            QTest::qWait(20);
            ASSERT_TRUE(doc);
            EXPECT_TRUE(window()->isVisible());
            EXPECT_TRUE(doc->isDocumentEdited());
        }
        EXPECT_EQ(readTextFile(path), c.fileAfterwards);
    }
    EXPECT_EQ(readTextFile(elsewhere), QStringLiteral("unsaved"));
    // The closing question already carries the error, so it must not be presented a second time.
    EXPECT_TRUE(answers.presented.isEmpty());
}

TEST_F(DocumentSaveProblemsTest, RevertToSavedAsksFirstAndOnlyWithChanges)
{
    // Nothing differs from the file yet, so there is nothing to revert, unless the caller passes
    // true as below.
    EXPECT_FALSE(windowing.canRevertDocumentToSaved(doc));
    EXPECT_TRUE(windowing.canRevertDocumentToSaved(doc, true)) << "a document that could not be read";
    doc->setText(QStringLiteral("changed"));
    EXPECT_TRUE(windowing.canRevertDocumentToSaved(doc));

    answers.revert = false;
    windowing.revertDocumentToSaved(doc);
    ASSERT_TRUE(waitFor([&] { return answers.revertQuestions == 1; }));
    // A refused revert gives no signal to wait for; the pause would let a wrong one show.
    QTest::qWait(20);
    EXPECT_EQ(doc->text, QStringLiteral("changed"));

    answers.revert = true;
    windowing.revertDocumentToSaved(doc);
    // Reading the file back clears the edited state, which marks the end of the revert.
    ASSERT_TRUE(waitFor([&] { return !doc->isDocumentEdited(); }));
    EXPECT_EQ(doc->text, QStringLiteral("original"));
    // One question per attempt: the earlier refusal is not remembered, and agreeing asks no more
    // than once.
    EXPECT_EQ(answers.revertQuestions, 2);
}
