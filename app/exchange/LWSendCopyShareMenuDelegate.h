#pragma once
// LWSendCopyShareMenuDelegate: fills a deck window's Send a Copy menu each time it is about to open.
// The menu first holds one disabled "SendCopyMenuLoading" item while a copy of the deck without any
// study statistics is written to a new folder in the session's temporary folder; then it holds the
// sharing services for that file (LWSharingServices), or one disabled "SendCopyMenuError" item when
// the copy failed. Every opening makes a new copy in a new folder; the copies go with the session's
// temporary folder.
//
// The copy: the deck is duplicated on the main thread (so no worker ever reads the live deck while
// the user edits it) with empty statistics for both directions of every study card; texts, images
// (every attachment the cards or the cover use), topics, cover and document settings stay. Writing
// the file runs on a background thread; the completion runs on the main thread with the file's path
// or the error. The open document is never changed.
//
// Ownership: the delegate is a child of its menu; the window controller is held weakly. Main thread.

#include "Error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class LWFlashcardsDocument;
class LWFlashcardsDocumentWindowController;
class QMenu;

class LWSendCopyShareMenuDelegate : public QObject {
    Q_OBJECT
public:
    using CopyCompletion = std::function<void(const std::optional<QString>& path, const std::optional<Error>& error)>;

    // Serves `menu` (whose aboutToShow it follows) for the window controller's document.
    LWSendCopyShareMenuDelegate(LWFlashcardsDocumentWindowController* windowController, QMenu* menu);

    void menuNeedsUpdate(QMenu* menu);

    // Where the copies go: the session's temporary folder unless replaced (tests).
    void setTemporaryFolderProvider(std::function<std::optional<QString>()> provider)
    {
        m_temporaryFolder = std::move(provider);
    }

    // Writes the sharable copy into a new folder inside `folder`; `completion` runs later on the main
    // thread, once.
    static void _makeSharableTempCopyOfDocument(
        LWFlashcardsDocument* document, const QString& folder, CopyCompletion completion);

private:
    QPointer<LWFlashcardsDocumentWindowController> m_windowController;
    // Counts menu openings, so that a copy finished after a later opening does not fill the menu.
    quint64 m_generation = 0;
    std::function<std::optional<QString>()> m_temporaryFolder;
};
