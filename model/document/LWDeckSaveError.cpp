/*
 * Turns a storage failure into an error for the user. The chain of underlying errors is searched
 * for a POSIX one, whose errno picks the code and the sentence, and the cause is then attached
 * again beneath the new error.
 */
#include "LWDeckSaveError.h"

#include "Document.h"

#include <QCoreApplication>
#include <cerrno>

namespace {

const QString kPOSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");

// The outermost POSIX error wins. The result points at the given error or one beneath it, so it
// must not outlive the argument.
const Error* posixCause(const Error& error)
{
    for (const Error* cause = &error; cause; cause = cause->underlyingError()) {
        if (cause->domain() == kPOSIXErrorDomain)
            return cause;
    }
    return nullptr;
}

// Translations are found by context and source text together, so changing either one loses them.
QString tr(const char* text)
{
    return QCoreApplication::translate("LWFlashcardsDocument", text);
}

} // namespace

Error lwDeckSaveError(const Error& storageError, const QString& deckName, const QString& path)
{
    const Error* cause = posixCause(storageError);
    qint64 code = Document::kFileWriteUnknownError;
    QString description = tr("The deck “%1” could not be saved.");
    // Without a POSIX cause the value is 0, which is no errno, and the default branch keeps the
    // general message.
    switch (cause ? int(cause->code()) : 0) {
    case EACCES:
    case EPERM:
        code = Document::kFileWriteNoPermissionError;
        description = tr("The deck “%1” could not be saved because you don’t have permission.");
        break;
    case ENOSPC:
    case EDQUOT:
        code = Document::kFileWriteOutOfSpaceError;
        description = tr("The deck “%1” could not be saved because the disk is full.");
        break;
    case EROFS:
        code = Document::kFileWriteVolumeReadOnlyError;
        description = tr("The deck “%1” could not be saved because the volume is read only.");
        break;
    default:
        break;
    }
    Error error = Error::make(Document::kErrorDomain, code, description.arg(deckName));
    // The other messages already name their reason.
    if (code == Document::kFileWriteUnknownError && cause && cause->localizedDescription())
        error.setUserInfoValue(Error::kLocalizedFailureReasonKey, *cause->localizedDescription());
    error.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey,
        tr("To keep your changes, save the deck in another place with File > Save As."));
    error.setUserInfoValue(Error::kFilePathKey, path);
    error.setUnderlyingError(cause ? *cause : storageError);
    return error;
}
