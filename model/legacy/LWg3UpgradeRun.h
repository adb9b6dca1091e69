#pragma once
// The upgrade wizard's work without its page: finding the study decks of the "decks" folder, naming
// their documents, converting them one by one through LWg3DeckUpgrader into the chosen folder with
// the originals kept in a backup folder, and deciding whether the "decks" folder may take its
// upgraded name (only when every deck was converted and nothing went wrong while finding them).
//
// LWg3UpgradeDeckEntry is one row of the wizard's table. The packages are read and their documents
// written side by side on worker threads; each entry is then finished in order on the run's thread,
// where the run calls its observer before and after finishing it (the document moving into place).
//
// Any thread; one run at a time per folder.

#include "LWg3DeckUpgrader.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

struct LWg3UpgradeDeckEntry {
    QString title;
    QUrl deckURL;
    bool isLocal = true;
    bool wasUpgraded = false;
    bool isInProgress = false;
    std::optional<QString> statusFlag; // "✓" or "✗"
    std::optional<QString> failureReason; // why it was not converted
    QUrl outputDocumentURL;

    bool isDotFolderEntry() const;
    // The title with "[.folder] " in front for a ".folder" entry.
    QString displayTitle() const;
};

class LWg3UpgradeRun {
public:
    static inline const QString kSucceededFlag = QString(QChar(0x2713));
    static inline const QString kFailedFlag = QString(QChar(0x2717));

    // The file name of the document made from a title: white space and line breaks trimmed, then
    // unassigned and control characters, from both ends; control characters inside become spaces;
    // leading dots go; "/" becomes ":"; "Untitled" when nothing is left; the base is cut at a
    // character boundary so that base + " 10000.flashcards" fits in a 255-byte file name.
    static QString _makeValidFlashcardDocumentFileNameFromTitle(const QString& title);
    // The package's "title" file, trimmed; "???" when missing or empty. `hadError` is set when the
    // package cannot be read at all.
    static QString _titleForDeckAtURL(const QUrl& deckURL, bool* hadError = nullptr);
    // The "*.studydeck" items of the folder, in name order; an empty list for a missing folder;
    // nothing when it cannot be listed.
    static std::optional<QList<LWg3UpgradeDeckEntry>> scanForLocalDecks(const QString& decksPath, bool* hadError = nullptr);

    // `applicationDataPath` holds the backup folder; `decksPath` is the "decks" folder.
    LWg3UpgradeRun(QString applicationDataPath, QString decksPath);

    const LWg3DeckUpgrader& upgrader() const { return m_upgrader; }
    LWg3DeckUpgrader& upgrader() { return m_upgrader; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // "Originals v2 to g3 upgraded <yyyy-MM-dd_HH-mm-ss>" in the application-data folder, made when
    // missing; nothing when it cannot be made.
    std::optional<QString> _makeBackupFolder() const;

    enum class EntryEvent { Started, Finished };
    using Observer = std::function<void(qsizetype index, EntryEvent event)>;
    // Converts every entry into `outputFolder`, in order; true when all of them were converted and the
    // backup folder was made. Then deletes stray sidecars of "decks".
    bool convertEntries(QList<LWg3UpgradeDeckEntry>& entries, const QString& outputFolder, const Observer& observer = {});
    // After a run (or when nothing was found): renames "decks" unless something failed or
    // `hadErrorShowAgainNextTime`. Answers whether it was renamed.
    bool finish(bool runSucceeded, bool hadErrorShowAgainNextTime) const;

    const std::optional<QString>& backupFolderPath() const { return m_backupFolderPath; }

private:
    QString m_applicationDataPath;
    LWg3DeckUpgrader m_upgrader;
    std::function<QDateTime()> m_clock;
    std::optional<QString> m_backupFolderPath;
};
