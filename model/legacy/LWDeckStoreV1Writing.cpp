// The writing half of LWDeckStoreV1: saving decks, deleting and restoring them, and their images.

#include "FileWrapper.h"
#include "LWDeckStoreV1.h"
#include "LWLegacyJSON.h"
#include "LWLocalizedStrings.h"
#include "PMLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Held without the dot, because QFileInfo::suffix(), which the prune compares it with, returns
// none either. Code that builds a marked name adds the dot itself: deck folder "abc" becomes
// "abc.pendingDelete".
const QString kPendingDeleteExtension = QStringLiteral("pendingDelete");
const QString kFiles = QStringLiteral("files");

// The optional reason goes into the user info and not into the message, so the message stays the
// same general sentence whatever the cause.
Error generalSaveError(const std::optional<QString>& reason = std::nullopt)
{
    Error error
        = Error::make(LWDeckStoreV1::kErrorDomain, -1, QStringLiteral("An error occurred while saving the deck."));
    if (reason)
        error.setUserInfoValue(QStringLiteral("NSDebugDescription"), *reason);
    return error;
}

Error fileError(const QString& path, const QString& reason)
{
    Error error = Error::make(LWDeckStoreV1::kErrorDomain, -1, reason);
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}

// Resets the caller's error at the start of an operation, so that a value left from an earlier
// call is not taken for a failure of this one. Null means the caller wants no error.
void clear(Error* error)
{
    if (error)
        *error = Error();
}

// Returns false in every case, so a bool method can store its error and leave in one statement.
// Methods that return a pointer or an optional call it for the storing alone and then return their
// own empty value.
bool fail(Error* error, const Error& value)
{
    if (error)
        *error = value;
    return false;
}

} // namespace

// An existing folder is used as it is; otherwise mkpath makes it together with any missing
// parents. A failure is logged even when the caller passes no error pointer, and the result is
// then null.
std::shared_ptr<LWDeckStoreV1> LWDeckStoreV1::openDeckStoreInDirectory(const QString& parentPath, Error* error)
{
    const QString path = storePathForParentPath(parentPath);
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
        const Error failure = fileError(path, QStringLiteral("The folder %1 cannot be created.").arg(path));
        PMLOG_ERROR(QStringLiteral("Error making deck store directory: %1. Error: %2").arg(path, failure.toString()));
        fail(error, failure);
        return nullptr;
    }
    return std::shared_ptr<LWDeckStoreV1>(new LWDeckStoreV1(path));
}

// False for an absent identifier and for one that deckFolderPath turns down. A deck marked as
// deleted does not count either, since its folder then has another name.
bool LWDeckStoreV1::deckExistsWithIdentifier(const std::optional<QString>& identifier) const
{
    const std::optional<QString> folder = identifier ? deckFolderPath(*identifier) : std::nullopt;
    return folder && QFileInfo(*folder).isDir();
}

// An absent or refused identifier is reported as an error here; from there on readCardsFile fills
// in the same error object.
std::optional<QJsonArray> LWDeckStoreV1::serializedCardsForDeckIdentifier(
    const std::optional<QString>& identifier, Error* error) const
{
    clear(error);
    const std::optional<QString> folder = identifier ? deckFolderPath(*identifier) : std::nullopt;
    if (!folder) {
        PMLOG_WARN(QStringLiteral("Can't open deck with nil identifier."));
        fail(error, Error::make(kErrorDomain, -1, QStringLiteral("An error occurred while opening the deck.")));
        return std::nullopt;
    }
    return readCardsFile(*folder, error);
}

