/*
 * Shows one operation at a time in a modal sheet and runs it on a background queue. startOperation
 * opens the sheet, ties the operation's change signals to the views and queues the operation; when
 * it ends, its completion block posts to the main thread, where operationDidFinish enables the
 * open button, shows an error or closes the sheet. The end of the sheet, by closing or by
 * destruction, leads to windowWillClose, which lets go of the operation and calls the completion
 * block the operation came with.
 */
#include "LWProgressOperationWindowController.h"

#include "LWMainBundleStrings.h"
#include "LWOperationQueue.h"
#include "LWOperationWithProgress.h"
#include "PMCustomerSupportController.h"
#include "PMLogger.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The progress bar works in whole steps; the operation's progress runs from 0 to 1.
constexpr int kProgressSteps = 1000;

// Escape and the window's close button act as the Cancel button instead of closing at once.
class ProgressSheet : public QDialog {
public:
    explicit ProgressSheet(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    void reject() override { m_cancel(); }
    // Goes around the reject() override: done() hides the dialog and emits finished, which leads
    // to windowWillClose.
    void closeNow() { QDialog::done(QDialog::Accepted); }

private:
    std::function<void()> m_cancel;
};

} // namespace

LWProgressOperationWindowController::LWProgressOperationWindowController(QObject* parent)
    : QObject(parent)
    , m_queue(std::make_unique<LWOperationQueue>())
{
}

LWProgressOperationWindowController::~LWProgressOperationWindowController()
{
    // Destroying the queue does not stop a running operation, so the flag is raised here to let it
    // end at its next check.
    if (m_operation && !m_operation->isFinished())
        m_operation->cancel();
    if (m_window) {
        // The sheet may be inside its own signal (the close that ended the activity holding us).
        m_window->disconnect(this);
        m_window->hide();
        m_window->deleteLater();
    }
}

// --- Window ----------------------------------------------------------------------------------------

QDialog* LWProgressOperationWindowController::window()
{
    if (m_window)
        return m_window;
    auto* sheet = new ProgressSheet([this] { cancelButtonAction(); });
    m_window = sheet;
    sheet->setObjectName(QStringLiteral("LWProgressOperationWindowController"));

    m_logoView = new QLabel(sheet);
    m_logoView->setFixedSize(64, 64);
    m_logoView->setAlignment(Qt::AlignCenter);
    m_logoView->hide();
    m_headlineTextField = new QLabel(sheet);
    QFont headlineFont = m_headlineTextField->font();
    headlineFont.setBold(true);
    m_headlineTextField->setFont(headlineFont);
    m_headlineTextField->setWordWrap(true);
    m_progressView = new QProgressBar(sheet);
    m_progressView->setRange(0, kProgressSteps);
    m_progressView->setTextVisible(false);
    m_stepTextField = new QLabel(sheet);
    m_stepTextField->setWordWrap(true);
    m_errorTextField = new QLabel(sheet);
    m_errorTextField->setWordWrap(true);
    // By default a QLabel guesses the format and would render a message that looks like markup;
    // plain text shows it literally.
    m_errorTextField->setTextFormat(Qt::PlainText);
    m_errorTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorTextField->hide();
    m_openButton = new QPushButton(sheet);
    m_cancelButton = new QPushButton(sheet);
    m_contactSupportButton = new QPushButton(sheet);
    m_contactSupportButton->hide();
    // With auto-default off, focus alone does not make a button answer the Enter key. The open
    // button becomes the default once the operation has succeeded.
    for (QPushButton* button : { m_openButton, m_cancelButton, m_contactSupportButton })
        button->setAutoDefault(false);

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_headlineTextField);
    texts->addWidget(m_progressView);
    texts->addWidget(m_stepTextField);
    texts->addWidget(m_errorTextField);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_logoView, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_contactSupportButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_openButton);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(top);
    layout->addLayout(buttons);
    sheet->setMinimumWidth(420);

    connect(m_openButton, &QPushButton::clicked, this, &LWProgressOperationWindowController::openButtonAction);
    connect(m_cancelButton, &QPushButton::clicked, this, &LWProgressOperationWindowController::cancelButtonAction);
    connect(m_contactSupportButton, &QPushButton::clicked, this, &LWProgressOperationWindowController::contactSupport);
    connect(sheet, &QDialog::finished, this, &LWProgressOperationWindowController::windowWillClose);
    // Destroyed with the deck window before it closed: the activity must still end.
    connect(sheet, &QObject::destroyed, this, [this] {
        if (m_operation && !m_operation->isFinished())
            m_operation->cancel();
        // Its views went with it (and their connections).
        m_openButton = m_cancelButton = m_contactSupportButton = nullptr;
        m_progressView = nullptr;
        // The null headline pointer also makes windowWillClose skip its disconnecting, which would
        // otherwise be given pointers to deleted views.
        m_stepTextField = m_errorTextField = m_headlineTextField = m_logoView = nullptr;
        windowWillClose();
    });
    windowDidLoad();
    return sheet;
}

