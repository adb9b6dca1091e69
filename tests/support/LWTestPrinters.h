#pragma once
// Test helper: readable failure output for Qt texts, bytes and lists (GoogleTest finds PrintTo by ADL).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
// Bytes that are printable text are shown as text, others in hex.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    const bool text = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\t'; });
    if (text)
        *out << '"' << bytes.toStdString() << '"';
    else
        *out << '[' << bytes.toHex(' ').toStdString() << ']';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral(" | ")).toStdString() << ']';
}
