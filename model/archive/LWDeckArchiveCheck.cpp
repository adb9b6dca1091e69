/*
 * Opens the archive once as a wrapper tree and runs its tests on that tree, ending at the first
 * failure with its reason; the order matters, because the later tests look up wrappers in a tree
 * that must have opened.
 */
#include "LWDeckArchiveCheck.h"

#include "LWCBinaryDocumentPersistence.h"
#include "LWFileWrapperAdditions.h"
#include "LWZipBackedFileWrapper.h"

#include <QSet>
#include <QUrl>

bool LWDeckArchiveCheck::checkArchiveAtPath(const QString& path, QString& reason)
{
    using Package = LWCBinaryDocumentPersistence;
    Error error;
    const std::shared_ptr<LWZipBackedFileWrapper> tree
        = LWZipBackedFileWrapper::initWithZipFileURL(QUrl::fromLocalFile(path), &error);
    if (!tree) {
        reason = QStringLiteral("it cannot be opened: %1").arg(error.toString());
        return false;
    }
    if (!tree->skippedEntryNames().isEmpty()) {
        reason = QStringLiteral("unusable entries: %1").arg(tree->skippedEntryNames().join(QStringLiteral(", ")));
        return false;
    }
    QSet<QByteArray> names;
    for (const LWZipEntryInfo& entry : tree->entries()) {
        // Compared as raw bytes; the decoded name serves only the message.
        if (names.contains(entry.rawName)) {
            reason = QStringLiteral("two entries named %1").arg(entry.name);
            return false;
        }
        names.insert(entry.rawName);
    }
    const std::shared_ptr<FileWrapper> data = tree->fileWrappers().value(Package::kDataFolderName);
    // The order guards the last test, which dereferences data: a missing name gives null, and a
    // plain file of that name is refused by isDirectory.
    if (!data || !data->isDirectory()
        || lwNSIntegerFromTextFileWrapperWithName(*data, Package::kVersionFileName) != Package::binaryVersion) {
        reason = QStringLiteral("no readable %1/%2 giving version %3")
                     .arg(Package::kDataFolderName, Package::kVersionFileName)
                     .arg(Package::binaryVersion);
        return false;
    }
    const auto cards
        = std::dynamic_pointer_cast<LWZipBackedFileWrapper>(tree->fileWrappers().value(Package::kAllCardsFileName));
    // A null here covers both a missing entry and a wrapper of another type, since the cast yields
    // null for either.
    if (!cards || !cards->zipInfo() || cards->zipInfo()->uncompressedSize == 0) {
        reason = QStringLiteral("no %1 with contents").arg(Package::kAllCardsFileName);
        return false;
    }
    return true;
}
