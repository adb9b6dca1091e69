/*
 * Wraps the two downloads and the upload as operations that a progress sheet can run. Each
 * constructor fills in the texts and zeroes the progress; main() then passes the operation itself
 * to a worker, which does the transfer and reports through it. The download workers exist only
 * during main(), while the upload's worker is a member, since sharedLink() reads its result
 * afterwards.
 */
#include "LWExchangeOperations.h"

#include "LWApplicationContext.h"
#include "LWLocalizedStrings.h"
#include "LWMainBundleStrings.h"

LWDownloadFromCardSetServiceOperation::LWDownloadFromCardSetServiceOperation(
    LWCardSetService service, LWServiceEndpoints endpoints)
    : m_service(service)
    , m_endpoints(std::move(endpoints))
{
    // Any service other than Cram takes the Quizlet headline and picture, so a further service
    // needs its own case here.
    const bool cram = service == LWCardSetService::Cram;
    setTitle(QString());
    setHeadline(LWMainBundleLocalizedString(cram ? QStringLiteral("CramDownloadHeadline") : QStringLiteral("QuizletDownloadHeadline")));
    setCurrentStep(QString());
    setProgress(0);
    // Neutral pictures of our own stand for the services: no third-party logos are shipped.
    setLogoPath(cram ? QStringLiteral(":/web/exchange/CramLogo.svg") : QStringLiteral(":/web/exchange/QuizletLogoAlt.svg"));
}

void LWDownloadFromCardSetServiceOperation::main()
{
    // identifier() and the result block are read at this point, not in the constructor, so setting
    // them after the operation has started has no effect on this run.
    LWCramQuizletDownload download(m_service, m_endpoints, identifier());
    download.setDidDownloadCards(m_didDownloadCards);
    download.run(*this);
}

LWDownloadFromSharedDeckOperation::LWDownloadFromSharedDeckOperation(LWServiceEndpoints endpoints)
    : m_endpoints(std::move(endpoints))
{
    setTitle(QString());
    setHeadline(LWCommonLocalizedString(QStringLiteral("SharedDeckImportHeadline")));
    setCurrentStep(QString());
    setProgress(0);
}

std::optional<QString> LWDownloadFromSharedDeckOperation::genericErrorMessage() const
{
    return LWCommonLocalizedString(QStringLiteral("SharedDeckImportGeneralError"));
}

void LWDownloadFromSharedDeckOperation::main()
{
    LWSharedDeckDownload download(m_endpoints, identifier());
    download.setDidDownloadCards(m_didDownloadCards);
    // An empty folder falls back to the session's folder; if that has no value either, the worker
    // is given an empty path.
    download.setTemporaryFolder(
        m_temporaryFolder.isEmpty() ? LWSessionTemporaryDirectoryPath().value_or(QString()) : m_temporaryFolder);
    download.run(*this);
}

LWUploadAndCopyLinkOperation::LWUploadAndCopyLinkOperation(LWServiceEndpoints endpoints,
    LWFlashcardsDocument* document, QSet<QString> cardImageNames, QString apiKeyFilePath,
    std::optional<QString> authorName)
    : m_upload(std::move(endpoints), document, std::move(cardImageNames), std::move(apiKeyFilePath))
{
    setTitle(QString());
    setHeadline(LWMainBundleLocalizedString(QStringLiteral("UploadDeckHeadline")));
    setCurrentStep(QString());
    setProgress(0);
    // Handed over before main() can run; nullopt passes through unchanged.
    m_upload.setAuthorName(std::move(authorName));
}

std::optional<QString> LWUploadAndCopyLinkOperation::genericErrorMessage() const
{
    return LWMainBundleLocalizedString(QStringLiteral("UploadDeckGenericError"));
}

void LWUploadAndCopyLinkOperation::main()
{
    m_upload.run(*this);
}
