// The bounds of the card page's argument checks: card identifiers at the edge of qint64 and numbers
// at the edge of what the page can send exactly.

#include "LWCardsPageCallbackArguments.h"

#include <QList>
#include <gtest/gtest.h>

using Arguments = LWCardsPageCallbackArguments;

TEST(LWCardsPageCallbackArgumentsTest, CardIdentifiersNameKeysThatFitOnly)
{
    const QList<std::pair<const char*, std::optional<qint64>>> cases {
        { "c0", 0 }, { "c-3", -3 }, { "c007", 7 }, { "c9223372036854775807", Q_INT64_C(9223372036854775807) },
        { "c9223372036854775808", std::nullopt }, // 19 digits, beyond qint64
        { "c12345678901234567890", std::nullopt }, // 20 digits
        { "c", std::nullopt }, { "c-", std::nullopt }, { "c+3", std::nullopt }, { "C3", std::nullopt },
        { "c3\n", std::nullopt }, { " c3", std::nullopt }, { "c٣", std::nullopt }, // a digit of another script
    };
    for (const auto& [identifier, key] : cases)
        EXPECT_EQ(Arguments::cardPrimaryKey(QString::fromUtf8(identifier)), key) << identifier;
}

TEST(LWCardsPageCallbackArgumentsTest, NumbersMustBeWholeAndExact)
{
    const double exactLimit = Arguments::kMaxExactInteger;
    EXPECT_EQ(Arguments::integer(exactLimit), qint64(exactLimit));
    EXPECT_EQ(Arguments::integer(-exactLimit), -qint64(exactLimit));
    EXPECT_EQ(Arguments::integer(exactLimit * 2), std::nullopt);
    EXPECT_EQ(Arguments::integer(1.5), std::nullopt);
    EXPECT_EQ(Arguments::integer(QJsonValue(true)), std::nullopt);
    EXPECT_EQ(Arguments::textFormattingStyles(0.0), quint64(0));
    EXPECT_EQ(Arguments::textFormattingStyles(-1.0), std::nullopt);
}
