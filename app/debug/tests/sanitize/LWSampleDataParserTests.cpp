// The sample-card text format, with hostile inputs: stray markers, CR LF, cards left open, a file
// too large to read.
#include "LWSampleDataParser.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Text is collected line by line, each line stored with a "\n" after it. "===" ends the top, "]]]"
// ends the bottom and completes the card, and only completed cards are returned.
TEST(LWSampleDataParser, MarkersOpenAndCloseCardsAndStrayTextIsDropped)
{
    struct Case {
        const char* what;
        QString text;
        QStringList expected; // top|bottom per card, "-" for a missing side
    };
    // The "-" keeps a missing side apart from one that is present but empty.
    const auto card = [](const LWStudyCard& c) {
        return c.top().value_or(QStringLiteral("-")) + QStringLiteral("|") + c.bottom().value_or(QStringLiteral("-"));
    };
    // Without a separator the text becomes the bottom and the top stays missing. In the CR LF case
    // both characters end a line, so "\r\nQ\r\n" after the opening marker yields an empty line,
    // "Q" and another empty line: "\nQ\n\n".
    const std::vector<Case> cases {
        { "empty", QString(), {} },
        { "no opening", QStringLiteral("just text\n===\nmore\n]]]\n"), {} },
        { "one card", QStringLiteral("[[[\nQ\n===\nA\n]]]\n"), { QStringLiteral("Q\n|A\n") } },
        { "text before the first card", QStringLiteral("junk\n[[[ first\n<b>Q</b>\n===\nA\n]]] end\n"),
            { QStringLiteral("<b>Q</b>\n|A\n") } },
        { "no separator", QStringLiteral("[[[\nall\nof it\n]]]\n"), { QStringLiteral("-|all\nof it\n") } },
        { "opening drops the open card", QStringLiteral("[[[\nQ1\n[[[\nQ2\n===\nA2\n]]]\n"), { QStringLiteral("Q2\n|A2\n") } },
        { "CR LF gives empty lines", QStringLiteral("[[[\r\nQ\r\n===\r\nA\r\n]]]"), { QStringLiteral("\nQ\n\n|\nA\n\n") } },
        { "open at the end", QStringLiteral("[[[\nQ\n===\nA\n]]]\n[[[\nQ2\n"), { QStringLiteral("Q\n|A\n") } },
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const auto& parsed : LWSampleDataParser::parseText(c.text))
            got << card(*parsed);
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // Keys in the order cards open, dropped ones included.
    const LWStudyCardList keyed = LWSampleDataParser::parseText(QStringLiteral("[[[\nQ1\n[[[\nQ2\n]]]\n[[[\nQ3\n]]]"));
    ASSERT_EQ(keyed.size(), 2);
    // Q1 took key 1 when it opened and was dropped when Q2 opened, so the keys left are 2 and 3.
    EXPECT_EQ(keyed[0]->primaryKey(), 2);
    EXPECT_EQ(keyed[1]->primaryKey(), 3);
    EXPECT_EQ(LWSampleDataParser::parseFile(QStringLiteral("/no/such/file.txt")), std::nullopt);
}

TEST(LWSampleDataParser, FilesAreReadAsUTF8AndTooLargeOnesRefused)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("cards.txt"));
    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The two escaped bytes are "ö" in UTF-8. The escape ends there because "h" is not a
    // hexadecimal digit.
    file.write("[[[\nH\xc3\xb6he\n===\nheight\n]]]\n");
    // Closing writes out the buffer before parseFile opens the same path on its own.
    file.close();
    const auto cards = LWSampleDataParser::parseFile(small);
    ASSERT_TRUE(cards.has_value());
    ASSERT_EQ(cards->size(), 1);
    EXPECT_EQ(cards->first()->top(), QStringLiteral("Höhe\n"));

    const QString large = dir.filePath(QStringLiteral("large.txt"));
    QFile big(large);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit is enough to be refused, and resizing gets there without writing any
    // content.
    ASSERT_TRUE(big.resize(LWSampleDataParser::kMaximumFileSize + 1));
    big.close();
    EXPECT_EQ(LWSampleDataParser::parseFile(large), std::nullopt);
}
