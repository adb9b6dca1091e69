#pragma once
// Test helper: a message box's button by its title, as the user reads it (mnemonic included).

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

inline QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}
