#pragma once
// LWSharedDeckReplies: the rules of the shared-deck import that need no network: the short deck
// identifier of a share link, the deck index the sharing service answers, and the file name under
// which a listed image is stored.
//
// Deck index (JSON dictionary): "cards" (address text of the card list), "deckInfo" (address text of
// the deck information), "files" (list of image address texts). An index that lacks one of them, or
// holds one of the wrong kind, is no index; so is one listing more than kMaxFiles images.
//
// Image names: the name is the last segment of the address's path, percent-decoded; since it becomes
// a temporary file's name and an attachment name of the deck, it must be a single safe file name (no
// "/", "\", NUL or control character, not "." or "..", at most 255 UTF-8 bytes), else there is none.
//
// Image answers: kept only when the server answered 2xx and the bytes decode as a picture
// (LWImageContent); anything else fails the download of that picture.
//
// Upload answer: the body, trimmed of white space and line breaks, is the share link when it begins
// with "http" (any case) and is an http or https URL with a host (the link is opened in the browser).
//
// Pure functions; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct LWSharedDeckIndex {
    QString cardsAddress;
    QString deckInfoAddress;
    QStringList fileAddresses;
};

class LWSharedDeckReplies {
public:
    static constexpr qsizetype kMaxFiles = 10000;

    // The word run after the last slash that a word character follows, provided that slash is not the
    // one right after the domain ("<domain>/.*/(\w+)"; the domain, such as "127.0.0.1:8080", matched
    // literally; case-sensitive; \w takes Unicode letters and digits).
    static std::optional<QString> _parseSharedDeckIdentifier(const QString& link, const QString& sharingDomain);

    static std::optional<LWSharedDeckIndex> indexFromReply(const QByteArray& body);

    // The safe file name of an image address (class comment); nothing when it has none.
    static std::optional<QString> imageFileNameOfAddress(const QString& address);
    static bool isSafeFileName(const QString& name);

    // Whether an answer to an image request is a picture to keep: a 2xx status and bytes that decode
    // as one of LWImageContent's bitmap types (an error page, HTML or SVG never is).
    static bool isPictureAnswer(int status, const QByteArray& body);

    // The share link in the upload's answer, or nothing.
    static std::optional<QString> shareLinkFromUploadAnswer(const QByteArray& body);
};
