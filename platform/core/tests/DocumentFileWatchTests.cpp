/*
 * Verifies what an open document does when others rewrite, replace, delete or move its file. With
 * unsaved edits it must refuse to write and report the change; without them it reads the new
 * contents quietly. The fixture opens one document and collects its signals in counters and a
 * list, which the tests wait on while events are processed. The autosaving delay steers each case:
 * an hour keeps autosaves out of the way, zero lets them start at once. Checks that something did
 * not happen first wait long enough for it to have shown.
 */
#include "TextDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// What another program may do to the file of an open document.
struct OutsideChange {
    const char* name;
    std::function<void(const QString& path)> apply;
};

// Keeps the same file and changes its contents, unlike a replacement by rename, which puts another
// file at the path. The bytes are flushed when the QFile goes out of scope. A failed ASSERT leaves
// this function only, not the calling test.
void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

const OutsideChange kOutsideChanges[] = {
    { "ReplacedByRename", [](const QString& path) { writeTextFile(path, QStringLiteral("theirs")); } },
    { "RewrittenInPlace", [](const QString& path) { rewriteInPlace(path, "theirs"); } },
    { "Deleted", [](const QString& path) { QFile::remove(path); } },
    { "MovedAway", [](const QString& path) { QFile::rename(path, path + QStringLiteral(".moved")); } },
};

// A document opened from "notes.txt" holding "start".
class DocumentFileWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("notes.txt"));
        writeTextFile(path, QStringLiteral("start"));
        doc.setAutosavingDelay(0ms);
        ASSERT_TRUE(doc.initWithContentsOfURL(path, QStringLiteral("text")));
        QObject::connect(&doc, &Document::autosaveFinished, [this](const std::optional<Error>& e) { autosaves << e; });
        QObject::connect(&doc, &Document::fileChangedOnDisk, [this] { ++changeReports; });
        QObject::connect(&doc, &Document::readFinished, [this] { ++reads; });
    }

    // The counters that the connected functions write to are declared after doc and so are
    // destroyed before it; the document is closed while they still exist.
    void TearDown() override { doc.close(); }

    // Processes events while it waits, so saves, the watch and their signals can make progress;
    // false means the time ran out.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kTestTimeoutMs); }
    // Long enough for the watch to have reported whatever it was going to.
    void settle() { QTest::qWait(int(Document::kFileCheckDelay.count()) * 3); }

    QTemporaryDir dir;
    QString path;
    TextDocument doc;
    QList<std::optional<Error>> autosaves;
    int changeReports = 0;
    int reads = 0;
};

} // namespace

TEST_F(DocumentFileWatchTest, AutosaveNeverWritesOverAFileChangedByOthers)
{
    for (const OutsideChange& change : kOutsideChanges) {
        SCOPED_TRACE(change.name);
        // The round before may have deleted or moved the file, so it is written anew.
        writeTextFile(path, QStringLiteral("start"));
        // QFile::rename does not replace an existing file, so a leftover would keep the move from
        // happening.
        QFile::remove(path + QStringLiteral(".moved"));
        // Keeps the edits left from the round before from being autosaved while the document is
        // reverted.
        doc.setAutosavingDelay(1h);
        bool reverted = false;
        // Drops those edits and makes the file as it is now the state the document knows, so that
        // each round starts alike.
        doc.revertToContentsOfURL(path, QStringLiteral("text"), [&](const std::optional<Error>&) { reverted = true; });
        ASSERT_TRUE(waitFor([&] { return reverted; }));
        doc.setAutosavingDelay(0ms);
        autosaves.clear();
        changeReports = 0;
        const int writes = doc.writesFinished;
        const QString before = readTextFile(path);

        doc.setText(QStringLiteral("mine")); // the edit comes first, so the watch cannot revert
        // Events are next processed at the wait below, so the outside change and both edits are in
        // place before the result of an autosave is seen.
        change.apply(path);
        // After a deletion or a move there is no file to read. The same reading is compared again
        // later, which would show a file that the autosave had brought back.
        const QString theirs = readTextFile(path);
        doc.setText(QStringLiteral("mine, more"));
        ASSERT_TRUE(waitFor([&] { return !autosaves.isEmpty(); }));

        ASSERT_TRUE(autosaves.first().has_value());
        EXPECT_EQ(autosaves.first()->code(), Document::kFileChangedOnDiskError);
        EXPECT_EQ(doc.writesFinished, writes);
        EXPECT_EQ(readTextFile(path), theirs) << "before: " << before.toStdString();
        EXPECT_TRUE(doc.isDocumentEdited());
        EXPECT_EQ(doc.text, QStringLiteral("mine, more"));
        settle();
        EXPECT_EQ(changeReports, 1) << "once per state of the file";
    }
}

