// The byte helpers: golden encodings of the primitives in both directions and the reading limits.

#include "RVDataAdditions.h"
#include "RVTestFixtures.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();
constexpr quint64 kUInt64Max = std::numeric_limits<quint64>::max();

TEST(RVDataAdditionsTest, VarintsInBothDirections)
{
    // Seven bits a byte, lowest group first, with the high bit set on each byte but the last. 300
    // is 2 * 128 + 44, so 44 with the high bit gives AC and 02 follows. The values 127 and 128 sit
    // on either side of the step from one byte to two.
    const std::vector<std::pair<quint64, const char*>> cases = {
        { 0, "00" },
        { 1, "01" },
        { 127, "7F" },
        { 128, "80 01" },
        { 300, "AC 02" },
        { kUInt64Max, "FF FF FF FF FF FF FF FF FF 01" },
    };
    for (const auto& [value, hex] : cases) {
        SCOPED_TRACE(hex);
        QByteArray data = hexBytes("EE"); // appends after what is there
        lwAppendUnsignedInt64AsVarint(data, value);
        EXPECT_EQ(hexOf(data), QStringLiteral("EE ") + QLatin1String(hex));
        // Starts behind the EE byte, so reading from a position other than 0 is covered too.
        quint64 cursor = 1;
        EXPECT_EQ(lwReadUnsignedInt64AsVarintStartingAt(data, cursor), value);
        EXPECT_EQ(cursor, quint64(data.size()));
    }
}

TEST(RVDataAdditionsTest, ZigzagVarintsInBothDirections)
{
    // Zigzag maps n to 2n, or to -2n - 1 when n is negative, so small magnitudes stay short: -64
    // becomes 127 and fits one byte, 64 becomes 128 and needs two. The smallest qint64 becomes the
    // largest quint64 and fills all ten bytes.
    const std::vector<std::pair<qint64, const char*>> cases = {
        { 0, "00" },
        { -1, "01" },
        { 1, "02" },
        { -2, "03" },
        { 63, "7E" },
        { -64, "7F" },
        { 64, "80 01" },
        { kInt64Min, "FF FF FF FF FF FF FF FF FF 01" },
    };
    for (const auto& [value, hex] : cases) {
        SCOPED_TRACE(hex);
        QByteArray data;
        lwAppendSignedInt64AsVarint(data, value);
        EXPECT_EQ(hexOf(data), QLatin1String(hex));
        quint64 cursor = 0;
        EXPECT_EQ(lwReadSignedInt64AsVarintStartingAt(data, cursor), value);
        EXPECT_EQ(cursor, quint64(data.size()));
    }
}

TEST(RVDataAdditionsTest, FixedBytesInBothDirections)
{
    QByteArray data;
    lwAppendDoubleAsFixedSize(data, 1.0);
    lwAppendDoubleAsFixedSize(data, 0.5);
    lwAppendUint8(data, 0xAB);
    // Doubles are stored as eight bytes, least significant first: 1.0 is 0x3FF0000000000000, so F0
    // 3F comes last.
    EXPECT_EQ(hexOf(data), QStringLiteral("00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 E0 3F AB"));
    quint64 cursor = 0;
    EXPECT_EQ(lwReadDoulbeAsFixedSizeStartingAt(data, cursor), 1.0);
    EXPECT_EQ(lwReadDoulbeAsFixedSizeStartingAt(data, cursor), 0.5);
    EXPECT_EQ(lwReadUint8StartingAt(data, cursor), 0xAB);
    EXPECT_EQ(cursor, 17u);

    cursor = 0;
    // The leading 03 is the length. The cursor stops at 4, after the prefix and three bytes, and
    // the trailing 04 stays unread.
    EXPECT_EQ(lwReadNSDataStartingAt(hexBytes("03 01 02 03 04"), cursor), hexBytes("01 02 03"));
    EXPECT_EQ(cursor, 4u);
}

