/*
 * Drives a TextDocument through opening, editing, autosaving, explicit saving, reverting, undo and
 * closing, and checks three things against each other: the edited flag, the reported results and
 * the text on disk. Writes run beside the main thread, so the tests steer them with a Gate that
 * holds a write after it has captured the text, and with an event loop wait that lets results come
 * in. The fixture opens a file, records each saveFinished signal and closes the document at the
 * end. The last two tests build their own document, because they need one without a path.
 */
#include "TextDocument.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// One saveFinished signal, kept with the edited flag as it stood at that moment.
struct SaveResult {
    QString path;
    std::optional<Error> error;
    // Read inside the signal handler. Read later, it could already show the effect of a following
    // change or save.
    bool editedAfterwards;
};

// A document opened from a text file holding "start", autosaving at once.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("notes.txt"));
        writeTextFile(path, QStringLiteral("start"));
        // Tests that want to control saving themselves raise this to an hour.
        doc.setAutosavingDelay(0ms);
        ASSERT_TRUE(doc.initWithContentsOfURL(path, QStringLiteral("text")));
        // Connected after the file is opened, so the list holds nothing but what the test itself
        // causes.
        QObject::connect(&doc, &Document::saveFinished, [this](const QString& p, const std::optional<Error>& e) {
            saves.append({ p, e, doc.isDocumentEdited() });
        });
    }

    void TearDown() override
    {
        // The gate must open first. A test that stopped early may have left a write waiting there,
        // and close() waits for a running write, so the other order would hang.
        gate.open();
        doc.close();
    }

    // Runs the event loop while it waits, which a plain sleep would not do. It gives false after
    // the time limit, so callers wrap it in ASSERT_TRUE before they index into the results.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kTestTimeoutMs); }

    // Members are destroyed in reverse order, so the folder outlives the document that writes into
    // it.
    QTemporaryDir dir;
    QString path;
    // Declared before the document, which gets a pointer to it in some tests and so must go first.
    Gate gate;
    TextDocument doc;
    QList<SaveResult> saves;
};

} // namespace

TEST_F(DocumentTest, OpenReadsAndAChangeAutosaves)
{
    EXPECT_EQ(doc.text, QStringLiteral("start"));
    EXPECT_EQ(doc.filePath(), path);
    EXPECT_EQ(doc.displayName(), QStringLiteral("notes"));
    EXPECT_FALSE(doc.isDocumentEdited());

    // The whole sequence is compared at the end: one true from setText, one false from the save,
    // and no repeats between them.
    QList<bool> editedStates;
    QObject::connect(&doc, &Document::documentEditedChanged, [&](bool edited) { editedStates << edited; });
    doc.setText(QStringLiteral("one"));
    // The flag is set within setText itself, as the event loop has not run yet.
    EXPECT_TRUE(doc.isDocumentEdited());
    ASSERT_TRUE(waitFor([&] { return saves.size() == 1; }));
    EXPECT_FALSE(saves[0].error.has_value());
    EXPECT_EQ(saves[0].path, path);
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_EQ(readTextFile(path), QStringLiteral("one"));
    EXPECT_EQ(editedStates, (QList<bool> { true, false }));
}

TEST_F(DocumentTest, QuickChangesEndWithTheLastState)
{
    doc.setText(QStringLiteral("a"));
    doc.setText(QStringLiteral("b"));
    // Waits for a state and not for a number of saves, since the two changes may share one write
    // or take one each.
    ASSERT_TRUE(waitFor([&] { return !doc.isDocumentEdited() && doc.writesFinished >= 1; }));
    EXPECT_EQ(readTextFile(path), QStringLiteral("b"));
    // Two changes may cost two writes at most. One is fine too, if it captured "b".
    EXPECT_LE(doc.writesStarted, 2);
}

