// Unpacked copies of deck documents ("<UUID>.bundle" in the cache folder) outlive a crash. The
// sweep at start-up deletes those that no live document of this process uses and that nothing has
// touched for a while (another running instance may still use a young one).

#include "LWFlashcardsDocument.h"
#include "PMLogger.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Never destroyed: documents of the shared controller may outlive static destruction.
std::mutex& liveDocumentsMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

QSet<LWFlashcardsDocument*>& liveDocuments()
{
    static auto* documents = new QSet<LWFlashcardsDocument*>;
    return *documents;
}

// The newest modification time of the folder and of everything below it (links not followed).
QDateTime newestModification(const QString& folder)
{
    QDateTime newest = QFileInfo(folder).lastModified();
    QDirIterator it(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QDateTime modified = it.fileInfo().lastModified();
        if (modified > newest)
            newest = modified;
    }
    return newest;
}

} // namespace

void LWFlashcardsDocument::noteLiveDocument(LWFlashcardsDocument* document, bool alive)
{
    std::lock_guard lock(liveDocumentsMutex());
    if (alive)
        liveDocuments().insert(document);
    else
        liveDocuments().remove(document);
}

int LWFlashcardsDocument::removeStaleCachedFilePackages(std::optional<QString> folder, std::chrono::seconds minimumAge)
{
    const QString cacheFolder = folder.value_or(LWZipBackedBinaryDocumentPersistence::cachedFilePackagesFolder());
    QSet<QString> inUse;
    {
        std::lock_guard lock(liveDocumentsMutex());
        for (LWFlashcardsDocument* document : std::as_const(liveDocuments())) {
            if (const std::optional<QUrl> url = document->zipBackedPersistence().cachedFilePackageURL())
                inUse.insert(QDir::cleanPath(url->toLocalFile()));
        }
    }

    static const QRegularExpression bundleName(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.bundle$"),
        QRegularExpression::CaseInsensitiveOption);
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-minimumAge.count());
    int removed = 0;
    const QFileInfoList entries = QDir(cacheFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !bundleName.match(entry.fileName()).hasMatch())
            continue;
        const QString path = QDir::cleanPath(entry.absoluteFilePath());
        if (inUse.contains(path) || newestModification(path) >= staleBefore)
            continue;
        // removeRecursively deletes links inside without following them.
        if (QDir(path).removeRecursively()) {
            PMLOG_INFO(QStringLiteral("Removed stale cached document: %1").arg(path));
            ++removed;
        } else {
            PMLOG_WARN(QStringLiteral("Could not remove stale cached document: %1").arg(path));
        }
    }
    return removed;
}
