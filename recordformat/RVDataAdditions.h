#pragma once
// Byte-buffer helpers of the record format: append a byte, a varint, a zigzag varint or a fixed
// little-endian double to a growable buffer, and read them back at a cursor.
//
// Varint: unsigned LEB128, 1 to 10 bytes. Zigzag: a signed value n as the varint of (n << 1) ^ (n >> 63).
// The read helpers advance `cursor` past what they read. A read that would go past the end, a varint
// longer than 10 bytes, or a length beyond the bytes that remain gives no value, leaves the cursor where
// it was, and fills `error` (domain "RVRuvanet", code -1, "Error parsing binary data: ...").
// Pure functions; thread-safe for distinct buffers.

#include "Error.h"

#include <QByteArray>
#include <QString>
#include <optional>

void lwAppendUint8(QByteArray& data, quint8 value);
void lwAppendUnsignedInt64AsVarint(QByteArray& data, quint64 value);
void lwAppendSignedInt64AsVarint(QByteArray& data, qint64 value);
void lwAppendDoubleAsFixedSize(QByteArray& data, double value);

std::optional<quint8> lwReadUint8StartingAt(const QByteArray& data, quint64& cursor, Error* error = nullptr);
std::optional<quint64> lwReadUnsignedInt64AsVarintStartingAt(
    const QByteArray& data, quint64& cursor, Error* error = nullptr);
std::optional<qint64> lwReadSignedInt64AsVarintStartingAt(
    const QByteArray& data, quint64& cursor, Error* error = nullptr);
std::optional<double> lwReadDoulbeAsFixedSizeStartingAt(
    const QByteArray& data, quint64& cursor, Error* error = nullptr);
// A varint length, then that many bytes as new data.
std::optional<QByteArray> lwReadNSDataStartingAt(const QByteArray& data, quint64& cursor, Error* error = nullptr);
// A varint length, then that many bytes as strict UTF-8 text. Bytes that are not valid UTF-8 give no
// value and no error; the cursor then still moves past them.
std::optional<QString> lwReadUTF8StringStartingAt(const QByteArray& data, quint64& cursor, Error* error = nullptr);

// Each byte as two lower-case hexadecimal digits and a blank ("0e 03 61 "); empty data gives "".
QString lwHexadecimalString(const QByteArray& data);
