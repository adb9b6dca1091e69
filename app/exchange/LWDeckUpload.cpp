/*
 * Publishes a deck in one pass: run() gets the installation's key, takes a copy of the deck and
 * its snapshot on the main thread, turns them into form parts, joins these into a body held in
 * memory and posts it. The static helpers each do one of these steps without touching the object,
 * so they can be called on their own. A failure ends in reporter.fail() with a finished message,
 * while a cancel found after the request returns without one. The one result, the link, is stored
 * under m_mutex after the answer has passed its checks, and sharedLink() reads it there.
 */
#include "LWDeckUpload.h"

#include "BundleInfo.h"
#include "LWApplicationFolders.h"
#include "LWCMimeType.h"
#include "LWCUniqueId.h"
#include "LWDeckStoreContext.h"
#include "LWFlashcardsDocument.h"
#include "LWMainBundleStrings.h"
#include "LWOperationReporter.h"
#include "LWSharedDeckReplies.h"
#include "LWTopicCard.h"
#include "PMBundleAdditions.h"
#include "PMLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>
#include <sys/stat.h>

namespace {

QString text(const char* key)
{
    return LWMainBundleLocalizedString(QString::fromLatin1(key));
}

// Images larger than this are not sent (the service would refuse them, and the body is held in memory).
constexpr qint64 kMaxImageBytes = 50 * 1024 * 1024;

// "The deck could not be shared." followed by the reason.
QString failedBecause(const QString& reason)
{
    // The localized sentence carries "%@" where the reason goes; a translation without that mark
    // would lose the reason.
    return text("UploadDeckFailedFormat").replace(QStringLiteral("%@"), reason);
}

QByteArray randomBoundary()
{
    // The fixed prefix has 20 characters. Each of the four 32-bit numbers adds one to eight
    // hexadecimal digits, as leading zeros are not written, so the boundary has 24 to 52
    // characters and stays below the 70 that multipart allows.
    QByteArray boundary("LernwickFormBoundary");
    for (int i = 0; i < 4; ++i)
        boundary += QByteArray::number(QRandomGenerator::system()->generate(), 16);
    return boundary;
}

} // namespace

// The document is not owned and may go away before the upload starts, which is why run() tests the
// pointer again. The author name and the limits are read by run() without a lock, so set them
// before the operation starts.
LWDeckUpload::LWDeckUpload(LWServiceEndpoints endpoints, LWFlashcardsDocument* document,
    QSet<QString> cardImageNames, QString apiKeyFilePath)
    : m_endpoints(std::move(endpoints))
    , m_document(document)
    , m_cardImageNames(std::move(cardImageNames))
    , m_apiKeyFilePath(std::move(apiKeyFilePath))
{
}

std::optional<QString> LWDeckUpload::sharedLink() const
{
    // run() writes the link on the operation's thread while the reader may be on another; the
    // returned copy is made before the lock is released.
    std::lock_guard lock(m_mutex);
    return m_sharedLink;
}

std::optional<QString> LWDeckUpload::_apiKeyFilePath()
{
    const std::optional<QUrl> folder = LWApplicationFolders::applicationDataDirectoryURL();
    if (!folder)
        return std::nullopt;
    return QDir(folder->toLocalFile()).filePath(kApiKeyFileName);
}

std::optional<QString> LWDeckUpload::_loadOrMakeSharingApiKeyAtPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        QFile file(path);
        const bool opened = file.open(QIODevice::ReadOnly);
        // A key is 36 characters; anything much longer is no key of ours.
        const QString key = opened ? QString::fromUtf8(file.read(1024)) : QString();
        // A file that is there but yields no key ends the attempt. Going on to the code below
        // would replace the file and give this installation a second identity.
        if (!opened || key.isEmpty()) {
            PMLOG_WARN(QStringLiteral("Error reading API key: %1").arg(opened ? QStringLiteral("(null)") : file.errorString()));
            return std::nullopt;
        }
        return key;
    }
    // The data folder does not exist on a fresh installation.
    if (!QDir().mkpath(info.absolutePath())) {
        PMLOG_WARN(QStringLiteral("Error saving API key: %1").arg(QStringLiteral("Cannot make the folder ") + info.absolutePath()));
        return std::nullopt;
    }
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // QSaveFile writes to a temporary file and renames it in commit(), so an interrupted run
    // leaves no half-written key at the path for later uploads to read.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    // The key identifies this installation to the service: readable by its owner alone, from the
    // moment the file has a name.
    written = written && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0;
    // A short write has to count as a failure, because commit() would otherwise give a cut-off key
    // its final name. The flag carries through the steps, so none runs after one that failed.
    written = written && file.write(key.toUtf8()) == key.toUtf8().size();
    written = written && file.commit();
    // Without a successful commit() the temporary file is discarded, the path stays free, and the
    // next upload tries to make a key again.
    if (!written) {
        PMLOG_WARN(QStringLiteral("Error saving API key: %1").arg(file.errorString()));
        return std::nullopt;
    }
    return key;
}

