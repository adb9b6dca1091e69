/*
 * Runs untitled autosaving through real controllers and files in a temporary folder. A changed
 * document gets a copy on disk; the copy goes when the document is saved elsewhere or its changes
 * are discarded, and another controller can reopen it once its owner is gone. Controllers from
 * makeController share one folder and one defaults object, so two of them in a test act as two
 * running instances. Writing is asynchronous, so the tests wait for a condition instead of reading
 * files at once.
 */
#include "DocumentController.h"
#include "TextDocument.h"
#include "UntitledAutosave.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

class UntitledAutosaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the path is made here. The first test expects opening a document to leave a folder
        // with mode 0700, which creating it here would disturb.
        folder = dir.filePath(QStringLiteral("Autosave Information"));
    }

    std::unique_ptr<DocumentController> makeController()
    {
        auto controller = std::make_unique<DocumentController>(defaults);
        // The factory makes TextDocument objects, which is what allows the static_casts in the
        // tests.
        controller->registerDocumentType(
            QStringLiteral("text"), { QStringLiteral("txt") }, [] { return std::make_unique<TextDocument>(); });
        controller->setAutosavingDelay(0ms);
        controller->setUntitledAutosaveFolder(folder);
        return controller;
    }

    // The autosave files in the folder, lock files left out.
    QStringList autosaveFiles() const { return QDir(folder).entryList({ QStringLiteral("*.txt") }, QDir::Files); }

    // qWaitFor keeps processing events while it waits, so timers and queued calls on this thread
    // still run. It answers false when the time is up.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kTestTimeoutMs); }

    // Must stay above defaults: members are initialized in the order of declaration, and defaults
    // takes its path from dir.
    QTemporaryDir dir;
    QString folder;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
};

} // namespace

TEST_F(UntitledAutosaveTest, UntitledChangesAreAutosavedUntilSavedToARealPlace)
{
    auto controller = makeController();
    auto* doc = static_cast<TextDocument*>(controller->openUntitledDocumentOfType(QStringLiteral("text")));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->untitledAutosave(), nullptr);
    const QString autosavePath = doc->untitledAutosave()->path();
    EXPECT_EQ(QFileInfo(autosavePath).dir().absolutePath(), QFileInfo(folder).absoluteFilePath());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    doc->setText(QStringLiteral("precious"));
    ASSERT_TRUE(waitFor([&] { return readTextFile(autosavePath) == QStringLiteral("precious"); }));
    // A copy against a crash is no save: the document is still untitled and unsaved.
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_FALSE(doc->filePath().has_value());

    const QString target = dir.filePath(QStringLiteral("kept.txt"));
    // The outer optional tells that the save has answered, the inner one holds its error. Success
    // is therefore a set outer and an empty inner value.
    std::optional<std::optional<Error>> saved;
    doc->saveToURL(target, QStringLiteral("text"), [&](const std::optional<Error>& e) { saved = e; });
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
    EXPECT_FALSE(saved->has_value());
    EXPECT_EQ(readTextFile(target), QStringLiteral("precious"));
    EXPECT_EQ(doc->untitledAutosave(), nullptr);
    // Hidden files are listed too, so a lock file left behind would also fail the test.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(UntitledAutosaveTest, AutosavesOfADeadOwnerAreReopenedAndThoseOfALiveOneAreNot)
{
    auto owner = makeController();
    auto* doc = static_cast<TextDocument*>(owner->openUntitledDocumentOfType(QStringLiteral("text")));
    ASSERT_NE(doc, nullptr);
    doc->setText(QStringLiteral("first"));
    ASSERT_TRUE(waitFor([&] { return autosaveFiles().size() == 1; }));
    // Changes after the last autosave reach it when the document closes without asking (quitting).
    doc->setAutosavingDelay(1h);
    // With a delay of an hour the timer cannot write this text during the test, so finding it
    // later proves that closing wrote it.
    doc->setText(QStringLiteral("last words"));

    // The owner lives: another instance leaves its autosave alone.
    auto other = makeController();
    EXPECT_TRUE(other->reopenUntitledAutosaves().isEmpty());

    // The owner ends without anyone saving or discarding the changes.
    owner.reset();
    ASSERT_EQ(autosaveFiles().size(), 1);

    // The controller that got nothing while the owner lived asks again, so the earlier refusal
    // must not stick.
    const QList<Document*> reopened = other->reopenUntitledAutosaves();
    ASSERT_EQ(reopened.size(), 1);
    auto* back = static_cast<TextDocument*>(reopened.first());
    EXPECT_EQ(back->text, QStringLiteral("last words"));
    EXPECT_TRUE(back->isDocumentEdited());
    EXPECT_FALSE(back->filePath().has_value());
    // Claimed: nobody else gets it twice.
    EXPECT_TRUE(makeController()->reopenUntitledAutosaves().isEmpty());

    // Discarding the changes removes the copy for good.
    back->close();
    back->discardUntitledAutosave();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
