/*
 * Upgrades a library in three passes over one vector of jobs: names are planned on the calling
 * thread, packages are written aside by workers, and each one is then put in place, logged and
 * counted in listing order. Workers change only their own job, while the result, the list of
 * converted decks and the claimed names belong to the calling thread. Old deck folders are renamed
 * only after the file system sync, and the library only when no deck failed. A run that stops
 * early leaves succeeded false and says why through generalFailure, failedDecks or interrupted.
 */
#include "LWDataStoreUpgradeV1ToV2.h"

#include "FileWrapper.h"
#include "LWCUniqueId.h"
#include "LWDeckDocument.h"
#include "LWDeckStoreContext.h"
#include "LWDeckStoreV1.h"
#include "LWLegacyJSON.h"
#include "LWParallel.h"
#include "PMLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QThread>
#include <cmath>
#include <memory>
#include <vector>

LWDataStoreUpgradeV1ToV2::LWDataStoreUpgradeV1ToV2(
    QString versionOneApplicationDataFolderPath, QString versionTwoDeckDocumentsStorePath)
    : m_appDataPath(std::move(versionOneApplicationDataFolderPath))
    , m_decksPath(std::move(versionTwoDeckDocumentsStorePath))
{
}

namespace {

// The "title" of a deck folder's "deckinfo", when it can be read.
std::optional<QString> deckFolderTitle(const QString& folderPath)
{
    const QString infoPath = folderPath + QStringLiteral("/deckinfo");
    if (lwLegacyLinkRefusal(QFileInfo(folderPath).path(), infoPath))
        return std::nullopt;
    // An unreadable file and broken JSON both end as an empty optional. A root that is an array, a
    // missing title or a numeric title gives a value that is not a string, so the caller gets
    // nothing; an empty title is still a string and is returned as it is.
    const std::optional<QByteArray> data = lwReadFileBounded(infoPath, kLWLegacyMaximumDeckInfoBytes);
    const std::optional<QJsonDocument> info = data ? lwStrictJSON(*data) : std::nullopt;
    const QJsonValue title = info ? info->object().value(QStringLiteral("title")) : QJsonValue();
    return title.isString() ? std::optional<QString>(title.toString()) : std::nullopt;
}

// One deck of a run: planned and finished on the run's thread, prepared on a worker. What the
// preparation has to log waits in `lines`, so the log keeps the order of the decks.
struct DeckJob {
    struct Line {
        PMLogLevel level;
        QString message;
    };
    void log(PMLogLevel level, const QString& message) { lines.append({ level, message }); }

    QString v1Identifier;
    std::shared_ptr<LWDeck> deck; // none: the deck cannot be read
    std::optional<QString> readFailure;
    QString title;
    // Read before the deck is given its new identifier, because the worker still needs the old one
    // to take it off the cards.
    std::optional<QString> jsonIdentifier;
    QString identifier; // the package's
    QString target;
    QList<Line> lines;
    std::unique_ptr<LWDeckDocument> document;
    // Set only once the document exists, so the finishing step can discard the document without a
    // null check.
    std::optional<QString> failure; // why the deck is not converted
};

} // namespace

std::optional<QStringList> LWDataStoreUpgradeV1ToV2::_listDeckTitlesStillInOldDataStore(const QString& storePath)
{
    QDir store(storePath);
    // A folder that is missing or cannot be read gives no value, while a readable one without
    // decks gives an empty list.
    if (!store.exists() || !store.isReadable())
        return std::nullopt;
    QStringList titles;
    for (const QFileInfo& entry : store.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        // Only the part after the last dot counts: "Bio.deck" is listed, while "Bio.deck.upgraded"
        // has the suffix "upgraded" and is passed over.
        if (entry.suffix() != QLatin1String("deck"))
            continue;
        titles << deckFolderTitle(entry.filePath()).value_or(QStringLiteral("Unknown deck"));
    }
    return titles;
}

