/*
 * Tests a growable vector whose entries are 0, 1 or 2, where 2 means not set, and which is kept
 * and exchanged as text with one character per entry. Reads, counts and mapped output interpret
 * that text, while plain serialising returns it unchanged, even where a character is not one of
 * the three digits. Problems are not thrown but reported to the system log, so a small collector
 * replaces the log sink and the tests count its lines after each group of calls.
 */
#include "PMMutableBitVector.h"
#include "SystemLog.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <utility>

namespace {

// Counts system-log lines while it lives.
class LogLines {
public:
    LogLines()
        : m_previous(setSystemLogSink([this](const QString& line) { m_lines << line; }))
    {
    }
    ~LogLines() { setSystemLogSink(m_previous); }
    // Leaves the list empty, so a later call returns just the lines that have arrived since.
    QStringList take() { return std::exchange(m_lines, {}); }

private:
    QStringList m_lines;
    // Has to follow m_lines: it is initialised by installing the sink that appends to that list.
    SystemLogSink m_previous;
};

// Goes through bitAtIndex once per entry, so it causes one report for each foreign character, a
// number the first test relies on.
QList<qint64> readAll(const PMMutableBitVector& vector)
{
    QList<qint64> values;
    for (quint64 i = 0; i < vector.count(); ++i)
        values << vector.bitAtIndex(i);
    return values;
}

} // namespace

