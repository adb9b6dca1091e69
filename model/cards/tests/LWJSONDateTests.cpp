/*
 * Checks that a date is written as local time with milliseconds and an offset without a colon, and
 * that only this exact pattern is read back. The written text depends on the zone in force, so the
 * fixture sets the process's TZ variable before each test. Reading goes by the offset in the text,
 * so one instant comes back the same from any of the offsets tried.
 */
#include "LWJSONDate.h"

#include <gtest/gtest.h>
#include <time.h>

namespace {

class LWJSONDate : public ::testing::Test {
protected:
    void SetUp() override { setZone("Europe/Berlin"); }
    // Leaves the process in UTC instead of the zone it started with, so tests that run later see
    // UTC.
    void TearDown() override { setZone("UTC"); }
    static void setZone(const char* zone)
    {
        qputenv("TZ", zone);
        // The C library takes up a changed TZ for certain only after tzset.
        tzset();
    }
};

} // namespace

TEST_F(LWJSONDate, WritesLocalTimeWithACompactOffset)
{
    const QDateTime winter = QDateTime::fromString(QStringLiteral("2015-03-04T20:05:09.250Z"), Qt::ISODateWithMs);
    EXPECT_EQ(lwJSONRepresentation(winter), QStringLiteral("2015-03-04T21:05:09.250+0100"));
    const QDateTime summer = QDateTime::fromString(QStringLiteral("2015-07-04T20:05:09.007Z"), Qt::ISODateWithMs);
    EXPECT_EQ(lwJSONRepresentation(summer), QStringLiteral("2015-07-04T22:05:09.007+0200"));

    setZone("America/St_Johns");
    // Newfoundland is three and a half hours behind in winter, so 20:05 UTC becomes 16:35 and the
    // offset needs its minutes.
    EXPECT_EQ(lwJSONRepresentation(winter), QStringLiteral("2015-03-04T16:35:09.250-0330"));
    setZone("UTC");
    EXPECT_EQ(lwJSONRepresentation(winter), QStringLiteral("2015-03-04T20:05:09.250+0000"));
    EXPECT_EQ(lwJSONRepresentation(QDateTime()), QString());
}

TEST_F(LWJSONDate, ReadsExactlyThePatternBackToTheMillisecond)
{
    // This is 2015-03-04T20:05:09.250Z, the same instant as the St John's text below.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1425499509250, Qt::UTC);
    const std::optional<QDateTime> read = lwDateFromJSONRepresentation(lwJSONRepresentation(date));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->toMSecsSinceEpoch(), date.toMSecsSinceEpoch());

    const std::optional<QDateTime> west = lwDateFromJSONRepresentation(QStringLiteral("2015-03-04T16:35:09.250-0330"));
    ASSERT_TRUE(west.has_value());
    EXPECT_EQ(west->toMSecsSinceEpoch(), date.toMSecsSinceEpoch());

    // Each text breaks the pattern in one place, such as missing milliseconds, a day or hour out
    // of range, offset minutes of 60, or digits that are not ASCII.
    for (const char* text :
        { "", "2015-03-04T21:05:09+0100", "2015-03-04T21:05:09.250+01:00", "2015-03-04 21:05:09.250+0100",
            "2015-02-30T21:05:09.250+0100", "2015-03-04T25:05:09.250+0100", "2015-03-04T21:05:09.250+0160",
            " 2015-03-04T21:05:09.250+0100", "2015-03-04T21:05:09.250+0100x", "٢٠١٥-03-04T21:05:09.250+0100" }) {
        EXPECT_FALSE(lwDateFromJSONRepresentation(QString::fromUtf8(text)).has_value()) << text;
    }
}
