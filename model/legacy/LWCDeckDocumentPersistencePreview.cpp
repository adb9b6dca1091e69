// LWCDeckDocumentPersistence: the preview sidecar read back, a package's preview data rebuilt from its
// entries, and the recovery operations for damaged packages.

#include "LWCDeckDocumentPersistence.h"
#include "LWCoverStyle.h"
#include "LWDeckStoreV1.h"
#include "LWLegacyJSON.h"
#include "PMLogger.h"
#include "TextNumbers.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>

namespace {

// "title" and "progress" are short texts; a larger file is not one this format wrote.
constexpr qint64 kMaximumTextEntryBytes = 1024 * 1024;

// Every read failure here carries this Cocoa domain with code 256, not kErrorDomain, so a caller
// that tests for the format's own codes will not match it. The path travels in the user info only;
// the message holds just the reason.
Error fileReadError(const QString& path, const QString& reason)
{
    Error error = Error::make(
        QStringLiteral("NSCocoaErrorDomain"), 256, QStringLiteral("The file couldn't be read: %1").arg(reason));
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}

// Writes to error on failure only, so after a successful read the caller's error keeps whatever it
// held. A null error is accepted, and the reason is then dropped.
std::optional<QByteArray> readEntry(const QString& path, qint64 maximumBytes, Error* error)
{
    QString reason;
    std::optional<QByteArray> data = lwReadFileBounded(path, maximumBytes, &reason);
    if (!data && error)
        *error = fileReadError(path, reason);
    return data;
}

} // namespace

QJsonObject LWCDeckDocumentPersistence::_coverStyleToJSONDictionary(const std::shared_ptr<LWCoverStyle>& coverStyle)
{
    // A null style is replaced by the default one, so "cover" is written as an object even for a
    // deck without a style.
    return (coverStyle ? coverStyle : LWCoverStyle::defaultStyle())->JSONDictionary();
}

std::shared_ptr<LWCoverStyle> LWCDeckDocumentPersistence::_coverStyleFromJSONDictionary(const QJsonValue& dictionary)
{
    // The value goes on as found: when the sidecar has no "cover", an undefined value arrives
    // here, and other JSON types are not filtered out first.
    return LWCoverStyle::coverStyleForJSONDictionary(dictionary);
}

QJsonObject LWCDeckDocumentPersistence::_authorToJSONDictionary()
{
    return QJsonObject { { QStringLiteral("name"), QString() }, { QStringLiteral("externalId"), QString() } };
}

// Shared by the preview-record path and the package rebuild, so both give the same keys.
// previewFromJSONData reads these names back; rename a key in both places. An absent title becomes
// "" and "downloadDate" is an explicit null, so both keys stay in the output.
QJsonObject LWCDeckDocumentPersistence::_previewJSON(const std::optional<QString>& title,
    const std::shared_ptr<LWCoverStyle>& coverStyle, double progress, qint64 studyCardsCount)
{
    return QJsonObject {
        { QStringLiteral("title"), title.value_or(QString()) },
        { QStringLiteral("downloadDate"), QJsonValue() },
        { QStringLiteral("cover"), _coverStyleToJSONDictionary(coverStyle) },
        { QStringLiteral("author"), _authorToJSONDictionary() },
        { QStringLiteral("progress"), progress },
        { QStringLiteral("studyCards"), studyCardsCount },
    };
}

QJsonObject LWCDeckDocumentPersistence::_previewJSONDictionaryForDeckPreview(const LWCDeckPreview& preview)
{
    return _previewJSON(preview.title(), preview.coverStyle(), preview.studyProgress(), preview.studyCardsCount());
}

