/*
 * Checks integerValueOfText and doubleValueOfText, which read a number from the start of a text.
 * In both tables white space before the number is skipped, reading stops at the first character
 * that cannot continue the number, and a text that does not start with one gives 0. Values too
 * large end at the limit of the type, which for doubles is infinity.
 */
#include "TextNumbers.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(TextNumbers, IntegersReadTheLeadingNumberAndSaturate)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const struct {
        const char16_t* text;
        qint64 value;
    } rows[] = {
        { u"1\n", 1 },
        { u"12abc", 12 },
        { u"  -007", -7 },
        { u" +3", 3 },
        { u"\u2003\u00a0\n42", 42 },
        { u"", 0 },
        { u"abc", 0 },
        { u"-", 0 },
        { u"+-1", 0 },
        { u"1-2", 1 },
        { u"1.9", 1 },
        { u"\uff11", 0 }, // full-width digits are not digits here
        { u"9223372036854775807", kMax },
        { u"9223372036854775808", kMax },
        { u"123456789012345678901234", kMax },
        { u"-9223372036854775808", kMin },
        { u"-9223372036854775809", kMin },
    };
    // Printing the text tells which row failed, since all rows share one expectation.
    for (const auto& row : rows)
        EXPECT_EQ(integerValueOfText(QStringView(row.text)), row.value) << QString::fromUtf16(row.text).toStdString();
}

TEST(TextNumbers, DoublesReadTheLeadingNumberWhateverTheLocale)
{
    // An exponent counts only when it has digits: "1e" and "1e+" read as 1, "1e3x" as 1000.
    const struct {
        const char16_t* text;
        double value;
    } rows[] = {
        { u"2.5\n", 2.5 },
        { u" -0.25kg", -0.25 },
        { u"+.5", 0.5 },
        { u"5.", 5.0 },
        { u"1e3x", 1000.0 },
        { u"1E-2", 0.01 },
        { u"1e", 1.0 },
        { u"1e+", 1.0 },
        { u"2,5", 2.0 },
        { u".", 0.0 },
        { u"e5", 0.0 },
        { u"", 0.0 },
        { u"inf", 0.0 },
        { u"nan", 0.0 },
        { u"0x10", 0.0 },
        { u"1e-400", 0.0 },
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(doubleValueOfText(QStringView(row.text)), row.value)
            << QString::fromUtf16(row.text).toStdString();

    EXPECT_EQ(doubleValueOfText(u"1e999"), HUGE_VAL);
    // This exponent has more digits than a 64-bit integer can hold, so adding them up without a
    // limit would overflow.
    EXPECT_EQ(doubleValueOfText(u"-1e999999999999999999999"), -HUGE_VAL);
    EXPECT_EQ(doubleValueOfText(QString(QLatin1Char('9')).repeated(400)), HUGE_VAL);
    // Far below the smallest double, written without an exponent: 0, not infinity.
    EXPECT_EQ(
        doubleValueOfText(QStringLiteral("0.") + QString(QLatin1Char('0')).repeated(400) + QLatin1Char('1')), 0.0);
    // The exponent and the digits together decide: 10^400 × 10^-100 is in range, 10^400 × 10^-50 is not.
    const QString tenToThe400 = QStringLiteral("1") + QString(QLatin1Char('0')).repeated(400);
    // The digits alone are beyond the largest double (about 1.8e308), so the exponent must be
    // applied before the range is judged.
    EXPECT_DOUBLE_EQ(doubleValueOfText(tenToThe400 + QStringLiteral("e-100")), 1e300);
    EXPECT_EQ(doubleValueOfText(tenToThe400 + QStringLiteral("e-50")), HUGE_VAL);
}