// Common entry check of deleting and restoring: it clears the error and turns the identifier into
// a folder path. It does not look whether that folder exists, so the callers test that themselves.
// The refusal text goes to the log only; the caller's error is the general one.
std::optional<QString> LWDeckStoreV1::deckFolderOrRefuse(
    const std::optional<QString>& identifier, const QString& refusal, Error* error) const
{
    clear(error);
    const std::optional<QString> folder = identifier ? deckFolderPath(*identifier) : std::nullopt;
    if (!folder) {
        PMLOG_WARN(refusal);
        fail(error, generalSaveError(QStringLiteral("missing or unsafe deck identifier")));
    }
    return folder;
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed or interrupted
// save leaves the previous file at the path whole.
bool LWDeckStoreV1::saveAsJSON(const QJsonDocument& document, const QString& path, Error* error) const
{
    QSaveFile file(path);
    // Whatever is not an array takes the object branch; QJsonDocument::object() gives an empty
    // object for a document that holds none.
    const QByteArray data = document.isArray() ? lwCompactJSON(document.array()) : lwCompactJSON(document.object());
    // The order matters: open, write, then commit. The byte count catches a short write, and
    // without a successful commit the temporary file is dropped when `file` goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        const Error failure = fileError(path, file.errorString());
        PMLOG_WARN(QStringLiteral("Error saving file: %1. Error: %2").arg(path, failure.toString()));
        return fail(error, failure);
    }
    PMLOG_DEBUG(QStringLiteral("Saved file: %1").arg(path));
    return true;
}

// Splits the deck into two files, "deckinfo" first and "cards" second. Each file is replaced as a
// whole, but the two are not one transaction: when the cards fail, the new "deckinfo" is already
// in place.
bool LWDeckStoreV1::saveSerializedDeck(const std::optional<QJsonObject>& serializedDeck, Error* error) const
{
    clear(error);
    // An absent deck gives false with the error left cleared; the other failures below all fill it
    // in.
    if (!serializedDeck)
        return false;
    // A missing key yields an undefined value, so a missing, null or numeric identifier ends in
    // the same refusal as a string that gives no folder.
    const QJsonValue identifierValue = serializedDeck->value(QStringLiteral("identifier"));
    const std::optional<QString> folder
        = identifierValue.isString() ? deckFolderPath(identifierValue.toString()) : std::nullopt;
    if (!folder)
        return fail(error, generalSaveError(QStringLiteral("missing or unsafe deck identifier")));
    const QString identifier = identifierValue.toString();
    // mkpath also succeeds when the folder is already there, so a new deck and a saved-again deck
    // take the same way.
    if (!QDir().mkpath(*folder)) {
        const Error failure = fileError(*folder, QStringLiteral("The folder cannot be created."));
        PMLOG_WARN(
            QStringLiteral("Error creating folder for deck at path: %1. Error: %2").arg(*folder, failure.toString()));
        return fail(error, failure);
    }
    // The cards are removed from a copy. The caller's object stays as it was, and the cards are
    // stored in their own file only.
    QJsonObject info = *serializedDeck;
    info.remove(QStringLiteral("cards"));
    Error writeError;
    if (!saveAsJSON(QJsonDocument(info), *folder + QStringLiteral("/deckinfo"), &writeError)) {
        PMLOG_WARN(
            QStringLiteral("Error saving deck info for deck: %1. Error: %2").arg(identifier, writeError.toString()));
        // The caller gets the localized message with code 0, and the file error with its path and
        // reason stays reachable as the underlying error.
        Error failure
            = Error::make(kErrorDomain, 0, LWPersistenceLocalizedString(QStringLiteral("ErrorSavingDeckInfoFile")));
        failure.setUnderlyingError(writeError);
        return fail(error, failure);
    }
    const QJsonValue cards = serializedDeck->value(QStringLiteral("cards"));
    // The test short-circuits: without a cards array nothing is written and an earlier "cards"
    // file stays. `writeError` is then still empty, which is why the block below sets it first. An
    // empty array is valid and is saved.
    if (!cards.isArray()
        || !saveAsJSON(QJsonDocument(cards.toArray()), *folder + QStringLiteral("/cards"), &writeError)) {
        if (!cards.isArray()) {
            writeError = generalSaveError(QStringLiteral("no cards"));
            PMLOG_WARN(QStringLiteral("Object doesn't have JSON representation: %1").arg(QStringLiteral("cards")));
        }
        PMLOG_WARN(
            QStringLiteral("Error saving cards info for deck: %1. Error: %2").arg(identifier, writeError.toString()));
        Error failure
            = Error::make(kErrorDomain, 0, LWPersistenceLocalizedString(QStringLiteral("ErrorSavingDeckCardsFile")));
        failure.setUnderlyingError(writeError);
        return fail(error, failure);
    }
    return true;
}

