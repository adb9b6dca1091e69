/*
 * Downloads one flashcard set from Cram or Quizlet and turns it into study cards with their
 * pictures. The run method goes in sequence: it parses the identifier, fetches the set's JSON,
 * then builds each item's sides as HTML and puts its downloaded, scaled pictures in front of them.
 * Cards and pictures gather in local collections and reach the m_didDownloadCards callback
 * together at the end, so a failure or a cancellation on the way delivers no partial set.
 */
#include "LWCramQuizletDownload.h"

#include "LWCUniqueId.h"
#include "LWCardImageSupport.h"
#include "LWImageContent.h"
#include "LWLocalizedStrings.h"
#include "LWMainBundleStrings.h"
#include "LWOperationReporter.h"
#include "LWStudyTexts.h"
#include "PMLogger.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrlQuery>

namespace {

QString text(const char* key)
{
    return LWMainBundleLocalizedString(QString::fromLatin1(key));
}

QString format(const char* key, const QVariantList& arguments)
{
    return LWStudyFormat(text(key), arguments);
}

// Removes the working folder however the download ends.
class FolderRemover {
public:
    explicit FolderRemover(QString path)
        : m_path(std::move(path))
    {
    }
    ~FolderRemover() { QDir(m_path).removeRecursively(); }

private:
    QString m_path;
};

} // namespace

LWCramQuizletDownload::LWCramQuizletDownload(LWCardSetService service, LWServiceEndpoints endpoints, QString identifier)
    : m_service(service)
    , m_endpoints(std::move(endpoints))
    , m_identifier(std::move(identifier))
{
}

// The service picks the base address, the path and the client identifier together. For Cram, set
// 123 gives the Cram base followed by /v2/sets/123 and a client_id query; for Quizlet the path is
// /2.0/sets/123. The identifier is joined as it stands, and run passes the parsed one rather than
// the user's input.
QUrl LWCramQuizletDownload::setRequestURL(const QString& setIdentifier) const
{
    const bool cram = m_service == LWCardSetService::Cram;
    QUrl url((cram ? m_endpoints.cramApiBase : m_endpoints.quizletApiBase)
        + (cram ? QStringLiteral("/v2/sets/") : QStringLiteral("/2.0/sets/")) + setIdentifier);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), cram ? m_endpoints.cramClientId : m_endpoints.quizletClientId);
    url.setQuery(query);
    return url;
}

QString LWCramQuizletDownload::addressPathExtension(const QString& address)
{
    const QString last = LWCardImageSupport::_lastPathComponent(address);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 starts a hidden name, not an extension: ".png" and "photo" (no dot, -1)
    // both give an empty string, while "a.b.png" gives "png".
    if (dot <= 0)
        return {};
    return last.mid(dot + 1);
}