std::shared_ptr<LWCDeckPreview> LWCDeckDocumentPersistence::previewFromJSONData(
    const QByteArray& data, const std::optional<QString>& deckIdentifier)
{
    QString reason;
    const std::optional<QJsonDocument> parsed = lwStrictJSON(data, &reason);
    // Only the syntax and the outer object are strict. A valid document such as [] is logged as
    // "not an object", malformed text with the parser's reason. After this point a member of the
    // wrong type falls back to a default instead of failing the preview.
    if (!parsed || !parsed->isObject()) {
        PMLOG_WARN(QStringLiteral("Error parsing JSON preview data: %1")
                       .arg(parsed ? QStringLiteral("not an object") : reason));
        return nullptr;
    }
    const QJsonObject object = parsed->object();
    auto preview = std::make_shared<LWCDeckPreview>();
    preview->setIdentifier(deckIdentifier.value_or(QString()));
    const QJsonValue title = object.value(QStringLiteral("title"));
    preview->setTitle(title.isString() ? title.toString() : QString());
    preview->setStudyCardsCount(lwLegacyInt(object.value(QStringLiteral("studyCards"))).value_or(0));
    const QJsonValue progress = object.value(QStringLiteral("progress"));
    // Progress may be a number or a text: 0.5 and "0.5" both go through, the latter by way of
    // doubleValueOfText. Other types, such as true or null, and a missing member give 0. The value
    // is not clamped here.
    preview->setStudyProgress(progress.isDouble() ? progress.toDouble()
            : progress.isString()                 ? doubleValueOfText(progress.toString())
                                                  : 0);
    preview->setCoverStyle(_coverStyleFromJSONDictionary(object.value(QStringLiteral("cover"))));
    return preview;
}

// Nullptr has two meanings: if the file could not be read, error is filled; if its JSON was
// refused, the reason is only logged and error stays as it was.
std::shared_ptr<LWCDeckPreview> LWCDeckDocumentPersistence::_loadPreviewFromURL(const QUrl& previewURL, Error* error)
{
    const std::optional<QByteArray> data = readEntry(previewURL.toLocalFile(), kMaximumPreviewBytes, error);
    if (!data)
        return nullptr;
    return previewFromJSONData(*data, deckIdentifierFromPreviewFileURL(previewURL));
}

// Title and cover must be readable, and the first failure ends the rebuild with its error. The
// order of the checks therefore decides which problem is reported when several entries are
// missing.
std::optional<QByteArray> LWCDeckDocumentPersistence::rebuildMinimalPreviewDataForDeckAtURL(
    const QUrl& deckURL, Error* error)
{
    const QString package = deckURL.toLocalFile();
    const std::optional<QByteArray> title
        = readEntry(package + QLatin1Char('/') + _titleFileName(), kMaximumTextEntryBytes, error);
    if (!title)
        return std::nullopt;
    const std::optional<QByteArray> cover
        = readEntry(package + QStringLiteral("/cover.json"), kMaximumPreviewBytes, error);
    if (!cover)
        return std::nullopt;
    // No error is passed on, because a package without readable progress still gets a preview; the
    // caller must not find an error beside a valid result.
    const std::optional<QByteArray> progress
        = lwReadFileBounded(package + QStringLiteral("/progress"), kMaximumTextEntryBytes);
    const QString cards = package + QStringLiteral("/cards");
    // Checked beforehand because QDirIterator reports no failure: a missing or unreadable folder
    // would simply list nothing and pass for a deck with 0 cards.
    if (!QFileInfo(cards).isDir() || !QFileInfo(cards).isReadable()) {
        if (error)
            *error = fileReadError(cards, QStringLiteral("the folder cannot be listed"));
        return std::nullopt;
    }
    // Counted while listing, so a huge folder costs no list of names.
    qint64 studyCards = 0;
    // suffix() is the part after the last dot, compared with case: "a.b.card" counts, "a.card.bak"
    // and "a.CARD" do not. Subfolders are not entered. The Hidden flag keeps names that begin with
    // a dot in the count.
    for (QDirIterator it(cards, QDir::Files | QDir::Hidden | QDir::System); it.hasNext();)
        if (QFileInfo(it.next()).suffix() == QLatin1String("card"))
            ++studyCards;
    // Unlike an unreadable cover file, one that holds no JSON object does not stop the rebuild; a
    // null value goes to the style reader in its place.
    const std::optional<QJsonDocument> coverJSON = lwStrictJSON(*cover);
    const double progressValue = progress ? doubleValueOfText(QString::fromUtf8(*progress)) : 0;
    return lwCompactJSON(_previewJSON(QString::fromUtf8(*title),
        _coverStyleFromJSONDictionary(
            coverJSON && coverJSON->isObject() ? QJsonValue(coverJSON->object()) : QJsonValue()),
        progressValue, studyCards));
}

