/*
 * Builds a small modal dialog and funnels each way of leaving it into answer, which reports once
 * and disposes of the dialog. Buttons pass their own position, while rejection passes the last
 * button's. begin stores the completion before open, so it is in place when the first answer can
 * arrive.
 */
#include "LWTextFieldPrompt.h"

#include "Alert.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LWTextFieldPrompt::LWTextFieldPrompt(QWidget* window, const QString& title, const QString& message,
    const QString& placeholder, const QString& text, const QStringList& buttonTitles)
    : QDialog(window)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    auto* messageLabel = new QLabel(message, this);
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    m_field = new QLineEdit(text, this);
    m_field->setPlaceholderText(placeholder);
    m_field->setMinimumWidth(320);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
    layout->addWidget(m_field);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch();
    for (qsizetype i = 0; i < buttonTitles.size(); ++i) {
        auto* button = new QPushButton(buttonTitles.at(i), this);
        // Dialog buttons are auto-default otherwise, and a focused one would take Return from the
        // first button.
        button->setAutoDefault(false);
        button->setDefault(i == 0);
        connect(button, &QPushButton::clicked, this, [this, i] { answer(kAlertFirstButtonReturn + int(i)); });
        m_buttons.append(button);
        buttonRow->addWidget(button);
    }
    layout->addLayout(buttonRow);
    // Three buttons give 1000 + 3 - 1 = 1002, the last one. With no buttons the maximum makes it
    // 1000 instead of 999.
    const int escapeResponse = kAlertFirstButtonReturn + int(std::max<qsizetype>(buttonTitles.size(), 1)) - 1;
    // Escape and the close button reject the dialog.
    connect(this, &QDialog::rejected, this, [this, escapeResponse] { answer(escapeResponse); });
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
}

LWTextFieldPrompt* LWTextFieldPrompt::begin(QWidget* window, const QString& title, const QString& message,
    const QString& placeholder, const QString& text, const QStringList& buttonTitles, Completion completion)
{
    auto* prompt = new LWTextFieldPrompt(window, title, message, placeholder, text, buttonTitles);
    prompt->m_completion = std::move(completion);
    prompt->open();
    return prompt;
}

void LWTextFieldPrompt::answer(int response)
{
    // Taken out of the member first, so a second click or rejection before the deletion finds it
    // empty and reports nothing.
    Completion completion = std::exchange(m_completion, {});
    const QString text = m_field->text();
    hide();
    // Deletion waits for the event loop, because this runs inside a signal of the dialog or of its
    // button.
    deleteLater();
    if (completion)
        completion(response, text);
}
