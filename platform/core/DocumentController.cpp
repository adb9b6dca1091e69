/*
 * Makes, opens, tracks and closes documents. The functions that open a document or bring back an
 * autosave share one path: find the type, let its factory make the object, have an init call fill
 * it, then hand it to addDocument. Until that last step a unique_ptr holds the document, so a
 * failure on the way destroys it and leaves the open list untouched. A document leaves through its
 * closed signal, which leads to documentClosed. The recent paths are not cached here: they are
 * read from the defaults and written back whole.
 */
#include "DocumentController.h"

#include "SystemLog.h"
#include "UntitledAutosave.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString absolutePath(const QString& path)
{
    // Works on the text of the path, so the file need not exist: "/a/b/../c" becomes "/a/c". Links
    // are not resolved here.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Two spellings of one file (relative, "..", a symbolic link) give the same key.
QString identityKey(const QString& path)
{
    // canonicalFilePath is empty for a file that does not exist, so such a path falls back to its
    // cleaned absolute form. The key therefore depends on what is on disk now, and callers compute
    // it anew for each comparison instead of storing it.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? absolutePath(path) : canonical;
}

Error unknownTypeError(const QString& description, const QString& path)
{
    Error error = Error::make(Document::kErrorDomain, DocumentController::kUnknownTypeError, description);
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}

} // namespace

