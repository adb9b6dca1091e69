#pragma once
// The byte primitives of the record format (varints, zigzag, fixed doubles, length-prefixed bytes and
// UTF-8) over a raw buffer, shared by the public helpers of RVDataAdditions.h and by the record reader
// and writer, and used by the few codecs of the model made for one schema's records (the card
// clipboard's payload), which must write and read exactly these bytes. Not installed for other
// libraries.
//
// Reading never goes past the end of the buffer and never trusts a length or count beyond the bytes
// that remain. A breach throws rv::bytes::Fault, which the public entry points turn into an error value;
// the exception never leaves Ruvanet.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <optional>

namespace rv::bytes {

constexpr int kMaxVarintBytes = 10;

// Completes "Error parsing binary data: %@".
struct Fault {
    QString description;
};

[[noreturn, gnu::cold]] void fail(QString description);

inline quint64 zigzagEncode(qint64 n)
{
    return (quint64(n) << 1) ^ quint64(n >> 63);
}
inline qint64 zigzagDecode(quint64 u)
{
    return qint64(u >> 1) ^ -qint64(u & 1);
}

inline int varintSize(quint64 value)
{
    int size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

inline char* writeVarint(char* out, quint64 value)
{
    while (value >= 0x80) {
        *out++ = char(value | 0x80);
        value >>= 7;
    }
    *out++ = char(value);
    return out;
}

inline char* writeDouble(char* out, double value)
{
    qToLittleEndian(value, out);
    return out + 8;
}

// UTF-16 to UTF-8 into a buffer of at least 3 bytes per unit. An unpaired surrogate becomes U+FFFD, so
// the output is always valid UTF-8. Runs of ASCII are narrowed eight units at a time.
char* encodeUtf8(char* out, const char16_t* in, qsizetype length);

// Whether every byte is below 0x80; such text needs no UTF-8 decoding.
inline bool isAscii(const char* bytes, quint64 size)
{
    quint64 i = 0;
    quint64 seen = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        seen |= word;
    }
    for (; i < size; ++i)
        seen |= quint8(bytes[i]);
    return (seen & 0x8080808080808080ULL) == 0;
}

// Whether the bytes are well-formed UTF-8 as the strict decoder reads it (no overlong forms, no
// encoded surrogates, nothing above U+10FFFF, no cut-off or stray sequence), without decoding them.
// Runs of ASCII are passed over sixteen bytes at a time.
bool isValidUtf8(const char* bytes, quint64 size);

// A forward cursor over a byte buffer that the caller keeps alive.
class Reader {
public:
    Reader(const QByteArray& data, quint64 position)
        : m_data(reinterpret_cast<const uchar*>(data.constData()))
        , m_size(quint64(data.size()))
        , m_position(position)
    {
    }

    quint64 position() const { return m_position; }
    quint64 size() const { return m_size; }
    bool atEnd() const { return m_position >= m_size; }
    quint64 remaining() const { return m_position < m_size ? m_size - m_position : 0; }

    quint8 readUint8()
    {
        if (m_position >= m_size)
            pastEnd(1);
        return m_data[m_position++];
    }

    quint64 readVarint()
    {
        if (m_position < m_size && m_data[m_position] < 0x80)
            return m_data[m_position++];
        // Lengths of text and dates take several bytes: with room for the longest varint, no byte
        // needs its own bounds check.
        if (remaining() >= quint64(kMaxVarintBytes)) {
            const uchar* bytes = m_data + m_position;
            quint64 value = bytes[0] & 0x7F;
            for (int i = 1; i < kMaxVarintBytes; ++i) {
                const quint64 byte = bytes[i];
                // Bits beyond the 64th in a tenth byte are dropped, as protocol buffers do.
                value |= (byte & 0x7F) << (7 * i);
                if (byte < 0x80) {
                    m_position += quint64(i) + 1;
                    return value;
                }
            }
        }
        return readVarintSlow();
    }

    qint64 readSignedVarint() { return zigzagDecode(readVarint()); }

    double readDouble()
    {
        if (remaining() < 8)
            pastEnd(8);
        const double value = qFromLittleEndian<double>(m_data + m_position);
        m_position += 8;
        return value;
    }

