/*
 * Builds FileWrapper trees in memory or reads them from a folder, writes them out and compares the
 * result with what is on disk. The tests cover how children get their names, when contents are
 * read, and what a write leaves alone, replaces or deletes. To see which files a write touched,
 * they date files back first and look at the dates afterwards. Log lines are caught through a
 * replaced sink, since a refused name or a skipped item is reported there.
 */
#include "FileWrapper.h"
#include "SystemLog.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Collects system log lines for as long as it lives and then puts the previous sink back. The sink
// holds a pointer to this object, so it must stay where it was built.
class LogLines {
public:
    LogLines()
        : m_previous(setSystemLogSink([this](const QString& line) { m_lines << line; }))
    {
    }
    ~LogLines() { setSystemLogSink(m_previous); }
    const QStringList& lines() const { return m_lines; }

private:
    // Must be declared before m_previous, whose initializer installs the sink that appends to this
    // list.
    QStringList m_lines;
    SystemLogSink m_previous;
};

// Turns a missing node and missing contents into two different texts, so that a comparison fails
// with a readable message and no null pointer is followed.
QByteArray bytesOf(const std::shared_ptr<FileWrapper>& node)
{
    return node ? node->regularFileContents().value_or(QByteArray("<absent>")) : QByteArray("<no node>");
}