DocumentController::DocumentController(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

DocumentController::~DocumentController()
{
    // Must happen in this body: closing a document leads to documentClosed, which uses
    // m_documents, and that member is gone once the QObject base deletes its children.
    closeAllDocumentsAndWait();
}

DocumentController& DocumentController::sharedInstance()
{
    // Held by pointer, so no destructor runs at exit and the closing done there does not happen
    // for this instance. Quitting needs an explicit closeAllDocumentsAndWait.
    static DocumentController* shared = new DocumentController(UserDefaults::standard());
    return *shared;
}

void DocumentController::registerDocumentType(const QString& type, const QStringList& fileExtensions, Factory factory)
{
    // Registering a type again replaces its factory but keeps its place, so the default type stays
    // the same.
    if (!m_types.contains(type))
        m_types.append(type);
    m_factories.insert(type, std::move(factory));
    // An extension belongs to one type; when two types claim it, the later registration wins.
    for (const QString& extension : fileExtensions)
        m_typesByExtension.insert(extension.toLower(), type);
}

std::optional<QString> DocumentController::defaultType() const
{
    if (m_types.isEmpty())
        return std::nullopt;
    return m_types.first();
}

QStringList DocumentController::fileExtensionsForType(const QString& type) const
{
    // Sorting matters beyond display: giveUntitledAutosave takes the first entry, which would
    // otherwise vary with the hash. For "txt" and "md" it is "md".
    QStringList extensions;
    for (auto it = m_typesByExtension.constBegin(); it != m_typesByExtension.constEnd(); ++it)
        if (it.value() == type)
            extensions.append(it.key());
    extensions.sort(); // the hash has no order of its own
    return extensions;
}

std::optional<QString> DocumentController::typeForContentsOfURL(const QString& path, Error* error) const
{
    // Only the part after the last dot counts, in lower case as it was registered: "Plan.tar.GZ"
    // is looked up as "gz". The file itself is not touched.
    const auto it = m_typesByExtension.constFind(QFileInfo(path).suffix().toLower());
    if (it == m_typesByExtension.constEnd()) {
        setOutError(error,
            unknownTypeError(
                QCoreApplication::translate("DocumentController", "The file is not of a kind this application opens."),
                path));
        return std::nullopt;
    }
    return *it;
}

std::unique_ptr<Document> DocumentController::makeDocument(const QString& type, Error* error) const
{
    const auto it = m_factories.constFind(type);
    // An unregistered type and a factory that returns null end in the same error.
    std::unique_ptr<Document> document = it == m_factories.constEnd() ? nullptr : (*it)();
    if (!document) {
        setOutError(error,
            unknownTypeError(
                QCoreApplication::translate("DocumentController", "No document can be made of this type."), type));
        return nullptr;
    }
    document->setAutosavingDelay(m_autosavingDelay);
    return document;
}

Document* DocumentController::openDocumentWithContentsOfURL(const QString& path, Error* error)
{
    // Asked before the file and type checks, so a document that is already open is found even when
    // its file has since been deleted.
    if (Document* open = documentForURL(path)) {
        noteNewRecentDocumentURL(path);
        return open;
    }
    // A file that is not there (a recent deck deleted since) is an error of opening, not a document
    // that failed to read.
    if (!QFileInfo(path).isFile()) {
        setOutError(error,
            Error::make(Document::kErrorDomain, Document::kFileReadNoSuchFileError,
                QStringLiteral("The file “%1” couldn’t be opened because there is no such file.")
                    .arg(QFileInfo(path).fileName())));
        return nullptr;
    }
    const std::optional<QString> type = typeForContentsOfURL(path, error);
    if (!type)
        return nullptr;
    std::unique_ptr<Document> document = makeDocument(*type, error);
    if (!document || !document->initWithContentsOfURL(path, *type, error))
        return nullptr;
    // The plain pointer is taken before the move, which empties the unique_ptr.
    Document* opened = document.get();
    addDocument(std::move(document));
    // Reached only after a successful read, so a failed opening does not enter the recent list.
    noteNewRecentDocumentURL(path);
    return opened;
}

Document* DocumentController::openUntitledDocumentOfType(const QString& type, Error* error)
{
    std::unique_ptr<Document> document = makeDocument(type, error);
    if (!document || !document->initWithType(type, error))
        return nullptr;
    // Comes after the init call because the autosave's extension is chosen from the document's
    // fileType().
    giveUntitledAutosave(*document);
    Document* opened = document.get();
    addDocument(std::move(document));
    return opened;
}

Document* DocumentController::duplicateDocumentWithContentsOfURL(
    const QString& path, const std::optional<QString>& displayName, Error* error)
{
    const std::optional<QString> type = typeForContentsOfURL(path, error);
    if (!type)
        return nullptr;
    std::unique_ptr<Document> document = makeDocument(*type, error);
    // The absent first argument leaves the copy without a file of its own. Unlike opening, no open
    // document is looked for, so one file can be duplicated repeatedly.
    if (!document || !document->initForURL(std::nullopt, path, *type, error))
        return nullptr;
    document->setDisplayName(displayName);
    giveUntitledAutosave(*document);
    Document* duplicate = document.get();
    addDocument(std::move(document));
    return duplicate;
}

void DocumentController::giveUntitledAutosave(Document& document) const
{
    if (!m_untitledAutosaveFolder)
        return;
    // The extension counts on the way back too: reopenUntitledAutosaves finds the type from the
    // extension of the autosave's path.
    const QStringList extensions = fileExtensionsForType(document.fileType());
    std::unique_ptr<UntitledAutosave> autosave = UntitledAutosave::reserve(
        *m_untitledAutosaveFolder, extensions.isEmpty() ? QStringLiteral("autosave") : extensions.first());
    // A failed reservation is logged but does not fail the opening.
    if (!autosave)
        systemLogLine(QStringLiteral("DocumentController: no autosave place for %1 in %2")
                          .arg(document.displayName(), *m_untitledAutosaveFolder));
    document.setUntitledAutosave(std::move(autosave));
}

QList<Document*> DocumentController::reopenUntitledAutosaves()
{
    QList<Document*> reopened;
    if (!m_untitledAutosaveFolder)
        return reopened;
    for (std::unique_ptr<UntitledAutosave>& autosave : UntitledAutosave::claimOrphans(*m_untitledAutosaveFolder)) {
        Error error;
        const std::optional<QString> type = typeForContentsOfURL(autosave->path(), &error);
        // A missing type gives a null document, and the next check tests the document first, so
        // *type is not read when absent.
        std::unique_ptr<Document> document = type ? makeDocument(*type, &error) : nullptr;
        if (!document || !document->initForURL(std::nullopt, autosave->path(), *type, &error)) {
            systemLogLine(QStringLiteral("DocumentController: cannot reopen the autosave %1: %2")
                              .arg(autosave->path(), error.toString()));
            // One unreadable autosave does not stop the others from being reopened.
            continue;
        }
        // The autosave holds changes that were never saved to a file of the user's.
        document->updateChangeCount(DocumentChangeType::ChangeDone);
        // The claimed autosave itself is handed on, after its path has served for reading, so no
        // second place is reserved through giveUntitledAutosave.
        document->setUntitledAutosave(std::move(autosave));
        reopened.append(document.get());
        addDocument(std::move(document));
    }
    return reopened;
}

void DocumentController::addDocument(std::unique_ptr<Document> document)
{
    // From here the QObject parent owns the document, not the unique_ptr.
    Document* added = document.release();
    added->setParent(this);
    // Needed for documents made elsewhere, which did not pass through makeDocument.
    added->setAutosavingDelay(m_autosavingDelay);
    m_documents.append(added);
    connect(added, &Document::closed, this, [this, added] { documentClosed(added); });
}

void DocumentController::documentClosed(Document* document)
{
    // A repeated closed signal finds no entry and stops here. The entry goes at once, so
    // documentForURL cannot return a document waiting for deletion.
    if (!m_documents.removeOne(document))
        return;
    // The document may be inside its own close() or signal emission: delete it afterwards.
    document->deleteLater();
}

Document* DocumentController::documentForURL(const QString& path) const
{
    const QString key = identityKey(path);
    // Untitled documents have no path and are passed over.
    for (Document* document : m_documents) {
        if (document->filePath() && identityKey(*document->filePath()) == key)
            return document;
    }
    return nullptr;
}

void DocumentController::setAutosavingDelay(std::chrono::milliseconds delay)
{
    m_autosavingDelay = delay;
    for (Document* document : std::as_const(m_documents))
        document->setAutosavingDelay(delay);
}

QStringList DocumentController::recentDocumentURLs() const
{
    // Entries that are not strings are skipped, and a missing list reads as empty. Whether the
    // files still exist is not checked.
    QStringList paths;
    for (const QVariant& entry : m_defaults.arrayForKey(kRecentDocumentsKey).value_or(QVariantList()))
        if (entry.typeId() == QMetaType::QString)
            paths.append(entry.toString());
    return paths;
}

void DocumentController::noteNewRecentDocumentURL(const QString& path)
{
    const QString absolute = absolutePath(path);
    const QString key = identityKey(absolute);
    // The new path goes first and counts towards the limit of 10. With 10 other files known, the
    // first 9 are kept and the oldest drops out; if the file was already listed, its old entry is
    // left out instead and the other 9 stay.
    QVariantList paths { absolute };
    for (const QString& known : recentDocumentURLs()) {
        if (paths.size() == kMaximumRecentDocumentCount)
            break;
        if (identityKey(known) != key)
            paths.append(known);
    }
    m_defaults.setObject(kRecentDocumentsKey, paths);
}

void DocumentController::clearRecentDocuments()
{
    m_defaults.removeObjectForKey(kRecentDocumentsKey);
}

bool DocumentController::closeAllDocumentsAndWait()
{
    bool savedEverything = true;
    // close() removes each document from m_documents.
    const QList<Document*> open = m_documents;
    // close() stands left of && so that it runs for the remaining documents even after one has
    // failed: results true, false, true give false, with all three closed.
    for (Document* document : open)
        savedEverything = document->close() && savedEverything;
    return savedEverything;
}