// Deleting is only a rename inside the store, so the content stays and restoreDeckPendingDeletion
// can bring it back until pruneDeletedDecks runs.
bool LWDeckStoreV1::markDeckAsDeleted(const std::optional<QString>& identifier, Error* error) const
{
    const std::optional<QString> folder
        = deckFolderOrRefuse(identifier, QStringLiteral("Can't delete deck with no identifier specified."), error);
    if (!folder)
        return false;
    // A deck that is not there counts as deleted, so deleting the same deck twice returns true
    // both times.
    if (!QFileInfo(*folder).isDir()) {
        PMLOG_WARN(QStringLiteral("Won't delete deck %1, because it doesn't exist.").arg(*identifier));
        return true;
    }
    const QString marked = *folder + QLatin1Char('.') + kPendingDeleteExtension;
    // The rename does not replace a folder: while one marked earlier under the same identifier
    // remains, this fails and the deck keeps its place.
    if (!QDir().rename(*folder, marked)) {
        const Error failure
            = fileError(*folder, QStringLiteral("The deck folder cannot be renamed to %1.").arg(marked));
        PMLOG_WARN(QStringLiteral("Error marking deck as deleted: %1 Error: %2").arg(*identifier, failure.toString()));
        return fail(error, failure);
    }
    PMLOG_DEBUG(QStringLiteral("Marked deck %1 as deleted.").arg(*identifier));
    return true;
}

// The reverse rename of markDeckAsDeleted. Unlike there, a missing source is a failure: with no
// marked folder there is nothing to bring back.
bool LWDeckStoreV1::restoreDeckPendingDeletion(const std::optional<QString>& identifier, Error* error) const
{
    const std::optional<QString> folder
        = deckFolderOrRefuse(identifier, QStringLiteral("Can't restore deck with no identifier specified."), error);
    if (!folder)
        return false;
    const QString marked = *folder + QLatin1Char('.') + kPendingDeleteExtension;
    // QDir::rename never replaces: a deck folder made again since keeps its place.
    if (!QFileInfo(marked).isDir() || !QDir().rename(marked, *folder)) {
        const Error failure = fileError(marked, QStringLiteral("The deck marked as deleted cannot be moved back."));
        PMLOG_WARN(QStringLiteral("Deck couldn't be restored: %1 Error: %2").arg(marked, failure.toString()));
        return fail(error, failure);
    }
    PMLOG_DEBUG(QStringLiteral("Restored deck: %1").arg(*identifier));
    return true;
}

// Removes the marked decks for good; after that they cannot be restored. There is no result to
// check: a failure is logged and the loop goes on with the next folder.
void LWDeckStoreV1::pruneDeletedDecks() const
{
    QDir store(m_storePath);
    if (!store.exists() || !store.isReadable()) {
        PMLOG_WARN(QStringLiteral("Error listing decks marked for deletion: %1").arg(m_storePath));
        return;
    }
    // Links are left out, so the recursive removal starts only from real folders of the store.
    // Hidden is needed for folders whose name begins with a dot.
    const QFileInfoList entries
        = store.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // suffix() is the text after the last dot, so "a.b.pendingDelete" matches and
        // "pendingDelete" without a dot does not.
        if (entry.suffix() != kPendingDeleteExtension)
            continue;
        // A removal that stops halfway leaves the folder under its marked name, so the next prune
        // finds it and tries again.
        if (QDir(entry.filePath()).removeRecursively())
            PMLOG_DEBUG(QStringLiteral("Pruned deleted deck: %1").arg(entry.fileName()));
        else
            PMLOG_WARN(QStringLiteral("Error deleting deck: %1. Error: %2")
                           .arg(entry.filePath(), QStringLiteral("not everything could be removed")));
    }
}

