#pragma once
// LWSendCopyShareMenuDelegate: fills a deck window's Send a Copy menu each time it is about to open
// with the sharing services for files (LWSharingServices), at once: opening the menu makes no copy.
// Without a document or a folder for copies, the menu holds one disabled "SendCopyMenuError" item.
//
// Choosing a service makes a copy of the deck without any study statistics in a new folder inside
// the session's temporary folder, on a background thread, with a progress window (window-modal over
// the deck window, shown once the copy takes longer than a moment) whose Cancel stops the copy and
// removes what was written. Then the service gets the file:
//   - Email: the mail program gets it attached (LWSharingServices::mailFilesAsAttachments); the copy
//     stays while the mail program may still read it: from the command's end for mailedCopyLifetime
//     (kMailedCopyLifetime), at most until the session's temporary folder goes at quit. When the
//     mail program could not take it, the copy stays until quit so the user can attach it by hand.
//   - Show in File Manager, Copy File: the file itself goes to the user, who may drag or paste it
//     any time later: the copy stays until quit.
// A copy that fails or is cancelled is removed at once; a failure is told in a message box.
//
// The copy: the deck is duplicated on the main thread (so no worker ever reads the live deck while
// the user edits it) with empty statistics for both directions of every study card; texts, images
// (every attachment the cards or the cover use), topics, cover and document settings stay. The
// pictures are read and the file written on a background thread (the document's attachments through
// LWFlashcardsDocument::attachmentReaderForAnyThread); the completion runs on the main thread with the
// file's path or the error. The open document is never changed.
//
// Ownership: the delegate is a child of its menu; the window controller is held weakly. A copy still
// running when the delegate goes is cancelled. Main thread.

#include "Error.h"
#include "LWDeckWindowServices.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LWFlashcardsDocument;
struct LWSharingService;
class QMenu;

class LWSendCopyShareMenuDelegate : public QObject {
    Q_OBJECT
public:
    // How long a copy handed to the mail program stays after the mail command ended.
    static constexpr std::chrono::milliseconds kMailedCopyLifetime { std::chrono::hours(1) };

    using CopyCompletion = std::function<void(const std::optional<QString>& path, const std::optional<Error>& error)>;

    // What one copy in the making shares with its worker: how far it got (0 to 1) and whether it
    // was cancelled (any thread).
    struct CopyProgress {
        std::atomic<double> fraction { 0 };
        std::atomic<bool> cancelled { false };
    };

    // Serves `menu` (whose aboutToShow it follows) for the window controller's document.
    LWSendCopyShareMenuDelegate(LWDeckWindowServices* windowController, QMenu* menu);
    ~LWSendCopyShareMenuDelegate() override;

    void menuNeedsUpdate(QMenu* menu);

    // Makes the copy and hands it to the service (what choosing the service's item does).
    void sendCopyWithService(const LWSharingService& service);

    // Where the copies go: the session's temporary folder unless replaced (tests).
    void setTemporaryFolderProvider(std::function<std::optional<QString>()> provider)
    {
        m_temporaryFolder = std::move(provider);
    }
    void setMailedCopyLifetime(std::chrono::milliseconds lifetime) { m_mailedCopyLifetime = lifetime; }
    // The progress window of the copy being made; null when none is made.
    QProgressDialog* progressWindow() const { return m_progressWindow; }

    // Writes the sharable copy into a new folder inside `folder`; `completion` runs later on the main
    // thread, once. With `progress`, the worker reports to it and stops when it is cancelled; a
    // cancelled or failed copy leaves no folder behind.
    static void _makeSharableTempCopyOfDocument(LWFlashcardsDocument* document, const QString& folder,
        CopyCompletion completion, std::shared_ptr<CopyProgress> progress = nullptr);

private:
    void copyFinished(
        const LWSharingService& service, const std::optional<QString>& path, const std::optional<Error>& error);

    LWDeckWindowServicesPointer m_windowController;
    QPointer<QMenu> m_menu;
    std::function<std::optional<QString>()> m_temporaryFolder;
    std::chrono::milliseconds m_mailedCopyLifetime = kMailedCopyLifetime;
    std::shared_ptr<CopyProgress> m_copy; // the copy being made, if any
    QPointer<QProgressDialog> m_progressWindow;
};