TEST_F(DocumentTest, ChangeDuringARunningSaveIsSavedAfterwards)
{
    // While the write captures the model, the main thread must run nothing, not even a posted call.
    std::atomic<bool> capturing { false };
    std::atomic<bool> postedCallRanDuringCapture { false };
    // Runs during the capture. It posts a call to the main thread and then sleeps, so that a main
    // loop that was still running would have 50 ms to pick the call up while the flag is set.
    doc.whileCapturing = [&] {
        capturing = true;
        // The application object as context makes the call run on the main thread. Once the result
        // is true it stays true, whatever later calls see.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { postedCallRanDuringCapture = postedCallRanDuringCapture || capturing; },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(50ms);
        capturing = false;
    };
    doc.gate = &gate;
    doc.setText(QStringLiteral("one"));
    // The main thread runs again after the unblock point while the write still waits at the gate.
    ASSERT_TRUE(waitFor([&] { return doc.waitingAtGate.load(); }));
    // The first write is past its capture by now, so the hook can go. The second save then runs
    // without it.
    doc.whileCapturing = nullptr;
    // Comes too late for the waiting write, which holds "one", and so needs a save of its own.
    doc.setText(QStringLiteral("two"));
    gate.open();

    ASSERT_TRUE(waitFor([&] { return saves.size() == 2; }));
    EXPECT_FALSE(postedCallRanDuringCapture);
    EXPECT_TRUE(saves[0].editedAfterwards) << "the first save captured \"one\" only";
    EXPECT_FALSE(saves[1].editedAfterwards);
    EXPECT_EQ(readTextFile(path), QStringLiteral("two"));
    EXPECT_EQ(doc.writesFinished, 2);
}

TEST_F(DocumentTest, CloseWaitsForTheRunningSaveAndSavesWhatIsLeft)
{
    // With the autosave this far off, "two" can reach the disk only through close().
    doc.setAutosavingDelay(1h);
    doc.gate = &gate;
    doc.setText(QStringLiteral("one"));
    doc.saveToURL(path, QStringLiteral("text"));
    // From here on the write has captured "one" and cannot take in the next change.
    ASSERT_TRUE(waitFor([&] { return doc.waitingAtGate.load(); }));
    doc.setText(QStringLiteral("two")); // its autosave is an hour away

    std::atomic<bool> gateOpened { false };
    // The main thread is about to block in close(), so another thread has to open the gate. The
    // pause gives close() time to start waiting first.
    std::thread opener([&] {
        std::this_thread::sleep_for(100ms);
        // Set before the gate opens. If close() returned without waiting for the write, the flag
        // would still be false below.
        gateOpened = true;
        gate.open();
    });
    const bool savedEverything = doc.close();
    // Joined before the checks, because the thread refers to locals of this test and a std::thread
    // destroyed unjoined ends the process.
    opener.join();

    EXPECT_TRUE(savedEverything);
    EXPECT_TRUE(gateOpened);
    // One write for "one", which was already running, and one that close() made for "two".
    EXPECT_EQ(doc.writesFinished, 2);
    EXPECT_EQ(readTextFile(path), QStringLiteral("two"));
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_TRUE(doc.isClosed());
}

TEST_F(DocumentTest, FailedWriteReportsAnErrorAndKeepsTheDocumentEdited)
{
    struct Case {
        TextDocument::Failure failure;
        QString domain;
        qint64 code;
        QString description;
    };
    // An error given by the write passes through unchanged. A failure without one gets the general
    // code and text, and an exception gets the same code with its own message as the description.
    const QList<Case> cases {
        { TextDocument::Failure::WithError, QStringLiteral("Test"), 2, QStringLiteral("disk full") },
        { TextDocument::Failure::WithoutError, Document::kErrorDomain, Document::kFileWriteUnknownError,
            QStringLiteral("The document could not be saved.") },
        { TextDocument::Failure::Throws, Document::kErrorDomain, Document::kFileWriteUnknownError,
            QStringLiteral("write exploded") },
    };
    for (const Case& c : cases) {
        // Emptied in each round, so that a size of 1 means the result of this case.
        saves.clear();
        doc.failure = c.failure;
        doc.setText(QStringLiteral("lost?"));
        ASSERT_TRUE(waitFor([&] { return saves.size() == 1; }));
        ASSERT_TRUE(saves[0].error.has_value());
        EXPECT_EQ(saves[0].error->domain(), c.domain);
        EXPECT_EQ(saves[0].error->code(), c.code);
        EXPECT_EQ(saves[0].error->localizedDescription(), c.description);
        EXPECT_TRUE(saves[0].editedAfterwards);
        // A failed write must leave the old contents of the file in place.
        EXPECT_EQ(readTextFile(path), QStringLiteral("start"));
    }
    // The changes are still there to save once writing works again.
    doc.failure = TextDocument::Failure::None;
    // The text of the last round is still marked as unsaved, so close() writes it and reports
    // success.
    EXPECT_TRUE(doc.close());
    EXPECT_EQ(readTextFile(path), QStringLiteral("lost?"));
}