// Goes through the sidecar JSON instead of filling a preview directly, so a package and its
// sidecar are interpreted by the same code.
std::shared_ptr<LWCDeckPreview> LWCDeckDocumentPersistence::previewForDeckAtURL(const QUrl& deckURL, Error* error)
{
    const std::optional<QByteArray> data = rebuildMinimalPreviewDataForDeckAtURL(deckURL, error);
    if (!data)
        return nullptr;
    QString path = deckURL.toLocalFile();
    // With a trailing slash QFileInfo sees an empty file name, and the identifier would be empty.
    // "/d/My.Deck.studydeck/" is cut to "/d/My.Deck.studydeck", whose completeBaseName is
    // "My.Deck": only the last extension goes.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return previewFromJSONData(*data, QFileInfo(path).completeBaseName());
}

// --- Recovery ----------------------------------------------------------------------------------------

QJsonArray LWCDeckDocumentPersistence::_rebuildTableOfContentsFromCardsFolderWrapper(const FileWrapper& cardsFolder)
{
    QStringList names = cardsFolder.fileWrappers().keys();
    // Makes the result depend on the names alone, not on the container's order. The comparison is
    // by character code, so "10.card" comes before "2.card"; the deck's former order is not
    // recovered.
    std::sort(names.begin(), names.end());
    QJsonArray toc;
    for (const QString& name : names) {
        // Splits at the last dot: "a.b.card" gives the identifier "a.b" and a study entry, while
        // "notes" has no dot, keeps its whole name and becomes a topic.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString identifier = dot < 0 ? name : name.left(dot);
        if (!isSafeCardIdentifier(identifier))
            continue;
        const bool isStudyCard = dot >= 0 && name.mid(dot + 1) == QLatin1String("card");
        toc.append(QJsonObject { { QStringLiteral("identifier"), identifier },
            { QStringLiteral("type"), isStudyCard ? QStringLiteral("s") : QStringLiteral("t") } });
    }
    return toc;
}

// Any type other than "s", unknown ones included, yields a topic. The empty "versionhistory" keeps
// the member present with no texts in it.
QByteArray LWCDeckDocumentPersistence::_placeholderDataForMissingCardOfType(
    const QString& type, const QString& identifier)
{
    Q_UNUSED(identifier); // the file's name carries it; the card file itself has no identifier member
    const QJsonArray noHistory;
    if (type == QLatin1String("s"))
        return lwCompactJSON(QJsonObject { { QStringLiteral("type"), QStringLiteral("s") },
            { QStringLiteral("top"), QStringLiteral("???") }, { QStringLiteral("bottom"), QString() },
            { QStringLiteral("versionhistory"), noHistory } });
    return lwCompactJSON(QJsonObject { { QStringLiteral("type"), QStringLiteral("t") },
        { QStringLiteral("title"), QStringLiteral("???") }, { QStringLiteral("versionhistory"), noHistory } });
}

// Lenient parsing lets a card file that strict JSON would refuse still give up its history. An
// empty list does not tell an unreadable file from a card without history.
QStringList LWCDeckDocumentPersistence::_versionHistoryFromCardData(const QByteArray& cardData)
{
    const std::optional<QJsonDocument> parsed = lwLenientJSON(cardData);
    return parsed && parsed->isObject() ? _versionHistoryFromCardJSON(parsed->object()) : QStringList();
}
