/*
 * Exercises opening, creating, duplicating and closing documents through a controller, on real
 * files in a temporary folder. Each test gets its own folder, settings file and controller, with
 * one type registered and autosaving set to start without delay. The tests then compare the
 * controller's lists, the error codes and the contents on disk. Where a save or a deletion is
 * involved, the test has to process events or wait, since neither is done when the call that
 * causes it returns.
 */
#include "DocumentController.h"
#include "TextDocument.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

class DocumentControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        controller.registerDocumentType(
            QStringLiteral("text"), { QStringLiteral("txt") }, [] { return std::make_unique<TextDocument>(); });
        // Documents the controller makes later take over this delay, so an edit to a document with
        // a file is saved as soon as events are processed.
        controller.setAutosavingDelay(0ms);
    }

    QString file(const QString& name, const QString& contents = QStringLiteral("hello"))
    {
        const QString path = dir.filePath(name);
        writeTextFile(path, contents);
        return path;
    }

    // The unchecked cast holds because every type registered in these tests makes a TextDocument;
    // a failed open stays null.
    TextDocument* open(const QString& path, Error* error = nullptr)
    {
        return static_cast<TextDocument*>(controller.openDocumentWithContentsOfURL(path, error));
    }

    // The order of these members matters: the settings need the folder's path and the controller
    // needs the settings. Destruction runs the other way, so the folder is removed last.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
};

} // namespace

TEST_F(DocumentControllerTest, OneDocumentPerFile)
{
    const QString path = file(QStringLiteral("a.txt"));
    TextDocument* doc = open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->text, QStringLiteral("hello"));
    EXPECT_EQ(doc->fileType(), QStringLiteral("text"));

    // The folder has to exist for the file system to resolve sub/../a.txt.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(path, dir.filePath(QStringLiteral("link.txt"))));
    // Each spelling leads to the same file and must give the same object; two documents on one
    // file could overwrite each other's saves.
    for (const QString& spelling :
        { path, dir.filePath(QStringLiteral("sub/../a.txt")), dir.filePath(QStringLiteral("link.txt")) }) {
        EXPECT_EQ(open(spelling), doc) << spelling.toStdString();
        EXPECT_EQ(controller.documentForURL(spelling), doc) << spelling.toStdString();
    }
    EXPECT_EQ(controller.documents(), QList<Document*> { doc });

    Error error;
    // This file exists, so the error can only come from its unregistered extension; the missing
    // file below has a known one.
    EXPECT_EQ(open(file(QStringLiteral("picture.png")), &error), nullptr);
    EXPECT_EQ(error.code(), DocumentController::kUnknownTypeError);
    EXPECT_EQ(open(dir.filePath(QStringLiteral("missing.txt")), &error), nullptr);
    EXPECT_EQ(error.code(), Document::kFileReadNoSuchFileError) << "no document is made for a missing file";
    EXPECT_EQ(controller.documents().size(), 1);
    EXPECT_EQ(controller.documentForURL(dir.filePath(QStringLiteral("missing.txt"))), nullptr);
}

TEST_F(DocumentControllerTest, UntitledDocumentsAndClosing)
{
    Document* untitled = controller.openUntitledDocumentOfType(QStringLiteral("text"));
    ASSERT_NE(untitled, nullptr);
    EXPECT_FALSE(untitled->filePath().has_value());
    EXPECT_EQ(untitled->autosavingDelay(), 0ms);
    Error error;
    EXPECT_EQ(controller.openUntitledDocumentOfType(QStringLiteral("drawing"), &error), nullptr);
    EXPECT_EQ(error.code(), DocumentController::kUnknownTypeError);

    const QString path = file(QStringLiteral("a.txt"));
    // A QPointer becomes null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<Document> doc = open(path);
    EXPECT_EQ(controller.documents(), (QList<Document*> { untitled, doc.data() }));

    doc->close();
    EXPECT_EQ(controller.documents(), QList<Document*> { untitled });
    EXPECT_EQ(controller.documentForURL(path), nullptr);
    // No event loop is running here, so deferred deletions are carried out by delivering their
    // events by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(doc.isNull());
    // Opening the file again gives a new document.
    EXPECT_NE(open(path), nullptr);
}

TEST_F(DocumentControllerTest, RecentDocumentsNewestFirstWithoutDuplicates)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    controller.clearRecentDocuments();
    ASSERT_NE(open(a), nullptr);
    // Noting a path is enough to list it; b is never opened.
    controller.noteNewRecentDocumentURL(b);
    ASSERT_NE(open(a), nullptr); // already open: still moves to the front
    EXPECT_EQ(controller.recentDocumentURLs(), (QStringList { a, b }));

    // No folder sub is made in this test, so this counts as b only if the path is tidied without
    // looking up sub on disk.
    controller.noteNewRecentDocumentURL(dir.filePath(QStringLiteral("sub/../b.txt")));
    EXPECT_EQ(controller.recentDocumentURLs(), (QStringList { b, a }));

    // The newest path comes first: n11, n10 and so on. None of these files exists, and they are
    // listed all the same. The limit must not exceed twelve, or resize would pad the expected list
    // with empty strings.
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        const QString path = dir.filePath(QStringLiteral("n%1.txt").arg(i));
        controller.noteNewRecentDocumentURL(path);
        expected.prepend(path);
    }
    expected.resize(DocumentController::kMaximumRecentDocumentCount);
    EXPECT_EQ(controller.recentDocumentURLs(), expected);

    // Kept in the user defaults file.
    UserDefaults reread(dir.filePath(QStringLiteral("defaults.json")));
    // The first settings object is still alive, so the list must already be in the file and not
    // just in memory.
    DocumentController other(reread);
    EXPECT_EQ(other.recentDocumentURLs(), expected);
}

