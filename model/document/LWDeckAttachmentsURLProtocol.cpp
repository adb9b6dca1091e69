/*
 * Turns a URL into the bytes of one picture attached to an open deck. answerRequest splits the
 * URL, has the document looked up, checks the decoded name and its extension, fetches the bytes
 * through the source's functions and lets those bytes decide the MIME type. A step that fails goes
 * through one helper that logs the message, hands it to the caller and yields nothing, so the
 * first failing check settles which message is seen.
 */
#include "LWDeckAttachmentsURLProtocol.h"

#include "FileWrapper.h"
#include "LWCMimeType.h"
#include "LWCardImageSupport.h"
#include "LWImageContent.h"
#include "LWPersistenceErrors.h"
#include "PMErrorAdditions.h"
#include "PMLogger.h"

namespace {

// Attachment load failures carry code 0 with the message as description.
std::nullopt_t fail(const QString& message, Error* error)
{
    const Error failure = pmErrorWithDomain(kLWPersistenceErrorDomain, 0, message);
    PMLOG_WARN(QStringLiteral("Error loading card attachment: %1").arg(failure.toString()));
    setOutError(error, failure);
    return std::nullopt;
}

// The exact name comes first, so an attachment whose name differs only in case can answer only
// when the exact one gives no data.
std::optional<QByteArray> findAttachment(const LWDeckAttachmentSource& source, const QString& name)
{
    if (!source.dataForAttachmentWithName)
        return std::nullopt;
    if (std::optional<QByteArray> data = source.dataForAttachmentWithName(name))
        return data;
    if (!source.attachmentNames)
        return std::nullopt;
    for (const QString& candidate : source.attachmentNames()) {
        // The exact name was already tried. A candidate is spelled by the document, not by the
        // URL, so it needs its own file name check: a link to Cat.PNG may end up reading cat.png.
        if (candidate != name && candidate.compare(name, Qt::CaseInsensitive) == 0
            && FileWrapper::isSafeFileName(candidate)) {
            if (std::optional<QByteArray> data = source.dataForAttachmentWithName(candidate))
                return data;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<LWDeckAttachmentResponse> LWDeckAttachmentsURLProtocol::answerRequest(
    const QUrl& url, const DocumentLookup& findDocumentByIdentifier, Error* error)
{
    // The resource specifier, "//<identifier>/<file name>", percent escapes kept so that an escaped
    // "/" cannot split the name.
    const QString specifier
        = url.toString(QUrl::RemoveScheme | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
    const QString encodedName = LWCardImageSupport::_lastPathComponent(specifier);
    const QString identifier
        = LWCardImageSupport::_lastPathComponent(LWCardImageSupport::_stringByDeletingLastPathComponent(specifier));
    const QString urlText = url.toString();

    std::optional<LWDeckAttachmentSource> document;
    // A malformed identifier leaves the document empty without asking the look-up, and so gives
    // the same message as an unknown one.
    if (isWellFormedTransientIdentifier(identifier) && findDocumentByIdentifier)
        document = findDocumentByIdentifier(identifier);
    if (!document) {
        return fail(
            QStringLiteral("Document not found with transient identifier: %1. URL: %2").arg(identifier, urlText),
            error);
    }

    // Decoded after the split but before the check, so that the check sees the very name the
    // source will be asked for: a%2Fb.png is judged as a/b.png.
    const QString name = QUrl::fromPercentEncoding(encodedName.toUtf8());
    // A specifier of slashes alone has the last component "/", which the safety check refuses too.
    if (!FileWrapper::isSafeFileName(name))
        return fail(QStringLiteral("Document attachment not found: %1").arg(urlText), error);

    // This type only decides whether to go on. A PNG stored as photo.jpg passes here and is served
    // as image/png.
    const std::optional<QString> mimeType = LWCMimeType::mimeTypeForFileName(name);
    if (!mimeType)
        return fail(QStringLiteral("Could not determine MIME type for attachment: %1").arg(urlText), error);

    std::optional<QByteArray> data = findAttachment(*document, name);
    if (!data)
        return fail(QStringLiteral("Document attachment not found: %1").arg(urlText), error);
    const std::optional<QString> servedType = servedMimeTypeForContent(*data);
    if (!servedType)
        return fail(QStringLiteral("Attachment is not a picture: %1").arg(urlText), error);
    return LWDeckAttachmentResponse { std::move(*data), *servedType };
}

std::optional<QString> LWDeckAttachmentsURLProtocol::servedMimeTypeForContent(const QByteArray& data)
{
    const std::optional<QString> format = LWImageContent::headerImageFormat(data);
    return format ? LWImageContent::mimeTypeForFormat(*format) : std::nullopt;
}

bool LWDeckAttachmentsURLProtocol::isWellFormedTransientIdentifier(const QString& identifier)
{
    if (identifier.size() != 32)
        return false;
    // The ranges are spelled out because QChar::isDigit would also accept the digits of other
    // scripts.
    for (const QChar c : identifier) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}
