/*
 * Checks date helpers that count calendar days, shift dates and compare them, in a fixed time zone
 * with known clock changes. The fixture installs that zone before a test body runs and puts the
 * former setting back afterwards, so expected values do not depend on the machine's zone. Counting
 * and shifting use fixed dates, while the checks for today, yesterday and this year start from the
 * current time.
 */
#include "PMDateAdditions.h"

#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

namespace {
// Central European time, written as a POSIX rule so that no time-zone database is needed:
// summer time starts on 31 March 2024 (a 23-hour day) and ends on 27 October 2024 (25 hours).
class PMDateAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedTZ = qgetenv("TZ");
        // An unset TZ and an empty one mean different zones to the C library, and the saved bytes
        // do not clearly tell them apart, so this flag decides between restoring and unsetting.
        m_hadTZ = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // The C library works from a parsed copy of TZ, which tzset refreshes after the variable
        // changes.
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTZ)
            qputenv("TZ", m_savedTZ);
        else
            qunsetenv("TZ");
        tzset();
    }

    static QDateTime local(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

private:
    QByteArray m_savedTZ;
    bool m_hadTZ = false;
};
} // namespace

TEST_F(PMDateAdditionsTest, DaysBetweenCountsLocalCalendarDays)
{
    const QDateTime utcLateEvening(QDate(2024, 3, 30), QTime(23, 30), Qt::UTC); // 00:30 on 31 March here
    // The sign follows the argument order, and elapsed time plays no part: two minutes across
    // midnight count as 1. The last row is 1 day to 1 January, 31 to 1 February and 29 to 1 March,
    // 61 in all.
    const QList<std::tuple<QDateTime, QDateTime, qint64>> cases {
        { local(2024, 5, 6, 23, 59), local(2024, 5, 7, 0, 1), 1 },
        { local(2024, 5, 7, 0, 1), local(2024, 5, 6, 23, 59), -1 },
        { local(2024, 5, 7, 0, 0), local(2024, 5, 7, 23, 59), 0 },
        { local(2024, 3, 30, 12, 0), local(2024, 3, 31, 12, 0), 1 }, // 23 hours apart
        { local(2024, 3, 30, 23, 59), local(2024, 4, 1, 0, 1), 2 },
        { local(2024, 10, 27, 0, 0), local(2024, 10, 28, 0, 0), 1 }, // 25 hours apart
        { local(2024, 10, 28, 0, 30), local(2024, 10, 26, 23, 30), -2 },
        { utcLateEvening, local(2024, 3, 31, 10, 0), 0 },
        { local(2023, 12, 31, 12, 0), local(2024, 3, 1, 12, 0), 61 },
    };
    for (const auto& [first, second, days] : cases)
        EXPECT_EQ(pmDaysBetweenDate(first, second), days)
            << first.toString(Qt::ISODate).toStdString() << " -> " << second.toString(Qt::ISODate).toStdString();
}

TEST_F(PMDateAdditionsTest, OffsetsKeepTheLocalTimeOfDay)
{
    EXPECT_EQ(pmDateOffsetByMonths(local(2024, 1, 31, 10, 0), 1, 0), local(2024, 2, 29, 10, 0));
    // Thirteen months back is February 2023, where day 31 is cut to 28; one more day gives 1
    // March.
    EXPECT_EQ(pmDateOffsetByMonths(local(2024, 3, 31, 10, 0), -13, 1), local(2023, 3, 1, 10, 0));
    const QDateTime dayBefore = pmDateOffsetByMonths(local(2024, 4, 1, 12, 0), 0, -1);
    EXPECT_EQ(dayBefore, local(2024, 3, 31, 12, 0));
    EXPECT_EQ(dayBefore.secsTo(local(2024, 4, 1, 12, 0)), 24 * 3600); // no change of clocks on that stretch
    EXPECT_EQ(pmDateOffsetByMonths(local(2024, 3, 30, 12, 0), 0, 1).secsTo(local(2024, 3, 30, 12, 0)), -23 * 3600);
}

TEST_F(PMDateAdditionsTest, SameDayTodayYesterdayAndThisYear)
{
    EXPECT_TRUE(pmIsOnSameDayAs(local(2024, 3, 31, 0, 0), local(2024, 3, 31, 23, 59)));
    EXPECT_FALSE(pmIsOnSameDayAs(local(2024, 3, 31, 23, 59), local(2024, 4, 1, 0, 0)));
    EXPECT_TRUE(pmIsOnSameDayAs(QDateTime(QDate(2024, 3, 30), QTime(23, 30), Qt::UTC), local(2024, 3, 31, 8, 0)));

    // The helpers take no reference time, so these checks need the date to stay the same while the
    // test runs.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime startOfToday(now.date(), QTime(0, 0));
    EXPECT_TRUE(pmIsToday(now));
    EXPECT_TRUE(pmIsToday(startOfToday));
    EXPECT_FALSE(pmIsToday(startOfToday.addSecs(-1)));
    EXPECT_TRUE(pmWasYesterday(startOfToday.addSecs(-1)));
    EXPECT_FALSE(pmWasYesterday(now));
    EXPECT_FALSE(pmWasYesterday(startOfToday.addDays(-2)));

    EXPECT_TRUE(pmIsThisYear(now));
    EXPECT_FALSE(pmIsThisYear(QDateTime(QDate(now.date().year() - 1, 12, 31), QTime(23, 59))));
}

TEST_F(PMDateAdditionsTest, MoreRecentThanIsStrict)
{
    const QDateTime date = local(2024, 6, 1, 12, 0);
    // A missing second date counts as older than any real one.
    EXPECT_TRUE(pmIsMoreRecentThan(date, std::nullopt));
    EXPECT_TRUE(pmIsMoreRecentThan(date, date.addMSecs(-1)));
    EXPECT_FALSE(pmIsMoreRecentThan(date, date));
    EXPECT_FALSE(pmIsMoreRecentThan(date, date.toUTC())); // the same instant in another zone
    EXPECT_FALSE(pmIsMoreRecentThan(date, date.addSecs(1)));
}