void LWProgressOperationWindowController::windowDidLoad()
{
    m_openButton->setEnabled(false);
    m_openButton->setText(LWMainBundleLocalizedString(QStringLiteral("DownloadCardsOKButtonTitle")));
    m_cancelButton->setText(LWMainBundleLocalizedString(QStringLiteral("DownloadCardsCancelButtonTitle")));
    m_contactSupportButton->setText(LWMainBundleLocalizedString(QStringLiteral("ErrorOpeningDeckContactSupport")));
}

void LWProgressOperationWindowController::followOperation()
{
    LWOperationWithProgress* operation = m_operation.get();
    const auto showLogo = [this](const std::optional<QString>& path) {
        // An absent path and an unreadable image both give a null pixmap, which hides the logo
        // view, so the texts take its space. Other images are fitted into the 64 by 64 view with
        // their proportions kept: 200 by 100 becomes 64 by 32.
        const QPixmap logo = path ? QPixmap(*path) : QPixmap();
        m_logoView->setPixmap(logo.isNull() ? QPixmap() : logo.scaled(m_logoView->size(), Qt::KeepAspectRatio,
                                                              Qt::SmoothTransformation));
        m_logoView->setVisible(!logo.isNull());
    };
    const auto showProgress = [this](double progress) {
        // Clamped first, so a value outside 0 to 1 stays within the bar's range, and the fraction
        // of a step is cut off: 0.4375 gives 437 and 1.2 gives 1000.
        m_progressView->setValue(int(std::clamp(progress, 0.0, 1.0) * kProgressSteps));
    };
    // The signals report later changes only, so the views first take the values the operation was
    // created with.
    m_headlineTextField->setText(operation->headline());
    m_stepTextField->setText(operation->currentStep());
    showProgress(operation->progress());
    showLogo(operation->logoPath());
    // Each connection has the view as its receiver or context, so it ends with the view, and
    // windowWillClose can cut it by naming the view.
    connect(operation, &LWOperationWithProgress::headlineChanged, m_headlineTextField, &QLabel::setText);
    connect(operation, &LWOperationWithProgress::currentStepChanged, m_stepTextField, &QLabel::setText);
    connect(operation, &LWOperationWithProgress::progressChanged, m_progressView, showProgress);
    connect(operation, &LWOperationWithProgress::logoPathChanged, m_logoView, showLogo);
}

// --- Running ---------------------------------------------------------------------------------------

void LWProgressOperationWindowController::startOperation(
    std::shared_ptr<LWOperationWithProgress> operation, QWidget* parentWindow)
{
    // m_operation stays set until the sheet has closed, so a second operation given before that is
    // ignored and its completion block is not called.
    if (!operation || m_operation)
        return;
    m_parentWindow = parentWindow;
    m_operation = operation;
    // Kept because setCompletionBlock below replaces it. windowWillClose calls it, so its owner
    // hears of the end when the sheet closes, not when the work is done.
    m_originalCompletionBlock = operation->completionBlock();

    // Both are weak: the block is stored in the operation, so a strong share would keep the
    // operation alive through itself, and the controller may be gone before the work ends.
    QPointer<LWProgressOperationWindowController> weakController(this);
    std::weak_ptr<LWOperationWithProgress> weakOperation(operation);
    operation->setCompletionBlock([weakController, weakOperation] {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        // The completion block runs on the queue's thread. The checks and the handling are posted
        // to the main thread, where the controller and the views live.
        QMetaObject::invokeMethod(
            application,
            [weakController, weakOperation] {
                const std::shared_ptr<LWOperationWithProgress> finished = weakOperation.lock();
                // Things may have changed while the call was waiting: the controller can be
                // deleted, the operation dropped, or the sheet closed and opened again for another
                // operation.
                if (!weakController || !finished || weakController->m_operation != finished)
                    return;
                weakController->operationDidFinish();
            },
            Qt::QueuedConnection);
    });

    QDialog* sheet = window();
    // Parent and modality are set while the sheet is hidden, because a change of modality takes
    // effect only when a window is next shown. The Qt::Dialog flag keeps the sheet a window of its
    // own instead of a child drawn inside the parent.
    sheet->setParent(parentWindow, Qt::Dialog);
    sheet->setWindowModality(parentWindow ? Qt::WindowModal : Qt::ApplicationModal);
    followOperation();
    // From here on a closing counts: closeWindow and windowWillClose do nothing while this is
    // false.
    m_sheetOpen = true;
    sheet->open();
    // Queued last, so the work cannot start before the views follow its signals and the sheet is
    // open.
    m_queue->addOperation(std::move(operation));
}

