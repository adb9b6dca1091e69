#pragma once
// PMMessageAlert: the alert that shows one message of the message centre. Its title is the message's
// subject, its text the message, its first button the default action ("OK" without a label), a second
// button only with an alternate label, and a one-line text field when the message wants input. The
// icon is loaded from the message's icon address in the background (http and https only) and replaces
// the application's icon once it has arrived.
//
// When the alert ends, the chosen button's address opens in the desktop's default program (with the
// typed text appended as "input=" when the message wants input), the centre records the choice, then
// the completion runs. Addresses come from a downloaded list, so only http, https and mailto
// addresses are ever opened; others are logged and dropped, and the choice is still recorded.
//
// Main thread. The alert deletes itself when it has ended.

#include "PMMessage.h"

#include <QDialog>
#include <QUrl>
#include <functional>
#include <optional>

class PMMessageCenter;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;

inline constexpr int kPMMessageAlertFirstButtonReturn = 1000;
inline constexpr int kPMMessageAlertSecondButtonReturn = 1001;

class PMMessageAlert : public QDialog {
    Q_OBJECT
public:
    explicit PMMessageAlert(const PMMessage& message, QWidget* parent = nullptr);
    ~PMMessageAlert() override;

    const PMMessage& message() const { return m_message; }
    QLineEdit* inputField() const { return m_inputField; }
    QStringList buttonTitles() const;

    // Shows the alert window-modal on `window` (application-modal without one) and returns at once.
    void showMessageSheetModalForWindow(QWidget* window, PMMessageCenter* center, std::function<void()> completion);

    // Ends the alert as if the button answering `response` had been pressed (1000, 1001; anything else
    // counts as closing the alert).
    void endWithResponse(int response);

    // The address to open for `response`, with `input` appended for a message that wants input, or
    // nothing: no address for that button, not a valid URL, or a scheme other than http, https, mailto.
    static std::optional<QUrl> actionUrlForResponse(const PMMessage& message, int response, const QString& input);
    // 0 for the first button, 1 for any other ending.
    static qint64 actionForResponse(int response) { return response == kPMMessageAlertFirstButtonReturn ? 0 : 1; }
    // Opens addresses; tests replace it. Returns the previous opener.
    using UrlOpener = std::function<void(const QUrl&)>;
    static UrlOpener setUrlOpenerForTesting(UrlOpener opener);

protected:
    void reject() override;

private:
    void loadIcon(const QString& address);

    PMMessage m_message;
    QLabel* m_iconLabel = nullptr;
    QLineEdit* m_inputField = nullptr;
    QList<QString> m_buttonTitles;
    QNetworkAccessManager* m_network = nullptr;
    PMMessageCenter* m_center = nullptr;
    std::function<void()> m_completion;
    bool m_ended = false;
};