TEST_F(DocumentFileWatchTest, AnExplicitSaveInPlaceIsRefusedAndKeepMineWritesAnyway)
{
    // Leaves the explicit save as the one that meets the outside change.
    doc.setAutosavingDelay(1h);
    doc.setText(QStringLiteral("mine"));
    writeTextFile(path, QStringLiteral("theirs"));

    // The outer optional tells whether the save has answered, the inner one holds its error.
    // Answered without an error is therefore saved.has_value() true and saved->has_value() false.
    std::optional<std::optional<Error>> saved;
    doc.saveToURL(path, QStringLiteral("text"), [&](const std::optional<Error>& e) { saved = e; });
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
    ASSERT_TRUE(saved->has_value());
    EXPECT_EQ((*saved)->code(), Document::kFileChangedOnDiskError);
    EXPECT_EQ(readTextFile(path), QStringLiteral("theirs"));

    saved.reset();
    // The refused save left "mine" in memory. This one writes it in spite of the change and takes
    // the result as the known state of the file, which also clears hasFileChangedOnDisk().
    doc.saveOverChangedFile([&](const std::optional<Error>& e) { saved = e; });
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
    EXPECT_FALSE(saved->has_value());
    EXPECT_EQ(readTextFile(path), QStringLiteral("mine"));
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_FALSE(doc.hasFileChangedOnDisk());

    // The file is the document's again: later saves in place go through.
    doc.setText(QStringLiteral("mine again"));
    saved.reset();
    doc.saveToURL(path, QStringLiteral("text"), [&](const std::optional<Error>& e) { saved = e; });
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
    EXPECT_FALSE(saved->has_value());
    EXPECT_EQ(readTextFile(path), QStringLiteral("mine again"));
}

TEST_F(DocumentFileWatchTest, WithoutUnsavedChangesAnOutsideChangeIsReadQuietly)
{
    // Own saves first: each replaces the file, and the watch must follow the new one without
    // taking the save for somebody else's change.
    doc.setText(QStringLiteral("one"));
    // Waiting for each autosave keeps the two edits from being merged into one, so the file really
    // is replaced twice.
    ASSERT_TRUE(waitFor([&] { return autosaves.size() == 1; }));
    doc.setText(QStringLiteral("two"));
    ASSERT_TRUE(waitFor([&] { return autosaves.size() == 2; }));
    settle();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(changeReports, 0);
    EXPECT_FALSE(autosaves[1].has_value());

    writeTextFile(path, QStringLiteral("theirs"));
    ASSERT_TRUE(waitFor([&] { return doc.text == QStringLiteral("theirs"); }));
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_EQ(changeReports, 0);

    // And it keeps following the file it read.
    rewriteInPlace(path, "theirs again");
    ASSERT_TRUE(waitFor([&] { return doc.text == QStringLiteral("theirs again"); }));
}

TEST_F(DocumentFileWatchTest, WithUnsavedChangesAnOutsideChangeIsReportedNotRead)
{
    // With a short delay an autosave could meet the change first; this way the report has to come
    // from the watch.
    doc.setAutosavingDelay(1h);
    doc.setText(QStringLiteral("mine"));
    writeTextFile(path, QStringLiteral("theirs"));
    ASSERT_TRUE(waitFor([&] { return changeReports == 1; }));
    EXPECT_EQ(doc.text, QStringLiteral("mine"));
    EXPECT_TRUE(doc.hasFileChangedOnDisk());

    // Take theirs.
    bool reverted = false;
    // Reverting gives up "mine" and accepts the file as it stands, so the change no longer counts
    // as outstanding.
    doc.revertToContentsOfURL(path, QStringLiteral("text"), [&](const std::optional<Error>&) { reverted = true; });
    ASSERT_TRUE(waitFor([&] { return reverted; }));
    EXPECT_EQ(doc.text, QStringLiteral("theirs"));
    EXPECT_FALSE(doc.hasFileChangedOnDisk());
}