// The changes are made on a duplicate because the open document still uses the original. Study
// progress and direction are reset, so the user's own learning state does not travel with the
// deck.
std::shared_ptr<LWDeck> LWDeckUpload::_cloneDeckForSharing(const LWDeck& deck)
{
    std::shared_ptr<LWDeck> copy = deck.duplicate();
    copy->setLegacyIdentifier(kSharingDeckIdentifier);
    copy->setStudyProgress(0);
    copy->setPreferredStudyDirection(0);
    LWDeck::injectDeckIdentifier(kSharingDeckIdentifier, copy->cards(), true);
    // Every card gets an identifier of its own, so the shared cards have none in common with those
    // in the user's document.
    LWDeck::traverseAllCards(copy->cards(), [](const std::shared_ptr<LWCard>& card, bool, bool&) {
        card->setLegacyIdentifier(LWCUniqueId::makeUniqueId());
    });
    return copy;
}

QString LWDeckUpload::_titleFromDocument(const std::optional<QString>& displayName)
{
    if (!displayName)
        return QStringLiteral("Cards");
    // The suffix is compared with its dot and in exact case: "Verbs.flashcards" gives "Verbs",
    // while "Verbs.FLASHCARDS" stays whole. A name that is nothing but the suffix gives an empty
    // title, not "Cards".
    const QString suffix = QLatin1Char('.') + LWFlashcardsDocument::flashcardsDocumentFileExtension();
    if (displayName->endsWith(suffix))
        return displayName->chopped(suffix.size());
    return *displayName;
}

// For German and then English the result is "de;q=1, en;q=0.9". The sixth language gets 0.5 and is
// the last one written, so the weights never reach zero however long the list is. The small
// tolerance in the test keeps a rounding error from letting a seventh through.
QByteArray LWDeckUpload::acceptLanguageHeader(const QStringList& languages)
{
    QByteArrayList entries;
    for (qsizetype i = 0; i < languages.size(); ++i) {
        const double weight = 1.0 - 0.1 * double(i);
        // "%0.1g" of the weight: 1, 0.9, 0.8, ...
        entries.append(languages.at(i).toUtf8() + ";q=" + QByteArray::number(weight, 'g', 1));
        if (weight <= 0.5 + 1e-9)
            break;
    }
    return entries.join(", ");
}

QByteArray LWDeckUpload::userAgentHeader()
{
    QString executable = QCoreApplication::applicationName();
    if (executable.isEmpty())
        executable = BundleInfo::identifier();
    // The short version is preferred, then the bundle version. With neither, the text after the
    // slash is empty and the header is still sent.
    const QString version = BundleInfo::string(QStringLiteral("CFBundleShortVersionString"))
                                .value_or(BundleInfo::string(QStringLiteral("CFBundleVersion")).value_or(QString()));
    // The three values go in with a single arg() call, so a percent sign inside one of them is not
    // taken for a placeholder.
    const QString agent = QStringLiteral("%1/%2 (Linux %3)").arg(executable, version, QSysInfo::kernelVersion());
    // Header values are ASCII: anything else is dropped.
    QByteArray ascii;
    for (const QChar c : agent) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            ascii.append(char(c.unicode()));
    }
    return ascii;
}

