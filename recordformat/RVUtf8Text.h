#pragma once
// rv::Utf8Text: text kept as the UTF-8 bytes it was read or set as, and turned into a QString only when
// asked for. Meant for properties that hold much text and are read far less often than they are loaded
// and saved (the sides of a deck's cards): a record reader hands such a property the bytes of the
// string in place, sharing the decoded stream's buffer (no allocation, no conversion), and a writer
// copies them out as they are. A null byte array is absent text; empty text has empty, non-null bytes.
//
// The bytes are always valid UTF-8: the reader checks them as strictly as it checks decoded strings,
// and text set from a QString is encoded as the writer encodes strings (an unpaired surrogate becomes
// U+FFFD), so writing the bytes gives exactly the bytes writing the string would give.
//
// A value type; copies share the bytes. Reading it from several threads at once is safe (it is never
// changed by a read), as for QByteArray.

#include <QByteArray>
#include <QString>
#include <optional>

namespace rv {

class Utf8Text {
public:
    // Absent text.
    Utf8Text() = default;
    // The string's UTF-8; absent for nothing.
    static Utf8Text fromString(const std::optional<QString>& text);
    static Utf8Text fromString(const QString& text);
    // Bytes known to be valid UTF-8 (as the record reader has checked them); null bytes are absent.
    static Utf8Text fromValidUtf8(QByteArray bytes);

    bool isAbsent() const { return m_bytes.isNull(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // The UTF-8 bytes; null when absent.
    const QByteArray& utf8() const { return m_bytes; }
    // The text, decoded anew on every call (a leading U+FEFF is kept as content); nothing when absent.
    std::optional<QString> toString() const;
    // The text, the empty string when absent.
    QString toStringOrEmpty() const;

    friend bool operator==(const Utf8Text& a, const Utf8Text& b)
    {
        return a.isAbsent() == b.isAbsent() && a.m_bytes == b.m_bytes;
    }

private:
    explicit Utf8Text(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    QByteArray m_bytes;
};

} // namespace rv
