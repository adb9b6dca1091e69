// The texts of the two value transformers the editor's views bind by name, and the excerpt that
// names a card with a broken list.

#include "LWCardSequenceToStringValueTransformer.h"
#include "LWEditorTestSupport.h"
#include "LWInvalidListExcerpt.h"
#include "LWReversedStudyCard.h"
#include "LWZoomLevelValueTransformer.h"

TEST(LWZoomLevelValueTransformer, AWholePercentage)
{
    const QList<std::pair<QVariant, std::optional<QString>>> cases {
        { 1.25, "125%" },
        { 0.5, "50%" },
        { 0.999, "100%" },
        { 1.0, "100%" },
        { 2, "200%" },
        { 0.994, "99%" },
        { QStringLiteral("0.75"), "75%" },
        { QVariant(), std::nullopt },
        { QStringLiteral("big"), std::nullopt },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(LWZoomLevelValueTransformer::transformedValue(value), text) << value.toString().toStdString();
    EXPECT_EQ(LWZoomLevelValueTransformer::transformedValueClass(), QMetaType::fromType<QString>());
    EXPECT_FALSE(LWZoomLevelValueTransformer::allowsReverseTransformation());
}

TEST(LWCardSequenceToStringValueTransformer, TheNumberAndAnArrowForAReversedCard)
{
    using T = LWCardSequenceToStringValueTransformer;
    auto card = lwTestStudyCard(QStringLiteral("q"));
    card->setSequenceNumber(7);
    const LWReversedStudyCard reversed(card);
    EXPECT_EQ(T::transformedValue(card.get()), QStringLiteral("7"));
    EXPECT_EQ(T::transformedValue(&reversed), QStringLiteral("7\u2195"));
    EXPECT_EQ(T::transformedValue(lwTestTopic(QStringLiteral("t")).get()), std::nullopt);
    EXPECT_EQ(T::transformedValue(nullptr), std::nullopt);
    EXPECT_FALSE(T::allowsReverseTransformation());
}

TEST(LWInvalidListExcerpt, AtMostThirtyUnitsAndNeverHalfACharacter)
{
    const QString ascii29 = QString(29, QLatin1Char('a'));
    const QString face = QStringLiteral("\U0001F600"); // two UTF-16 units
    const QString accented = QStringLiteral("e\u0301"); // e and a combining acute accent
    const QList<std::pair<QString, QString>> cases {
        { QString(), QString() },
        { QStringLiteral(" \n\t "), QString() },
        { QStringLiteral("  What is a list?\n"), QStringLiteral("\u201CWhat is a list?\u2026\u201D ") },
        { QString(30, QLatin1Char('b')), QStringLiteral("\u201C%1\u2026\u201D ").arg(QString(30, QLatin1Char('b'))) },
        { QString(31, QLatin1Char('b')), QStringLiteral("\u201C%1\u2026\u201D ").arg(QString(30, QLatin1Char('b'))) },
        // A surrogate pair across the cut stays out whole.
        { ascii29 + face + QStringLiteral("z"), QStringLiteral("\u201C%1\u2026\u201D ").arg(ascii29) },
        // Exactly at the limit it stays in.
        { QString(28, QLatin1Char('a')) + face + QStringLiteral("z"),
            QStringLiteral("\u201C%1\u2026\u201D ").arg(QString(28, QLatin1Char('a')) + face) },
        // So does a letter with its accent.
        { ascii29 + accented, QStringLiteral("\u201C%1\u2026\u201D ").arg(ascii29) },
        // Text that looks like a placeholder is taken as it stands.
        { QStringLiteral("%1 %2"), QStringLiteral("\u201C%1 %2\u2026\u201D ") },
    };
    for (const auto& [question, excerpt] : cases)
        EXPECT_EQ(lwInvalidListExcerpt(question), excerpt) << question.toStdString();

    // One character longer than the limit (a letter with many combining marks, some beyond the
    // BMP) is cut, but not inside a surrogate pair: here unit 29 starts one.
    QString marks = QStringLiteral("a\u0301");
    for (int i = 0; i < 40; ++i)
        marks += i % 2 ? QStringLiteral("\u0301") : QStringLiteral("\U0001D167");
    ASSERT_TRUE(marks.at(29).isHighSurrogate());
    EXPECT_EQ(lwPrefixOfWholeCharacters(marks, 30), marks.left(29));
}