LWDataStoreUpgradeV1ToV2::Result LWDataStoreUpgradeV1ToV2::run()
{
    Result result;
    PMLOG_INFO(QStringLiteral("Beginning data store upgrade from version 1 to version 2."));
    const std::shared_ptr<LWDeckStoreV1> store = LWDeckStoreV1::openExistingDeckStoreInDirectory(m_appDataPath);
    if (!store) {
        result.generalFailure = QStringLiteral("Error opening v1 deck store. No such store at: %1").arg(m_appDataPath);
        PMLOG_ERROR(*result.generalFailure);
        return result;
    }
    LWDeckStoreContext context(store);
    Error error;
    // A null list means the listing itself failed and ends the run. One bad deck does not: it
    // arrives as an entry without a deck and is reported as a failed deck later.
    const std::optional<QList<LWDeckStoreContext::ListedDeck>> decks = context.allDecks(&error);
    if (!decks) {
        result.generalFailure = QStringLiteral("Error listing v1 decks: %1").arg(error.toString());
        PMLOG_ERROR(*result.generalFailure);
        return result;
    }
    bool madeDecksFolder = false;
    if (QFileInfo(m_decksPath).isDir()) {
        PMLOG_INFO(QStringLiteral("Version 2 store directory already exists."));
    } else if (QDir().mkpath(m_decksPath)) {
        madeDecksFolder = true;
        PMLOG_INFO(QStringLiteral("Made v2 store directory."));
    } else {
        result.generalFailure = QStringLiteral("Error making v2 store directory: %1. Error: cannot create it").arg(m_decksPath);
        PMLOG_ERROR(*result.generalFailure);
        return result;
    }

    // Each deck is planned here (names), prepared on a worker (its package written into a hidden
    // folder beside its place) and finished here in listing order (put in place, logged, counted), so
    // the outcome and the log are those of a run deck by deck.
    const qint64 count = decks->size();
    // Sized once and never grown, since workers hold references into it while other jobs are being
    // finished.
    std::vector<DeckJob> jobs(size_t(decks->size()));
    QSet<QString> claimedTargets;
    // Planning ends before any worker starts. A planned target is not on disk yet when the next
    // deck is named, so claimedTargets is what keeps two decks of this run apart.
    for (qsizetype i = 0; i < decks->size(); ++i) {
        const LWDeckStoreContext::ListedDeck& listed = decks->at(i);
        DeckJob& job = jobs[size_t(i)];
        job.v1Identifier = listed.identifier;
        job.deck = listed.deck;
        job.readFailure = listed.failureReason;
        if (!job.deck)
            continue;
        const QString& v1Identifier = job.v1Identifier;
        job.title = job.deck->legacyTitle().value_or(v1Identifier);
        job.jsonIdentifier = job.deck->legacyIdentifier();
        job.log(PMLogLevelInfo, QStringLiteral("Upgrading deck: %1/%2").arg(job.title, v1Identifier));

        // The package is named after the folder; a JSON identifier that differs or is unsafe, or
        // a name taken in "decks" (or by an earlier deck of this run), gives a fresh one.
        job.identifier = v1Identifier;
        // An absent JSON identifier also compares unequal, so that deck gets a fresh one too.
        // Folder "A1" with JSON "A1" keeps "A1"; with JSON "B2" or none it does not.
        if (job.jsonIdentifier != v1Identifier || !FileWrapper::isSafeFileName(v1Identifier))
            job.identifier = LWCUniqueId::makeUniqueId();
        job.target = m_decksPath + QLatin1Char('/') + LWDeckDocument::fileNameForDeckIdentifier(job.identifier);
        // The existence test follows links and is false for a dangling one, hence the separate
        // link test.
        if (claimedTargets.contains(job.target) || QFileInfo::exists(job.target) || QFileInfo(job.target).isSymLink()) {
            const QString alternate = LWCUniqueId::makeUniqueId();
            job.log(PMLogLevelWarning,
                QStringLiteral("A deck with the name '%1' already exists in the v2 store. Using alternate id: %2/%3")
                    .arg(QFileInfo(job.target).fileName(), job.title, alternate));
            job.identifier = alternate;
            job.target = m_decksPath + QLatin1Char('/') + LWDeckDocument::fileNameForDeckIdentifier(job.identifier);
        }
        claimedTargets.insert(job.target);
    }

    // Runs for several decks at once, so it must not touch result, converted or claimedTargets;
    // messages go into the job and wait there.
    const auto prepare = [&](qsizetype i) {
        DeckJob& job = jobs[size_t(i)];
        if (!job.deck)
            return;
        const QString& v1Identifier = job.v1Identifier;
        const QString& title = job.title;
        // With folder "A1", JSON "B2" and the fresh identifier "C3", the deck becomes "C3" and
        // both "A1" and "B2" are removed from its cards. When folder and JSON agree, one removal
        // is enough.
        job.deck->setLegacyIdentifier(job.identifier);
        LWDeck::removeDeckIdentifier(v1Identifier, job.deck->cards());
        if (job.jsonIdentifier && *job.jsonIdentifier != v1Identifier)
            LWDeck::removeDeckIdentifier(*job.jsonIdentifier, job.deck->cards());

        job.document = std::make_unique<LWDeckDocument>(QUrl::fromLocalFile(job.target));
        // Opening has to come before staging: stageSave() writes nothing for a closed document and
        // still returns true.
        job.document->openNewDocumentWithDeck(job.deck);
        Error listError;
        const std::optional<QList<QUrl>> attachments = store->internalURLsForDeckAttachments(v1Identifier, &listError);
        if (!attachments) {
            job.log(PMLogLevelError,
                QStringLiteral("Error listing card attachments for deck: %1/%2. Error: %3")
                    .arg(title, v1Identifier, listError.toString()));
            job.failure = QStringLiteral("its images cannot be listed: %1")
                              .arg(listError.localizedDescription().value_or(listError.toString()));
            return;
        }
        for (const QUrl& url : *attachments) {
            const QString path = url.toLocalFile();
            const QString name = QFileInfo(path).fileName();
            QString reason;
            std::optional<QByteArray> data;
            // A refused link leaves data empty, so it takes the same error branch below as a
            // failed read.
            if (const std::optional<QString> link = lwLegacyLinkRefusal(store->storePath(), path))
                reason = *link + QStringLiteral(", not an image of the deck");
            else
                data = lwReadFileBounded(path, kLWLegacyMaximumAttachmentBytes, &reason);
            if (!data) {
                job.log(PMLogLevelError,
                    QStringLiteral("Error reading card attachment for deck: %1/%2 Attachment: %3 (skipping "
                                   "this one). Error: %4")
                        .arg(title, v1Identifier, name, reason));
                // The first reason is kept, but the loop goes on so that the log names each bad
                // image. If images 2 and 5 of 6 fail, two errors are logged and the result names
                // image 2.
                if (!job.failure)
                    job.failure = QStringLiteral("the image “%1” cannot be read: %2").arg(name, reason);
                continue;
            }
            job.document->addNewAttachmentWithData(*data, name);
            job.log(PMLogLevelDebug, QStringLiteral("Added attachment %1 to deck %2").arg(name, title));
        }
        if (job.failure)
            return;
        // Synced once for all packages below. A failure here is met again by the save when the
        // deck's turn comes, which then reports it.
        job.document->setSyncsFileSystem(false);
        // Staging comes last because the folder is a snapshot: an attachment added afterwards
        // would not be in it. Syncing is switched off first, which also makes the staging start
        // each file's write-back.
        job.document->stageSave();
    };

    qint64 index = 0;
    QStringList converted;
    // Handles one job at a time on the calling thread; returning false stops the run. The worker's
    // lines are logged before the outcome, as if the deck had just been prepared.
    const auto finish = [&](qsizetype i) {
        DeckJob& job = jobs[size_t(i)];
        ++index;
        const QString& v1Identifier = job.v1Identifier;
        for (const DeckJob::Line& line : std::as_const(job.lines))
            PMLOG_AT_LEVEL(line.level, line.message);
        const auto fail = [&](const QString& title, const QString& reason) {
            result.failedDecks << FailedDeck { title, reason };
        };
        if (!job.deck) {
            const QString reason = job.readFailure.value_or(QStringLiteral("unreadable"));
            PMLOG_ERROR(QStringLiteral("Error reading v1 deck: %1. Error: %2").arg(v1Identifier, reason));
            const std::optional<QString> folder = store->deckFolderPath(v1Identifier);
            fail(folder ? deckFolderTitle(*folder).value_or(v1Identifier) : v1Identifier, reason);
        } else if (job.failure) {
            fail(job.title, *job.failure);
            job.document->discardChangesAndClose();
        } else {
            if (!step(QStringLiteral("save ") + v1Identifier)) {
                job.document->discardChangesAndClose();
                result.interrupted = true;
                return false;
            }
            Error saveError;
            // A failed save leaves the document open, so it is discarded explicitly to keep its
            // destructor from logging an unclosed document.
            if (job.document->saveAndClose(&saveError)) {
                PMLOG_INFO(QStringLiteral("Upgraded deck to v2: %1/%2").arg(job.title, job.identifier));
                ++result.convertedDecks;
                converted << v1Identifier;
            } else {
                PMLOG_ERROR(QStringLiteral("Error saving v2 deck: %1/%2. Error: %3")
                                .arg(job.title, job.identifier, saveError.toString()));
                fail(job.title, saveError.localizedDescription().value_or(saveError.toString()));
                job.document->discardChangesAndClose();
            }
        }
        // The document goes before the deck it was opened with, and the context's cached copy is
        // evicted too, so that finished decks do not pile up in memory during a long run.
        job.document.reset();
        job.deck.reset();
        context.evictDeckFromCacheWithIdentifier(v1Identifier);
        // Failed decks count as well, so three decks report 33, 67 and 100 whatever their outcome.
        // The count cannot be zero here, since this runs only for an existing deck. 100 comes
        // before the sync and the renames.
        if (m_progress)
            m_progress(qint64(std::lround(double(index) / double(count) * 100.0)));
        return true;
    };
    // Removes what was staged for decks whose turn never came. Finished jobs have already released
    // their document and are skipped.
    const auto discard = [&](qsizetype i) {
        if (DeckJob& job = jobs[size_t(i)]; job.document)
            job.document->discardChangesAndClose();
    };
    const int threads = std::max(1, QThread::idealThreadCount());
    lwRunInOrder(decks->size(), threads, 2 * threads, prepare, finish, discard);
    // Packages already in place stay there while their old folders are unmarked, so a later run
    // converts those decks again and gives them alternate identifiers.
    if (result.interrupted)
        return result;

    // The packages reach the disk in one sync (not one per package), before any old deck is marked
    // as converted; a crash before it leaves every old deck unmarked, to be converted again.
    if (!converted.isEmpty() && !lwSyncFileSystemOf(m_decksPath)) {
        result.generalFailure = QStringLiteral("Error saving v2 decks to disk: %1").arg(m_decksPath);
        PMLOG_ERROR(*result.generalFailure);
        return result;
    }
    for (const QString& v1Identifier : converted) {
        if (!step(QStringLiteral("mark ") + v1Identifier)) {
            result.interrupted = true;
            return result;
        }
        const QString folder = *store->deckFolderPath(v1Identifier);
        // "Bio.deck" becomes "Bio.deck.upgraded". A failed rename is only a warning, because the
        // package itself is already synced.
        if (!QDir().rename(folder, folder + QStringLiteral(".upgraded")))
            PMLOG_WARN(QStringLiteral("Could not mark %1 as upgraded; the next upgrade converts it again.").arg(folder));
    }

    // One failed deck is enough to leave the library where it is, although the converted ones are
    // marked by now. The rmdir below removes only an empty folder, so it cannot take other files
    // with it.
    if (!result.failedDecks.isEmpty()) {
        QStringList names;
        for (const FailedDeck& failed : result.failedDecks)
            names << failed.title;
        PMLOG_WARN(QStringLiteral("Decks that failed: %1").arg(names.join(QStringLiteral(",\n"))));
        // A "decks" folder made for nothing would bring the next step's page with nothing in it.
        if (madeDecksFolder && converted.isEmpty())
            QDir().rmdir(m_decksPath);
        return result;
    }
    if (!step(QStringLiteral("move library"))) {
        result.interrupted = true;
        return result;
    }
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // The C locale keeps the digits and the layout of the name the same whatever the user's
    // language.
    const QString backup = store->storePath()
        + QStringLiteral(".%1.upgradedtov2").arg(QLocale::c().toString(now.toLocalTime(), QStringLiteral("yyyy-MM-dd_HH-mm")));
    // By now the decks are converted and marked, so after a failure here a later run has only
    // those without a mark to convert before it tries the move again.
    if (!QDir().rename(store->storePath(), backup)) {
        result.generalFailure = QStringLiteral("Error moving v1 store back to backup: %1. Error: cannot rename").arg(backup);
        PMLOG_ERROR(*result.generalFailure);
        return result;
    }
    PMLOG_INFO(QStringLiteral("Moved old v1 store to backup: %1").arg(backup));
    result.backupPath = backup;
    result.succeeded = true;
    return result;
}
