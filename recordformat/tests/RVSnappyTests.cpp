/*
 * Checks RVSnappy's compression and decompression against round trips, hand-written streams and
 * malformed input. Small helpers build the buffers, and most tests hand in an error that is
 * already filled, so a call that succeeds or has no data must be seen to clear it. Three outcomes
 * are kept apart: empty input gives empty output, missing input gives nothing and no error, and a
 * malformed block gives nothing with an error. That error counts the whole input, including
 * leading bytes the caller asked to skip.
 */
#include "RVSnappy.h"

#include <QFile>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// The list holds unsigned char because values such as 0xFF do not fit a signed char, and braces
// reject that narrowing.
QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray out;
    for (unsigned char c : list)
        out.append(char(c));
    return out;
}

// The fixed seed makes a failure repeatable. The buffer may start uninitialized because the loop
// writes each byte of it.
QByteArray randomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 generator(seed);
    // The distribution draws int, as the standard does not allow character types here.
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out)
        c = char(byte(generator));
    return out;
}

// The error of an earlier failed call, still in the caller's variable: every operation clears it
// first, so none that reports no failure may leave it there.
Error staleError()
{
    return Error::make(QStringLiteral("RVRuvanet"), -1, QStringLiteral("Failed to uncompress 3 bytes."));
}

// The high-water mark of this process's address space, in KiB. An allocation the size of a crafted
// length preamble raises it even if no page of it is ever touched.
qint64 peakVirtualKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of zero, so the text is read in one go instead of by size. A
    // line such as "VmPeak:   123456 kB" loses its seven-character label and its padding, and the
    // first field left is 123456.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

TEST(RVSnappy, RoundTripsAnyNonEmptyBuffer)
{
    // The zero byte needs its explicit length, since a plain C string would end before it and give
    // an empty array. The repeated tag is 18 characters, so that case is 1,080,000 bytes.
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        { "one byte", QByteArray("\0", 1) },
        { "1 MiB random", randomBytes(1 << 20, 7) },
        { "highly repetitive", QByteArray("<div class=\"card\">").repeated(60000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error = staleError();
        const auto compressed = RVSnappy::compressData(c.data, &error);
        ASSERT_TRUE(compressed.has_value());
        EXPECT_FALSE(compressed->isEmpty());
        EXPECT_EQ(error, Error());
        // The first call cleared the error, so it is filled again to test the second call by
        // itself.
        error = staleError();
        const auto restored = RVSnappy::uncompressData(compressed, &error);
        ASSERT_TRUE(restored.has_value());
        EXPECT_EQ(*restored, c.data);
        EXPECT_EQ(error, Error());
    }
    // This relies on the repetitive buffer staying third in the table. Its 1,080,000 bytes must
    // compress to fewer than 108,000.
    const QByteArray repetitive = cases[2].data;
    EXPECT_LT(RVSnappy::compressData(repetitive)->size(), repetitive.size() / 10);
}

// The low two bits of a tag byte tell a literal (0) from a short copy (1). Tag 0x00 is a literal
// of 0 + 1 bytes and 0x0C one of 3 + 1. Tag 0x11 is a copy whose length bits hold 4, to which 4 is
// added for 8 bytes, and the next byte is the offset. That copy reads bytes it has itself just
// written.
TEST(RVSnappy, FixedVectorsMatchTheRawFormat)
{
    // "a": preamble 1, a one-byte literal.
    EXPECT_EQ(RVSnappy::compressData(QByteArray("a")), bytes({ 0x01, 0x00, 0x61 }));
    EXPECT_EQ(RVSnappy::uncompressData(bytes({ 0x01, 0x00, 0x61 })), QByteArray("a"));
    // Written by hand: preamble 12, literal "abcd", then an overlapping copy of 8 bytes at offset 4.
    EXPECT_EQ(
        RVSnappy::uncompressData(bytes({ 0x0C, 0x0C, 'a', 'b', 'c', 'd', 0x11, 0x04 })), QByteArray("abcdabcdabcd"));
}

TEST(RVSnappy, EmptyStaysEmptyAndMissingGivesNothing)
{
    Error error = staleError();
    // A null array and an empty one must behave alike; what counts as missing is the empty
    // optional further down.
    for (const QByteArray& empty : { QByteArray(), QByteArray("") }) {
        const auto compressed = RVSnappy::compressData(empty, &error);
        ASSERT_TRUE(compressed.has_value());
        EXPECT_TRUE(compressed->isEmpty());
        EXPECT_EQ(error, Error());
        error = staleError();
        const auto uncompressed = RVSnappy::uncompressData(empty, &error);
        ASSERT_TRUE(uncompressed.has_value());
        EXPECT_TRUE(uncompressed->isEmpty());
        EXPECT_EQ(error, Error());
        // Fills the error for the next round and, after the last one, for the missing-input checks
        // that follow the loop.
        error = staleError();
    }
    EXPECT_FALSE(RVSnappy::compressData(std::nullopt, &error).has_value());
    EXPECT_EQ(error, Error());
    error = staleError();
    EXPECT_FALSE(RVSnappy::uncompressData(std::nullopt, &error).has_value());
    EXPECT_EQ(error, Error());
    error = staleError();
    EXPECT_FALSE(RVSnappy::uncompressData(std::nullopt, quint64(3), &error).has_value());
    EXPECT_EQ(error, Error());
}

TEST(RVSnappy, SkipAtOrPastTheEndGivesEmptyData)
{
    const QByteArray data = *RVSnappy::compressData(QByteArray("payload"));
    const quint64 length = quint64(data.size());
    // The largest value would wrap if anything were added to it, or turn negative as a signed
    // size, so it shows that the skip is compared with the length first.
    for (quint64 skip : { length, length + 1, std::numeric_limits<quint64>::max() }) {
        SCOPED_TRACE(skip);
        Error error = staleError();
        const auto result = RVSnappy::uncompressData(data, skip, &error);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->isEmpty());
        EXPECT_EQ(error, Error());
    }
}

