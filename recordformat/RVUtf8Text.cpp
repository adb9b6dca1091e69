/*
 * Converts between QString and UTF-8 bytes while keeping absent text (null bytes) apart from empty
 * text (non-null, zero length) in both directions. toString tests for absence and leaves the
 * decoding to toStringOrEmpty.
 */
#include "RVUtf8Text.h"

#include "RVRecordBytes.h"

namespace rv {

Utf8Text Utf8Text::fromString(const std::optional<QString>& text)
{
    return text ? fromString(*text) : Utf8Text();
}

Utf8Text Utf8Text::fromString(const QString& text)
{
    // The pointer to a literal makes the array non-null; a default QByteArray here would turn
    // empty text into absent text.
    if (text.isEmpty())
        return Utf8Text(QByteArray("", 0));
    // One UTF-16 unit needs at most three bytes, and a surrogate pair takes four for its two
    // units.
    QByteArray bytes(3 * text.size(), Qt::Uninitialized);
    const char* end = bytes::encodeUtf8(bytes.data(), reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    bytes.truncate(end - bytes.constData());
    // Room for three bytes a unit is far too much for most text; what stays is what the text needs.
    if (bytes.capacity() - bytes.size() > 32)
        bytes.squeeze();
    return Utf8Text(std::move(bytes));
}

Utf8Text Utf8Text::fromValidUtf8(QByteArray bytes)
{
    return Utf8Text(std::move(bytes));
}

std::optional<QString> Utf8Text::toString() const
{
    if (isAbsent())
        return std::nullopt;
    return toStringOrEmpty();
}

QString Utf8Text::toStringOrEmpty() const
{
    const qsizetype size = m_bytes.size();
    if (size == 0)
        return isAbsent() ? QString() : QString(QLatin1String(""));
    if (bytes::isAscii(m_bytes.constData(), quint64(size)))
        return QString::fromLatin1(m_bytes.constData(), size);
    QStringDecoder decoder = bytes::makeStrictUtf8Decoder();
    return decoder.decode(m_bytes);
}

} // namespace rv
