#pragma once
// LWProgressOperationWindowController: the document-modal progress sheet of a deck window. It runs one
// LWOperationWithProgress on its own queue (one operation at a time, on a background thread), shows the
// operation's logo, headline, current step and progress while it runs, and then one of three ends:
//
//   success (finished, not cancelled): progress hidden, Cancel disabled, Open enabled and the default
//     button (Return closes the sheet);
//   failure (cancelled with an error message): progress and step hidden, the error text and the
//     Contact Support button shown, Open disabled; Cancel closes, Contact Support opens a problem mail
//     with the log's newest lines and closes;
//   stopped by the user (cancelled without a message): the sheet closes by itself.
//
// Cancel while the operation runs only cancels it; the sheet stays until its main() returns. Escape
// and the window's close button act as Cancel. When the sheet closes, the operation's own completion
// block (taken over by startOperation) runs exactly once, on the main thread; it runs too when the
// sheet is destroyed with its deck window before it closed (the operation is then cancelled).
//
// Ownership: the activity that made it holds the controller; the controller holds its operation until
// the sheet closes and its sheet window (parented to the deck window, deleted later when the controller
// goes). Destroying the controller never waits for a running operation. Main thread only.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class LWOperationQueue;
class LWOperationWithProgress;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class LWProgressOperationWindowController : public QObject {
    Q_OBJECT
public:
    explicit LWProgressOperationWindowController(QObject* parent = nullptr);
    ~LWProgressOperationWindowController() override;

    // Stores the parent window and the operation, takes over the operation's completion block, shows
    // the sheet window-modal on `parentWindow` and adds the operation to the queue. Nothing for a null
    // operation or a second call while an operation is shown.
    void startOperation(std::shared_ptr<LWOperationWithProgress> operation, QWidget* parentWindow);

    // --- Buttons
    void openButtonAction();
    void cancelButtonAction();
    void contactSupport();

    std::shared_ptr<LWOperationWithProgress> operation() const { return m_operation; }
    QWidget* parentWindow() const { return m_parentWindow; }

    // The sheet (made on first use) and its views.
    QDialog* window();
    QPushButton* openButton() const { return m_openButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* contactSupportButton() const { return m_contactSupportButton; }
    QProgressBar* progressView() const { return m_progressView; }
    QLabel* stepTextField() const { return m_stepTextField; }
    QLabel* errorTextField() const { return m_errorTextField; }
    QLabel* headlineTextField() const { return m_headlineTextField; }

private:
    void windowDidLoad();
    void _cancelOperation();
    // Finish handling on the main thread, after the operation's main() returned.
    void operationDidFinish();
    void closeWindow();
    // The sheet ended (closed, or destroyed with its parent): end it, let go of the operation, run the
    // saved completion block.
    void windowWillClose();
    void followOperation();

    std::unique_ptr<LWOperationQueue> m_queue;
    std::shared_ptr<LWOperationWithProgress> m_operation;
    std::function<void()> m_originalCompletionBlock;
    QPointer<QWidget> m_parentWindow;
    bool m_sheetOpen = false;

    QPointer<QDialog> m_window;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_contactSupportButton = nullptr;
    QProgressBar* m_progressView = nullptr;
    QLabel* m_stepTextField = nullptr;
    QLabel* m_errorTextField = nullptr;
    QLabel* m_headlineTextField = nullptr;
    QLabel* m_logoView = nullptr;
};
