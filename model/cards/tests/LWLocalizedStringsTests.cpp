#include "LWLocalizedStrings.h"

#include <gtest/gtest.h>

TEST(LWLocalizedStrings, MissingKeysComeBackUnchanged)
{
    EXPECT_EQ(LWCommonLocalizedString(QStringLiteral("NoSuchKey.Anywhere"), QStringLiteral("ignored")),
              QStringLiteral("NoSuchKey.Anywhere"));
    EXPECT_EQ(LWPersistenceLocalizedString(QString()), QString());
}

TEST(LWLocalizedStrings, FakeLocalizationMarksEveryCharacterButLineEnds)
{
    EXPECT_EQ(_LWFakeLocalization(QStringLiteral("abc")), QStringLiteral("a-b-c-"));
    EXPECT_EQ(_LWFakeLocalization(QString()), QString());
    EXPECT_EQ(_LWFakeLocalization(QStringLiteral("a\nb")), QStringLiteral("a-\nb-"));
}

TEST(LWLocalizedStrings, EnglishTablesAreCompiledIn)
{
    EXPECT_EQ(LWDeckViewLocalizedString(QStringLiteral("NewTopicCardInitialValue")), QStringLiteral("Topic"));
    EXPECT_EQ(LWDeckViewLocalizedString(QStringLiteral("NewCardTopInitialValue")), QStringLiteral("Question…"));
}
