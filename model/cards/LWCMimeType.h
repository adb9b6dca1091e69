#pragma once
// LWCMimeType: the MIME type of an attachment's file name, for the answers of the attachment URL
// scheme.
//
// The type is chosen by the name's extension alone (the text after the last "."; a leading dot, as
// in ".png", starts no extension), looked up in the system's shared MIME database. Names without an
// extension, and extensions the database does not know, have no MIME type: the generic
// "application/octet-stream" never counts as one.
//
// Pure; any thread (QMimeDatabase is thread-safe).

#include <QString>
#include <optional>

class LWCMimeType {
public:
    // The preferred MIME type for the name's extension; nothing for no name, no extension or an
    // unknown extension.
    static std::optional<QString> mimeTypeForFileName(const std::optional<QString>& fileName);

    // The extension of a file name as described above; empty when there is none.
    static QString pathExtension(const QString& fileName);
};