// Dates a file back to 2001 so that a rewrite shows without waiting for the clock.
void backdate(const QString& path)
{
    // The first entry is the access time, the second the modification time, which isBackdated()
    // looks at.
    const timespec times[2] = { { 978307200, 0 }, { 978307200, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// True means that nothing has rewritten the file since backdate(). A missing file gives false,
// just as a rewritten one does.
bool isBackdated(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_mtim.tv_sec == 978307200;
}

} // namespace

TEST(FileWrapper, ChildNamesAreSafeAndTakenNamesGetUniqueOnes)
{
    auto folder = FileWrapper::initDirectoryWithFileWrappers();
    LogLines log;
    struct Case {
        QString wanted;
        std::optional<QString> expected;
    };
    // The rows build on each other, because all go into the same folder. The third "a.png" finds
    // both "a.png" and "a 2.png" taken and becomes "a 3.png". The number goes before the
    // extension, but the leading dot of ".hidden" does not start one. Names that are empty, mean a
    // folder itself or its parent, or hold a slash or a null character are refused.
    const Case cases[] = {
        { QStringLiteral("a.png"), QStringLiteral("a.png") },
        { QStringLiteral("a.png"), QStringLiteral("a 2.png") },
        { QStringLiteral("a.png"), QStringLiteral("a 3.png") },
        { QStringLiteral("README"), QStringLiteral("README") },
        { QStringLiteral("README"), QStringLiteral("README 2") },
        { QStringLiteral(".hidden"), QStringLiteral(".hidden") },
        { QStringLiteral(".hidden"), QStringLiteral(".hidden 2") },
        { QString(), std::nullopt },
        { QStringLiteral("."), std::nullopt },
        { QStringLiteral(".."), std::nullopt },
        { QStringLiteral("../x"), std::nullopt },
        { QStringLiteral("a/b"), std::nullopt },
        { QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), std::nullopt },
    };
    for (const Case& c : cases) {
        const qsizetype linesBefore = log.lines().size();
        // The wanted name also serves as the contents, so the check below can tell that the right
        // bytes ended up under a changed name.
        EXPECT_EQ(folder->addRegularFileWithContents(c.wanted.toUtf8(), c.wanted), c.expected) << qPrintable(c.wanted);
        // An empty optional differs from every string, so refused names count here too, even the
        // empty one.
        const bool renamedOrRefused = c.expected != c.wanted;
        EXPECT_EQ(log.lines().size() > linesBefore, renamedOrRefused) << qPrintable(c.wanted);
        if (c.expected) {
            EXPECT_EQ(folder->fileWrappers().value(*c.expected)->filename(), c.expected);
            EXPECT_EQ(bytesOf(folder->fileWrappers().value(*c.expected)), c.wanted.toUtf8());
        }
    }
    // Three of "a.png", two of "README" and two of ".hidden"; the refused ones left nothing
    // behind.
    EXPECT_EQ(folder->fileWrappers().size(), 7);

    // A file has no children, and removal goes by identity.
    auto file = folder->fileWrappers().value(QStringLiteral("a 2.png"));
    EXPECT_FALSE(file->addRegularFileWithContents("x", QStringLiteral("x")).has_value());
    EXPECT_TRUE(file->fileWrappers().isEmpty());
    EXPECT_FALSE(folder->regularFileContents().has_value());
    // Same name and contents as a child, but a different object, so nothing may be removed.
    folder->removeFileWrapper(FileWrapper::initRegularFileWithContents("a.png"));
    EXPECT_EQ(folder->fileWrappers().size(), 7);
    folder->removeFileWrapper(file);
    EXPECT_FALSE(folder->fileWrappers().contains(QStringLiteral("a 2.png")));
    // Removing "a 2.png" does not renumber the others.
    EXPECT_TRUE(folder->fileWrappers().contains(QStringLiteral("a 3.png")));
}

TEST(FileWrapper, ReadsAFolderWithLazyContents)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("pkg/All cards.lwick")), "cards");
    writeFile(dir.filePath(QStringLiteral("pkg/Data/Version")), "1");
    writeFile(dir.filePath(QStringLiteral("pkg/Data/Files/a.png")), "png");
    writeFile(dir.filePath(QStringLiteral("secret")), "outside");
    // A link inside the folder that points out of it. It must be left out of the tree, and the log
    // must name it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("secret")), dir.filePath(QStringLiteral("pkg/Data/link"))));

    LogLines log;
    Error error;
    auto root = FileWrapper::initWithURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("pkg"))), &error);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isDirectory());
    EXPECT_EQ(root->fileWrappers().keys(), (QStringList { QStringLiteral("All cards.lwick"), QStringLiteral("Data") }));
    auto data = root->fileWrappers().value(QStringLiteral("Data"));
    EXPECT_EQ(data->fileWrappers().keys(), (QStringList { QStringLiteral("Files"), QStringLiteral("Version") }));
    // value(0) gives an empty string if nothing was logged, so the check fails without reading
    // past the end.
    EXPECT_TRUE(log.lines().value(0).contains(QStringLiteral("link"))) << qPrintable(log.lines().join('\n'));
    EXPECT_FALSE(data->fileWrappers().value(QStringLiteral("Version"))->isChanged());

    // Contents are read when asked for, not when the tree is read.
    writeFile(dir.filePath(QStringLiteral("pkg/Data/Version")), "2");
    EXPECT_EQ(bytesOf(data->fileWrappers().value(QStringLiteral("Version"))), "2");
    EXPECT_EQ(root->fileWrappers().value(QStringLiteral("All cards.lwick"))->regularFileContentsPrefix(3), "car");
    // Asking for more than the file's five bytes gives what there is.
    EXPECT_EQ(root->fileWrappers().value(QStringLiteral("All cards.lwick"))->regularFileContentsPrefix(99), "cards");
    EXPECT_FALSE(root->regularFileContentsPrefix(3).has_value());
    EXPECT_EQ(FileWrapper::initRegularFileWithContents("memory")->regularFileContentsPrefix(3), "mem");
    // The contents were read once above. That they are gone now shows that reading did not make
    // the node keep them.
    QFile::remove(dir.filePath(QStringLiteral("pkg/Data/Version")));
    EXPECT_FALSE(data->fileWrappers().value(QStringLiteral("Version"))->regularFileContents().has_value());

    // A missing folder gives a null pointer and fills in the error.
    EXPECT_FALSE(FileWrapper::initWithURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none"))), &error));
    EXPECT_EQ(error.domain(), QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_EQ(error.code(), 260);
}

TEST(FileWrapper, WritingKeepsUnchangedFilesAndDeletesRemovedOnes)
{
    QTemporaryDir dir;
    // The folder "caches" does not exist yet, so the write has to create the parents as well.
    const QString pkg = dir.filePath(QStringLiteral("caches/pkg"));
    const QUrl url = QUrl::fromLocalFile(pkg);

    auto root = FileWrapper::initDirectoryWithFileWrappers();
    root->addRegularFileWithContents("v1", QStringLiteral("All cards.lwick"));
    auto data = FileWrapper::initDirectoryWithFileWrappers();
    // A folder made in memory has no name of its own, and the name it goes by in the parent comes
    // from here.
    data->setPreferredFilename(QStringLiteral("Data"));
    root->addFileWrapper(data);
    data->addRegularFileWithContents("1", QStringLiteral("Version"));
    auto files = FileWrapper::initDirectoryWithFileWrappers();
    files->setPreferredFilename(QStringLiteral("Files"));
    data->addFileWrapper(files);
    files->addRegularFileWithContents("A", QStringLiteral("a.png"));
    files->addRegularFileWithContents("B", QStringLiteral("b.png"));
    Error error;
    ASSERT_TRUE(root->writeToURL(url, &error)) << qPrintable(error.toString());
    // A successful write resets the changed flag, which the next write of the same tree relies on
    // to leave files alone.
    EXPECT_FALSE(files->fileWrappers().value(QStringLiteral("a.png"))->isChanged());
    // From here on a file with a current date was written by the second write.
    for (const char* p : { "All cards.lwick", "Data/Version", "Data/Files/a.png", "Data/Files/b.png" })
        backdate(pkg + QLatin1Char('/') + QLatin1String(p));
    // On disk but not in the tree, so the next write has to delete it.
    writeFile(pkg + QStringLiteral("/Data/Files/stray.tmp"), "left by a crash");

    // A save: the cards entry is replaced, one image goes, one comes; an image moves to a new name.
    root->removeFileWrapper(root->fileWrappers().value(QStringLiteral("All cards.lwick")));
    root->addRegularFileWithContents("v2", QStringLiteral("All cards.lwick"));
    files->removeFileWrapper(files->fileWrappers().value(QStringLiteral("b.png")));
    files->addRegularFileWithContents("C", QStringLiteral("c.png"));
    ASSERT_TRUE(root->writeToURL(url, &error)) << qPrintable(error.toString());

    // Read afresh, so that the checks see the disk and not the tree that was just written.
    auto reread = FileWrapper::initWithURL(url, &error);
    ASSERT_TRUE(reread);
    auto rereadFiles
        = reread->fileWrappers().value(QStringLiteral("Data"))->fileWrappers().value(QStringLiteral("Files"));
    // Both b.png, which was removed from the tree, and the stray file are gone.
    EXPECT_EQ(rereadFiles->fileWrappers().keys(), (QStringList { QStringLiteral("a.png"), QStringLiteral("c.png") }));
    EXPECT_EQ(readFile(pkg + QStringLiteral("/All cards.lwick")), "v2");
    EXPECT_FALSE(isBackdated(pkg + QStringLiteral("/All cards.lwick")));
    // Still dated back, so the write skipped the files whose nodes had not changed.
    EXPECT_TRUE(isBackdated(pkg + QStringLiteral("/Data/Version")));
    EXPECT_TRUE(isBackdated(pkg + QStringLiteral("/Data/Files/a.png")));

    // Written files are read back from disk from now on; two files that swap names each keep their
    // bytes although each is written over the other's old place.
    auto a = rereadFiles->fileWrappers().value(QStringLiteral("a.png"));
    auto c = rereadFiles->fileWrappers().value(QStringLiteral("c.png"));
    // Both leave the folder before either comes back. If one name were still taken, the returning
    // file would get a numbered one instead of swapping.
    rereadFiles->removeFileWrapper(a);
    rereadFiles->removeFileWrapper(c);
    a->setPreferredFilename(QStringLiteral("c.png"));
    c->setPreferredFilename(QStringLiteral("a.png"));
    rereadFiles->addFileWrapper(a);
    rereadFiles->addFileWrapper(c);
    // The bytes of each file are still only on disk, in the place the other one is about to fill.
    // Writing "C" over a.png before "A" had been read would lose "A".
    ASSERT_TRUE(reread->writeToURL(url, &error)) << qPrintable(error.toString());
    EXPECT_EQ(readFile(pkg + QStringLiteral("/Data/Files/a.png")), "C");
    EXPECT_EQ(readFile(pkg + QStringLiteral("/Data/Files/c.png")), "A");
    EXPECT_TRUE(isBackdated(pkg + QStringLiteral("/Data/Version")));
}

TEST(FileWrapper, WritingReplacesItemsOfTheWrongKind)
{
    QTemporaryDir dir;
    const QString pkg = dir.filePath(QStringLiteral("pkg"));
    // Three things stand in the way of the tree: a file named like a folder, a folder named like a
    // file, and a link where a regular file belongs.
    writeFile(pkg + QStringLiteral("/Data"), "a file where a folder belongs");
    writeFile(pkg + QStringLiteral("/notes.txt/inner"), "a folder where a file belongs");
    writeFile(dir.filePath(QStringLiteral("target")), "outside");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target")), pkg + QStringLiteral("/link.txt")));

    auto root = FileWrapper::initDirectoryWithFileWrappers();
    auto data = FileWrapper::initDirectoryWithFileWrappers();
    data->setPreferredFilename(QStringLiteral("Data"));
    root->addFileWrapper(data);
    data->addRegularFileWithContents("1", QStringLiteral("Version"));
    root->addRegularFileWithContents("text", QStringLiteral("notes.txt"));
    root->addRegularFileWithContents("linked", QStringLiteral("link.txt"));
    Error error;
    // The write has to clear each of them away and put the right kind of item there.
    ASSERT_TRUE(root->writeToURL(QUrl::fromLocalFile(pkg), &error)) << qPrintable(error.toString());
    EXPECT_EQ(readFile(pkg + QStringLiteral("/Data/Version")), "1");
    EXPECT_EQ(readFile(pkg + QStringLiteral("/notes.txt")), "text");
    EXPECT_FALSE(QFileInfo(pkg + QStringLiteral("/link.txt")).isSymLink());
    EXPECT_EQ(readFile(pkg + QStringLiteral("/link.txt")), "linked");
    // Had the write followed the link, this file would now hold "linked".
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("target"))), "outside");
}

// If each folder freed its child from within its own destructor, 200000 nested calls would
// overflow the stack.
TEST(FileWrapper, DeepTreesAreFreedWithoutRecursion)
{
    auto root = FileWrapper::initDirectoryWithFileWrappers();
    // A plain pointer is enough to walk down, since each folder owns its child once it is added.
    // It also leaves root as the only owner from outside.
    FileWrapper* level = root.get();
    for (int i = 0; i < 200000; ++i) {
        auto child = FileWrapper::initDirectoryWithFileWrappers();
        child->setPreferredFilename(QStringLiteral("d"));
        level->addFileWrapper(child);
        level = child.get();
    }
    // Frees the whole chain. A stack overflow would end the process, so getting past this line is
    // the actual check.
    root.reset();
    SUCCEED();
}