// The three outputs are written only after the last check, so a false return leaves them
// untouched. The reason for a failure goes to the log here; the caller learns only that it failed.
bool LWCramQuizletDownload::downloadAndPrepareImage(const QString& address, const QString& folder,
    const LWHTTPLimits& limits, const LWHTTPTransfer::CancelTest& isCancelled, QByteArray* data,
    QString* imageFileName, QString* imageHtml)
{
    const QUrl url(address, QUrl::StrictMode);
    // Addresses come from the service's reply: only web addresses are fetched, never local files.
    if (!url.isValid() || !LWHTTPTransfer::isFetchableURL(url)) {
        PMLOG_WARN(QStringLiteral("Invalid image URL: %1").arg(address));
        return false;
    }
    PMLOG_DEBUG(QStringLiteral("Downloading image: %1").arg(address));
    const LWHTTPResult result = LWHTTPTransfer::get(url, limits, isCancelled);
    // This comes first because the picture test below dereferences the body.
    if (!result.body || result.body->isEmpty()) {
        PMLOG_WARN(QStringLiteral("Error loading image data from URL: %1 Response: %2 Error: %3")
                       .arg(address, QString::number(result.status), result.error));
        return false;
    }
    // Only a 2xx answer whose bytes decode as a picture is kept: an error page or a document the
    // server calls an image (HTML, SVG) is a failed picture.
    if (!result.isSuccessStatus() || !LWImageContent::decodedImageFormat(*result.body)) {
        PMLOG_WARN(QStringLiteral("Not a picture at URL: %1 Response: %2").arg(address, QString::number(result.status)));
        return false;
    }
    const QString extension = addressPathExtension(address);
    // The type is taken from the address's extension, not from the format found in the bytes, so
    // an extension the lookup does not know refuses even a picture that decoded.
    const LWBitmapImageFileType type = LWCardImageSupport::bitmapImageFileTypeForExtension(extension);
    if (type == kLWBitmapImageFileTypeUnknown) {
        PMLOG_WARN(QStringLiteral("Unsupported image type (unknown extension): %1").arg(address));
        return false;
    }
    bool convertedToJpeg = false;
    QSize scaledSize;
    // The scaling reports back through its last two arguments: convertedToJpeg decides the
    // extension of the stored file, and scaledSize gives the width and height written into the
    // HTML.
    const std::optional<QByteArray> scaled = LWCardImageSupport::scaleImageData(
        *result.body, LWCramQuizletSets::kImageMaxWidth, type, &convertedToJpeg, &scaledSize);
    if (!scaled) {
        PMLOG_WARN(QStringLiteral("Error scaling image data."));
        return false;
    }
    // The extension is one of the known image types here, so the name is a safe file name.
    const QString fileName
        = LWCUniqueId::makeUniqueId() + QLatin1Char('.') + (convertedToJpeg ? QStringLiteral("jpg") : extension);
    const QString path = QDir(folder).filePath(fileName);
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and puts it at the path only on commit, so a short
    // write leaves no half-written picture there.
    if (!out.open(QIODevice::WriteOnly) || out.write(*scaled) != scaled->size() || !out.commit()) {
        PMLOG_WARN(QStringLiteral("Error saving downloaded image to: %1").arg(path));
        return false;
    }
    // The bytes handed back are those read from the stored file. A failed open and an empty read
    // both end up as an empty array and count as failure.
    QFile in(path);
    const QByteArray stored = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    if (stored.isEmpty()) {
        PMLOG_WARN(QStringLiteral("Error reading downloaded image from temp file: %1. Error: %2")
                       .arg(path, in.errorString()));
        return false;
    }
    *data = stored;
    *imageFileName = fileName;
    *imageHtml = LWCramQuizletSets::imageHTML(fileName, scaledSize.width(), scaledSize.height());
    return true;
}

