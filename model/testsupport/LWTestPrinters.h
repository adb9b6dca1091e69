#pragma once
// Test helper: readable failure output for Qt texts and bytes (GoogleTest finds PrintTo by ADL).

#include <QByteArray>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '[' << bytes.toHex(' ').toStdString() << ']';
}
