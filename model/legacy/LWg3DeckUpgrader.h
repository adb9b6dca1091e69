#pragma once
// LWg3DeckUpgrader: turns one second-version study-deck package into a current ".flashcards" deck
// document: the package is read (LWDeckDocument), the deck and the images of "files" are written
// through the document model's own storage into a temporary file in a folder of its own in the
// system's temporary folder, which then moves into the target folder under the first free name made from the suggested
// one; the package itself moves into the backup folder (under its name or the next free variant) and its preview
// sidecar is deleted. Also the operations on the legacy "decks" folder as a whole.
//
// Failures leave the package where it was and remove the temporary file. A package that is a link or
// holds one anywhere (its "files" folder, an image, a card, the table of contents) is not converted,
// with the link named (a package must not pull other local files into a deck that may be shared);
// a subfolder in "files", or an image that cannot be read, fails the deck too. What a package may
// hold is bounded by the package reader's limits (LWCDeckDocumentPersistence).
//
// Linux has no document versions or cloud containers: there are no conflict versions to convert and
// no cloud target. Stateless apart from the folder it is given; any thread, one call at a time per
// package.

#include "Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class LWg3DeckUpgrader {
public:
    // `legacyStudydecksDirectoryPath`: the "decks" folder of the second version.
    explicit LWg3DeckUpgrader(QString legacyStudydecksDirectoryPath);

    const QString& legacyStudydecksDirectoryPath() const { return m_decksPath; }
    // An item exists at the "decks" path.
    bool needsToUpgrade() const;

    // Converts the package; true on success with the new document's URL in `outputDocumentURL`.
    bool upgradeV2StudyDeckAtURL(const QUrl& deckURL, const QUrl& toLocalFlashcardsDocumentInFolderAtURL,
        const QUrl& backupFolderURL, const QString& suggestedFileName, QUrl* outputDocumentURL = nullptr,
        Error* error = nullptr) const;

    // The same in two halves, so that a run can prepare several packages side by side and finish
    // them in order. The first reads the package and writes the temporary document (any thread; it
    // logs nothing and touches nothing but its own temporary file); the second runs the hook, moves
    // the document into the folder and the package into the backup, and logs (the caller's thread).
    // A prepared package that is not finished is discarded, which removes its temporary file.
    struct PreparedDeck {
        QString packagePath;
        QString temporaryPath; // empty when the preparation failed
        std::optional<Error> failure;
        QStringList warnings; // logged when finished
    };
    PreparedDeck prepareV2StudyDeckAtURL(const QUrl& deckURL) const;
    bool finishV2StudyDeck(PreparedDeck& prepared, const QUrl& toLocalFlashcardsDocumentInFolderAtURL,
        const QUrl& backupFolderURL, const QString& suggestedFileName, QUrl* outputDocumentURL = nullptr,
        Error* error = nullptr) const;
    static void discardPreparedDeck(PreparedDeck& prepared);

    // Deletes "*.deckpreview" files of the folder whose package is gone.
    static void deleteStrayLegacyDeckPreviewFilesIn(const std::optional<QString>& folderPath);
    // Deletes the sidecar at the URL (it must end in "deckpreview"); true when none is left.
    static bool deleteDeckPreviewAtURL(const QUrl& previewURL, Error* error = nullptr);
    // "decks" becomes "decks_v2 to g3 upgraded <yyyy-MM-dd_HH-mm-ss>" (local time) in the same folder;
    // nothing when it is not a folder. Answers the new path.
    std::optional<QString> renameLegacyDecksFolderAsUpgraded(const QDateTime& now = QDateTime::currentDateTime()) const;

    // Tests: called with the temporary document's path once it is written, before it moves; false
    // fails the conversion there.
    void setAfterTemporaryWriteHook(std::function<bool(const QString&)> hook) { m_afterTemporaryWrite = std::move(hook); }

private:
    QString m_decksPath;
    std::function<bool(const QString&)> m_afterTemporaryWrite;
};
