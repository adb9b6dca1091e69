#pragma once
// LWDeckUpload: the publication of a deck on the deck-sharing service, as the progress sheet's
// upload operation runs it. It loads or makes the installation's key, prepares a sharing copy of the
// deck (no statistics, image links "card-attachment:_blank/<name>", fresh card identifiers), turns it
// into the sharing snapshot, and POSTs one multipart form to <sharing site>/cards/upload.php. The
// service answers with the share link as plain text.
//
// Form parts, in order (a text part without a value is left out): title, ak, av, deckid, numCards,
// apiKey, authorName (only when the user agreed to send the account name), appLanguage, then the
// files deckInfo ("deck.json"), cards ("cards.json"), firstCards ("firstCards.json"), each
// application/json, and one "cardImages[]" part per card image with its file name and MIME type.
// The boundary is random per request, so no image or text can contain it by chance.
//
// The key file "apidata" (in the application's data folder, which is made when missing) holds a
// 36-character upper-case UUID and nothing else; it is written atomically with mode 0600, read on
// every later upload, never replaced once it exists (an empty or unreadable file fails every
// upload), and never logged.
//
// The answer counts when the status is 2xx and its text, trimmed, is an http or https URL with a
// host. A failure says what went wrong after the generic opening ("The deck could not be shared."):
// the key that could not be kept, the kind of network failure (no server of that name, no network,
// refused, no answer in time, ...), the server's error status, or an answer without a link. A Cancel aborts the request at once and ends
// as a stop by the user. A deck with many pictures may take long to send on a slow line, so the
// request has no limit on its total time (LWHTTPLimits::forUpload): it ends when nothing was sent or
// received for the inactivity limit, and reports the bytes sent as its progress meanwhile.
//
// Threads: run() on the operation's thread (never the main thread). The document is read only on the
// main thread (through the reporter): the copy and the snapshot are made there, the files are read
// and sent on the operation's thread.

#include "LWDeck.h"
#include "LWHTTPTransfer.h"
#include "LWServiceEndpoints.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

class LWFlashcardsDocument;
class LWOperationReporter;

class LWDeckUpload {
public:
    static inline const QString kSharingDeckIdentifier = QStringLiteral("_blank");
    static inline const QString kApiKeyFileName = QStringLiteral("apidata");

    struct FormPart {
        QByteArray name;
        std::optional<QByteArray> fileName;
        std::optional<QByteArray> contentType;
        QByteArray data;
    };

    LWDeckUpload(LWServiceEndpoints endpoints, LWFlashcardsDocument* document, QSet<QString> cardImageNames,
        QString apiKeyFilePath);

    // The account name to send; without one (the user declined) the part is left out.
    void setAuthorName(std::optional<QString> name) { m_authorName = std::move(name); }
    void setLimits(const LWHTTPLimits& limits) { m_limits = limits; }

    void run(LWOperationReporter& reporter);

    // The share link of a successful run; nothing until then.
    std::optional<QString> sharedLink() const;

    // --- The steps, as pure functions

    // <application data folder>/apidata; nothing without a data folder.
    static std::optional<QString> _apiKeyFilePath();
    // The key at `path` (read), or a new one written there; nothing (logged) on a failure.
    static std::optional<QString> _loadOrMakeSharingApiKeyAtPath(const QString& path);
    // The sharing copy of a deck; `deck` is not changed.
    static std::shared_ptr<LWDeck> _cloneDeckForSharing(const LWDeck& deck);
    // The display name less ".flashcards"; "Cards" without a display name.
    static QString _titleFromDocument(const std::optional<QString>& displayName);
    // "<lang>;q=<w>" for the languages in order, w = 1 - 0.1 * position, ending with the first whose
    // weight is 0.5 or less, joined by ", ".
    static QByteArray acceptLanguageHeader(const QStringList& languages);
    // "<executable>/<version> (Linux <kernel version>)", in ASCII.
    static QByteArray userAgentHeader();
    // The multipart/form-data body of `parts` with `boundary`.
    static QByteArray multipartBody(const QList<FormPart>& parts, const QByteArray& boundary);
    // The MIME type of a file name's extension, or nothing.
    static std::optional<QString> _fileMIMEType(const QString& fileName);
    // The sheet's message for a request that brought no usable answer: why, in the user's words.
    static QString failureMessageForAnswer(const LWHTTPResult& answer);

private:
    LWServiceEndpoints m_endpoints;
    QPointer<LWFlashcardsDocument> m_document;
    QSet<QString> m_cardImageNames;
    QString m_apiKeyFilePath;
    std::optional<QString> m_authorName;
    LWHTTPLimits m_limits = LWHTTPLimits::forUpload();
    mutable std::mutex m_mutex; // guards m_sharedLink
    std::optional<QString> m_sharedLink;
};
