#pragma once
// LWEditorAlertPresenter: how the card editor shows its alerts (soft limits, the confirmation before
// clearing statistics, the multiple-choice hint). The editor view implements it with window-modal
// dialogs on its window; tests use a fake that answers at once or later.
//
// The editor runs every alert as an activity of the document, so the presenter only shows it and
// reports the button chosen; it must call the completion exactly once, on the main thread.
// Presenters are not owned by their users.

#include "Alert.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class LWFlashcardsDocument;

struct LWEditorAlert {
    QString messageText;
    QString informativeText;
    // The first button answers 1000, the second 1001, the third 1002.
    QStringList buttonTitles;
    // False when the Return key must not choose the first button (a step that cannot be undone).
    bool firstButtonIsDefault = true;
};

class LWEditorAlertPresenter {
public:
    static constexpr int kFirstButtonReturn = kAlertFirstButtonReturn;
    static constexpr int kSecondButtonReturn = kAlertSecondButtonReturn;
    static constexpr int kThirdButtonReturn = kAlertThirdButtonReturn;

    virtual ~LWEditorAlertPresenter() = default;
    virtual void presentAlert(const LWEditorAlert& alert, std::function<void(int response)> completion) = 0;
};

// Runs the alert as an activity of the document, as a DocumentSheet: it waits for the document's
// earlier activities (a save, another sheet), then asks `presenter` for the presenter of that moment
// and shows the alert; the activity ends when the alert does, after `ended` got the response. When
// `context` is gone or there is no presenter by then, the activity ends at once; `ended` is called
// only while `context` lives. Without a document the alert is shown at once.
void LWPresentEditorAlertAsDocumentActivity(LWFlashcardsDocument* document, QObject* context,
    std::function<LWEditorAlertPresenter*()> presenter, LWEditorAlert alert, std::function<void(int response)> ended);
