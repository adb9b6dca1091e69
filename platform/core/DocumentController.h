#pragma once
// DocumentController: the open documents of the application, and the recent documents.
//
// Documents are made by factories registered per document type; a file's type comes from its
// extension (case-insensitive). There is at most one open document per file: opening a path that
// is open answers the document already open (paths are compared after making them absolute and
// resolving symbolic links). documents() lists the open documents in the order they were added.
//
// Recent documents: a list of absolute paths kept in the user defaults under kRecentDocumentsKey,
// newest first, without duplicates, at most kMaximumRecentDocumentCount entries. Opening a file
// notes it; the shell notes files saved under a new name.
//
// Untitled autosaves: with setUntitledAutosaveFolder, every untitled document the controller makes
// (new or a copy) gets an UntitledAutosave in that folder, so its changes survive a crash;
// reopenUntitledAutosaves brings back those that no running process owns.
//
// Ownership: the controller owns the documents added to it. A document that closes (close()) is
// removed from the list at once and deleted later from the event loop. Destroying the controller
// closes the documents that are still open.
//
// Threads: main thread only. The shared instance is never destroyed and keeps its recent list in
// UserDefaults::standard(); other instances (tests) get defaults of their own.

#include "Document.h"
#include "Error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class UserDefaults;

class DocumentController : public QObject {
    Q_OBJECT
public:
    static inline const QString kRecentDocumentsKey = QStringLiteral("DocumentControllerRecentDocumentPaths");
    static constexpr int kMaximumRecentDocumentCount = 10;
    static constexpr qint64 kUnknownTypeError = 256; // with Document::kErrorDomain

    using Factory = std::function<std::unique_ptr<Document>()>;

    explicit DocumentController(UserDefaults& defaults, QObject* parent = nullptr);
    ~DocumentController() override;

    static DocumentController& sharedInstance();

    // `type` is made by `factory`; files whose extension is one of `fileExtensions` have `type`.
    void registerDocumentType(const QString& type, const QStringList& fileExtensions, Factory factory);
    std::optional<QString> typeForContentsOfURL(const QString& path, Error* error = nullptr) const;
    // The registered types in the order of their first registration; the first is the type of new
    // documents (absent while none is registered).
    QStringList documentTypes() const { return m_types; }
    std::optional<QString> defaultType() const;
    QStringList fileExtensionsForType(const QString& type) const;

    // The open document for `path`, else a new one read from it (added and noted as recent), else
    // nullptr with the error of the type lookup or of the read.
    Document* openDocumentWithContentsOfURL(const QString& path, Error* error = nullptr);
    // A new untitled document of `type`, added; nullptr with an error for an unknown type.
    Document* openUntitledDocumentOfType(const QString& type, Error* error = nullptr);
    // A new untitled document read from the file at `path`, shown as `displayName` when one is given,
    // added; nullptr with the error of the type lookup or of the read. The file is only read.
    Document* duplicateDocumentWithContentsOfURL(
        const QString& path, const std::optional<QString>& displayName, Error* error = nullptr);
    // Takes a document made elsewhere (its path must not be open already).
    void addDocument(std::unique_ptr<Document> document);

    // Untitled documents made from now on autosave their changes into `folder` (absent: not at all).
    void setUntitledAutosaveFolder(const std::optional<QString>& folder) { m_untitledAutosaveFolder = folder; }
    std::optional<QString> untitledAutosaveFolder() const { return m_untitledAutosaveFolder; }
    // Opens every autosave of an untitled document in the folder that no running process owns, as an
    // untitled document holding those changes (edited, so they are saved or discarded, never lost),
    // added; it keeps autosaving there. Autosaves that cannot be read stay on disk.
    QList<Document*> reopenUntitledAutosaves();

    QList<Document*> documents() const { return m_documents; }
    Document* documentForURL(const QString& path) const;

    // Every open document gets this autosaving delay, and so do documents added later.
    std::chrono::milliseconds autosavingDelay() const { return m_autosavingDelay; }
    void setAutosavingDelay(std::chrono::milliseconds delay);

    QStringList recentDocumentURLs() const;
    void noteNewRecentDocumentURL(const QString& path);
    void clearRecentDocuments();

    // Closes every open document: each waits for its running save and saves its unsaved changes
    // (used at quit). False when some document closed with changes that could not be saved.
    bool closeAllDocumentsAndWait();

private:
    std::unique_ptr<Document> makeDocument(const QString& type, Error* error) const;
    void documentClosed(Document* document);
    void giveUntitledAutosave(Document& document) const;

    UserDefaults& m_defaults;
    QStringList m_types;
    QHash<QString, Factory> m_factories; // by type
    QHash<QString, QString> m_typesByExtension; // lower-case extension → type
    QList<Document*> m_documents;
    std::optional<QString> m_untitledAutosaveFolder;
    std::chrono::milliseconds m_autosavingDelay = Document::kDefaultAutosavingDelay;
};
