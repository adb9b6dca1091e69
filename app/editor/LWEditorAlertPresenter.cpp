#include "LWEditorAlertPresenter.h"

#include "LWFlashcardsDocument.h"

#include <QPointer>

void LWPresentEditorAlertAsDocumentActivity(LWFlashcardsDocument* document, QObject* context,
    std::function<LWEditorAlertPresenter*()> presenter, LWEditorAlert alert, std::function<void(int response)> ended)
{
    auto show = [guard = QPointer<QObject>(context), presenter = std::move(presenter), alert = std::move(alert),
                    ended = std::move(ended)](std::function<void()> activityDone) {
        LWEditorAlertPresenter* shownBy = guard && presenter ? presenter() : nullptr;
        if (!shownBy) {
            activityDone();
            return;
        }
        shownBy->presentAlert(alert, [guard, ended, activityDone](int response) {
            // The context may have gone while the alert was shown.
            if (guard && ended)
                ended(response);
            activityDone();
        });
    };
    if (document)
        document->performActivityWithSynchronousWaiting(true, std::move(show));
    else
        show([] {});
}