TEST_F(DocumentTest, DocumentThatRefusesToSaveNeverWrites)
{
    doc.refuseSaving = true;
    doc.setText(QStringLiteral("stale"));
    // A refusal arrives through saveFinished just like a failed write, although no write starts.
    ASSERT_TRUE(waitFor([&] { return saves.size() == 1; }));
    ASSERT_TRUE(saves[0].error.has_value());
    EXPECT_EQ(saves[0].error->code(), 3);

    std::optional<Error> explicitSaveError;
    bool explicitSaveDone = false;
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    doc.saveToURL(other, QStringLiteral("text"), [&](const std::optional<Error>& e) {
        explicitSaveError = e;
        explicitSaveDone = true;
    });
    ASSERT_TRUE(waitFor([&] { return explicitSaveDone; }));
    EXPECT_TRUE(explicitSaveError.has_value());

    // The document still closes with false as its answer, which tells the caller that changes were
    // lost.
    EXPECT_FALSE(doc.close()) << "closing with changes that could not be saved";
    EXPECT_EQ(doc.writesStarted, 0);
    EXPECT_EQ(readTextFile(path), QStringLiteral("start"));
    EXPECT_FALSE(QFile::exists(other));
    // A save to another place that fails must not move the document there.
    EXPECT_EQ(doc.filePath(), path);
}

TEST_F(DocumentTest, ActivitiesRunOneAtATimeBehindARunningSave)
{
    QStringList log;
    QObject::connect(&doc, &Document::saveFinished, [&] { log << QStringLiteral("saved"); });
    doc.gate = &gate;
    doc.setText(QStringLiteral("one"));
    // With the write held at the gate, both activities below have to queue.
    ASSERT_TRUE(waitFor([&] { return doc.waitingAtGate.load(); }));

    // Keeps the first activity unfinished after its block has returned, until the test calls the
    // handler.
    DocumentActivityQueue::CompletionHandler finishFirst;
    doc.performActivityWithSynchronousWaiting(true, [&](DocumentActivityQueue::CompletionHandler done) {
        log << QStringLiteral("first");
        finishFirst = done;
    });
    doc.performActivityWithSynchronousWaiting(true, [&](DocumentActivityQueue::CompletionHandler done) {
        log << QStringLiteral("second");
        done();
    });
    EXPECT_TRUE(log.isEmpty());

    gate.open();
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("first")); }));
    // The first activity waited for the save. The second is missing because the first has not yet
    // called its handler.
    EXPECT_EQ(log, (QStringList { QStringLiteral("saved"), QStringLiteral("first") }));
    // Starts the second activity within this call: the event loop does not run before the next
    // check.
    finishFirst();
    EXPECT_EQ(log, (QStringList { QStringLiteral("saved"), QStringLiteral("first"), QStringLiteral("second") }));
}

TEST_F(DocumentTest, CloseDropsWaitingWork)
{
    // Stored and not called, so this activity keeps the queue busy and the save and the later
    // activity wait behind it.
    DocumentActivityQueue::CompletionHandler finishRunning;
    doc.performActivityWithSynchronousWaiting(
        false, [&](DocumentActivityQueue::CompletionHandler done) { finishRunning = done; });
    bool laterActivityRan = false;
    std::optional<Error> saveError;
    doc.saveToURL(dir.filePath(QStringLiteral("copy.txt")), QStringLiteral("text"),
        [&](const std::optional<Error>& e) { saveError = e; });
    doc.performActivityWithSynchronousWaiting(false, [&](DocumentActivityQueue::CompletionHandler done) {
        laterActivityRan = true;
        done();
    });

    // Does not wait for the unfinished activity. The waiting save is told that it was cancelled,
    // and nothing is left unsaved, so the answer is true.
    EXPECT_TRUE(doc.close());
    ASSERT_TRUE(saveError.has_value());
    EXPECT_EQ(saveError->code(), Document::kUserCancelledError);
    // A handler called after closing must not wake the work that was dropped.
    finishRunning();
    EXPECT_FALSE(laterActivityRan);
}

