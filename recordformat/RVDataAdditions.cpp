/*
 * Writes primitive values onto a byte buffer and reads them back at a cursor the caller owns. Each
 * reader passes a small lambda to readAt, which sets up a temporary Reader at the cursor and turns
 * a thrown Fault into an error and an empty result. Nothing in the bytes says what type a value
 * has, so values must be read in the order and with the types they were appended.
 */
#include "RVDataAdditions.h"

#include "RVRecordBytes.h"
#include "RVRecordErrors.h"

namespace {

// Runs one read at the cursor; the cursor moves only when the read completes.
template <class Read> auto readAt(const QByteArray& data, quint64& cursor, Error* error, Read read)
{
    using Result = std::optional<std::remove_cvref_t<decltype(read(std::declval<rv::bytes::Reader&>()))>>;
    rv::bytes::Reader reader(data, cursor);
    try {
        Result value = read(reader);
        // Reached only if the read did not throw, so after a fault the caller's cursor still marks
        // the start of the failed value.
        cursor = reader.position();
        return value;
    } catch (const rv::bytes::Fault& fault) {
        setOutError(error, rv::parsingError(fault.description));
        return Result();
    }
}

} // namespace

void lwAppendUint8(QByteArray& data, quint8 value)
{
    data.append(char(value));
}

void lwAppendUnsignedInt64AsVarint(QByteArray& data, quint64 value)
{
    char bytes[rv::bytes::kMaxVarintBytes];
    // writeVarint returns the position after its last byte, so the difference is the encoded
    // length: 300 becomes AC 02, two bytes.
    data.append(bytes, rv::bytes::writeVarint(bytes, value) - bytes);
}

void lwAppendSignedInt64AsVarint(QByteArray& data, qint64 value)
{
    // Zigzag keeps small negatives short: -1 maps to 1 and takes one byte, where its plain 64-bit
    // pattern would take ten.
    lwAppendUnsignedInt64AsVarint(data, rv::bytes::zigzagEncode(value));
}

void lwAppendDoubleAsFixedSize(QByteArray& data, double value)
{
    char bytes[8];
    rv::bytes::writeDouble(bytes, value);
    data.append(bytes, 8);
}

std::optional<quint8> lwReadUint8StartingAt(const QByteArray& data, quint64& cursor, Error* error)
{
    return readAt(data, cursor, error, [](rv::bytes::Reader& r) { return r.readUint8(); });
}

std::optional<quint64> lwReadUnsignedInt64AsVarintStartingAt(const QByteArray& data, quint64& cursor, Error* error)
{
    return readAt(data, cursor, error, [](rv::bytes::Reader& r) { return r.readVarint(); });
}

std::optional<qint64> lwReadSignedInt64AsVarintStartingAt(const QByteArray& data, quint64& cursor, Error* error)
{
    return readAt(data, cursor, error, [](rv::bytes::Reader& r) { return r.readSignedVarint(); });
}

std::optional<double> lwReadDoulbeAsFixedSizeStartingAt(const QByteArray& data, quint64& cursor, Error* error)
{
    return readAt(data, cursor, error, [](rv::bytes::Reader& r) { return r.readDouble(); });
}

std::optional<QByteArray> lwReadNSDataStartingAt(const QByteArray& data, quint64& cursor, Error* error)
{
    return readAt(data, cursor, error, [](rv::bytes::Reader& r) { return r.readData(); });
}

std::optional<QString> lwReadUTF8StringStartingAt(const QByteArray& data, quint64& cursor, Error* error)
{
    QStringDecoder decoder = rv::bytes::makeStrictUtf8Decoder();
    // Two layers: the outer is empty after a fault, the inner when the bytes were read but are not
    // valid UTF-8. Both collapse to no value below.
    std::optional<std::optional<QString>> text
        = readAt(data, cursor, error, [&decoder](rv::bytes::Reader& r) { return r.readUtf8(decoder); });
    return text ? *text : std::nullopt;
}

QString lwHexadecimalString(const QByteArray& data)
{
    static const char kDigits[] = "0123456789abcdef";
    QString text;
    text.reserve(data.size() * 3);
    for (const char byte : data) {
        // char may be signed; without the cast a byte such as 0xE9 could shift to a negative index
        // into kDigits.
        const auto value = quint8(byte);
        text.append(QLatin1Char(kDigits[value >> 4]));
        text.append(QLatin1Char(kDigits[value & 0xF]));
        text.append(QLatin1Char(' '));
    }
    return text;
}
