/*
 * Imports a shared deck in one blocking run on the caller's thread. The identifier leads to a deck
 * index, the index to the deck's details, its cards and its picture addresses, and from these a
 * new deck is built. Pictures go to a temporary folder first and are read back once all have
 * arrived, so a failed picture ends the import before any callback is called. Results leave
 * through the optional callbacks, while progress, failure and cancellation pass through the
 * reporter.
 */
#include "LWSharedDeckDownload.h"

#include "LWCUniqueId.h"
#include "LWDeck.h"
#include "LWDeckStoreContext.h"
#include "LWLocalizedStrings.h"
#include "LWOperationReporter.h"
#include "LWSharedDeckReplies.h"
#include "LWStudyTexts.h"
#include "PMLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString text(const char* key)
{
    return LWCommonLocalizedString(QString::fromLatin1(key));
}

const QString kSharingDeckIdentifier = QStringLiteral("_blank");

} // namespace

LWSharedDeckDownload::LWSharedDeckDownload(LWServiceEndpoints endpoints, QString shareLink)
    : m_endpoints(std::move(endpoints))
    , m_identifier(std::move(shareLink))
{
}

// The short identifier is appended as it is, without encoding.
QString LWSharedDeckDownload::shareLinkForShortId(const LWServiceEndpoints& endpoints, const QString& shortId)
{
    return endpoints.sharingSite + QStringLiteral("/c/") + shortId;
}

// Returns a value only if the transfer brought a body, the body parsed as JSON and its outermost
// value has the wanted type. The caller sees one kind of failure; the log tells them apart.
std::optional<QJsonValue> LWSharedDeckDownload::_downloadJSONObjectFrom(
    const QString& address, QJsonValue::Type type, LWOperationReporter& reporter) const
{
    const LWHTTPResult reply
        = LWHTTPTransfer::get(QUrl(address, QUrl::StrictMode), m_limits, [&reporter] { return reporter.isCancelled(); });
    if (!reply.body) {
        PMLOG_WARN(QStringLiteral("Error downloading: %1 Error: %2").arg(address, reply.error));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*reply.body, &error);
    // A parse error leaves the document neither object nor array, so the value is null and fails
    // the type check below.
    const QJsonValue value = document.isObject() ? QJsonValue(document.object())
        : document.isArray()                     ? QJsonValue(document.array())
                                                 : QJsonValue();
    if (error.error != QJsonParseError::NoError || value.type() != type) {
        PMLOG_WARN(QStringLiteral("Invalid object type: %1 from JSON: %2")
                       .arg(document.isObject() ? QStringLiteral("dictionary")
                                   : document.isArray() ? QStringLiteral("list")
                                                        : QStringLiteral("none"),
                           QString::fromUtf8(reply.body->left(200))));
        return std::nullopt;
    }
    return value;
}

// All or nothing: one failed transfer, non-picture answer or failed write gives nullopt, and so
// does a cancellation, which the caller has to tell apart by asking the reporter. Addresses
// without a usable file name are the exception and are only skipped.
std::optional<QStringList> LWSharedDeckDownload::_downloadDeckImagesToTempDir(
    const QStringList& addresses, double startProgress, double endProgress, LWOperationReporter& reporter) const
{
    // An empty list is a success, not a failure, and no folder is made for it.
    if (addresses.isEmpty())
        return QStringList();
    const QString base = m_temporaryFolder.isEmpty() ? QDir::tempPath() : m_temporaryFolder;
    // A new folder for each call keeps pictures of different decks apart, as their file names come
    // from the addresses and may be equal.
    const QString folder = QDir(base).filePath(LWCUniqueId::makeUniqueId());
    if (!QDir().mkpath(folder)) {
        PMLOG_WARN(QStringLiteral("Error making temp directory: %1 Error: %2").arg(folder, QStringLiteral("mkpath failed")));
        return std::nullopt;
    }
    // Going from 0.3 to 0.7 with eight addresses gives steps of 0.05. Skipped addresses add none,
    // so the last report may stay below the end value; run() reports 0.7 itself afterwards.
    const double step = (endProgress - startProgress) / double(addresses.size());
    double progress = startProgress;
    QStringList paths;
    for (const QString& address : addresses) {
        if (reporter.isCancelled())
            return std::nullopt;
        const std::optional<QString> name = LWSharedDeckReplies::imageFileNameOfAddress(address);
        if (!name) {
            PMLOG_INFO(QStringLiteral("Skipping image without a usable file name: %1").arg(address));
            continue;
        }
        const LWHTTPResult reply = LWHTTPTransfer::get(
            QUrl(address, QUrl::StrictMode), m_limits, [&reporter] { return reporter.isCancelled(); });
        // Asked before looking at the body, because a transfer broken off by the cancellation
        // would otherwise be logged as a download error.
        if (reporter.isCancelled())
            return std::nullopt;
        if (!reply.body) {
            PMLOG_WARN(QStringLiteral("Error downloading: %1 Error: %2").arg(address, reply.error));
            return std::nullopt;
        }
        // An error page or any other document is no picture, whatever the server calls it.
        if (!LWSharedDeckReplies::isPictureAnswer(reply.status, *reply.body)) {
            PMLOG_WARN(QStringLiteral("Not a picture: %1 Response: %2 (%3 bytes)")
                           .arg(address, QString::number(reply.status), QString::number(reply.body->size())));
            return std::nullopt;
        }
        const QString path = QDir(folder).filePath(*name);
        QFile file(path);
        // A short write, as on a full disk, counts as a failure too, so no truncated picture gets
        // into the list.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*reply.body) != reply.body->size()) {
            PMLOG_WARN(QStringLiteral("Error writing to temp file: %1 Error: %2").arg(path, file.errorString()));
            return std::nullopt;
        }
        file.close();
        PMLOG_DEBUG(QStringLiteral("Downloaded %1 to %2").arg(*name, path));
        paths.append(path);
        progress += step;
        reporter.reportProgress(progress);
    }
    return paths;
}