// Gives the image folder of a deck that exists and never creates the deck itself. With `create`
// false it only looks, which suits readers; with true it makes the folder when the first image
// arrives.
std::optional<QString> LWDeckStoreV1::filesFolderOfExistingDeck(
    const std::optional<QString>& identifier, bool create) const
{
    const std::optional<QString> folder = identifier ? deckFolderPath(*identifier) : std::nullopt;
    if (!folder || !QFileInfo(*folder).isDir())
        return std::nullopt;
    const QString files = *folder + QLatin1Char('/') + kFiles;
    if (QFileInfo(files).isDir())
        return files;
    if (!create)
        return std::nullopt;
    // mkdir makes one level only. If the deck folder has gone since the test above, this fails
    // instead of bringing an empty deck back.
    if (!QDir().mkdir(files)) {
        PMLOG_WARN(QStringLiteral("Error creating attachments folder: %1 Error: %2")
                       .arg(files, QStringLiteral("the folder cannot be created")));
        return std::nullopt;
    }
    return files;
}

void LWDeckStoreV1::pruneImagesKeepingImagesWithIdentifiers(
    const std::optional<QStringList>& keep, const std::optional<QString>& deckIdentifier) const
{
    // No list means no pruning. An empty list is different: it makes every image a candidate, and
    // only the card text then holds one back.
    if (!keep)
        return;
    const std::optional<QString> files = filesFolderOfExistingDeck(deckIdentifier, false);
    if (!files)
        return;
    // The card text is always consulted: an image the cards still mention stays, whatever the caller
    // thinks is in use, so a stale keep list never loses a picture.
    const QString cardsPath = *deckFolderPath(*deckIdentifier) + QStringLiteral("/cards");
    QString reason;
    // Cards that cannot be read end the whole prune, because without their text the second check
    // on each image could not be made.
    const std::optional<QByteArray> cardsData = lwReadFileBounded(cardsPath, kLWLegacyMaximumJSONBytes, &reason);
    if (!cardsData) {
        PMLOG_WARN(QStringLiteral("Error reading cards file: %1 Error: %2").arg(cardsPath, reason));
        return;
    }
    const QString cardText = QString::fromUtf8(*cardsData);
    QDir dir(*files);
    if (!dir.isReadable()) {
        PMLOG_WARN(
            QStringLiteral("Error listing deck files for: %1 Error: %2").arg(*files, QStringLiteral("not readable")));
        return;
    }
    PMLOG_DEBUG(QStringLiteral("Still referenced image identifiers: %1").arg(keep->join(QStringLiteral(", "))));
    // Only files are listed, so a subfolder is left alone.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        // Everything before the last dot: "a.b.png" gives "a.b". The keep list is therefore
        // matched without extensions.
        const QString imageIdentifier = file.completeBaseName();
        if (keep->contains(imageIdentifier))
            continue;
        PMLOG_DEBUG(QStringLiteral("Deleting unreferenced image: %1").arg(file.fileName()));
        // The empty test is needed for a file such as ".png", whose base name is empty: every text
        // contains the empty string, so the file would otherwise always be kept. The plain
        // substring search errs towards keeping: image "12" stays when the cards hold "123".
        if (!imageIdentifier.isEmpty() && cardText.contains(imageIdentifier)) {
            PMLOG_WARN(QStringLiteral("Won't remove image that is still referenced! Image: %1 deck: %2")
                           .arg(file.fileName(), *deckIdentifier));
            continue;
        }
        if (!QFile::remove(file.filePath()))
            PMLOG_WARN(QStringLiteral("Error removing unreferences image: %1 Error: %2")
                           .arg(file.filePath(), QStringLiteral("cannot be removed")));
    }
}

