#pragma once
// LWDataStoreUpgradeV1ToV2: converts every deck of a first-version library ("DeckLibrary_v1" in the
// given application-data folder) into a second-version study-deck package in the "decks" folder,
// syncs them to disk once, then marks each converted deck folder ".upgraded", and, when every deck
// made it, moves the library to
// "DeckLibrary_v1.<yyyy-MM-dd_HH-mm>.upgradedtov2". This is the work behind the upgrade window; the
// window only shows its progress and its failure.
//
// Nothing is lost silently: a deck that cannot be read, or whose images cannot all be copied, is not
// converted and is named in the result with the reason; the others are converted all the same; and
// the library keeps its name while any deck failed, so the next run tries those again (converted
// decks carry ".upgraded" and are not listed again). Old data is never deleted.
//
// Paths come from folder names only: the deck folder's name is the identifier for every path on the
// old side, and the package takes a fresh identifier when the JSON's identifier is unsafe, differs
// from the folder name, or is taken in "decks".
//
// Runs synchronously on the caller's thread (a worker). The decks' packages are written side by
// side on worker threads, each into a hidden folder beside its place; the caller's thread puts them
// in place in listing order, logs and counts them, so the result and the log are those of a run
// deck by deck. The progress handler and the step hook are called on the caller's thread; the
// progress handler with 0...100.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QList>
#include <functional>
#include <optional>

class LWDataStoreUpgradeV1ToV2 {
public:
    struct FailedDeck {
        QString title;
        QString reason;
    };
    struct Result {
        bool succeeded = false;
        // The library could not be opened or listed, or "decks" could not be made.
        std::optional<QString> generalFailure;
        QList<FailedDeck> failedDecks;
        qint64 convertedDecks = 0;
        QString backupPath; // where the library went, when it did
        bool interrupted = false; // the step hook stopped the run
    };

    LWDataStoreUpgradeV1ToV2(QString versionOneApplicationDataFolderPath, QString versionTwoDeckDocumentsStorePath);

    void setProgressHandler(std::function<void(qint64 percent)> handler) { m_progress = std::move(handler); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Called before each step that changes the disk ("save <id>" before the deck's package takes its
    // place, "mark <id>", "move library"); false stops the run there, as if the process had died
    // (tests of interrupted upgrades). Packages of later decks already written aside are removed.
    void setStepHook(std::function<bool(const QString& step)> hook) { m_stepHook = std::move(hook); }

    Result run();

    // The titles of the decks still in the library ("Unknown deck" when unreadable); nothing when the
    // library folder cannot be listed.
    static std::optional<QStringList> _listDeckTitlesStillInOldDataStore(const QString& storePath);

private:
    bool step(const QString& name) const { return !m_stepHook || m_stepHook(name); }

    QString m_appDataPath;
    QString m_decksPath;
    std::function<void(qint64)> m_progress;
    std::function<QDateTime()> m_clock;
    std::function<bool(const QString&)> m_stepHook;
};
