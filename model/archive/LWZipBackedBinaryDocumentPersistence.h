#pragma once
// LWZipBackedBinaryDocumentPersistence: the storage object of one open deck document, a zip archive
// whose contents are the package of LWCBinaryDocumentPersistence.
//
// Opening reads the archive lazily (LWZipBackedFileWrapper): only "Data/Version" and "All
// cards.lwick", images when asked for. The archive is unpacked into a private folder under the
// user's cache folder (QStandardPaths::CacheLocation, else the temporary folder; named
// "<UPPER-CASE UUID>.bundle", a new name for each unpacking) only when the attachments must change on
// disk: at an attachment change, sharing URL, or prune with something to prune, and at a save that
// cannot copy from the archive (below). From then on that copy answers, is kept up to date in place
// (a save rewrites only the changed files), and every save rebuilds the whole archive from it and the
// deck's "All cards.lwick", which goes into the archive from memory: the copy, a cache that a crash
// discards, does not hold that file once the first save is done.
//
// Saving without unpacking: while the attachments are those of the opened archive, a save writes the
// new "All cards.lwick" (and "Data/Version" and the how-to file where the archive lacks them) and
// copies every other entry as it is stored, from the opened archive at the first save and from the
// archive the save before wrote after that (LWZipWriter::createZipFileFromArchive). The opened
// archive qualifies when the file at originalContentsURL is still the file that was opened (device,
// inode, size, modification time) and its central directory passes LWZipCopySource's checks,
// whoever wrote it; its entries' CRCs are checked while they are copied. Otherwise, or when that
// build fails, the save unpacks the archive held open since the read and rebuilds from the copy as
// before, with the cards already encoded.
//
// Our attachments come from what we read: the copy is always unpacked from the archive held open
// since the read (which stays readable after the file at its path is replaced), and from the file at
// originalContentsURL only when nothing was read from an archive. A file that another program put at
// the document's path is never unpacked into our deck; when the save may replace only the file it
// knows (fileToReplace), a changed copy source or target is a conflict that fails the save.
//
// States: opened (readOnlyPersistence over the archive; saves copy from the archives) -> unpacked
// (packageBackedPersistence over the copy, taking over the encoded cards; readOnlyPersistence stays
// unless the copy was restored from the held archive because the document file had gone) -> a new
// read deletes the copy -> closing deletes everything. A new, never saved deck has neither object
// until its first save or attachment.
//
// A save (writeDeck) encodes the deck into the copy, tells the delegate that the user may go on, and
// then rebuilds the archive at the target (LWZipWriter: temporary file beside it, flushed, checked
// to be a deck that reading accepts (LWDeckArchiveCheck), renamed over it, so the old file stays
// whole when the rebuild or the check fails). Reading and saving first remove the temporary files
// that killed saves left beside the document (lwzip::removeStaleTemporaryFilesBeside), never one a
// live save still holds locked. Saves run one at a time; a read and
// closeAndRemoveCachedFile wait for a running rebuild before they touch the copy. The object keeps
// its writer from save to save, so a rebuild copies the entries whose files in the copy did not
// change from the archive it wrote last, and the encoded cards (LWCBinaryDocumentPersistence), so
// only changed cards are encoded again (a full read keeps the records it decoded as such, so the
// first save after opening encodes only what changed too).
//
// Errors, domain "LWPersistenceErrorDomain": -1 or 260 (no file) with minizip's reason as description
// when the archive cannot be opened; -1 with a recovery suggestion ("Cached document already exists:
// %@", "Error decompressing document at URL: %@", "Error compressing document to URL: %@"). Errors of
// the package format, the unpacker and the folder writing are passed on unchanged.
//
// Threads: every member may be called from any thread. writeDeck runs on the document's saving thread;
// until it calls the delegate it holds the object's state lock, so the main thread's attachment
// operations and the attachment URL handler's reads wait for the encoding and never see a half-written
// copy; the archive rebuild after that reads only the folder on disk and holds only the save lock.
// The delegate is called on the saving thread and must not wait for the main thread.
// Ownership: the object owns both persistence objects and the copy's folder; the destructor deletes
// the copy. The delegate is not owned.

