/*
 * Runs the upgrade of a whole folder of legacy decks. Scanning turns each package into an entry
 * with a title; converting prepares the entries on several threads, finishes them in order and
 * writes each outcome back into its entry. A final step renames the legacy folder, but only when
 * the run succeeded and no error asks for another round. The time stamps of the backup folder and
 * of the renamed folder come from `m_clock` when it is set.
 */
#include "LWg3UpgradeRun.h"

#include "LWCDeckDocumentPersistence.h"
#include "LWDeckStoreV1.h"
#include "LWFlashcardsDocument.h"
#include "LWParallel.h"
#include "PMLogger.h"
#include "PMStringAdditions.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <vector>

namespace {

// 255 bytes per file name on Linux, less room for " 10000" and ".flashcards".
constexpr qsizetype kMaximumBaseNameBytes = 255 - 6 - 11;
// The title file is small text; more is not a title.
constexpr qint64 kMaximumTitleBytes = 64 * 1024;

// The range covers surrogates, which are no characters on their own.
bool isIllegal(uint c)
{
    return QChar::category(c) == QChar::Other_NotAssigned || (c >= 0xD800 && c <= 0xDFFF);
}

// Format characters are the invisible ones, such as the zero-width joiner; they are treated like
// control characters.
bool isControl(uint c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

// Looks at the suffix of the package path, not at the title, and the case must match.
bool LWg3UpgradeDeckEntry::isDotFolderEntry() const
{
    return QFileInfo(deckURL.toLocalFile()).suffix() == QLatin1String("folder");
}

QString LWg3UpgradeDeckEntry::displayTitle() const
{
    return isDotFolderEntry() ? QStringLiteral("[.folder] ") + title : title;
}

// Makes a title usable as a file name. " .a/b " is trimmed to ".a/b", the slash becomes a colon,
// the leading dot goes, and "a:b" gets the document extension.
QString LWg3UpgradeRun::_makeValidFlashcardDocumentFileNameFromTitle(const QString& title)
{
    // Works on whole code points, so a character outside the basic plane is tested as one value
    // and not as two surrogates.
    QList<uint> points = pmStringByTrimming(title).toUcs4();
    const auto trim = [&](bool (*test)(uint)) {
        while (!points.isEmpty() && test(points.first()))
            points.removeFirst();
        while (!points.isEmpty() && test(points.last()))
            points.removeLast();
    };
    // At the ends such characters are dropped; inside the title the loop below puts a space in
    // their place, so the words around them stay apart.
    trim(isIllegal);
    trim(isControl);
    QString name;
    for (uint c : points) {
        if (isControl(c) || isIllegal(c))
            name += QLatin1Char(' ');
        else if (c == uint(u'/'))
            name += QLatin1Char(':');
        else
            name += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    }
    // A leading dot would hide the file on Linux. A title of dots alone becomes empty here and
    // ends as "Untitled".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name = name.trimmed();
    // Cut whole code points until the UTF-8 form fits.
    while (name.toUtf8().size() > kMaximumBaseNameBytes) {
        // The limit is 255 - 6 - 11 = 238 bytes. A character stored as a surrogate pair loses both
        // units at once, since half a pair would not be valid text.
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    // The cut can leave a space at the end, so the name is trimmed once more.
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    return name + QLatin1Char('.') + LWFlashcardsDocument::flashcardsDocumentFileExtension();
}

// `hadError` is only ever set to true, so one flag can gather the errors of many decks; the caller
// has to start it at false.
QString LWg3UpgradeRun::_titleForDeckAtURL(const QUrl& deckURL, bool* hadError)
{
    const QString path = deckURL.toLocalFile();
    PMLOG_INFO(QStringLiteral("Loading title for deck at URL: %1").arg(path));
    // The file name serves as the title only when the package cannot be read; the other branches
    // replace it.
    QString title = QFileInfo(path).fileName();
    if (!QFileInfo(path).isDir() || !QFileInfo(path).isReadable()) {
        PMLOG_WARN(QStringLiteral("Error reading legacy deck at URL: %1. Error: the package cannot be read").arg(path));
        if (hadError)
            *hadError = true;
    } else if (lwLegacyLinkRefusal(QFileInfo(path).path(), path)) {
        title = QString(); // converting it is refused with the reason
    } else {
        const std::optional<QByteArray> data = lwReadFileBounded(
            path + QLatin1Char('/') + LWCDeckDocumentPersistence::_titleFileName(), kMaximumTitleBytes);
        title = data ? QString::fromUtf8(*data) : QString();
    }
    title = pmStringByTrimming(title);
    return title.isEmpty() ? QStringLiteral("???") : title;
}

// An empty list means there is nothing to upgrade, also when the folder does not exist. No list at
// all means the folder could not be read.
std::optional<QList<LWg3UpgradeDeckEntry>> LWg3UpgradeRun::scanForLocalDecks(const QString& decksPath, bool* hadError)
{
    QList<LWg3UpgradeDeckEntry> entries;
    const QFileInfo folder(decksPath);
    if (!folder.exists())
        return entries;
    QDir dir(decksPath);
    if (!folder.isDir() || !dir.isReadable()) {
        PMLOG_WARN(QStringLiteral("g3: Error listing local decks: %1 cannot be listed").arg(decksPath));
        if (hadError)
            *hadError = true;
        return std::nullopt;
    }
    for (const QFileInfo& item : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (item.suffix() != LWCDeckDocumentPersistence::defaultPathExtension())
            continue;
        LWg3UpgradeDeckEntry entry;
        entry.deckURL = QUrl::fromLocalFile(item.filePath());
        entry.title = _titleForDeckAtURL(entry.deckURL, hadError);
        entries << entry;
    }
    return entries;
}

LWg3UpgradeRun::LWg3UpgradeRun(QString applicationDataPath, QString decksPath)
    : m_applicationDataPath(std::move(applicationDataPath))
    , m_upgrader(std::move(decksPath))
{
}

std::optional<QString> LWg3UpgradeRun::_makeBackupFolder() const
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QString path = m_applicationDataPath + QStringLiteral("/Originals v2 to g3 upgraded ")
        + QLocale::c().toString(now.toLocalTime(), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // A folder made within the same second has the same name and is used again.
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return path;
    PMLOG_WARN(QStringLiteral("g3: Error making backup folder: %1 Error: cannot create it").arg(path));
    return std::nullopt;
}

bool LWg3UpgradeRun::convertEntries(QList<LWg3UpgradeDeckEntry>& entries, const QString& outputFolder, const Observer& observer)
{
    PMLOG_INFO(QStringLiteral("g3: Upgrading %1 studydecks to: %2").arg(entries.size()).arg(outputFolder));
    // Made before any package is read. Without it the run stops with the entries unchanged, since
    // the originals would have nowhere to go.
    m_backupFolderPath = _makeBackupFolder();
    if (!m_backupFolderPath)
        return false;
    // The packages are read and their documents written side by side; each is then finished (moved
    // into place under its free name, its package into the backup, logged, reported) in entry order,
    // so names, logs and observer calls are those of a run entry by entry.
    std::vector<LWg3DeckUpgrader::PreparedDeck> prepared(size_t(entries.size()));
    // Runs for several entries at once. Each call writes only to its own slot, and the vector has
    // its full size beforehand, so no slot moves meanwhile.
    const auto prepare = [&](qsizetype i) {
        const LWg3UpgradeDeckEntry& entry = entries.at(i);
        // A ".folder" entry keeps an empty PreparedDeck, which `finish` never looks at.
        if (!entry.isDotFolderEntry())
            prepared[size_t(i)] = m_upgrader.prepareV2StudyDeckAtURL(entry.deckURL);
    };
    bool succeeded = true;
    const auto finish = [&](qsizetype i) {
        LWg3UpgradeDeckEntry& entry = entries[i];
        entry.isInProgress = true;
        if (observer)
            observer(i, EntryEvent::Started);
        Error error;
        bool converted = false;
        if (entry.isDotFolderEntry()) {
            PMLOG_WARN(QStringLiteral("Skipping '.folder' deck: %1").arg(entry.deckURL.toLocalFile()));
            entry.failureReason = QStringLiteral("a “.folder” deck cannot be converted");
        } else {
            QUrl output;
            // The file name comes from the plain title, not from displayTitle() with its prefix.
            converted = m_upgrader.finishV2StudyDeck(prepared[size_t(i)], QUrl::fromLocalFile(outputFolder),
                QUrl::fromLocalFile(*m_backupFolderPath), _makeValidFlashcardDocumentFileNameFromTitle(entry.title), &output,
                &error);
            if (converted)
                entry.outputDocumentURL = output;
            else
                entry.failureReason = error.localizedDescription().value_or(error.toString());
        }
        if (converted)
            PMLOG_INFO(QStringLiteral("  g3: Upgraded deck to flashcards document: '%1'/%2.").arg(entry.title, entry.deckURL.toLocalFile()));
        else
            PMLOG_WARN(QStringLiteral("  g3: Error upgrading: '%1'/%2 to %3. Error: %4")
                           .arg(entry.title, entry.deckURL.toLocalFile(), outputFolder, error.toString()));
        entry.statusFlag = converted ? kSucceededFlag : kFailedFlag;
        entry.isInProgress = false;
        entry.wasUpgraded = converted;
        // One failed deck makes the whole run count as failed, yet the function still returns
        // true, so the outcome is carried by this flag alone.
        succeeded = succeeded && converted;
        // Reported last, so an observer that reads the entry sees its final flags and its document
        // or failure reason.
        if (observer)
            observer(i, EntryEvent::Finished);
        return true;
    };
    // At least one thread, even if the system reports no usable number.
    const int threads = std::max(1, QThread::idealThreadCount());
    lwRunInOrder(entries.size(), threads, 2 * threads, prepare, finish);
    // Comes after all the decks, when converted packages have left the folder and previews without
    // a package can be told apart.
    LWg3DeckUpgrader::deleteStrayLegacyDeckPreviewFilesIn(m_upgrader.legacyStudydecksDirectoryPath());
    return succeeded;
}

// When this declines, the legacy folder keeps its name and is found again next time. False is also
// the answer when the rename itself fails.
bool LWg3UpgradeRun::finish(bool runSucceeded, bool hadErrorShowAgainNextTime) const
{
    if (!runSucceeded || hadErrorShowAgainNextTime)
        return false;
    return m_upgrader.renameLegacyDecksFolderAsUpgraded(m_clock ? m_clock() : QDateTime::currentDateTime()).has_value();
}
