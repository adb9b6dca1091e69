/*
 * Wraps the alert in two callbacks for DocumentSheet: one shows it and tells whether it did, the
 * other passes the response on while the context lives.
 */
#include "LWEditorAlertPresenter.h"

#include "DocumentSheet.h"
#include "LWFlashcardsDocument.h"

#include <QPointer>

void LWPresentEditorAlertAsDocumentActivity(LWFlashcardsDocument* document, QObject* context,
    std::function<LWEditorAlertPresenter*()> presenter, LWEditorAlert alert, std::function<void(int response)> ended)
{
    const QPointer<QObject> guard(context);
    auto present
        = [guard, presenter = std::move(presenter), alert = std::move(alert)](DocumentSheet::Answered answered) {
              LWEditorAlertPresenter* shownBy = guard && presenter ? presenter() : nullptr;
              // False tells DocumentSheet that no alert is up, so no response will come through
              // `answered`.
              if (!shownBy)
                  return false;
              shownBy->presentAlert(alert, std::move(answered));
              return true;
          };
    // The context may have gone while the alert was shown.
    auto finished = [guard, ended = std::move(ended)](int response) {
        if (guard && ended)
            ended(response);
    };
    DocumentSheet::beginPresented(document, std::move(present), std::move(finished));
}