#include "Error.h"
#include "FileIdentity.h"
#include "LWCBinaryDocumentPersistence.h"
#include "LWCUserDocumentSettings.h"
#include "LWDeck.h"
#include "LWZipWriter.h"

#include <QByteArray>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class LWZipCopySource;
class LWZipReadArchive;

// Implemented by the deck document.
class LWZipBackedBinaryDocumentPersistenceDelegate {
public:
    virtual ~LWZipBackedBinaryDocumentPersistenceDelegate() = default;
    // Called once per save on the saving thread, after the unpacked copy is written and before the
    // archive is rebuilt: the document lets the user go on working.
    virtual void isReadyToUnblockUserInteractionNow() = 0;
};

class LWZipBackedBinaryDocumentPersistence {
public:
    LWZipBackedBinaryDocumentPersistence();
    // Waits for a running save and deletes the unpacked copy.
    ~LWZipBackedBinaryDocumentPersistence();
    LWZipBackedBinaryDocumentPersistence(const LWZipBackedBinaryDocumentPersistence&) = delete;
    LWZipBackedBinaryDocumentPersistence& operator=(const LWZipBackedBinaryDocumentPersistence&) = delete;

    // Reads the whole deck from the archive at the local file URL, deleting an unpacked copy of an
    // earlier read first. Settings go to `outUserDocumentSettings` when given. Unusable entries
    // (LWZipArchive::unusableEntryReason) are left out, on reading and on unpacking alike, so the
    // next save writes the deck without them; skippedEntryNames lists them.
    std::shared_ptr<LWDeck> readFromURL(
        const QUrl& url, std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings, Error* error = nullptr);
    // The same read in two steps (LWCBinaryDocumentPersistence::readDeckWithoutCardsFromFileWrapper):
    // the deck without its top-level cards, and a decoder of its card section that holds what it
    // needs of this object. The document must not save or read again before the decoder has run.
    using CardSectionDecoder
        = std::function<std::optional<LWCardList>(qsizetype, const std::function<void(LWCardList)>&, int, Error*)>;
    std::shared_ptr<LWDeck> readDeckWithoutCardsFromURL(const QUrl& url,
        std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings, CardSectionDecoder* decoder,
        Error* error = nullptr);
    // The deck's metadata only (no cards); leaves an unpacked copy alone.
    std::shared_ptr<LWDeck> readDeckMetadataFromURL(const QUrl& url, Error* error = nullptr);

    // Saves the deck and the settings and rebuilds the archive at `toURL` (a local file URL).
    // `originalContentsURL` is where the document's archive is now (nothing for a never saved
    // document). `ofType` is not used. False with an error on any failure.
    // `fileToReplace`, when given, is the file the save may replace at `toURL` (as the document read
    // or saved it): when the file there is another one, before the rebuild or right before the
    // rename, nothing is written over it and the save fails with `targetChanged` set; the other
    // file's entries are never read. `written` receives the identity of the archive put at `toURL`.
    bool writeDeck(const std::shared_ptr<LWDeck>& deck, const LWCUserDocumentSettings* userDocumentSettings,
        const QUrl& toURL, const QString& ofType, const std::optional<QUrl>& originalContentsURL,
        LWZipBackedBinaryDocumentPersistenceDelegate* delegate, Error* error = nullptr,
        const std::optional<FileIdentity>& fileToReplace = std::nullopt, bool* targetChanged = nullptr,
        FileIdentity* written = nullptr);

