#pragma once
// LWDeckDocument: one study-deck package of the second version on disk ("<deck id>.studydeck"), its
// deck and its persistence (LWCDeckDocumentPersistence). The upgrades use it to write new packages
// from old libraries and to read packages before they become current deck documents.
//
// A save replaces the package folder as a whole: the tree is written into a hidden sibling folder,
// which is then exchanged with the package (renameat2 RENAME_EXCHANGE; where the file system lacks
// it, the old package is renamed aside first), so a crash leaves the old package or the new one,
// never a mix; the file system is synced once before the exchange, not file by file. After each
// save the preview sidecar is written beside the package (its failure only logs).
//
// Linux has no file coordination or presenters: reads and writes are plain file operations on the
// caller's thread. The calls are synchronous; one thread at a time uses a document. Close a document
// (saveAndClose or discardChangesAndClose) before destroying it.

#include "Error.h"
#include "LWCDeckDocumentPersistence.h"
#include "LWDeck.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class LWDeckDocument {
public:
    explicit LWDeckDocument(QUrl fileURL);
    ~LWDeckDocument();
    LWDeckDocument(const LWDeckDocument&) = delete;
    LWDeckDocument& operator=(const LWDeckDocument&) = delete;

    static QString deckDocumentPathExtension() { return LWCDeckDocumentPersistence::defaultPathExtension(); }
    static QString deckPreviewPathExtension() { return LWCDeckDocumentPersistence::defaultPreviewPathExtension(); }
    // "<identifier>.studydeck".
    static QString fileNameForDeckIdentifier(const QString& identifier);

    const QUrl& fileURL() const { return m_fileURL; }
    bool isOpen() const { return m_isOpen; }
    bool isNewDocument() const { return m_isNewDocument; }
    const std::shared_ptr<LWDeck>& deck() const { return m_deck; }
    // The persistence, its tree current with the package on disk (after a save it is read again
    // from the new package when first needed).
    LWCDeckDocumentPersistence& persistence();
    const std::optional<Error>& readError() const { return m_readError; }

    // Takes the deck as a new package's contents (the whole package is written at the next save).
    // An open document keeps its deck (logged).
    void openNewDocumentWithDeck(std::shared_ptr<LWDeck> deck);
    // Reads the package; the deck identifier is the file name without its extension. True when open.
    bool synchronousOpenExistingDocument(Error* error = nullptr);

    void addNewAttachmentWithData(const QByteArray& data, const QString& fileName);

    // Whether a save syncs the file system before the new package takes the old one's place (yes by
    // default). A caller that writes many packages may turn it off and call lwSyncFileSystemOf once
    // before it relies on them.
    void setSyncsFileSystem(bool syncs) { m_syncsFileSystem = syncs; }

    // Writes the package a save would write into its hidden sibling folder now, so that callers that
    // save many packages can do this part side by side; the next saveAndClose only puts it in place.
    // The deck and the attachments must not change in between. No logging; false with the error.
    bool stageSave(Error* error = nullptr);
    // Writes unsaved changes, then closes. On a failed write the document stays open (false).
    bool saveAndClose(Error* error = nullptr);
    // Closes without writing anything (a staged package is removed).
    void discardChangesAndClose();

private:
    bool write(Error* error);
    bool writeStaging(Error* error);
    void writePreview();

    QUrl m_fileURL;
    bool m_isOpen = false;
    bool m_isNewDocument = false;
    std::shared_ptr<LWDeck> m_deck;
    LWCDeckDocumentPersistence m_persistence;
    std::optional<Error> m_readError;
    bool m_syncsFileSystem = true;
    bool m_treeNeedsReading = false;
    QString m_stagingPath; // a package written by stageSave, not yet in place
};

// Puts everything written so far to the file system that holds `path` on the disk (syncfs).
bool lwSyncFileSystemOf(const QString& path);

// Replaces the folder at `target` by the folder at `replacement` in one step where the file system
// allows it (the old folder then goes); a missing target is simply renamed into place. False with
// errno set when neither works; `replacement` is then left where it was.
bool lwReplaceFolderAtomically(const QString& replacement, const QString& target);
