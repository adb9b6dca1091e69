// LWTableOfContentsViewController: alerts as window-modal message boxes.

#include "Alert.h"
#include "LWTableOfContentsViewController.h"

void LWTableOfContentsViewController::presentAlert(
    const LWEditorAlert& alert, std::function<void(int response)> completion)
{
    AlertContent content;
    content.messageText = alert.messageText;
    content.informativeText = alert.informativeText;
    content.buttonTitles = alert.buttonTitles;
    // A message box always has a default button: for a step that cannot be undone it is the last
    // (the cancelling) one, so that Return never confirms it. Escape and closing answer the last.
    content.defaultButtonIndex = alert.firstButtonIsDefault ? 0 : -1;
    beginAlertSheet(makeAlert(content, window()), std::move(completion));
}
