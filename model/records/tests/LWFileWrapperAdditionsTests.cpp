/*
 * Checks the helpers that keep small values as text files in a folder wrapper, and the date text
 * they use. The tests put bytes or values into an in-memory folder and then read them back through
 * the helpers or compare the stored bytes. Reading numbers is lenient and falls back to zero,
 * while reading dates accepts a single exact layout. Writing leaves an existing entry alone and
 * skips missing values. Date text depends on the process-wide time zone, so the date test sets it
 * first.
 */
#include "LWFileWrapperAdditions.h"
#include "LWJSONDate.h"

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Sets TZ for the lifetime of the object and restores it afterwards.
class TimeZone {
public:
    // Both members are filled before the body runs, so they hold the state from before the change.
    // The C library picks up the new TZ value only through tzset().
    explicit TimeZone(const char* zone)
        : m_previous(qgetenv("TZ"))
        , m_hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        // An unset variable and an empty one both read as an empty array, so the flag decides
        // whether to write the old value back or remove the variable.
        if (m_hadPrevious)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

// A folder with a single file, "Version", holding exactly these bytes.
std::shared_ptr<FileWrapper> folderWith(const QByteArray& bytes)
{
    auto folder = FileWrapper::initDirectoryWithFileWrappers();
    folder->addRegularFileWithContents(bytes, QStringLiteral("Version"));
    return folder;
}

const QString kVersion = QStringLiteral("Version");

} // namespace