TEST_F(DocumentTest, UndoStepsMarkChangesRelativeToTheLastSave)
{
    // Keeps autosaving out of the way, so that the saved state moves only with the explicit save
    // below.
    doc.setAutosavingDelay(1h);
    UndoManager* undo = doc.undoManager();
    doc.setTextUndoably(QStringLiteral("x"));
    EXPECT_TRUE(doc.isDocumentEdited());
    undo->undo();
    EXPECT_FALSE(doc.isDocumentEdited());
    undo->redo();
    EXPECT_TRUE(doc.isDocumentEdited());

    bool saved = false;
    // Becomes true only on success, so a failed save ends in the time limit.
    doc.saveToURL(path, QStringLiteral("text"), [&](const std::optional<Error>& e) { saved = !e; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    EXPECT_FALSE(doc.isDocumentEdited());
    undo->undo();
    EXPECT_TRUE(doc.isDocumentEdited()) << "the saved file holds \"x\"";
    // A new step in place of the undone one: the saved state cannot come back by redo.
    doc.setTextUndoably(QStringLiteral("y"));
    EXPECT_TRUE(doc.isDocumentEdited());
    // The text went from "start" to "x" (saved), back to "start", on to "y" and back to "start".
    // The file holds "x", so the document differs from it at every step after the save.
    undo->undo();
    EXPECT_TRUE(doc.isDocumentEdited());
}

TEST_F(DocumentTest, RevertReadsTheFileAgainAndForgetsChanges)
{
    doc.setAutosavingDelay(1h);
    doc.setTextUndoably(QStringLiteral("unsaved"));
    // Changes the file behind the document's back, so a revert that reused old contents would
    // show.
    writeTextFile(path, QStringLiteral("from disk"));
    QList<std::optional<Error>> reads;
    QObject::connect(&doc, &Document::readFinished, [&](const QString&, const std::optional<Error>& e) { reads << e; });

    bool done = false;
    std::optional<Error> error;
    doc.revertToContentsOfURL(path, QStringLiteral("text"), [&](const std::optional<Error>& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(doc.text, QStringLiteral("from disk"));
    EXPECT_FALSE(doc.isDocumentEdited());
    // The undo steps belonged to the text that was thrown away.
    EXPECT_FALSE(doc.undoManager()->canUndo());
    ASSERT_EQ(reads.size(), 1);

    // A failed revert keeps the contents and the changes.
    doc.setText(QStringLiteral("kept"));
    // Reset, or the wait below would end at once on the result of the first revert.
    done = false;
    doc.revertToContentsOfURL(
        dir.filePath(QStringLiteral("missing.txt")), QStringLiteral("text"), [&](const std::optional<Error>& e) {
            error = e;
            done = true;
        });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), 1);
    EXPECT_EQ(doc.text, QStringLiteral("kept"));
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_EQ(doc.filePath(), path);
}

TEST(Document, UntitledDocumentGetsItsPathFromSaveToURL)
{
    QTemporaryDir dir;
    TextDocument doc;
    doc.setAutosavingDelay(0ms);
    ASSERT_TRUE(doc.initWithType(QStringLiteral("text")));
    EXPECT_FALSE(doc.filePath().has_value());
    EXPECT_TRUE(doc.displayName().startsWith(QStringLiteral("Untitled")));
    doc.setText(QStringLiteral("first words"));

    const QString target = dir.filePath(QStringLiteral("Chapter.One.txt"));
    // The outer optional tells whether the handler has run, the inner one whether it got an error.
    // A single optional could not tell success from still waiting.
    std::optional<std::optional<Error>> result;
    doc.saveToURL(target, QStringLiteral("text"), [&](const std::optional<Error>& e) { result = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kTestTimeoutMs));
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(doc.filePath(), target);
    // Only the last extension is cut off, so the dot within the name stays.
    EXPECT_EQ(doc.displayName(), QStringLiteral("Chapter.One"));
    EXPECT_EQ(readTextFile(target), QStringLiteral("first words"));
    EXPECT_FALSE(doc.isDocumentEdited());

    // From now on it autosaves in place.
    doc.setText(QStringLiteral("more words"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc.isDocumentEdited(); }, kTestTimeoutMs));
    EXPECT_EQ(readTextFile(target), QStringLiteral("more words"));
    doc.close();
}

TEST(Document, UntitledDocumentClosesWithUnsavedChangesReported)
{
    TextDocument doc;
    ASSERT_TRUE(doc.initWithType(QStringLiteral("text")));
    doc.setText(QStringLiteral("nowhere to go"));
    // There is no path to save to, so close() reports the loss and starts no write.
    EXPECT_FALSE(doc.close());
    EXPECT_EQ(doc.writesStarted, 0);
}
