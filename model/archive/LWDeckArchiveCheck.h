#pragma once
// LWDeckArchiveCheck: whether a zip archive just written is a deck document that reading will
// accept, checked before it replaces the user's file. A save that wrote anything else (entries named
// after some other folder, no version, no cards) must fail and leave the old file, not report
// success over a file that no longer opens.
//
// The rule is what the reader needs, read through the reader's own tree (LWZipBackedFileWrapper):
// - the archive opens and lists;
// - no entry is unusable (LWZipArchive::unusableEntryReason: an absolute or ".." name, a link, ...)
//   and no two entries share a name;
// - "Data/Version" is there, reads back with a good CRC, and gives the format version
//   (LWCBinaryDocumentPersistence::binaryVersion) as the reader parses it;
// - "All cards.lwick" is there as a file that claims at least one byte (it is not read: the reader
//   checks its bytes, and they went from memory into the archive just now).
//
// Stateless; any thread.

#include <QString>

class LWDeckArchiveCheck {
public:
    LWDeckArchiveCheck() = delete;

    // True when the archive at `path` passes; otherwise false and the reason, for the log.
    static bool checkArchiveAtPath(const QString& path, QString& reason);
};
