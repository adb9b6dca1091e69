#pragma once
// The progress-sheet operations of the web imports and the deck upload: each sets the sheet's
// headline, logo and generic failure text and runs its work (LWCramQuizletDownload,
// LWSharedDeckDownload, LWDeckUpload) as main().
//
// The creator sets identifier, the result block and the completion block before handing the
// operation to the sheet. Threads and ownership as LWOperationWithProgress.

#include "LWCramQuizletDownload.h"
#include "LWDeckUpload.h"
#include "LWReportingOperation.h"
#include "LWSharedDeckDownload.h"

#include <memory>

// The Cram and Quizlet set downloads; `identifier` is the typed address.
class LWDownloadFromCardSetServiceOperation : public LWReportingOperation {
    Q_OBJECT
public:
    LWDownloadFromCardSetServiceOperation(LWCardSetService service, LWServiceEndpoints endpoints);

    void setDidDownloadCards(LWCramQuizletDownload::DidDownloadCards block) { m_didDownloadCards = std::move(block); }
    LWCardSetService service() const { return m_service; }

protected:
    void main() override;

private:
    LWCardSetService m_service;
    LWServiceEndpoints m_endpoints;
    LWCramQuizletDownload::DidDownloadCards m_didDownloadCards;
};

class LWDownloadFromCramOperation : public LWDownloadFromCardSetServiceOperation {
    Q_OBJECT
public:
    explicit LWDownloadFromCramOperation(LWServiceEndpoints endpoints)
        : LWDownloadFromCardSetServiceOperation(LWCardSetService::Cram, std::move(endpoints))
    {
    }
};

class LWDownloadFromQuizletOperation : public LWDownloadFromCardSetServiceOperation {
    Q_OBJECT
public:
    explicit LWDownloadFromQuizletOperation(LWServiceEndpoints endpoints)
        : LWDownloadFromCardSetServiceOperation(LWCardSetService::Quizlet, std::move(endpoints))
    {
    }
};

// The shared-deck import; `identifier` is the share link.
class LWDownloadFromSharedDeckOperation : public LWReportingOperation {
    Q_OBJECT
public:
    explicit LWDownloadFromSharedDeckOperation(LWServiceEndpoints endpoints);

    void setDidDownloadCards(LWSharedDeckDownload::DidDownloadCards block) { m_didDownloadCards = std::move(block); }
    // The folder of the downloaded images (the session's temporary folder when empty).
    void setTemporaryDirectory(const QString& folder) { m_temporaryFolder = folder; }

protected:
    void main() override;
    std::optional<QString> genericErrorMessage() const override;

private:
    LWServiceEndpoints m_endpoints;
    LWSharedDeckDownload::DidDownloadCards m_didDownloadCards;
    QString m_temporaryFolder;
};

// The upload; `identifier` is "LWUploadAndCopyLinkActivity".
class LWUploadAndCopyLinkOperation : public LWReportingOperation {
    Q_OBJECT
public:
    LWUploadAndCopyLinkOperation(LWServiceEndpoints endpoints, LWFlashcardsDocument* document,
        QSet<QString> cardImageNames, QString apiKeyFilePath, std::optional<QString> authorName);

    // The share link once the upload succeeded.
    std::optional<QString> sharedLink() const { return m_upload.sharedLink(); }

protected:
    void main() override;
    std::optional<QString> genericErrorMessage() const override;

private:
    LWDeckUpload m_upload;
};