TEST(LWFileWrapperAdditions, ReadsTextAndNumbers)
{
    struct Case {
        QByteArray bytes;
        // No value means the bytes are not valid UTF-8; an empty file still has a text, the empty
        // one.
        std::optional<QString> text;
        qint64 integer;
        double number;
    };
    // Numbers are taken from the start of the text, after white space and a sign, up to the first
    // character that does not fit. So "2.75e2kg" is 2 as an integer, which stops at the point, and
    // 275 as a double. Twenty nines exceed the 64-bit range and clamp to its maximum, while the
    // double becomes 1e20. Bytes that are not valid UTF-8 give 0 even when they begin with a
    // digit, as "1\xC3" does.
    const Case cases[] = {
        { "1", QStringLiteral("1"), 1, 1 },
        { "1\n", QStringLiteral("1\n"), 1, 1 },
        { "1abc", QStringLiteral("1abc"), 1, 1 },
        { " \t\n-42x", QStringLiteral(" \t\n-42x"), -42, -42 },
        { "+7", QStringLiteral("+7"), 7, 7 },
        { "01", QStringLiteral("01"), 1, 1 },
        { "abc", QStringLiteral("abc"), 0, 0 },
        { "", QStringLiteral(""), 0, 0 },
        { "- 1", QStringLiteral("- 1"), 0, 0 },
        { "99999999999999999999", QStringLiteral("99999999999999999999"), std::numeric_limits<qint64>::max(), 1e20 },
        { "-9223372036854775808", QStringLiteral("-9223372036854775808"), std::numeric_limits<qint64>::min(),
            -9223372036854775808.0 },
        { "2.75e2kg", QStringLiteral("2.75e2kg"), 2, 275 },
        { ".5", QStringLiteral(".5"), 0, 0.5 },
        { "3.e", QStringLiteral("3.e"), 3, 3 },
        { "1,5", QStringLiteral("1,5"), 1, 1 },
        { "\xC3\xA4", QStringLiteral("ä"), 0, 0 },
        { "\xFF\xFE"
          "1",
            std::nullopt, 0, 0 },
        { "1\xC3", std::nullopt, 0, 0 },
    };
    for (const Case& c : cases) {
        auto folder = folderWith(c.bytes);
        EXPECT_EQ(lwStringForFileWrapperNamed(*folder, kVersion), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(lwNSIntegerFromTextFileWrapperWithName(*folder, kVersion), c.integer) << c.bytes.constData();
        EXPECT_DOUBLE_EQ(lwDoubleFromTextFileWrapperWithName(*folder, kVersion), c.number) << c.bytes.constData();
    }
    auto folder = folderWith("5");
    EXPECT_FALSE(lwStringForFileWrapperNamed(*folder, std::nullopt).has_value());
    EXPECT_FALSE(lwStringForFileWrapperNamed(*folder, QStringLiteral("Missing")).has_value());
    // A missing file reads as 0, just like a file holding "0" or "abc", so the number alone does
    // not tell them apart.
    EXPECT_EQ(lwNSIntegerFromTextFileWrapperWithName(*folder, QStringLiteral("Missing")), 0);
    // A double that is too large becomes infinity, where an integer would clamp.
    EXPECT_TRUE(std::isinf(lwDoubleFromTextFileWrapperWithName(*folderWith("1e999"), kVersion)));
}

TEST(LWFileWrapperAdditions, AddsOnlyMissingEntries)
{
    auto folder = FileWrapper::initDirectoryWithFileWrappers();
    lwAddFileIfItDoesNotExistWithText(*folder, QStringLiteral("t"), QStringLiteral("Grüße"));
    // The first value wins: a second add under the same name changes nothing, as the bytes checked
    // below show. The same goes for the two numbers under "Version".
    lwAddFileIfItDoesNotExistWithText(*folder, QStringLiteral("t"), QStringLiteral("other"));
    lwAddFileIfItDoesNotExistWithNSIntegerAsText(*folder, kVersion, 1);
    lwAddFileIfItDoesNotExistWithNSIntegerAsText(*folder, kVersion, 2);
    lwAddFileIfItDoesNotExistWithNSIntegerAsText(*folder, QStringLiteral("n"), -12);
    lwAddFileIfItDoesNotExistWithCGFloatAsText(*folder, QStringLiteral("f"), 2.345);
    // A missing value or name adds no entry at all, not even an empty file, so "d", "e" and "date"
    // are absent from the list of keys below.
    lwAddFileIfItDoesNotExistWithData(*folder, QStringLiteral("d"), std::nullopt);
    lwAddFileIfItDoesNotExistWithData(*folder, std::nullopt, QByteArray("x"));
    lwAddFileIfItDoesNotExistWithText(*folder, QStringLiteral("e"), std::nullopt);
    lwAddFileIfItDoesNotExistWithDateAsText(*folder, QStringLiteral("date"), std::nullopt);

    // Use it only with names that are in the folder, as the looked-up wrapper is dereferenced
    // directly.
    auto bytes = [&](const QString& name) { return folder->fileWrappers().value(name)->regularFileContents(); };
    // The keys come back sorted, with the capital V ahead of the lower-case names.
    EXPECT_EQ(folder->fileWrappers().keys(),
        (QStringList { QStringLiteral("Version"), QStringLiteral("f"), QStringLiteral("n"), QStringLiteral("t") }));
    EXPECT_EQ(bytes(QStringLiteral("t")), QStringLiteral("Grüße").toUtf8());
    EXPECT_EQ(bytes(kVersion), QByteArray("1"));
    EXPECT_EQ(bytes(QStringLiteral("n")), QByteArray("-12"));
    // Two decimals are kept, so 2.345 is stored as 2.35 and would not read back exactly.
    EXPECT_EQ(bytes(QStringLiteral("f")), QByteArray("2.35"));

    // A taken name gives the new file another name; removal and lookup by name.
    lwAddRegularFileNamed(*folder, QStringLiteral("t"), QByteArray("second"));
    // Unlike the helpers above, this one always stores its data: "t" is taken, so the new file
    // becomes "t 2" and the old one stays.
    EXPECT_TRUE(lwHasFileWrapperNamed(*folder, QStringLiteral("t 2")));
    EXPECT_EQ(bytes(QStringLiteral("t 2")), QByteArray("second"));
    lwRemoveFileWrapperWithName(*folder, QStringLiteral("t"));
    // Removing without a name leaves the folder as it is.
    lwRemoveFileWrapperWithName(*folder, std::nullopt);
    EXPECT_FALSE(lwHasFileWrapperNamed(*folder, QStringLiteral("t")));
    EXPECT_FALSE(lwHasFileWrapperNamed(*folder, std::nullopt));
    EXPECT_TRUE(lwHasFileWrapperNamed(*folder, QStringLiteral("t 2")));
}

TEST(LWFileWrapperAdditions, DatesRoundTripAsJSONText)
{
    // Dates are written in local time with its offset, so the expected texts hold only in this
    // zone. It must stay set until the end of the test.
    TimeZone zone("Europe/Berlin");
    const QDateTime winter = QDateTime::fromMSecsSinceEpoch(1425499509250, Qt::UTC); // 2015-03-04 20:05:09.250
    EXPECT_EQ(lwJSONRepresentation(winter), QStringLiteral("2015-03-04T21:05:09.250+0100"));
    const QDateTime summer = QDateTime(QDate(2020, 7, 1), QTime(10, 0), Qt::UTC);
    // Summer time applies on this day, so 10:00 UTC becomes 12:00 with +0200; the winter date
    // above gets +0100.
    EXPECT_EQ(lwJSONRepresentation(summer), QStringLiteral("2020-07-01T12:00:00.000+0200"));

    auto folder = FileWrapper::initDirectoryWithFileWrappers();
    lwAddFileIfItDoesNotExistWithDateAsText(*folder, QStringLiteral("date"), winter);
    // The two dates may differ in time zone, since QDateTime compares the moments they stand for.
    EXPECT_EQ(lwDateFromTextFileWrapperWithName(*folder, QStringLiteral("date")), winter);
    EXPECT_FALSE(lwDateFromTextFileWrapperWithName(*folder, QStringLiteral("none")).has_value());

    struct Case {
        QString text;
        std::optional<qint64> msecs;
    };
    // The first three texts name one moment: 15:35:09.250 at -0430 is 20:05:09.250 UTC, the same
    // as 21:05:09.250 at +0100. The others each break one rule: a colon in the offset, no
    // milliseconds, a space for the T, white space around the text, a day, hour or offset minute
    // out of range, or a full-width digit.
    const Case cases[] = {
        { QStringLiteral("2015-03-04T21:05:09.250+0100"), 1425499509250 },
        { QStringLiteral("2015-03-04T20:05:09.250+0000"), 1425499509250 },
        { QStringLiteral("2015-03-04T15:35:09.250-0430"), 1425499509250 },
        { QStringLiteral("2015-03-04T21:05:09.250+01:00"), std::nullopt },
        { QStringLiteral("2015-03-04T21:05:09+0100"), std::nullopt },
        { QStringLiteral("2015-03-04 21:05:09.250+0100"), std::nullopt },
        { QStringLiteral("2015-03-04T21:05:09.250+0100\n"), std::nullopt },
        { QStringLiteral(" 2015-03-04T21:05:09.250+0100"), std::nullopt },
        { QStringLiteral("2015-02-30T21:05:09.250+0100"), std::nullopt },
        { QStringLiteral("2015-03-04T24:05:09.250+0100"), std::nullopt },
        { QStringLiteral("2015-03-04T21:05:09.250+0160"), std::nullopt },
        { QStringLiteral("２015-03-04T21:05:09.250+0100"), std::nullopt },
        { QString(), std::nullopt },
    };
    for (const Case& c : cases) {
        const auto parsed = lwDateFromJSONRepresentation(c.text);
        EXPECT_EQ(parsed.has_value(), c.msecs.has_value()) << qPrintable(c.text);
        // Compares moments only when both exist; a mismatch in presence has already been reported
        // above.
        if (parsed && c.msecs) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), *c.msecs) << qPrintable(c.text);
        }
    }
}
