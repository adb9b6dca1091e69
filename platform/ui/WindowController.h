#pragma once
// WindowController: runs one top-level window, usually the window of a document.
//
// Subclasses make the window in makeWindow(), which runs on the first call of window() (not in the
// constructor, so a subclass is fully built first), and finish setting it up in windowDidLoad().
// The window is registered with ActionRouter, so actions sent without a target reach this
// controller and its document after the widgets of the window.
//
// Closing: whatever closes the window (its close button, QWidget::close, performClose) asks first:
// windowShouldClose() of the subclass, then the handler its owner set (DocumentWindowing decides
// there whether the document may close). When both agree, windowWillClose is emitted and the window
// is hidden. close() closes without asking. The window's own closeEvent is not called: closing is
// decided here.
//
// With a document, the window title follows the document's display name, and the window shows
// itself modified ("[*]" in the title) while the document has unsaved changes.
//
// Ownership: the controller owns its window and deletes it when it is destroyed; it does not own its
// document. Main thread only.

#include "Document.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class WindowController : public QObject {
    Q_OBJECT
public:
    using ShouldCloseHandler = std::function<bool(WindowController* controller)>;

    explicit WindowController(QObject* parent = nullptr);
    ~WindowController() override;

    // The window, made on first use.
    QWidget* window();
    bool isWindowLoaded() const { return !m_window.isNull(); }

    // Absent for a window that shows no document.
    Document* document() const { return m_document; }
    void setDocument(Document* document);

    // Shows the window, raises it above the application's other windows and activates it.
    void showWindow();
    // Closes the window as its close button does: asks first; answers whether it closed.
    bool performClose();
    // Closes the window without asking (its document closed, say).
    void close();

    // The owner's say in closing (DocumentWindowing sets it); asked after windowShouldClose().
    void setShouldCloseHandler(ShouldCloseHandler handler) { m_shouldCloseHandler = std::move(handler); }

    // Sets the window's title from the document's display name, and the modified mark.
    void synchronizeWindowTitleWithDocumentName();

signals:
    // The window is about to be hidden for good; the controller may be deleted after it.
    void windowWillClose(WindowController* controller);

protected:
    // Makes the window (a top-level widget without parent); the controller takes it.
    virtual QWidget* makeWindow() = 0;
    // The window exists and is registered; it is not shown yet.
    virtual void windowDidLoad() { }
    // False keeps the window open when closing is asked.
    virtual bool windowShouldClose() { return true; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<Document> m_document;
    QList<QMetaObject::Connection> m_documentConnections;
    ShouldCloseHandler m_shouldCloseHandler;
    bool m_closingWithoutAsking = false;
    bool m_closed = false;
};