// Each part is a boundary line, its headers, an empty line and the raw data. The two dashes before
// the boundary belong to the body alone, not to the Content-Type header, and the two after the
// last one mark the end. Names and file names are written as given, so the caller must have
// escaped quotes and line breaks.
QByteArray LWDeckUpload::multipartBody(const QList<FormPart>& parts, const QByteArray& boundary)
{
    QByteArray body;
    for (const FormPart& part : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + part.name + '"';
        if (part.fileName)
            body += "; filename=\"" + *part.fileName + '"';
        body += "\r\n";
        if (part.contentType)
            body += "Content-Type: " + *part.contentType + "\r\n";
        body += "\r\n" + part.data + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

std::optional<QString> LWDeckUpload::_fileMIMEType(const QString& fileName)
{
    return LWCMimeType::mimeTypeForFileName(fileName);
}

QString LWDeckUpload::failureMessageForAnswer(const LWHTTPResult& answer)
{
    using F = LWHTTPResult::Failure;
    // An error status comes first because such an answer also has Failure::None and would
    // otherwise be reported below as lacking a link. A 503, for example, puts "503" in place of
    // "%ld", and that text becomes the reason in the general sentence.
    if (answer.failure == F::None && answer.body && !answer.isSuccessStatus())
        return failedBecause(text("NetworkErrorStatusFormat").replace(QStringLiteral("%ld"), QString::number(answer.status)));
    switch (answer.failure) {
    case F::HostNotFound:
        return failedBecause(text("NetworkErrorHostNotFound"));
    case F::NoNetwork:
        return failedBecause(text("NetworkErrorNoNetwork"));
    case F::ConnectionRefused:
        return failedBecause(text("NetworkErrorConnectionRefused"));
    case F::ConnectionClosed:
        return failedBecause(text("NetworkErrorConnectionClosed"));
    case F::TimedOut:
        return failedBecause(text("NetworkErrorTimedOut"));
    case F::SecureConnection:
        return failedBecause(text("NetworkErrorSecureConnection"));
    case F::TooLarge:
        return failedBecause(text("NetworkErrorTooLarge"));
    case F::None:
        // A 2xx answer whose text is no link.
        return failedBecause(text("UploadDeckAnswerWithoutLink"));
    case F::NotRequested:
    case F::Cancelled:
    case F::Other:
        break;
    }
    return failedBecause(text("NetworkErrorOther"));
}

void LWDeckUpload::run(LWOperationReporter& reporter)
{
    reporter.reportCurrentStep(text("UploadDeckPreparingCards"));
    // The key comes before any work on the deck, so a key that cannot be read or kept costs no
    // copy and no request.
    const std::optional<QString> apiKey = _loadOrMakeSharingApiKeyAtPath(m_apiKeyFilePath);
    if (!apiKey) {
        reporter.fail(failedBecause(text("UploadDeckKeyError")));
        return;
    }

    // Everything taken from the document, on the main thread where the document lives.
    bool saved = false;
    QString title;
    std::shared_ptr<LWDeckSnaphot> snapshot;
    qint64 numCards = 0;
    QList<QPair<QString, QString>> imageFiles; // name, path
    // The block fills the local variables by reference and they are read right after it, so this
    // call must not return before the block has run. The document is also tested inside, since
    // only on the main thread can it not disappear between the test and its use.
    reporter.runOnMainThread([&] {
        if (!m_document || !m_document->filePath() || !m_document->deck())
            return;
        saved = true;
        title = _titleFromDocument(m_document->displayName());
        const std::shared_ptr<LWDeck> copy = _cloneDeckForSharing(*m_document->deck());
        snapshot = LWDeckStoreContext::snapshotForDeck(*copy);
        LWStudyCardList studyCards;
        LWTopicCard::findAllStudyCardsIn(copy->cards(), studyCards);
        numCards = studyCards.size();
        for (const QString& name : m_cardImageNames) {
            // A name without an attachment file is left out without a word.
            const std::optional<QUrl> url = m_document->fileURLforSharingAttachmentWithFileName(name);
            if (url && QFileInfo::exists(url->toLocalFile()))
                imageFiles.append({ name, url->toLocalFile() });
        }
    });
    // The flag is still false when the document is gone, has no file yet or has no deck; these
    // cases share one message. Past this point the snapshot has been assigned.
    if (!saved) {
        reporter.fail(text("UploadDeckSaveOnceError"));
        return;
    }

    // The last dot-separated piece of the bundle identifier: "org.example.Cards" would give
    // "Cards".
    const QString ak = BundleInfo::identifier().section(QLatin1Char('.'), -1);
    const std::optional<QString> av = BundleInfo::string(QStringLiteral("CFBundleVersion"));
    QList<FormPart> parts;
    // Only a missing value drops the part. An empty text is a value and is sent as a part without
    // data.
    const auto addText = [&parts](const char* name, const std::optional<QString>& value) {
        if (value)
            parts.append({ QByteArray(name), std::nullopt, std::nullopt, value->toUtf8() });
    };
    addText("title", title);
    addText("ak", ak);
    addText("av", av);
    addText("deckid", LWCUniqueId::makeUniqueId() + QStringLiteral("_l"));
    addText("numCards", QString::number(numCards));
    addText("apiKey", apiKey);
    addText("authorName", m_authorName);
    addText("appLanguage", pmCurrentAppLanguageCode());
    const QByteArray json("application/json");
    // The three files are sent even when the snapshot yields no data for one; that part is then
    // empty.
    parts.append({ "deckInfo", QByteArray("deck.json"), json, snapshot->deckInfoData().value_or(QByteArray()) });
    parts.append({ "cards", QByteArray("cards.json"), json, snapshot->cardsData().value_or(QByteArray()) });
    parts.append(
        { "firstCards", QByteArray("firstCards.json"), json, snapshot->firstSevenCardsData().value_or(QByteArray()) });
    for (const auto& [name, path] : imageFiles) {
        const QString fileName = QFileInfo(path).fileName();
        const std::optional<QString> mimeType = _fileMIMEType(fileName);
        QFile file(path);
        // A picture of unknown type, one that cannot be opened, or one above the limit is left
        // out, and the upload goes on without it. Exactly 52,428,800 bytes still passes. The size
        // is tested before readAll(), so an oversized file is never loaded.
        if (!mimeType || !file.open(QIODevice::ReadOnly) || file.size() > kMaxImageBytes) {
            PMLOG_WARN(QStringLiteral("Skipping invalid card image. Name: %1, mimeType: %2")
                           .arg(name, mimeType.value_or(QStringLiteral("(null)"))));
            continue;
        }
        // A quotation mark or line break in an attachment name would end the header's quoted value.
        QByteArray headerName = fileName.toUtf8();
        headerName.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
        parts.append({ "cardImages[]", headerName, mimeType->toUtf8(), file.readAll() });
    }

    // The header and the body must carry the same boundary, so it is made once and passed to both.
    const QByteArray boundary = randomBoundary();
    const QByteArray body = multipartBody(parts, boundary);
    const QList<QPair<QByteArray, QByteArray>> headers {
        { "Content-Type", "multipart/form-data; boundary=" + boundary },
        { "Content-Length", QByteArray::number(body.size()) },
        { "Accept-Language", acceptLanguageHeader(QLocale().uiLanguages()) },
        { "User-Agent", userAgentHeader() },
    };
    reporter.reportCurrentStep(text("UploadDeckUploadingCards"));
    const LWHTTPResult answer = LWHTTPTransfer::post(
        QUrl(m_endpoints.sharingSite + QStringLiteral("/cards/upload.php")), headers, body, m_limits,
        [&reporter] { return reporter.isCancelled(); },
        [&reporter](qint64 sent, qint64 total) {
            // Without a known total there is no fraction to report, and a total of zero would
            // divide by zero.
            if (total <= 0)
                return;
            PMLOG_DEBUG(QStringLiteral("Sent %1 of %2 bytes").arg(sent).arg(total));
            reporter.reportProgress(double(sent) / double(total));
        });
    // Tested before the failures so that a stop by the user shows no error message. It also
    // applies when the answer had already arrived: its link is then not kept.
    if (answer.cancelled || reporter.isCancelled())
        return;
    if (!answer.body || !answer.isSuccessStatus()) {
        PMLOG_WARN(QStringLiteral("Error uploading deck: %1")
                       .arg(answer.error.isEmpty() ? QStringLiteral("HTTP status %1").arg(answer.status) : answer.error));
        reporter.fail(failureMessageForAnswer(answer));
        return;
    }
    PMLOG_DEBUG(QStringLiteral("Uploaded deck"));
    const std::optional<QString> link = LWSharedDeckReplies::shareLinkFromUploadAnswer(*answer.body);
    if (!link) {
        // At most 500 bytes of the answer go into the log, since it may be a whole web page.
        PMLOG_WARN(QStringLiteral("Invalid shared deck link from server: %1").arg(QString::fromUtf8(answer.body->left(500))));
        reporter.fail(failureMessageForAnswer(answer));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_sharedLink = link;
    }
    // The sheet shows the link, which the activity also copies.
    reporter.reportCurrentStep(text("UploadDeckDoneUploading") + QLatin1Char(' ') + *link);
}
