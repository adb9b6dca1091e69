/*
 * Checks the lookups of localized text and the tables compiled in for them. A lookup without a
 * match gives back its key, the fake localization marks the text it is given, and two English
 * texts are found through the deck view lookup. The last test reads the table files themselves
 * from the resources, because a parsed object can no longer show that a key was written twice.
 */
#include "LWLocalizedStrings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(LWLocalizedStrings, MissingKeysComeBackUnchanged)
{
    // The second argument differs from the key, so this also shows that it is not used as a
    // fallback.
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

// A key written twice in a table parses without complaint and one of the texts silently wins, so every
// compiled-in table must be a valid object whose keys are all distinct.
TEST(LWLocalizedStrings, EveryTableIsValidAndHoldsEachKeyOnce)
{
    LWCommonLocalizedString(QStringLiteral("NoSuchKey"), QString()); // registers the tables' resources
    const QStringList files = QDir(QStringLiteral(":/strings")).entryList(QDir::Files);
    // With no files the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(files.isEmpty());
    // Matches a quoted name and its colon at the start of a line, stepping over escaped quotes. It
    // sees only the first key on a line, so the tables must keep one key per line.
    const QRegularExpression keyLine(QLatin1String(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*:)re"),
                                     QRegularExpression::MultilineOption);
    for (const QString& name : files) {
        QFile file(QStringLiteral(":/strings/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << name.toStdString();
        ASSERT_TRUE(document.isObject()) << name.toStdString();
        QStringList keys;
        for (auto it = keyLine.globalMatch(QString::fromUtf8(bytes)); it.hasNext();)
            keys << it.next().captured(1);
        const QStringList distinct(QSet<QString>(keys.begin(), keys.end()).values());
        // A key written twice gives two matches but one distinct name.
        EXPECT_EQ(keys.size(), distinct.size()) << name.toStdString() << " repeats a key";
        // The parser's own count catches what the pattern misses, such as a second key on one line
        // or keys of a nested object.
        EXPECT_EQ(keys.size(), document.object().size()) << name.toStdString();
    }
}