    // Attachments: answered by the unpacked copy when there is one, else by the archive.
    bool hasCardAttachmentWithName(const std::optional<QString>& fileName) const;
    std::optional<QByteArray> dataForAttachmentWithName(const std::optional<QString>& fileName) const;
    // Unpack first when needed (from originalContentsURL); when that fails they do nothing. A name
    // that is no safe entry name below "Data/Files" (LWZipArchive::isSafeEntryName) is not added.
    void addNewAttachmentWithData(const std::optional<QByteArray>& data, const std::optional<QString>& fileName);
    void removeAttachmentWithName(const std::optional<QString>& fileName);
    // Removes the attachments the list lacks; a document whose archive holds nothing to prune is not
    // unpacked. The caller keeps in the list every name an undoable change may bring back.
    void pruneAttachmentsOnlyKeepingFilesWithNames(const std::optional<QStringList>& fileNamesToKeep);
    // The attachment's file inside the unpacked copy (prepared first when needed); nothing for no or
    // an unsafe name, or when the copy cannot be made. `documentURL` is not used.
    std::optional<QUrl> fileURLforSharingAttachmentWithFileName(
        const std::optional<QString>& fileName, const QUrl& documentURL);

    // Waits for a running save, deletes the unpacked copy and forgets everything. The document calls
    // it when it closes.
    void closeAndRemoveCachedFile();

    // Where unpacked copies go: the user's cache folder for the program, else the temporary folder;
    // always an absolute path.
    static QString cachedFilePackagesFolder();
    // Lets tests make the archive rebuild fail at a step (LWZipWriter::setStepHookForTesting).
    LWZipWriter& zipWriterForTesting() { return m_zipWriter; }

    static const QString& flashcardsDocumentFileExtension();
    static const QString& flashcardsDocumentUTI();
    // Whether an archive entry path begins with the attachment folder's path "Data/Files".
    static bool isEntryForCardImage(const QString& entryPath);

    // State, as copies taken under the lock (for the document and tests).
    std::optional<QUrl> originalContentsURL() const;
    std::optional<QUrl> cachedFilePackageURL() const;
    // The display names of the entries the last full read left out (empty before any read).
    QStringList skippedEntryNames() const;
    std::shared_ptr<LWCBinaryDocumentPersistence> readOnlyPersistence() const;
    std::shared_ptr<LWCBinaryDocumentPersistence> packageBackedPersistence() const;

private:
    // Runs with both locks held: whether the save may copy the entries from an archive instead of
    // unpacking; `source` is set when that archive is the opened one, checked.
    bool _canSaveByCopyingArchive(std::unique_ptr<LWZipCopySource>& source);
    // Runs with m_stateMutex held.
    bool _initializeCachedUnzippedVersionOfDocumentAtURL(const std::optional<QUrl>& url, Error* error);
    // Reads the unpacked folder fully with `persistence`, giving it its tree.
    static bool readUnpackedFolder(LWCBinaryDocumentPersistence& persistence, const QString& folder, Error* error);
    static bool _unzip(const LWZipReadArchive& archive, const QUrl& toURL, Error* error);
    static QUrl _temporaryCachedFilePackageURL();
    void _removeCachedFile();
    static void _setOutError(Error* error, const std::optional<QString>& localizedRecoverySuggestion);
    // The persistence object that answers attachment lookups.
    std::shared_ptr<LWCBinaryDocumentPersistence> answeringPersistence() const;

    // Held for a whole save and by whatever must not run during an archive rebuild.
    mutable QMutex m_saveMutex;
    // Guards the four references and both trees; recursive because preparation runs inside the
    // operations that need it.
    mutable QRecursiveMutex m_stateMutex;

    std::optional<QUrl> m_originalContentsURL;
    std::shared_ptr<LWCBinaryDocumentPersistence> m_readOnlyPersistence;
    std::optional<QUrl> m_cachedFilePackageURL;
    std::shared_ptr<LWCBinaryDocumentPersistence> m_packageBackedPersistence;
    QStringList m_skippedEntryNames;
    // Guarded by m_saveMutex.
    LWZipWriter m_zipWriter;
};