TEST(RVSnappy, SkipsLeadingRecordsBeforeTheCompressedBlock)
{
    // Two uncompressed records, then one compressed block, with no lengths between them.
    const QByteArray records = bytes({ 0x0E, 0x03, 'a', 'b', 'c', 0x0F, 0x00, 0x00 }) + bytes({ 0x0A, 0x00, 0x00 });
    const QByteArray payload = QByteArray("card records ").repeated(500);
    const QByteArray buffer = records + *RVSnappy::compressData(payload);

    EXPECT_EQ(RVSnappy::uncompressData(buffer, quint64(records.size())), payload);
    // The records take 11 bytes. Skipping 10 leaves their final 00 in front of the block, where it
    // reads as a preamble claiming zero bytes with data still behind it.
    EXPECT_FALSE(RVSnappy::uncompressData(buffer, quint64(records.size() - 1)).has_value());
}

TEST(RVSnappy, HostileStreamsFailWithTheWholeInputLength)
{
    const QByteArray valid = *RVSnappy::compressData(QByteArray("hello hello hello hello, world"));
    // The first preamble decodes to 4294967295. In "claims less than it holds", tag 0x04 is a
    // two-byte literal against a claim of one. In "copy before the start", the first element
    // copies from one byte back when nothing has been written yet.
    const struct {
        const char* name;
        QByteArray stream;
    } cases[] = {
        // Claims 4 GiB - 1 from 8 bytes: must be refused before anything of that size is allocated.
        { "crafted preamble", bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c' }) },
        { "unterminated preamble", bytes({ 0xFF, 0xFF }) },
        { "preamble beyond 32 bits", bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 'a' }) },
        { "claims more than it holds", bytes({ 0x02, 0x00, 'a' }) },
        { "claims less than it holds", bytes({ 0x01, 0x04, 'a', 'b' }) },
        { "copy before the start", bytes({ 0x04, 0x01, 0x01 }) },
        { "cut off", valid.left(valid.size() - 3) },
        { "trailing byte", valid + bytes({ 0x00 }) },
    };
    const QByteArray prefix = bytes({ 0x0A, 0x00, 0x00 });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each stream runs at the start of the input and again behind three skipped bytes. The
        // message counts both parts, so the crafted preamble reports 8 bytes and then 11.
        for (const QByteArray& lead : { QByteArray(), prefix }) {
            const QByteArray input = lead + c.stream;
            Error error;
            EXPECT_FALSE(RVSnappy::uncompressData(input, quint64(lead.size()), &error).has_value());
            EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
            EXPECT_EQ(error.code(), -1);
            EXPECT_EQ(error.localizedDescription(), QStringLiteral("Failed to uncompress %1 bytes.").arg(input.size()));
        }
    }
}

TEST(RVSnappy, CraftedPreambleAllocatesNothingOfItsClaim)
{
    const QByteArray crafted = bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c' });
    // The peak does not go down, so the difference is what the call added. The limit of 2^20 KiB
    // is 1 GiB, well below the 4 GiB claimed and well above ordinary use.
    const qint64 before = peakVirtualKiB();
    if (before < 0)
        GTEST_SKIP() << "no /proc/self/status";
    EXPECT_FALSE(RVSnappy::uncompressData(crafted).has_value());
    EXPECT_LT(peakVirtualKiB() - before, qint64(1) << 20) << "the 4 GiB claim was allocated";
}

TEST(RVSnappy, GarbageAfterASkipReportsTheFullLength)
{
    Error error;
    // After four skipped bytes, F0 FF FF 7F decodes as a claim of 268435440 bytes with two bytes
    // behind it. The message must still say 10, not the 6 that were tried.
    const QByteArray garbage = bytes({ 0x10, 0x20, 0x30, 0x40, 0xF0, 0xFF, 0xFF, 0x7F, 0x01, 0x02 });
    EXPECT_FALSE(RVSnappy::uncompressData(garbage, quint64(4), &error).has_value());
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Failed to uncompress 10 bytes."));
}
