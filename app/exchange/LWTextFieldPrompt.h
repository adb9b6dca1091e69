#pragma once
// LWTextFieldPrompt: the sheets that ask for an address before a web import: a title, a message, a
// one-line text field (320 wide, with a placeholder) and buttons that answer 1000, 1001, ... from
// left to right. The first button is the default; Escape and closing the sheet answer the last one.
//
// The sheet is window-modal on `window` (application-modal without one), returns at once, and calls
// `completion` exactly once with the answer and the field's text; it then deletes itself.
// Main thread only.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QPushButton;

class LWTextFieldPrompt : public QDialog {
    Q_OBJECT
public:
    using Completion = std::function<void(int response, const QString& text)>;

    // Shows the sheet; answers it (for tests and callers that want its fields).
    static LWTextFieldPrompt* begin(QWidget* window, const QString& title, const QString& message,
        const QString& placeholder, const QString& text, const QStringList& buttonTitles, Completion completion);

    QLineEdit* textField() const { return m_field; }
    QList<QPushButton*> buttons() const { return m_buttons; }

private:
    LWTextFieldPrompt(QWidget* window, const QString& title, const QString& message, const QString& placeholder,
        const QString& text, const QStringList& buttonTitles);
    void answer(int response);

    QLineEdit* m_field = nullptr;
    QList<QPushButton*> m_buttons;
    Completion m_completion;
};