// Each early return either follows a reporter.fail with a localized message or is a cancellation,
// which returns without a message. The transfers block, so cancellation is both passed into them
// as isCancelled and tested between the steps.
void LWCramQuizletDownload::run(LWOperationReporter& reporter)
{
    const bool cram = m_service == LWCardSetService::Cram;
    PMLOG_DEBUG((cram ? QStringLiteral("Downloading from cram: %1") : QStringLiteral("Downloading from Quizlet: %1"))
                    .arg(m_identifier));
    reporter.reportCurrentStep(text("CramDownloadPreparing"));
    reporter.reportProgress(0.05);

    const std::optional<QString> setIdentifier = cram
        ? LWCramQuizletSets::_parseCramSetIdentifier(m_identifier)
        : LWCramQuizletSets::_parseQuizletSetIdentifier(m_identifier, m_endpoints.quizletDomain());
    // An identifier that does not parse ends the run before any request goes out.
    if (!setIdentifier) {
        reporter.fail(format(
            cram ? "CramDownloadUnableToIdentifySetFormat" : "QuizletDownloadUnableToIdentifySetFormat", { m_identifier }));
        return;
    }
    const auto isCancelled = [&reporter] { return reporter.isCancelled(); };
    const LWHTTPResult reply = LWHTTPTransfer::get(setRequestURL(*setIdentifier), m_limits, isCancelled);
    // Tested before the body, so that a cancelled transfer is not reported as a retrieval error.
    if (reporter.isCancelled())
        return;
    if (!reply.body) {
        // The status and the error only: the request URL carries the client identifier.
        PMLOG_WARN((cram ? QStringLiteral("Error retrieving Cram deck json. Response: %1. Error: %2")
                         : QStringLiteral("Error retrieving Quizlet deck json. Response: %1. Error: %2"))
                       .arg(QString::number(reply.status), reply.error));
        reporter.fail(text(cram ? "CramDownloadErrorRetrievingCards" : "QuizletDownloadErrorRetrievingCards"));
        return;
    }
    const std::optional<QJsonArray> items = LWCramQuizletSets::itemsOfReply(m_service, *reply.body);
    if (!items) {
        reporter.fail(text("CramDownloadErrorReadingCards"));
        return;
    }

    const QString base = m_temporaryFolder.isEmpty() ? QDir::tempPath() : m_temporaryFolder;
    // A fresh unique folder inside the base, so removing it later leaves the base's other contents
    // alone.
    const QString folder = QDir(base).filePath(LWCUniqueId::makeUniqueId());
    if (!QDir().mkpath(folder)) {
        PMLOG_WARN(QStringLiteral("Error making temp directory: %1 Error: %2").arg(folder, QStringLiteral("mkpath failed")));
        reporter.fail(text("CramDownloadErrorDownloadingCards"));
        return;
    }
    // Created only once the folder exists; from here on, leaving run by any return deletes it. The
    // pictures outlive it because images holds their bytes.
    const FolderRemover removeFolder(folder);

    const qint64 n = items->size();
    LWStudyCardList cards;
    QMap<QString, QByteArray> images;
    // One image of item `i` into `html` (in front of it); false when the download failed.
    const auto addImage = [&](const std::optional<QString>& address, const char* stepKey, qint64 i, QString& html) {
        // Having no picture counts as success, so false means that a picture was wanted and could
        // not be had.
        if (!address)
            return true;
        reporter.reportCurrentStep(format(stepKey, { i, n }));
        QByteArray data;
        QString fileName;
        QString imageHtml;
        if (!downloadAndPrepareImage(*address, folder, m_limits, isCancelled, &data, &fileName, &imageHtml))
            return false;
        // The key is the same file name that went into the picture's HTML, which is how a card's
        // picture is matched to its bytes.
        images.insert(fileName, data);
        html = imageHtml + html;
        return true;
    };

    // Counts from 1 because i also appears in the progress and error messages; the array access
    // subtracts 1. An empty set skips the loop, so the division by n below is never by zero, and
    // the callback gets empty collections.
    for (qint64 i = 1; i <= n; ++i) {
        if (reporter.isCancelled())
            return;
        PMLOG_DEBUG(QStringLiteral("Loading card #%1").arg(i));
        reporter.reportCurrentStep(format("CramDownloadStepAddingCardFormat", { i, n }));
        const std::optional<LWCardSetItem> item = LWCramQuizletSets::itemFromValue(m_service, items->at(i - 1));
        if (!item) {
            reporter.fail(text("CramDownloadErrorReadingCardData"));
            return;
        }
        // A side the service left out is empty: the card page shows its placeholder, nothing else does.
        QString front = LWCramQuizletSets::sideHTML(item->front, QString());
        QString back = LWCramQuizletSets::sideHTML(item->back, QString());
        const std::optional<QString> hintText = LWCramQuizletSets::trimmedHint(item->hint);
        QString hint = hintText ? LWCramQuizletSets::sideHTML(hintText, QString()) : QString();

        bool imagesOK = true;
        if (reporter.isCancelled())
            return;
        // After one failed picture the && skips the item's remaining downloads. Each cancellation
        // test comes before imagesOK is acted on, so a download cut short by the user does not
        // show up as a picture error.
        imagesOK = addImage(item->questionImageURL, "CramDownloadAddingQuestionImageFormat", i, front);
        if (reporter.isCancelled())
            return;
        imagesOK = imagesOK && addImage(item->answerImageURL, "CramDownloadAddingAnswerImageFormat", i, back);
        if (reporter.isCancelled())
            return;
        imagesOK = imagesOK && addImage(item->hintImageURL, "CramDownloadAddingHintImageFormat", i, hint);
        if (reporter.isCancelled())
            return;
        if (!imagesOK) {
            reporter.fail(format("CramDownloadErrorDownloadingImageFormat", { i }));
            return;
        }
        // A hint picture is enough without hint text: hint then holds just the picture's HTML.
        // With neither, the front stays as it was.
        if (hintText || item->hintImageURL)
            front = LWCramQuizletSets::frontWithHint(front, hint);
        cards.append(LWStudyCard::studyCardWithTop(front, back, 0));
        PMLOG_DEBUG(QStringLiteral("Downloaded card: %1").arg(i));
        // Progress follows finished cards: the third of 4 reports 0.75.
        reporter.reportProgress(double(i) / double(n));
    }
    if (reporter.isCancelled())
        return;
    // The lambda refers to the local cards and images, so it has to finish before run returns.
    // Without a callback the result is dropped and the final step is still reported.
    if (m_didDownloadCards)
        reporter.runOnMainThread([&] { m_didDownloadCards(cards, images); });
    reporter.reportCurrentStep(format("CramDownloadStepDoneFormat", { n }));
}