// After each long step the order is progress, then cancellation, then failure. A cancelled run
// therefore returns without calling fail(), and a step that failed because of the cancellation is
// not taken for an error.
void LWSharedDeckDownload::run(LWOperationReporter& reporter)
{
    PMLOG_DEBUG(QStringLiteral("Importing shared deck from %1: %2").arg(m_endpoints.sharingSite, m_identifier));
    reporter.reportCurrentStep(text("SharedDeckImportDownloadingCards"));
    reporter.reportProgress(0.05);
    // The sharing domain is passed along so that a link can be checked against the configured
    // site.
    const std::optional<QString> deckId
        = LWSharedDeckReplies::_parseSharedDeckIdentifier(m_identifier, m_endpoints.sharingDomain());
    if (!deckId) {
        reporter.fail(LWStudyFormat(text("SharedDeckImportUnableToIdentifyDeckFormat"), { m_identifier }));
        return;
    }

    const LWHTTPResult indexReply = LWHTTPTransfer::get(
        QUrl(QStringLiteral("%1&pid=%2").arg(m_endpoints.sharingSite + QStringLiteral("/cards/api/?cmd=deckindex"), *deckId)),
        m_limits, [&reporter] { return reporter.isCancelled(); });
    reporter.reportProgress(0.1);
    if (reporter.isCancelled())
        return;
    if (!indexReply.body) {
        PMLOG_WARN(QStringLiteral("Error downloading the deck index. Error: %1").arg(indexReply.error));
        reporter.fail(std::nullopt);
        return;
    }
    // The index only carries addresses: one for the deck's details, one for the cards and a list
    // for the pictures.
    const std::optional<LWSharedDeckIndex> index = LWSharedDeckReplies::indexFromReply(*indexReply.body);
    if (!index) {
        PMLOG_INFO(QStringLiteral("Invalid deck index: %1").arg(QString::fromUtf8(indexReply.body->left(500))));
        reporter.fail(std::nullopt);
        return;
    }

    const std::optional<QJsonValue> deckInfo
        = _downloadJSONObjectFrom(index->deckInfoAddress, QJsonValue::Object, reporter);
    reporter.reportProgress(0.2);
    if (reporter.isCancelled())
        return;
    // The cards are not requested when the details failed; both failures then share the exit
    // below.
    const std::optional<QJsonValue> cards
        = deckInfo ? _downloadJSONObjectFrom(index->cardsAddress, QJsonValue::Array, reporter) : std::nullopt;
    reporter.reportProgress(0.3);
    if (reporter.isCancelled())
        return;
    if (!deckInfo || !cards) {
        reporter.fail(std::nullopt);
        return;
    }
    QJsonObject downloadData = deckInfo->toObject();
    // Details and cards arrive as two replies, but makeNewDeckFromDownloadData takes one object,
    // so the card list is put in under "cards".
    downloadData.insert(QStringLiteral("cards"), *cards);

    reporter.reportCurrentStep(text("SharedDeckImportDownloadingImages"));
    const std::optional<QStringList> paths = _downloadDeckImagesToTempDir(index->fileAddresses, 0.3, 0.7, reporter);
    reporter.reportProgress(0.7);
    if (reporter.isCancelled())
        return;
    if (!paths) {
        reporter.fail(text("SharedDeckImportImageDownloadError"));
        return;
    }

    const std::shared_ptr<LWDeck> deck = LWDeckStoreContext::makeNewDeckFromDownloadData(downloadData);
    if (reporter.isCancelled())
        return;
    // Done before the deck is handed to any callback; the count in the closing step message relies
    // on it as well.
    deck->finishInitialization();
    // Takes the "_blank" identifier off the new deck's cards before anyone else sees them.
    LWDeck::removeDeckIdentifier(kSharingDeckIdentifier, deck->cards());
    reporter.reportProgress(0.75);
    // Receives the deck before its pictures, which follow one by one through m_onDidDownloadImage.
    if (m_onDidDownloadDeck)
        m_onDidDownloadDeck(deck);

    // Filled only when no m_onDidDownloadImage is set. With that callback, each picture is handed
    // over at once and m_didDownloadCards gets an empty map.
    QMap<QString, QByteArray> images;
    for (const QString& path : *paths) {
        if (reporter.isCancelled())
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            PMLOG_WARN(QStringLiteral("Error reading downloaded image: %1 Error: %2").arg(path, file.errorString()));
            reporter.fail(std::nullopt);
            return;
        }
        // The name is the one taken from the picture's address when it was saved.
        const QString name = QFileInfo(path).fileName();
        const QByteArray data = file.readAll();
        if (m_onDidDownloadImage)
            m_onDidDownloadImage(name, data);
        else
            images.insert(name, data);
    }
    reporter.reportProgress(0.8);
    // The last point at which a cancellation is heeded; from here on the finishing callbacks run.
    if (reporter.isCancelled())
        return;
    if (m_onDidFinishDownload)
        m_onDidFinishDownload();
    // Capturing the local deck and pictures by reference requires runOnMainThread to return only
    // after the work has run, as LWReportingOperation's does by blocking.
    if (m_didDownloadCards)
        reporter.runOnMainThread([&] { m_didDownloadCards(deck->cards(), images); });
    // The number of study cards really imported (the deck was counted when it was finished).
    reporter.reportCurrentStep(LWStudyFormat(text("GeneralDownloadStepDoneFormat"), { deck->studyCardsCount() }));
}