TEST(PMMutableBitVector, ReadsTextOfThreeStates)
{
    struct Case {
        QString text;
        QList<qint64> values;
        quint64 offs, ons, notSets;
        QString mapped; // through serializeToStringUsingOff("-", "+", "?")
        int invalidCharacters;
    };
    // A foreign character reads as 2 and counts as not set: "01x" gives one of each state and maps
    // to "-+?". The characters '/' and '3' lie directly outside the range '0' to '2' and so catch
    // a limit that is off by one.
    const Case cases[] = {
        { QStringLiteral("0120"), { 0, 1, 2, 0 }, 2, 1, 1, QStringLiteral("-+?-"), 0 },
        { QStringLiteral("01x"), { 0, 1, 2 }, 1, 1, 1, QStringLiteral("-+?"), 1 },
        { QStringLiteral("3/"), { 2, 2 }, 0, 0, 2, QStringLiteral("??"), 2 }, // neighbours of the digits
        { QString(), {}, 0, 0, 0, QString(), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        LogLines log;
        const PMMutableBitVector vector = PMMutableBitVector::mutableBitVectorFromString(c.text);
        EXPECT_EQ(vector.count(), quint64(c.text.size()));
        EXPECT_EQ(readAll(vector), c.values);
        // Every read of a foreign character is reported, the characters themselves kept.
        const QStringList reported = log.take();
        EXPECT_EQ(reported.size(), c.invalidCharacters);
        if (c.text == QStringLiteral("01x")) {
            EXPECT_EQ(reported.value(0), QStringLiteral("ERROR: Invalid bit character: x"));
        }
        EXPECT_EQ(vector.countBits(0), c.offs);
        EXPECT_EQ(vector.countBits(1), c.ons);
        EXPECT_EQ(vector.countBits(2), c.notSets);
        // Asking for a value that no entry can have gives zero rather than the number of foreign
        // characters.
        EXPECT_EQ(vector.countBits(5), 0u);
        EXPECT_EQ(vector.serializeToString(), c.text);
        EXPECT_EQ(
            vector.serializeToStringUsingOff(QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("?")), c.mapped);
        // Mapping the states to their own digits restores the text just for valid input, since
        // "01x" would come back as "012".
        if (c.invalidCharacters == 0) {
            EXPECT_EQ(vector.serializeToStringUsingOff(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")),
                c.text);
        }
    }
}

TEST(PMMutableBitVector, GrowsChangesAndCopiesIndependently)
{
    PMMutableBitVector vector;
    vector.addBit(1);
    EXPECT_EQ(vector.count(), 1u);
    EXPECT_EQ(vector.firstBit(), 1);
    EXPECT_EQ(vector.lastBit(), 1);

    vector.addBit(0);
    vector.addBit(2);
    // The value comes first and the index second, so this turns "102" into "002".
    vector.setBit(0, 0);
    EXPECT_EQ(vector.serializeToString(), QStringLiteral("002"));
    EXPECT_EQ(vector.firstBit(), 0);
    EXPECT_EQ(vector.lastBit(), 2);

    // The copy changes from "002" to "001" and then grows to "0011", while the original must keep
    // its three entries.
    PMMutableBitVector copy = vector;
    copy.setBit(1, 2);
    copy.addBit(1);
    EXPECT_EQ(vector.serializeToString(), QStringLiteral("002"));
    EXPECT_EQ(copy.serializeToString(), QStringLiteral("0011"));

    // A vector made from text does not share it with the caller's later changes either.
    QString text = QStringLiteral("11");
    PMMutableBitVector fromText = PMMutableBitVector::mutableBitVectorFromString(text);
    fromText.setBit(0, 0);
    EXPECT_EQ(text, QStringLiteral("11"));
    EXPECT_EQ(fromText.serializeToString(), QStringLiteral("01"));
}

TEST(PMMutableBitVector, CallsOutsideTheDomainAreRefusedAndReported)
{
    constexpr quint64 kHuge = std::numeric_limits<quint64>::max();
    struct Case {
        const char* name;
        QString text;
        // Takes the vector by reference, so that a write acts on the same object whose text is
        // compared afterwards.
        std::function<qint64(PMMutableBitVector&)> call; // a read's value, or -100 for a write
        qint64 result;
        QString textAfter;
    };
    // Wraps a call without a result so that reads and writes share one table. The value -100
    // cannot be confused with a read, which yields 0, 1 or 2.
    const auto write = [](auto f) {
        return [f](PMMutableBitVector& v) -> qint64 {
            f(v);
            return -100;
        };
    };
    // Refused reads return 2, the same value as an entry that is not set, so the warning is what
    // tells them apart. Refused writes leave text and length alone. With two entries index 2 is
    // the first one outside, and the largest quint64 checks that a huge index is not wrapped or
    // narrowed into range.
    const Case cases[] = {
        { "read at count", QStringLiteral("01"), [](auto& v) { return v.bitAtIndex(2); }, 2, QStringLiteral("01") },
        { "read far beyond", QStringLiteral("01"), [&](auto& v) { return v.bitAtIndex(kHuge); }, 2,
            QStringLiteral("01") },
        { "first of empty", QString(), [](auto& v) { return v.firstBit(); }, 2, QString() },
        { "last of empty", QString(), [](auto& v) { return v.lastBit(); }, 2, QString() },
        { "set beyond count", QStringLiteral("01"), write([](auto& v) { v.setBit(1, 2); }), -100,
            QStringLiteral("01") },
        { "set far beyond", QStringLiteral("01"), write([&](auto& v) { v.setBit(0, kHuge); }), -100,
            QStringLiteral("01") },
        { "set value 3", QStringLiteral("01"), write([](auto& v) { v.setBit(3, 0); }), -100, QStringLiteral("01") },
        { "set value -1", QStringLiteral("01"), write([](auto& v) { v.setBit(-1, 1); }), -100, QStringLiteral("01") },
        { "add value 3", QStringLiteral("01"), write([](auto& v) { v.addBit(3); }), -100, QStringLiteral("01") },
        { "add value -2", QString(), write([](auto& v) { v.addBit(-2); }), -100, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        PMMutableBitVector vector = PMMutableBitVector::mutableBitVectorFromString(c.text);
        EXPECT_EQ(c.call(vector), c.result);
        EXPECT_EQ(vector.serializeToString(), c.textAfter);
        const QStringList reported = log.take();
        // Exactly one warning per refused call; the assertion also protects first() below from an
        // empty list.
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported.first().startsWith(QStringLiteral("WARNING: "))) << reported.first().toStdString();
    }
}