    // A varint length or element count that may not exceed the bytes that remain (each counted item
    // takes at least one byte), checked before anything is allocated from it.
    quint64 readBoundedCount(const char* what)
    {
        const quint64 start = m_position;
        const quint64 count = readVarint();
        if (count > remaining())
            countTooLarge(what, count, start);
        return count;
    }

    // Moves past a length-prefixed string or data value without copying it.
    void skipData() { take(readBoundedCount("length")); }
    // A length-prefixed data value in place: a view into the buffer, valid as long as the buffer is.
    QByteArrayView readDataView()
    {
        const quint64 length = readBoundedCount("length");
        return QByteArrayView(take(length), qsizetype(length));
    }
    // Moves past `length` bytes (a length already read and bounded with readBoundedCount).
    void skipBytes(quint64 length) { take(length); }
    QByteArray readData()
    {
        const quint64 length = readBoundedCount("length");
        const char* bytes = take(length);
        return QByteArray(bytes, qsizetype(length));
    }

    // Strict UTF-8: no value for invalid text (overlong forms, surrogates, code points above U+10FFFF,
    // cut-off sequences). A leading U+FEFF is kept as content. The bytes are consumed either way.
    std::optional<QString> readUtf8(QStringDecoder& decoder)
    {
        const quint64 length = readBoundedCount("length");
        const char* bytes = take(length);
        if (isAscii(bytes, length))
            return QString::fromLatin1(bytes, qsizetype(length));
        decoder.resetState();
        QString text = decoder.decode(QByteArrayView(bytes, qsizetype(length)));
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }

    // The same check of a length-prefixed string, without decoding it: where its bytes start in the
    // buffer and how many there are; nothing for invalid text. The bytes are consumed either way.
    std::optional<std::pair<quint64, quint64>> readUtf8Span()
    {
        const quint64 length = readBoundedCount("length");
        const quint64 start = m_position;
        const char* bytes = take(length);
        if (!isValidUtf8(bytes, length))
            return std::nullopt;
        return std::pair { start, length };
    }

private:
    const char* take(quint64 length)
    {
        const char* bytes = reinterpret_cast<const char*>(m_data + m_position);
        m_position += length;
        return bytes;
    }
    quint64 readVarintSlow();
    [[noreturn, gnu::cold]] void pastEnd(quint64 wanted) const;
    [[noreturn, gnu::cold]] void countTooLarge(const char* what, quint64 count, quint64 start) const;

    const uchar* m_data;
    quint64 m_size;
    quint64 m_position;
};

// `length` bytes of `whole` from `from` on as a byte array that shares whole's storage (no copy), so it
// keeps that storage alive; a copy when `whole` does not own its bytes. Empty bytes are never null.
inline QByteArray sharedSlice(const QByteArray& whole, qsizetype from, qsizetype length)
{
    if (length == 0)
        return QByteArray("", 0);
    QByteArray slice = whole;
    if (!slice.data_ptr().d_ptr())
        return QByteArray(whole.constData() + from, length);
    slice.data_ptr().ptr += from;
    slice.data_ptr().size = length;
    return slice;
}

// The decoder that Reader::readUtf8 expects.
inline QStringDecoder makeStrictUtf8Decoder()
{
    return QStringDecoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

// Appends to a growable buffer through a raw pointer; the buffer gets its final size in finish().
class Writer {
public:
    explicit Writer(QByteArray& out, qsizetype reserve = 256);
    ~Writer() { finish(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void writeUint8(quint8 value)
    {
        ensure(1);
        m_base[m_used++] = char(value);
    }
    void writeVarint(quint64 value)
    {
        ensure(kMaxVarintBytes);
        m_used = bytes::writeVarint(m_base + m_used, value) - m_base;
    }
    void writeDouble(double value)
    {
        ensure(8);
        m_used = bytes::writeDouble(m_base + m_used, value) - m_base;
    }
    void writeData(const QByteArray& data);
    // Always valid UTF-8: a lone surrogate is written as U+FFFD (EF BF BD).
    void writeUtf8(const QString& text);
    void finish();

private:
    void ensure(qsizetype bytes)
    {
        if (m_capacity - m_used < bytes)
            grow(bytes);
    }
    void grow(qsizetype bytes);

    QByteArray& m_out;
    char* m_base = nullptr;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};

} // namespace rv::bytes