TEST_F(DocumentFileWatchTest, DocumentsOfOneFolderEachFollowTheirOwnFile)
{
    const QString otherPath = dir.filePath(QStringLiteral("other.txt"));
    writeTextFile(otherPath, QStringLiteral("other"));
    {
        TextDocument other;
        ASSERT_TRUE(other.initWithContentsOfURL(otherPath, QStringLiteral("text")));
        writeTextFile(otherPath, QStringLiteral("other, changed"));
        ASSERT_TRUE(waitFor([&] { return other.text == QStringLiteral("other, changed"); }));
        // The other document has already reacted; this gives the first one time to react wrongly
        // as well.
        settle();
        EXPECT_EQ(reads, 0) << "a change to another file of the folder is not ours";
        other.close();
    }
    // The other document's watch is gone; this one still hears of its file.
    writeTextFile(path, QStringLiteral("theirs"));
    ASSERT_TRUE(waitFor([&] { return doc.text == QStringLiteral("theirs"); }));
}

TEST_F(DocumentFileWatchTest, AFileReplacedWhileASaveRunsIsNeitherWrittenOverNorTakenForOurs)
{
    // The other program's rename lands inside the save: before ours replaces the file, or right
    // after it but before the save has answered.
    struct Moment {
        const char* name;
        // Chooses the hook that brings in the other program's file: beforeReplacing when true,
        // afterReplacing when false.
        bool beforeOurRename;
        bool autosave;
    };
    const Moment moments[] = {
        { "autosave, before our rename", true, true },
        { "explicit save, before our rename", true, false },
        { "autosave, right after our rename", false, true },
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        writeTextFile(path, QStringLiteral("start"));
        doc.setAutosavingDelay(1h);
        doc.beforeReplacing = {};
        doc.afterReplacing = {};
        bool reverted = false;
        doc.revertToContentsOfURL(path, QStringLiteral("text"), [&](const std::optional<Error>&) { reverted = true; });
        ASSERT_TRUE(waitFor([&] { return reverted; }));
        autosaves.clear();
        changeReports = 0;

        // Called from within the document's own save, so the outside change falls at a fixed point
        // instead of depending on timing.
        const auto theirs = [this] { writeTextFile(path, QStringLiteral("theirs")); };
        (moment.beforeOurRename ? doc.beforeReplacing : doc.afterReplacing) = theirs;
        std::optional<std::optional<Error>> saved;
        if (moment.autosave) {
            // The hook is already in place when autosaving is switched on, so the first autosave
            // is sure to meet it.
            doc.setAutosavingDelay(0ms);
            doc.setText(QStringLiteral("mine"));
            ASSERT_TRUE(waitFor([&] { return !autosaves.isEmpty(); }));
            // An empty entry still fills the outer optional, so a successful autosave reads as
            // answered without an error, just as in the other branch.
            saved = autosaves.first();
        } else {
            doc.setText(QStringLiteral("mine"));
            doc.saveToURL(path, QStringLiteral("text"), [&](const std::optional<Error>& e) { saved = e; });
            ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
        }
        // Without this, a later save would bring in the other program's file again; the long delay
        // below also holds back autosaves during the checks.
        doc.beforeReplacing = {};
        doc.afterReplacing = {};
        doc.setAutosavingDelay(1h);

        if (moment.beforeOurRename) {
            // Not written over: the save fails as a change by others and the window is asked.
            ASSERT_TRUE(saved->has_value());
            EXPECT_EQ((*saved)->domain(), Document::kErrorDomain);
            EXPECT_EQ((*saved)->code(), Document::kFileChangedOnDiskError);
            EXPECT_EQ(readTextFile(path), QStringLiteral("theirs"));
            EXPECT_TRUE(doc.isDocumentEdited());
            EXPECT_TRUE(doc.hasFileChangedOnDisk());
            // An explicit save hands its error to its callback. An autosave has no caller to tell,
            // so here the change must also be reported by the signal.
            if (moment.autosave) {
                EXPECT_TRUE(waitFor([&] { return changeReports == 1; }));
            }
        } else {
            // Ours was saved, then theirs came: it is theirs that the document now shows, never a
            // file it would later write over unasked.
            EXPECT_FALSE(saved->has_value());
            // The save left no unsaved edits, so once the watch finds a file other than the one
            // just written, the document reads it without asking.
            ASSERT_TRUE(waitFor([&] { return doc.text == QStringLiteral("theirs"); }));
            EXPECT_FALSE(doc.isDocumentEdited());
            EXPECT_FALSE(doc.hasFileChangedOnDisk());
        }
    }
}
