// Fuzz target: zip archives, read entry by entry (LWZipReadArchive) and unpacked into a folder
// (LWZipArchive), the way deck files are read lazily and unpacked before their first change.
//
// Properties:
//   - an entry read whole has exactly its recorded length;
//   - a failed unpack leaves no destination folder behind;
//   - a successful unpack creates only folders and regular files, all inside the destination, and
//     packing that folder again and unpacking the result gives the same files with the same bytes
//     (when there are files at all).

#include "LWFuzzSupport.h"
#include "LWZipArchive.h"
#include "LWZipReadArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

// The regular files below the folder by relative path, with their bytes; every other kind of node
// (a link, a device, a socket) and any path outside the folder fails the run.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    const QString rootPath = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        LW_FUZZ_CHECK(!info.isSymLink());
        LW_FUZZ_CHECK(info.canonicalFilePath().startsWith(rootPath));
        if (info.isDir())
            continue;
        LW_FUZZ_CHECK(info.isFile());
        QFile file(info.filePath());
        LW_FUZZ_CHECK(file.open(QIODevice::ReadOnly));
        files.insert(root.relativeFilePath(info.filePath()), file.readAll());
    }
    return files;
}

void readEntries(const QString& archivePath)
{
    const std::shared_ptr<LWZipReadArchive> archive = LWZipReadArchive::open(archivePath);
    if (!archive)
        return;
    for (const LWZipEntryInfo& entry : archive->entries()) {
        if (const std::optional<QByteArray> contents = archive->contentsOfEntry(entry))
            LW_FUZZ_CHECK(quint64(contents->size()) == entry.uncompressedSize || entry.compressedSize == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QDir scratch(lwFuzzScratchFolder());
    const QString archivePath = scratch.filePath(QStringLiteral("Fuzzed.zip"));
    const QString unpacked = scratch.filePath(QStringLiteral("unpacked"));
    const QString repackedPath = scratch.filePath(QStringLiteral("Repacked.zip"));
    const QString unpackedAgain = scratch.filePath(QStringLiteral("unpacked-again"));
    LW_FUZZ_CHECK(lwFuzzWriteFile(archivePath, bytes, size));

    readEntries(archivePath);

    if (!LWZipArchive::unzipFileAtPath(archivePath, unpacked)) {
        LW_FUZZ_CHECK(!QFileInfo::exists(unpacked));
        return 0;
    }
    const QMap<QString, QByteArray> files = filesBelow(unpacked);
    // An archive without entries is only its end record, at offset 0, where minizip 1.1 does not
    // look for it: such an archive never opens. Decks always hold files, so only trees with files
    // are packed again.
    if (!files.isEmpty()) {
        LW_FUZZ_CHECK(LWZipArchive::createZipFileAtPath(repackedPath, unpacked));
        LW_FUZZ_CHECK(LWZipArchive::unzipFileAtPath(repackedPath, unpackedAgain));
        LW_FUZZ_CHECK(filesBelow(unpackedAgain) == files);
    }

    lwFuzzRemoveFolder(unpacked);
    lwFuzzRemoveFolder(unpackedAgain);
    QFile::remove(repackedPath);
    return 0;
}