void LWProgressOperationWindowController::operationDidFinish()
{
    // The flag decides even if main() got through all its work: a cancel raised after its last
    // check still counts as cancelled.
    const bool cancelled = m_operation->isCancelled();
    PMLOG_DEBUG(QStringLiteral("Operation %1").arg(cancelled ? QStringLiteral("canceled") : QStringLiteral("finished")));
    if (cancelled) {
        if (const std::optional<QString> message = m_operation->errorMessage()) {
            m_progressView->hide();
            m_stepTextField->hide();
            // The sheet stays open so that the message can be read. The operation is finished by
            // now, so the Cancel button closes the sheet instead of raising the flag.
            m_errorTextField->setText(*message);
            m_errorTextField->show();
            m_contactSupportButton->show();
        } else {
            closeWindow();
        }
        return;
    }
    m_progressView->hide();
    m_cancelButton->setEnabled(false);
    m_openButton->setEnabled(true);
    // Enter now accepts the result.
    m_openButton->setDefault(true);
    m_openButton->setFocus();
}

// --- Buttons ---------------------------------------------------------------------------------------

void LWProgressOperationWindowController::openButtonAction()
{
    if (m_operation && m_operation->isFinished() && !m_operation->isCancelled())
        closeWindow();
}

void LWProgressOperationWindowController::cancelButtonAction()
{
    if (!m_operation)
        return;
    // While the work runs, the sheet stays open after this call: the flag has to be noticed first,
    // and operationDidFinish then closes the sheet.
    if (m_operation->isFinished())
        closeWindow();
    else
        _cancelOperation();
}

void LWProgressOperationWindowController::_cancelOperation()
{
    if (m_operation)
        m_operation->cancel();
}

void LWProgressOperationWindowController::contactSupport()
{
    PMCustomerSupportController().reportErrorWithLogEntries(PMLogger::sharedInstance().messageBacklog(), QString());
    closeWindow();
}

// --- Closing ---------------------------------------------------------------------------------------

void LWProgressOperationWindowController::closeWindow()
{
    // The cast holds because window() creates nothing but a ProgressSheet.
    if (m_window && m_sheetOpen)
        static_cast<ProgressSheet*>(m_window.data())->closeNow();
}

void LWProgressOperationWindowController::windowWillClose()
{
    // The finished and destroyed signals of one sheet can both lead here; the flag lets the first
    // through, so the completion block is called once per opening.
    if (!m_sheetOpen)
        return;
    m_sheetOpen = false;
    if (m_window)
        m_window->hide();
    m_parentWindow = nullptr;
    if (m_operation && m_headlineTextField) {
        // Others may still hold the operation and change it, so its connections to these views are
        // cut. Connections made to other receivers stay.
        for (QObject* view : { static_cast<QObject*>(m_headlineTextField), static_cast<QObject*>(m_stepTextField),
                 static_cast<QObject*>(m_progressView), static_cast<QObject*>(m_logoView) })
            QObject::disconnect(m_operation.get(), nullptr, view, nullptr);
    }
    // Reset before the completion block runs, so the block may already start another operation
    // here. The block is then called through a local copy, which stays alive even if the call
    // destroys this controller.
    m_operation.reset();
    // Last: the block may end the activity that holds this controller.
    if (const std::function<void()> completion = m_originalCompletionBlock)
        completion();
}
