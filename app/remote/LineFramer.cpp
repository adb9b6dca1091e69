#include "LineFramer.h"

#include <QStringDecoder>

std::optional<QString> LineFramer::decodeLine(QByteArrayView bytes)
{
    // A leading byte-order mark is text like any other; a character cut off at the end is an error
    // (a stateless decoder does not wait for its rest).
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void LineFramer::clear()
{
    m_pending.clear();
    m_consumed = 0;
    m_scanned = 0;
}

bool LineFramer::append(QByteArrayView bytes, const std::function<bool(const Line&)>& onLine)
{
    m_pending.append(bytes.data(), bytes.size());
    while (true) {
        // A "\r" at the end of the scanned part may pair with the next byte: look again from it.
        const qsizetype from = std::max(m_consumed, m_scanned - 1);
        const qsizetype separator = m_pending.indexOf("\r\n", from);
        if (separator < 0) {
            m_scanned = m_pending.size();
            if (m_pending.size() - m_consumed > kMaxLineBytes + 1) {
                clear();
                return false;
            }
            break;
        }
        const QByteArrayView lineBytes(m_pending.constData() + m_consumed, separator - m_consumed);
        if (lineBytes.size() > kMaxLineBytes) {
            clear();
            return false;
        }
        Line line;
        if (std::optional<QString> text = decodeLine(lineBytes))
            line.text = std::move(*text);
        else
            line.isValidText = false;
        m_consumed = separator + 2;
        m_scanned = m_consumed;
        if (!onLine(line))
            break;
    }
    // Drop what was handed on once it is the larger part, so that the buffer stays linear.
    if (m_consumed > 0 && m_consumed * 2 >= m_pending.size()) {
        m_pending.remove(0, m_consumed);
        m_scanned -= m_consumed;
        m_consumed = 0;
    }
    return true;
}
