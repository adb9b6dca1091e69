#pragma once
// DocumentWindowing: the visible half of the document framework. It gives each open document of a
// DocumentController its windows, runs the open and save panels, and closes a document when its
// last window closes.
//
// Windows: the application registers a window factory per document type. showDocument() makes the
// document's window controllers once (makeWindowControllers) and shows and raises their windows;
// showing it again only raises them. Opening a file that is open already raises its windows.
//
// Closing: closing a window that is not its document's last just closes it. Closing the last one
// keeps the window open until the document is safe: the close waits behind the document's running
// and queued saves and activities, then saves what is unsaved to the document's file and closes the
// document once nothing is left unsaved. When that save fails, the user is asked (Save As, Discard,
// Cancel); cancelling keeps the window and the document open. An untitled document with
// changes asks first (save, which runs the save panel, discard, or cancel). A document closed by
// other means (quitting) takes its windows with it. When the last document window has closed,
// lastDocumentWindowClosed is emitted: whether to quit or show another window is the application's
// decision.
//
// Errors of the user's own actions (openDocument, newDocument, saves) are presented through the
// panels; the other operations hand theirs to the caller.
//
// Saving that goes wrong is told in the document's window, as a document activity (so it waits for
// running saves): a file changed by another program while the document has unsaved changes asks
// whose version stays (also when an explicit save finds the file changed); a failed autosave is told
// once per distinct failure, with Save As; revertDocumentToSaved asks before it drops the changes.
// Without a visible window nothing is asked (the document itself refuses to overwrite).
//
// Ownership: the window controllers belong to this object (deleted after their window closed, or
// with it); documents belong to the DocumentController, which must outlive this object.
// Main thread only.

#include "DocumentPanels.h"
#include "Error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class Document;
class DocumentController;
class QWidget;
class WindowController;

class DocumentWindowing : public QObject {
    Q_OBJECT
public:
    // Makes a window controller for `document`; the windowing sets its document and owns it.
    using WindowFactory = std::function<std::unique_ptr<WindowController>(Document& document)>;
    // Exactly one of the two is set.
    using OpenCompletion = std::function<void(Document* document, const std::optional<Error>& error)>;
    using SaveCompletion = std::function<void(bool didSave)>;

    // Missing panel functions are taken from DocumentPanels::standard().
    explicit DocumentWindowing(
        DocumentController& controller, const DocumentPanels& panels = {}, QObject* parent = nullptr);
    ~DocumentWindowing() override;

    DocumentController& documentController() const { return m_controller; }

    // Windows for documents of `type`, which the controller knows; `typeName` names the type in the
    // open and save panels ("Flashcards").
    void registerWindowFactory(const QString& type, const QString& typeName, WindowFactory factory);

    void showDocument(Document* document);
    QList<WindowController*> windowControllers(const Document* document) const;
    // Every window controller of every document, in the order they were made.
    QList<WindowController*> allWindowControllers() const;

    // Opens the file (or takes the document open for it) and, with `display`, shows it. The
    // completion runs before this returns. The error is not presented.
    void openDocumentWithContentsOfURL(const QString& path, bool display, OpenCompletion completion = {});
    // A new untitled document of the default type, shown with `display`; nullptr with an error.
    Document* openUntitledDocumentAndDisplay(bool display, Error* error = nullptr);
    // An untitled copy of the file (never written to), named `displayName` until it is saved, shown.
    Document* duplicateDocumentWithContentsOfURL(
        const QString& path, const std::optional<QString>& displayName, Error* error = nullptr);

    // Saves to the document's file; an untitled document asks for a path first (the save panel).
    // A failed save is presented. The completion says whether the document was saved.
    void saveDocument(Document* document, SaveCompletion completion = {});
    // Asks for a path and saves there; the document lives at the new path from then on.
    void saveDocumentAs(Document* document, SaveCompletion completion = {});
    // Whether revertDocumentToSaved has something to do: a file, and changes (or a document in an
    // error state, which a successful read mends).
    bool canRevertDocumentToSaved(const Document* document, bool inErrorState = false) const;
    // Asks for confirmation (a sheet), then reads the file again, dropping the changes. A failed
    // read is presented.
    void revertDocumentToSaved(Document* document);

    // Presents `error` on `parent` (application-modal without one).
    void presentError(const Error& error, QWidget* parent = nullptr);

    // The name filters of the open and save panels for `type`.
    QStringList nameFiltersForType(const QString& type) const;

public slots:
    // The open panel: opens and shows each chosen file, presenting each file's error.
    void openDocument(QObject* sender = nullptr);
    // A new untitled document of the default type, shown; an error is presented.
    void newDocument(QObject* sender = nullptr);

signals:
    void lastDocumentWindowClosed();
    // The last window of `document` was asked to close and stays open: the user cancelled the
    // unsaved-changes question or the save panel, or the save failed. Quitting stops there.
    void windowCloseCancelled(Document* document);

private:
    struct WindowType {
        QString typeName;
        WindowFactory factory;
    };

    void makeWindowControllers(Document* document);
    QWidget* windowForSheet(const Document* document) const;
    bool windowShouldClose(WindowController* controller);
    void windowWillClose(WindowController* controller);
    void documentClosed(Document* document);
    void forgetDocument(Document* document);

    // Closing the last window (DocumentClosing.cpp).
    void closeDocumentOfLastWindow(Document* document);
    // After the save that closing the last window asked for: closes the document when it was saved,
    // otherwise the window stays and the close (and a quit waiting for it) ends.
    void finishClosingAfterSave(Document* document, bool saved);
    void continueClosing(Document* document);
    void askToSaveUntitledChanges(Document* document);
    void closeDocument(Document* document, bool discardingChanges);

    void runSavePanel(Document* document, SaveCompletion completion);

    // Saving that went wrong (DocumentSaveProblems.cpp): the user hears of it in the window.
    void followSaveProblems(Document* document);
    void askAboutChangedFile(Document* document);
    void autosaveFinished(Document* document, const std::optional<Error>& error);
    void askAfterFailedSaveOnClose(Document* document, const Error& error);
    // A failed save was told: an autosave failing the same way adds no second alert.
    void noteSaveFailureTold(const Document* document, const Error& error);
    // Runs `question` as one of the document's activities (behind its saves); it calls the handler
    // once answered. Nothing runs when the document went away meanwhile.
    void askAsActivity(Document* document, std::function<void(std::function<void()> done)> question);
    void saveToPath(Document* document, const QString& path, bool newPath, SaveCompletion completion);

    DocumentController& m_controller;
    DocumentPanels m_panels;
    QHash<QString, WindowType> m_windowTypes; // by document type
    QHash<const Document*, QList<WindowController*>> m_windows;
    QList<WindowController*> m_windowOrder;
    QSet<const Document*> m_closing; // last window closing, waiting for the document to be saved
    QHash<const Document*, QString> m_shownAutosaveFailures; // the last save failure told, per document
};
