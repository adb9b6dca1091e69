/*
 * Lays out checkable buttons in a row and unchecks the others whenever one is clicked. No separate
 * list is kept: indexes, tags and the selection are all read from the direct child buttons, so a
 * button's place among the children is its index.
 */
#include "LWScopeBarControl.h"

#include "LWUnderlineButton.h"
#include "PMLogger.h"

#include <QHBoxLayout>

LWScopeBarControl::LWScopeBarControl(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(4, 2, 4, 2);
    m_layout->setSpacing(6);
    // This stretch stays last and takes the spare width, packing the buttons at the start of the
    // row.
    m_layout->addStretch();
}

QAbstractButton* LWScopeBarControl::addScopeButton(const QString& title)
{
    auto* button = new LWUnderlineButton(title, this);
    addScopeButton(button);
    return button;
}

void LWScopeBarControl::addScopeButton(QAbstractButton* button)
{
    if (!qobject_cast<LWUnderlineButton*>(button))
        PMLOG_WARN(QStringLiteral("Scope button cell for button '%1' should be of class: %2")
                       .arg(button->text(), QStringLiteral("LWUnderlineButton")));
    button->setParent(this);
    button->setCheckable(true);
    button->setChecked(false);
    // The button is already a child here and is counted, hence the − 1: the first gets 0.
    button->setProperty("tag", scopeButtons().size() - 1);
    // Inserts before the closing stretch.
    m_layout->insertWidget(m_layout->count() - 1, button);
    // Connected to clicked, which setChecked does not emit, so selecting from code or unchecking
    // the others does not come back here.
    connect(button, &QAbstractButton::clicked, this, [this, button] { scopeBarAction(button); });
}

QList<QAbstractButton*> LWScopeBarControl::scopeButtons() const
{
    return findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
}

void LWScopeBarControl::scopeBarAction(QAbstractButton* sender)
{
    const QList<QAbstractButton*> buttons = scopeButtons();
    for (QAbstractButton* button : buttons)
        if (button != sender)
            button->setChecked(false);
    emit scopeActivated(int(buttons.indexOf(sender)));
}

void LWScopeBarControl::setSelectedSegment(qint64 index)
{
    const QList<QAbstractButton*> buttons = scopeButtons();
    // An index such as −1 matches no button, so all are turned off.
    for (qsizetype i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(i == index);
}

qint64 LWScopeBarControl::selectedSegment() const
{
    const QList<QAbstractButton*> buttons = scopeButtons();
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}