TEST(RVDataAdditionsTest, Utf8IsReadStrictlyAndKeepsALeadingByteOrderMark)
{
    struct Case {
        const char* label;
        const char* hex;
        std::optional<QString> expected;
    };
    // The first byte of each case is the length in bytes, not characters. Among the refused ones,
    // C0 AF would give the slash 0x2F that one byte can hold, ED A0 80 would give U+D800, and F4
    // 90 80 80 would give U+110000.
    const std::vector<Case> cases = {
        { "ascii", "03 61 62 63", QStringLiteral("abc") },
        { "empty", "00", QString() },
        { "two-byte form", "02 C3 A9", QStringLiteral("\u00e9") },
        { "outside the basic plane", "04 F0 9F 98 80", QString::fromUtf16(u"\U0001F600") },
        { "leading U+FEFF is content", "04 EF BB BF 61", QStringLiteral("\ufeffa") },
        { "overlong slash", "02 C0 AF", std::nullopt },
        { "encoded surrogate", "03 ED A0 80", std::nullopt },
        { "above U+10FFFF", "04 F4 90 80 80", std::nullopt },
        { "cut-off sequence", "02 61 C3", std::nullopt },
        { "stray continuation byte", "01 80", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray data = hexBytes(c.hex);
        quint64 cursor = 0;
        Error error;
        EXPECT_EQ(lwReadUTF8StringStartingAt(data, cursor, &error), c.expected);
        EXPECT_EQ(error, Error()); // invalid text is no value, not an error
        // The cursor passes the text even when its bytes were refused, so a caller can go on with
        // what follows.
        EXPECT_EQ(cursor, quint64(data.size()));
    }
}

TEST(RVDataAdditionsTest, ReadsBeyondTheLimitsFailWithoutMovingTheCursor)
{
    struct Case {
        const char* label;
        const char* hex;
        std::function<bool(const QByteArray&, quint64&, Error*)> read;
    };
    const auto varint = [](const QByteArray& d, quint64& c, Error* e) {
        return lwReadUnsignedInt64AsVarintStartingAt(d, c, e).has_value();
    };
    const auto data
        = [](const QByteArray& d, quint64& c, Error* e) { return lwReadNSDataStartingAt(d, c, e).has_value(); };
    const auto text
        = [](const QByteArray& d, quint64& c, Error* e) { return lwReadUTF8StringStartingAt(d, c, e).has_value(); };
    // Ten groups of seven bits already cover 64 bits, so an eleventh varint byte is refused. The
    // huge lengths are 2^32, which cut to 32 bits would become 0 and pass as empty. The maximal
    // length is 2^64 - 1: added to the cursor at 10, behind the prefix, it would wrap to 9 and
    // seem to lie within the data.
    const std::vector<Case> cases = {
        { "byte past the end", "",
            [](const QByteArray& d, quint64& c, Error* e) { return lwReadUint8StartingAt(d, c, e).has_value(); } },
        { "double past the end", "00 00 00 00 00 00 F0",
            [](const QByteArray& d, quint64& c, Error* e) {
                return lwReadDoulbeAsFixedSizeStartingAt(d, c, e).has_value();
            } },
        { "11-byte varint", "FF FF FF FF FF FF FF FF FF FF 01", varint },
        { "cut-off varint", "FF FF", varint },
        { "cut-off zigzag varint", "80",
            [](const QByteArray& d, quint64& c, Error* e) {
                return lwReadSignedInt64AsVarintStartingAt(d, c, e).has_value();
            } },
        // A length of 2^32 with 20 bytes left.
        { "huge data length", "80 80 80 80 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", data },
        { "huge text length", "80 80 80 80 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", text },
        { "length one past the end", "03 61 62", text },
        { "maximal length", "FF FF FF FF FF FF FF FF FF 01 00", data },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        quint64 cursor = 0;
        Error error;
        EXPECT_FALSE(c.read(hexBytes(c.hex), cursor, &error));
        // Holds even where the length prefix itself could be read and only the content behind it
        // is too short.
        EXPECT_EQ(cursor, 0u);
        EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
        EXPECT_EQ(error.code(), -1);
        EXPECT_TRUE(
            error.localizedDescription().value_or(QString()).startsWith(QStringLiteral("Error parsing binary data: ")))
            << error.localizedDescription().value_or(QString()).toStdString();
    }

    // A cursor already past the end reads nothing.
    quint64 cursor = 7;
    // Subtracting the cursor from the size in unsigned arithmetic would wrap here (2 - 7) and look
    // like plenty of bytes left. The call also leaves out the error argument, so failing without
    // one is covered.
    EXPECT_FALSE(lwReadUint8StartingAt(hexBytes("01 02"), cursor).has_value());
}

TEST(RVDataAdditionsTest, HexadecimalString)
{
    // Digits are lower case and a space follows each byte, the last one included.
    EXPECT_EQ(lwHexadecimalString(hexBytes("0E 03 61")), QStringLiteral("0e 03 61 "));
    EXPECT_EQ(lwHexadecimalString(hexBytes("FF 00")), QStringLiteral("ff 00 "));
    EXPECT_EQ(lwHexadecimalString(QByteArray()), QString());
}

} // namespace
