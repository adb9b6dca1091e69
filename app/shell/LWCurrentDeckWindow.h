#pragma once
// LWCurrentDeckWindow: the deck document that application-wide commands (the find panel) act on,
// the current document: the document of the deck window that was active last, as long as it is open
// and has a window. A panel or another window of the application becoming active changes nothing,
// so that the find panel, active while the user types in it, still searches the deck behind it.
//
// It follows the application's focus window among the windows of the document windowing.
//
// Ownership: the windowing is not owned and must outlive this object. Main thread only.

#include <QObject>
#include <QPointer>

class Document;
class DocumentWindowing;
class LWFlashcardsDocument;
class LWFlashcardsDocumentWindowController;
class QWidget;
class QWindow;

class LWCurrentDeckWindow : public QObject {
    Q_OBJECT
public:
    explicit LWCurrentDeckWindow(DocumentWindowing& windowing, QObject* parent = nullptr);
    ~LWCurrentDeckWindow() override;

    // Nothing when no deck window was active yet, or the document has closed.
    LWFlashcardsDocument* currentDocument() const;
    // The last window of the current document; nothing without one.
    LWFlashcardsDocumentWindowController* currentDeckWindowController() const;

    // A top-level window became active: a deck window's document becomes the current one.
    void windowDidBecomeActive(const QWidget* window);

private:
    void focusWindowChanged(QWindow* window);

    DocumentWindowing& m_windowing;
    QPointer<Document> m_current;
};
