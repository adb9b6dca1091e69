/*
 * Turns one GET for an attachment of an open deck into a buffered reply on the web engine's job.
 * requestStarted passes answerRequest a lookup that finds the document by identifier and wraps it
 * in two closures, one reading bytes by name, the other listing the package's attachment names.
 * The closures borrow the document, so the whole answer is worked out before requestStarted
 * returns, and only its bytes and type go on to the job.
 */
#include "LWDeckAttachmentsSchemeHandler.h"

#include "DocumentController.h"
#include "FileWrapper.h"
#include "LWCBinaryDocumentPersistence.h"
#include "LWDeckAttachmentsURLProtocol.h"
#include "LWFlashcardsDocument.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace {

// A null or non-folder input gives null, so calls can be nested: when the outer folder is missing,
// the inner lookup fails too without a check in between.
std::shared_ptr<FileWrapper> childFolder(const std::shared_ptr<FileWrapper>& folder, const QString& name)
{
    if (!folder || !folder->isDirectory())
        return nullptr;
    const std::shared_ptr<FileWrapper> child = folder->fileWrappers().value(name);
    return child && child->isDirectory() ? child : nullptr;
}

// The names in the package's attachment folder, read from the tree that answers attachment look-ups.
QStringList attachmentNamesOf(const LWFlashcardsDocument& document)
{
    const LWZipBackedBinaryDocumentPersistence& storage = document.zipBackedPersistence();
    // The package-backed tree is preferred; the read-only one is asked only when there is none.
    std::shared_ptr<LWCBinaryDocumentPersistence> persistence = storage.packageBackedPersistence();
    if (!persistence)
        persistence = storage.readOnlyPersistence();
    if (!persistence)
        return {};
    const std::shared_ptr<FileWrapper> files
        = childFolder(childFolder(persistence->mainFileWrapper(), LWCBinaryDocumentPersistence::kDataFolderName),
            LWCBinaryDocumentPersistence::kFilesFolderName);
    return files ? files->fileWrappers().keys() : QStringList();
}

// What the answer reads of a document: its attachments by name, and their names. Used at once, while
// the document is open.
LWDeckAttachmentSource attachmentSourceForDocument(const LWFlashcardsDocument& document)
{
    LWDeckAttachmentSource source;
    // Both closures hold the document by reference, so the source must not be kept beyond the
    // document's life.
    source.dataForAttachmentWithName
        = [&document](const QString& name) { return document.dataForAttachmentWithName(name); };
    source.attachmentNames = [&document] { return attachmentNamesOf(document); };
    return source;
}

} // namespace

LWDeckAttachmentsSchemeHandler::LWDeckAttachmentsSchemeHandler(DocumentController* controller, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_controller(controller)
{
}

void LWDeckAttachmentsSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const DocumentController& controller = m_controller ? *m_controller : DocumentController::sharedInstance();
    const auto lookup = [&controller](const QString& identifier) -> std::optional<LWDeckAttachmentSource> {
        LWFlashcardsDocument* document = LWFlashcardsDocument::documentForIdentifier(identifier, controller);
        if (!document)
            return std::nullopt;
        return attachmentSourceForDocument(*document);
    };
    // answerRequest logs its failures.
    std::optional<LWDeckAttachmentResponse> response
        = LWDeckAttachmentsURLProtocol::answerRequest(job->requestUrl(), lookup);
    if (!response) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job is the buffer's parent because the engine reads from the device after this method
    // has returned; a local buffer would be gone by then.
    auto* buffer = new QBuffer(job);
    buffer->setData(response->data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(response->mimeType.toUtf8(), buffer);
}
