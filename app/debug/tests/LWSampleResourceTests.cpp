// The sample-card files among the application's resources, and the default font of sample texts.
#include "LWSampleDataParser.h"
#include "SystemLog.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

// parseResource has three outcomes, and callers must tell them apart: a list of cards, an empty
// list when the resource was read but holds no card, and std::nullopt when the name gives no
// resource.
TEST(LWSampleResources, ResourcesAreReadByTheirNameOnly)
{
    const auto cards = LWSampleDataParser::parseResource(QStringLiteral("sample-cards.txt"));
    ASSERT_TRUE(cards.has_value());
    // An assertion that ends the test, because first() needs a list that is not empty.
    ASSERT_GE(cards->size(), 2);
    EXPECT_EQ(cards->first()->primaryKey(), 1);
    EXPECT_TRUE(cards->first()->top().has_value());
    EXPECT_TRUE(cards->first()->bottom().has_value());
    // Words with no markers: a resource, but no cards.
    EXPECT_EQ(LWSampleDataParser::parseResource(QStringLiteral("sample-words.txt")), LWStudyCardList());
    // The second name ends in that of a real resource, so a lookup that dropped or followed the
    // directory part would return cards here. The last one is a null string.
    for (const QString& name : { QStringLiteral("no-such-file.txt"), QStringLiteral("../debug/sample-cards.txt"),
             QStringLiteral("/etc/passwd"), QStringLiteral(".."), QString() })
        EXPECT_EQ(LWSampleDataParser::parseResource(name), std::nullopt) << name.toStdString();
}

TEST(LWSampleResources, TheDefaultFontReplacesAllFormattingButTheParagraphs)
{
    QTextDocument text;
    text.setHtml(QStringLiteral("<p>plain <b>bold</b></p><p><i>second</i></p>"));
    QStringList logged;
    // The sink writes to a local list by reference, so the previous one is put back before the
    // first ASSERT, which could leave the test early.
    const SystemLogSink previous = setSystemLogSink([&](const QString& line) { logged << line; });
    const std::unique_ptr<QTextDocument> result = LWSampleDataParser::_setDefaultFontTo(text);
    setSystemLogSink(previous);

    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->toPlainText(), text.toPlainText());
    int blocks = 0;
    for (QTextBlock block = result->begin(); block.isValid(); block = block.next(), ++blocks) {
        EXPECT_EQ(block.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        EXPECT_EQ(block.blockFormat().lineHeight(), 120);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_EQ(format.fontFamilies().toStringList(), LWSampleDataParser::kDefaultFontFamilies);
            EXPECT_EQ(format.fontPointSize(), 16);
            // Asks whether the weight is set at all: a fragment explicitly set to normal weight
            // would fail too.
            EXPECT_FALSE(format.hasProperty(QTextFormat::FontWeight)) << "bold is gone";
            EXPECT_FALSE(format.fontItalic());
        }
    }
    EXPECT_EQ(blocks, 2);
    // "plain " has 6 characters and "bold" 4, so the first paragraph is logged as one range of
    // length 10 from 0, although its HTML has two formats.
    EXPECT_TRUE(logged.contains(QStringLiteral("Range: {0, 10} \t\tplain bold"))) << logged.join(QLatin1Char('\n')).toStdString();
    // The original keeps its formatting.
    EXPECT_TRUE(text.begin().begin().fragment().charFormat().fontPointSize() != 16);
}
