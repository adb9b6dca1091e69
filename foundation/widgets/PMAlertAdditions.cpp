/*
 * Builds message boxes with one to three buttons, fits them with an extra view, and runs them as
 * sheets. The button factories share one helper that fills an AlertContent. The extra view is
 * found again through a property set on it, so no separate record is kept. When a sheet ends, its
 * runner looks up that view, turns the button code into the final answer and calls the handler.
 */
#include "PMAlertAdditions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPointer>
#include <QtGlobal>

namespace {

// Dynamic property that marks the accessory among the alert's children; the setter and the lookup
// must use the same name.
const char* const kAccessoryProperty = "pmAlertAccessoryView";

QMessageBox* makeButtonAlert(const QString& messageText, const QStringList& buttons,
    const std::optional<QString>& informativeText, QWidget* parent)
{
    AlertContent content;
    content.messageText = messageText;
    content.informativeText = informativeText.value_or(QString());
    content.buttonTitles = buttons;
    return makeAlert(content, parent);
}

} // namespace

// The private runner of a block-based sheet: it lives from the start of the sheet until its end,
// owned by the alert it watches (a child object), so the caller of pmBeginSheetModalForWindow keeps
// nothing. It answers the end exactly once.
class _PMAlertSheetCompletionHandlerRunner : public QObject {
public:
    _PMAlertSheetCompletionHandlerRunner(QMessageBox* alert, PMAlertCompletionHandler completionHandler)
        : QObject(alert)
        , m_alert(alert)
        , m_completionHandler(std::move(completionHandler))
    {
    }

    void startOnWindow(QWidget* window)
    {
        QMessageBox* alert = m_alert;
        // The flags are passed on because setParent() without them would clear the window flags
        // and turn the alert into a plain widget inside the window.
        if (window && alert->parentWidget() != window)
            alert->setParent(window, alert->windowFlags());
        // Answered before the alert is deleted, so the block still sees the alert and its pop-up.
        beginAlertSheet(alert, [this, alert](int response) { alertDidEnd(alert, response); });
    }

    void alertDidEnd(QMessageBox* alert, qint64 returnCode)
    {
        // m_alert becomes null once the alert is being destroyed, so this test also stops a late
        // answer from reaching the handler.
        if (alert != m_alert) {
            qCritical("NSAlert+PMAdditions: alertDidEnd: Got a alert different from what I expected -- "
                      "This should never happen");
            return;
        }
        // The runner goes with its alert, after the block has run.
        const auto* popUp = qobject_cast<const QComboBox*>(pmAlertAccessoryView(alert));
        const qint64 code = pmAlertSheetReturnCode(returnCode, popUp);
        if (m_completionHandler)
            std::exchange(m_completionHandler, {})(alert, code);
    }

private:
    QPointer<QMessageBox> m_alert;
    PMAlertCompletionHandler m_completionHandler;
};

QMessageBox* pmAlertWithMessageTextFirstButton(const QString& messageText, const QString& firstButton,
    const std::optional<QString>& informativeText, QWidget* parent)
{
    return makeButtonAlert(messageText, { firstButton }, informativeText, parent);
}

QMessageBox* pmAlertWithMessageTextFirstButtonSecondButton(const QString& messageText, const QString& firstButton,
    const QString& secondButton, const std::optional<QString>& informativeText, QWidget* parent)
{
    return makeButtonAlert(messageText, { firstButton, secondButton }, informativeText, parent);
}

QMessageBox* pmAlertWithMessageTextFirstButtonSecondButtonThirdButton(const QString& messageText,
    const QString& firstButton, const QString& secondButton, const QString& thirdButton,
    const std::optional<QString>& informativeText, QWidget* parent)
{
    return makeButtonAlert(messageText, { firstButton, secondButton, thirdButton }, informativeText, parent);
}

void pmRunModalWithMessageText(const QString& messageText, const std::optional<QString>& informativeText)
{
    runAlertModal(pmAlertWithMessageTextFirstButton(
        messageText, QStringLiteral("OK"), informativeText.value_or(QString()), nullptr));
}

void pmSetAlertAccessoryView(QMessageBox* alert, QWidget* view)
{
    if (!alert || !view)
        return;
    // Only one child may carry the mark, since the lookup returns the first it finds; the old view
    // is therefore deleted, which also takes it out of the layout.
    delete pmAlertAccessoryView(alert);
    view->setProperty(kAccessoryProperty, true);
    auto* grid = qobject_cast<QGridLayout*>(alert->layout());
    auto* buttons = alert->findChild<QDialogButtonBox*>();
    // Without a grid layout or a button box there is no row to use. The view then just becomes a
    // child of the alert: the lookup still finds it, but no layout places it.
    const int buttonsIndex = grid && buttons ? grid->indexOf(buttons) : -1;
    if (buttonsIndex < 0) {
        view->setParent(alert);
        return;
    }
    // Under the texts, above the buttons: the button box moves one row down.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(buttonsIndex, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(buttons);
    // With the button box in row 2, the view takes row 2 in the last column and the box goes to
    // row 3 with its old column and spans. addWidget() also makes the view a child of the alert.
    grid->addWidget(view, row, grid->columnCount() - 1);
    grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
}

QWidget* pmAlertAccessoryView(const QMessageBox* alert)
{
    if (!alert)
        return nullptr;
    // Only direct children are searched, so a marked view nested deeper, such as one inside the
    // accessory, is not taken for it.
    for (QWidget* child : alert->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->property(kAccessoryProperty).toBool())
            return child;
    return nullptr;
}

void pmBeginSheetModalForWindow(QMessageBox* alert, QWidget* window, PMAlertCompletionHandler completionHandler)
{
    // Without an alert the handler is dropped and never runs.
    if (!alert)
        return;
    auto* runner = new _PMAlertSheetCompletionHandlerRunner(alert, std::move(completionHandler));
    runner->startOnWindow(window);
}

qint64 pmAlertSheetReturnCode(qint64 platformCode, const QComboBox* popUp)
{
    if (!popUp)
        return platformCode;
    // With index 2 selected, codes 1 and 1000 both give 2, while 1001 gives -1. A pop-up without a
    // selection has index -1, so the first button then gives -1 as well.
    if (platformCode == kAlertDefaultReturn || platformCode == kAlertFirstButtonReturn)
        return popUp->currentIndex();
    return kAlertPopUpNoSelectionReturn;
}