// Returns the stored file name, not its path. An image already stored under that name is replaced,
// since the commit overwrites it.
std::optional<QString> LWDeckStoreV1::attachImageData(const std::optional<QByteArray>& data,
    const std::optional<QString>& fileExtension, const std::optional<QString>& deckIdentifier,
    const std::optional<QString>& baseName) const
{
    if (!data || !fileExtension || !deckIdentifier || !baseName)
        return std::nullopt;
    // Only the extension is trimmed: "img1" with " png " gives "img1.png". The name is checked
    // after joining, so base name and extension are both covered.
    const QString extension = fileExtension->trimmed();
    const QString fileName = *baseName + QLatin1Char('.') + extension;
    if (extension.isEmpty() || baseName->isEmpty() || !FileWrapper::isSafeFileName(fileName)
        || !deckExistsWithIdentifier(deckIdentifier))
        return std::nullopt;
    const std::optional<QString> files = filesFolderOfExistingDeck(deckIdentifier, true);
    if (!files)
        return std::nullopt;
    const QString path = *files + QLatin1Char('/') + fileName;
    QSaveFile file(path);
    // Empty data passes, since 0 bytes written equals size 0, and an empty file is stored.
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit()) {
        PMLOG_WARN(QStringLiteral("Error adding image attachment data of %1 bytes to: %2 Error: %3")
                       .arg(data->size())
                       .arg(path, file.errorString()));
        return std::nullopt;
    }
    PMLOG_DEBUG(QStringLiteral("Added image attachment data of %1 bytes to: %2").arg(data->size()).arg(fileName));
    return fileName;
}

// A move, so after success nothing is left at the source path. If the name is already taken in the
// deck, the result is false and the source stays.
bool LWDeckStoreV1::moveImageAtPath(
    const std::optional<QString>& path, const std::optional<QString>& deckIdentifier) const
{
    if (!path || !deckExistsWithIdentifier(deckIdentifier))
        return false;
    const std::optional<QString> files = filesFolderOfExistingDeck(deckIdentifier, true);
    if (!files)
        return false;
    // Only the last part of the source path is used, so the image lands directly in the deck's
    // image folder.
    const QString destination = *files + QLatin1Char('/') + QFileInfo(*path).fileName();
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(*path, destination)) {
        PMLOG_WARN(QStringLiteral("Error importing image from: %1 to: %2 Error: %3")
                       .arg(*path, destination, QStringLiteral("cannot be moved")));
        return false;
    }
    return true;
}

// The name is checked before it becomes part of a path. The folder is looked up without creating
// it, so asking about an attachment leaves the deck unchanged.
std::optional<QString> LWDeckStoreV1::pathForExistingAttachment(
    const std::optional<QString>& fileName, const std::optional<QString>& deckIdentifier) const
{
    if (!fileName || !FileWrapper::isSafeFileName(*fileName))
        return std::nullopt;
    const std::optional<QString> files = filesFolderOfExistingDeck(deckIdentifier, false);
    if (!files)
        return std::nullopt;
    const QString path = *files + QLatin1Char('/') + *fileName;
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone counts as missing.
    return info.exists() && !info.isDir() ? std::optional<QString>(path) : std::nullopt;
}

bool LWDeckStoreV1::hasAttachmentWithName(
    const std::optional<QString>& fileName, const std::optional<QString>& deckIdentifier) const
{
    return pathForExistingAttachment(fileName, deckIdentifier).has_value();
}

// Nothing when the deck or its image folder is missing or unreadable, but an empty list when the
// folder is merely empty. Subfolders are listed too, and the names come sorted.
std::optional<QStringList> LWDeckStoreV1::_listDeckImageFileNames(const QString& deckIdentifier) const
{
    const std::optional<QString> files = filesFolderOfExistingDeck(deckIdentifier, false);
    if (!files || !QDir(*files).isReadable())
        return std::nullopt;
    return QDir(*files).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
