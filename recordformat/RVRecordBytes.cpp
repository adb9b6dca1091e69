#include "RVRecordBytes.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rv::bytes {

char* encodeUtf8(char* out, const char16_t* in, qsizetype length)
{
    qsizetype i = 0;
    while (i < length) {
#if defined(__SSE2__)
        const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
        while (i + 8 <= length) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i high = _mm_and_si128(units, nonAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
            i += 8;
            out += 8;
        }
        if (i >= length)
            break;
#endif
        const char32_t unit = in[i++];
        if (unit < 0x80) {
            *out++ = char(unit);
        } else if (unit < 0x800) {
            *out++ = char(0xC0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            *out++ = char(0xE0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (unit < 0xDC00 && i < length && in[i] >= 0xDC00 && in[i] <= 0xDFFF) {
            const char32_t point = 0x10000 + ((unit - 0xD800) << 10) + (in[i++] - 0xDC00);
            *out++ = char(0xF0 | (point >> 18));
            *out++ = char(0x80 | ((point >> 12) & 0x3F));
            *out++ = char(0x80 | ((point >> 6) & 0x3F));
            *out++ = char(0x80 | (point & 0x3F));
        } else {
            *out++ = char(0xEF); // U+FFFD REPLACEMENT CHARACTER
            *out++ = char(0xBF);
            *out++ = char(0xBD);
        }
    }
    return out;
}

namespace {

// A mask of the bytes at or above 0x80 among the 16 bytes from `bytes` on (bit i for byte i).
inline unsigned nonAsciiMask16(const uchar* bytes)
{
#if defined(__SSE2__)
    return unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))));
#else
    unsigned mask = 0;
    for (int i = 0; i < 16; ++i)
        mask |= unsigned(bytes[i] >> 7) << i;
    return mask;
#endif
}

} // namespace

bool isValidUtf8(const char* text, quint64 size)
{
    const uchar* bytes = reinterpret_cast<const uchar*>(text);
    const uchar* const end = bytes + size;
    const auto isContinuation = [](uchar byte) { return (byte & 0xC0) == 0x80; };
    while (bytes < end) {
        // Up to the next byte that is not ASCII, sixteen bytes at a time; the last bytes of text of
        // sixteen bytes or more are looked at as the end of its last sixteen.
        const qsizetype left = end - bytes;
        unsigned mask;
        if (left >= 16) {
            mask = nonAsciiMask16(bytes);
            if (mask == 0) {
                bytes += 16;
                continue;
            }
        } else if (size >= 16) {
            mask = nonAsciiMask16(end - 16) >> (16 - left);
        } else {
            uchar tail[16] = {};
            std::memcpy(tail, bytes, size_t(left));
            mask = nonAsciiMask16(tail);
        }
        if (mask == 0)
            return true;
        bytes += __builtin_ctz(mask);

        // The well-formed sequences of the Unicode standard (table 3-7): the second byte's range
        // depends on the lead, which rules out overlong forms, surrogates and code points above
        // U+10FFFF.
        const uchar lead = *bytes;
        const qsizetype available = end - bytes;
        if (lead < 0xC2)
            return false;
        if (lead < 0xE0) {
            if (available < 2 || !isContinuation(bytes[1]))
                return false;
            bytes += 2;
            continue;
        }
        if (lead < 0xF0) {
            const uchar lowest = lead == 0xE0 ? 0xA0 : 0x80;
            const uchar highest = lead == 0xED ? 0x9F : 0xBF;
            if (available < 3 || bytes[1] < lowest || bytes[1] > highest || !isContinuation(bytes[2]))
                return false;
            bytes += 3;
            continue;
        }
        if (lead < 0xF5) {
            const uchar lowest = lead == 0xF0 ? 0x90 : 0x80;
            const uchar highest = lead == 0xF4 ? 0x8F : 0xBF;
            if (available < 4 || bytes[1] < lowest || bytes[1] > highest || !isContinuation(bytes[2])
                || !isContinuation(bytes[3]))
                return false;
            bytes += 4;
            continue;
        }
        return false;
    }
    return true;
}

void fail(QString description)
{
    throw Fault { std::move(description) };
}

quint64 Reader::readVarintSlow()
{
    const quint64 start = m_position;
    quint64 position = m_position;
    quint64 value = 0;
    for (int i = 0; i < kMaxVarintBytes; ++i) {
        if (position >= m_size)
            fail(QStringLiteral("the varint at offset %1 is cut off by the end of the data").arg(start));
        const quint8 byte = m_data[position++];
        // Bits beyond the 64th in a tenth byte are dropped, as protocol buffers do.
        value |= quint64(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) {
            m_position = position;
            return value;
        }
    }
    fail(QStringLiteral("the varint at offset %1 is longer than %2 bytes").arg(start).arg(kMaxVarintBytes));
}

void Reader::pastEnd(quint64 wanted) const
{
    fail(QStringLiteral("reading %1 byte(s) at offset %2 goes past the end of the data (%3 bytes)")
             .arg(wanted)
             .arg(m_position)
             .arg(m_size));
}

void Reader::countTooLarge(const char* what, quint64 count, quint64 start) const
{
    fail(QStringLiteral("the %1 %2 at offset %3 exceeds the %4 remaining bytes")
             .arg(QLatin1String(what))
             .arg(count)
             .arg(start)
             .arg(remaining()));
}

Writer::Writer(QByteArray& out, qsizetype reserve)
    : m_out(out)
    , m_used(out.size())
{
    grow(std::max<qsizetype>(reserve, 16));
}

void Writer::grow(qsizetype bytes)
{
    const qsizetype wanted = std::max({ m_used + bytes, 2 * m_capacity, qsizetype(64) });
    m_out.resize(wanted); // the bytes past m_used are scratch until finish()
    m_base = m_out.data();
    m_capacity = wanted;
}

void Writer::finish()
{
    if (m_out.size() != m_used)
        m_out.resize(m_used);
    m_base = m_out.data();
    m_capacity = m_used;
}

void Writer::writeData(const QByteArray& data)
{
    const qsizetype length = data.size();
    ensure(kMaxVarintBytes + length);
    char* out = bytes::writeVarint(m_base + m_used, quint64(length));
    if (length)
        std::memcpy(out, data.constData(), size_t(length));
    m_used = (out - m_base) + length;
}

void Writer::writeUtf8(const QString& text)
{
    // The length prefix comes first but is known only after encoding: encode behind room for the
    // longest possible prefix and slide the bytes down when the real prefix is shorter.
    const qsizetype maxBytes = 3 * text.size();
    const int roomForLength = varintSize(quint64(maxBytes));
    ensure(roomForLength + maxBytes);
    char* const start = m_base + m_used;
    char* const encoded = start + roomForLength;
    const qsizetype length
        = encodeUtf8(encoded, reinterpret_cast<const char16_t*>(text.utf16()), text.size()) - encoded;
    const int lengthBytes = varintSize(quint64(length));
    if (lengthBytes != roomForLength)
        std::memmove(start + lengthBytes, encoded, size_t(length));
    bytes::writeVarint(start, quint64(length));
    m_used += lengthBytes + length;
}

} // namespace rv::bytes