TEST_F(DocumentControllerTest, CloseAllDocumentsAndWaitWaitsForRunningSaves)
{
    const QString path = file(QStringLiteral("a.txt"));
    const QString otherPath = file(QStringLiteral("b.txt"));
    TextDocument* doc = open(path);
    TextDocument* other = open(otherPath);
    ASSERT_TRUE(doc && other);
    Gate gate;
    doc->gate = &gate;
    doc->setText(QStringLiteral("one"));
    // Closing must begin while a save is really under way, so wait until it is held at the gate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->waitingAtGate.load(); }, kTestTimeoutMs));
    // This edit comes while the first save is held, so closing cannot be content with that save:
    // the file has to end up as "two".
    doc->setText(QStringLiteral("two"));
    other->setText(QStringLiteral("other"));

    std::atomic<bool> gateOpened { false };
    // The gate is opened from another thread because this one stays inside
    // closeAllDocumentsAndWait until the saves are done.
    std::thread opener([&] {
        std::this_thread::sleep_for(100ms);
        gateOpened = true;
        gate.open();
    });
    EXPECT_TRUE(controller.closeAllDocumentsAndWait());
    opener.join();

    EXPECT_TRUE(gateOpened);
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_EQ(readTextFile(path), QStringLiteral("two"));
    EXPECT_EQ(readTextFile(otherPath), QStringLiteral("other"));
}

TEST_F(DocumentControllerTest, RegisteredTypesInOrder)
{
    DocumentController empty(defaults);
    EXPECT_FALSE(empty.defaultType().has_value());

    // Extensions come back in lower case and sorted: SVG, png is returned as png, svg.
    controller.registerDocumentType(QStringLiteral("drawing"), { QStringLiteral("SVG"), QStringLiteral("png") },
        [] { return std::make_unique<TextDocument>(); });
    // Registering a type again adds to its extensions and keeps its place, so "text" stays first
    // and remains the default.
    controller.registerDocumentType(
        QStringLiteral("text"), { QStringLiteral("text") }, [] { return std::make_unique<TextDocument>(); });
    EXPECT_EQ(controller.documentTypes(), (QStringList { QStringLiteral("text"), QStringLiteral("drawing") }));
    EXPECT_EQ(controller.defaultType(), QStringLiteral("text"));
    EXPECT_EQ(controller.fileExtensionsForType(QStringLiteral("text")),
        (QStringList { QStringLiteral("text"), QStringLiteral("txt") }));
    EXPECT_EQ(controller.fileExtensionsForType(QStringLiteral("drawing")),
        (QStringList { QStringLiteral("png"), QStringLiteral("svg") }));
}

TEST_F(DocumentControllerTest, DuplicateIsAnUntitledCopyThatLeavesTheFileAlone)
{
    const QString path = file(QStringLiteral("a.txt"), QStringLiteral("original"));
    controller.clearRecentDocuments();
    auto* copy
        = static_cast<TextDocument*>(controller.duplicateDocumentWithContentsOfURL(path, QStringLiteral("Sample")));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text, QStringLiteral("original"));
    EXPECT_FALSE(copy->filePath().has_value());
    EXPECT_FALSE(copy->isDocumentEdited());
    EXPECT_EQ(copy->displayName(), QStringLiteral("Sample"));
    EXPECT_EQ(controller.documentForURL(path), nullptr) << "the file itself is not open";
    EXPECT_TRUE(controller.recentDocumentURLs().isEmpty());

    // Changes never reach the original: an untitled document is not autosaved, and closing it
    // reports them as unsaved.
    copy->setText(QStringLiteral("changed"));
    // With a delay of zero, an autosave would have started well within this time.
    QTest::qWait(50);
    // The false result reports the unsaved text but does not keep the document open: the list is
    // empty at the end.
    EXPECT_FALSE(copy->close());
    EXPECT_EQ(readTextFile(path), QStringLiteral("original"));
    EXPECT_EQ(copy->writesStarted.load(), 0);

    Error error;
    EXPECT_EQ(controller.duplicateDocumentWithContentsOfURL(
                  dir.filePath(QStringLiteral("missing.txt")), std::nullopt, &error),
        nullptr);
    EXPECT_EQ(error.domain(), QStringLiteral("Test"));
    EXPECT_TRUE(controller.documents().isEmpty());
}
