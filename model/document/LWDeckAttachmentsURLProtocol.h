#pragma once
// LWDeckAttachmentsURLProtocol: answers the "lwdocument://<transient id>/<file name>" requests of
// card web views with the bytes of that attachment of the open deck document.
//
// Only pictures are served: the answer's bytes must be a bitmap picture of a type that
// LWImageContent accepts (PNG, JPEG, GIF, BMP, TIFF, WebP), judged from the bytes, and the answer's
// MIME type is that of the bytes, never that of the name. An attachment holding anything else (HTML,
// SVG, script, text), whatever it is named, is refused, so content inside a deck can never become a
// document with script of its own in one of our pages, nor be sniffed as one.
//
// This is the web-engine-free core. The application installs a QWebEngineUrlSchemeHandler for the
// "lwdocument" scheme (registered before QApplication exists) that calls answerRequest() with a
// look-up over its open documents and replies with the bytes and MIME type, or fails the request.
//
// The transient identifier (32 lower-case hexadecimal digits, made from a cryptographic source when
// the document first hands it out) is the only thing that keeps one document's pages, or content
// inside its cards, from reading another open document's attachments. So answerRequest() asks the
// look-up only for well-formed identifiers, and a look-up must match them exactly.
//
// Thread safety: answerRequest() has no state of its own and runs on the caller's thread; it calls
// the look-up and the source's functions there. The caller must keep them from running at the same
// time as anything else that reads or writes the document's storage, for example by calling it on
// the main thread, where the documents live.

#include "Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// What the answer needs of one open document.
struct LWDeckAttachmentSource {
    // The attachment's bytes, or nothing when the document has no attachment of that name. Only
    // ever called with single safe file names. Required.
    std::function<std::optional<QByteArray>(const QString& name)> dataForAttachmentWithName;
    // The names of the document's attachments, for the case-insensitive second try (decks made on
    // case-insensitive file systems may spell a name differently from their links). Optional.
    std::function<QStringList()> attachmentNames;
};

// A successful answer: the whole attachment, not to be cached (it lives only while the document is
// open, and the same name may hold other bytes after an edit).
struct LWDeckAttachmentResponse {
    QByteArray data;
    QString mimeType;
};

class LWDeckAttachmentsURLProtocol {
public:
    // The open document whose transient identifier equals the argument exactly (the first in the
    // document controller's order), or nothing.
    using DocumentLookup = std::function<std::optional<LWDeckAttachmentSource>(const QString& transientIdentifier)>;

    // Answers a request for `url`. The file name is the last path component of the URL without its
    // scheme, query and fragment, percent-decoded; the identifier is the component before it.
    // Fails, with an error of the domain "LWPersistenceErrorDomain", code 0, logged as a warning
    // "Error loading card attachment: ...":
    // - "Document not found with transient identifier: <id>. URL: <url>" when the identifier is not
    //   32 lower-case hexadecimal digits or `findDocumentByIdentifier` finds no document;
    // - "Document attachment not found: <url>" when the name is not a single safe file name (empty,
    //   "." or "..", or holding "/" or NUL once decoded);
    // - "Could not determine MIME type for attachment: <url>" when the name's extension has no MIME
    //   type (even when the attachment exists);
    // - "Document attachment not found: <url>" when the document has no attachment of that name,
    //   nor, through `attachmentNames`, one whose name differs only in case.
    // - "Attachment is not a picture: <url>" when the attachment's bytes are not a picture of an
    //   accepted type (servedMimeTypeForContent).
    // The answer's MIME type is servedMimeTypeForContent of the bytes.
    static std::optional<LWDeckAttachmentResponse> answerRequest(
        const QUrl& url, const DocumentLookup& findDocumentByIdentifier, Error* error = nullptr);

    // The MIME type under which bytes are served ("image/png", ...): that of the picture type the
    // bytes' header names, or nothing when they are not a picture of an accepted type. Pure; reads
    // at most the header, whatever the size of the input.
    static std::optional<QString> servedMimeTypeForContent(const QByteArray& data);

    // Whether the text has the form of a transient identifier: 32 lower-case hexadecimal digits.
    static bool isWellFormedTransientIdentifier(const QString& identifier);
};
