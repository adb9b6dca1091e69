/*
 * Checks free functions for text: escaping and unescaping HTML, percent-encoding, splitting
 * command URLs, trimming, small predicates and writing to the clipboard. Most tests are tables of
 * input and expected output, with a large input and a random round trip added for unescaping.
 * Several functions accept or return an optional string, and the tests keep a missing value apart
 * from an empty one. The clipboard test needs a QGuiApplication to exist before it runs.
 */
#include "PMStringAdditions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
struct TextCase {
    QString input;
    QString expected;
};
} // namespace

TEST(PMStringAdditions, EscapesTheFiveSpecialCharactersAmpersandFirst)
{
    // Replacing the ampersand last would damage the references just produced, turning "<" into
    // "&amp;lt;".
    EXPECT_EQ(pmStringByEscapingHTML(QStringLiteral("<a href=\"x\">&'")),
        QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;&#x27;"));
    // Text that already looks like a reference is escaped again, which is what lets unescaping
    // restore the original exactly.
    EXPECT_EQ(pmStringByEscapingHTML(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
}

TEST(PMStringAdditions, UnescapeReplacesOnlyWellFormedReferences)
{
    // A reference runs from an ampersand to a semicolon, and whatever does not resolve stays as it
    // was. Numeric parsing accepts leading blanks, a plus sign and a repeated "0x", but nothing
    // after the digits. Among the limits tested, 65534 resolves while 0, 65535 and 65536 do not,
    // so a result fits in one QChar.
    const QList<TextCase> cases {
        { "&#65;&#x42;&lt;", "AB<" },
        { "no references", "no references" },
        { "&#65534;", QString(QChar(0xFFFE)) },
        { "&#x0x41;", "A" },
        { "&#X41;", "A" },
        { "&# 65;", "A" },
        { "&#+65;", "A" },
        { "&#65 ;", "&#65 ;" }, // trailing white space: not read in full
        { "&#-65;", "&#-65;" },
        { "&#0;", "&#0;" },
        { "&#65535;", "&#65535;" },
        { "&#x10000;", "&#x10000;" },
        { "&#x;", "&#x;" },
        { "&#xG1;", "&#xG1;" },
        { "&thetasym;", QString(QChar(0x03D1)) }, // 10 characters: the longest considered
        { "&#000000065;", "&#000000065;" }, // 11 characters: left alone
        { "&lang;&rang;", QString(QChar(0x2329)) + QChar(0x232A) }, // HTML 4.01, not HTML5
        { "&apos;&euro;&diams;&nbsp;", QStringLiteral("'\u20AC\u2666\u00A0") },
        { "&Alpha;&alpha;&ALPHA;", QStringLiteral("\u0391\u03B1&ALPHA;") }, // case-sensitive
        { "&amp&lt;", "&amp<" }, // the first candidate would contain another ampersand
        { "&amp;lt;", "&lt;" }, // a produced reference is not unescaped again
        { "&&&;", "&&&;" },
        { "a & b; c &gt", "a & b; c &gt" },
        { "&unknown;&gt;", "&unknown;>" },
        { "x&#x2764;y", QStringLiteral("x\u2764y") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(pmStringByUnescapingHTML(c.input), c.expected) << c.input.toStdString();
}

TEST(PMStringAdditions, UnescapeOfSurrogateReferenceGivesLoneCodeUnit)
{
    // 0xD800 is half of a surrogate pair and no character by itself. It is compared as a raw code
    // unit because a conversion to UTF-8 could not represent it.
    const QString s = pmStringByUnescapingHTML(QStringLiteral("&#xD800;"));
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].unicode(), 0xD800);
}

// A card can hold hundreds of thousands of references; each is replaced where it stands and the text
// between them is kept, whatever the mix.
TEST(PMStringAdditions, UnescapesHundredsOfThousandsOfReferences)
{
    // Five references resolve in each piece, "&bogus;" does not, and "&amp;lt;" must stop at
    // "&lt;". The final ampersand meets the "&lt;" of the next repetition, so a lone ampersand
    // right before a valid reference is covered as well.
    const QString piece = QStringLiteral("&lt;b&gt;&#65;&amp;lt;&bogus;&#x2764;&");
    const QString expected = QStringLiteral("<b>A&lt;&bogus;\u2764&");
    constexpr qsizetype kRepeats = 80000; // 400,000 references that resolve
    EXPECT_EQ(pmStringByUnescapingHTML(piece.repeated(kRepeats)), expected.repeated(kRepeats));
}

TEST(PMStringAdditions, UnescapeUndoesEscape)
{
    // The fixed seed gives the same 200 strings in each run, so a failure can be repeated.
    QRandomGenerator rng(7);
    // The characters can combine into text that already resembles a reference, such as "&#1;",
    // which the round trip must leave intact.
    const QString alphabet = QStringLiteral("ab <>&\"';#x1\u00E9");
    for (int round = 0; round < 200; ++round) {
        QString s;
        // Yields 0 to 11, so empty strings occur too.
        const int length = rng.bounded(12);
        for (int i = 0; i < length; ++i)
            s += alphabet[rng.bounded(int(alphabet.size()))];
        EXPECT_EQ(pmStringByUnescapingHTML(pmStringByEscapingHTML(s)), s) << s.toStdString();
    }
}

TEST(PMStringAdditions, EncodesUrlParameterValuesByteForByte)
{
    // Works on the UTF-8 bytes: the accented letter becomes two escapes and the emoji four.
    // Letters, digits and "-._~" remain, and a space becomes "%20", not a plus sign.
    const QList<TextCase> cases {
        { "a b/c", "a%20b%2Fc" },
        { QStringLiteral("\u00E9"), "%C3%A9" },
        { "AZaz09-._~", "AZaz09-._~" },
        { "100%&x=y?#+,;:@!$'()*[]", "100%25%26x%3Dy%3F%23%2B%2C%3B%3A%40%21%24%27%28%29%2A%5B%5D" },
        { QStringLiteral("\U0001F600"), "%F0%9F%98%80" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(pmStringByEncodingAsUrlParameterValue(c.input), c.expected) << c.input.toStdString();
}

TEST(PMStringAdditions, SplitsCommandUrlsOnlyWithOneSchemeSeparator)
{
    const QList<std::pair<QString, QStringList>> cases {
        { "lernwick://settings/numberofleitnerboxes/5", { "lernwick", "settings", "numberofleitnerboxes", "5" } },
        { "lernwick://open/", { "lernwick", "open", "" } },
        { "lernwick://", { "lernwick", "" } },
        { "lernwick:settings", {} },
        { "a://b://c", {} },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(pmSplitIntoURLComponents(text), expected) << text.toStdString();
}

TEST(PMStringAdditions, TrimsAndFallsBackOnBlankValues)
{
    // Trimming covers the no-break space and the paragraph separator as well as ASCII white space,
    // and leaves inner blanks alone.
    EXPECT_EQ(pmStringByTrimming(QStringLiteral("\t\n a b \u00A0\u2029\r")), QStringLiteral("a b"));
    EXPECT_EQ(pmUseValueIfNotEmpty(QStringLiteral("   "), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(pmUseValueIfNotEmpty(std::nullopt, QStringLiteral("d")), QStringLiteral("d"));
    // Blanks matter just for the decision to fall back: a value with other content comes back with
    // its outer spaces.
    EXPECT_EQ(pmUseValueIfNotEmpty(QStringLiteral(" word "), QStringLiteral("d")), QStringLiteral(" word "));
}

TEST(PMStringAdditions, ContainsAndEnterCharacterAnswers)
{
    const QString text = QStringLiteral("Flash Cards");
    EXPECT_TRUE(pmContainsString(text, QStringLiteral("h C")));
    EXPECT_FALSE(pmContainsString(text, QStringLiteral("cards")));
    EXPECT_FALSE(pmContainsString(text, std::nullopt));
    EXPECT_FALSE(pmContainsString(text, QString())); // an empty needle is found nowhere
    EXPECT_FALSE(pmContainsString(QString(), QString()));

    for (char16_t u : { u'\u0003', u'\n', u'\r' })
        EXPECT_TRUE(pmIsAnyEnterCharacter(QString(QChar(u))));
    // Carriage return and line feed together are two characters, and the function accepts a single
    // one.
    EXPECT_FALSE(pmIsAnyEnterCharacter(QStringLiteral("\r\n")));
    EXPECT_FALSE(pmIsAnyEnterCharacter(QStringLiteral(" ")));
    EXPECT_FALSE(pmIsAnyEnterCharacter(QString()));
}

TEST(PMStringAdditions, PropertyNameIsTheLastKeyPathPiece)
{
    EXPECT_EQ(PMPropertyNameFromKeyPath(QStringLiteral("deck.coverStyle.iconName")), QStringLiteral("iconName"));
    EXPECT_EQ(PMPropertyNameFromKeyPath(QStringLiteral("title")), QStringLiteral("title"));
    // A trailing dot gives an empty name, which differs from the missing result for a missing path
    // below.
    EXPECT_EQ(PMPropertyNameFromKeyPath(QStringLiteral("deck.")), QString());
    EXPECT_FALSE(PMPropertyNameFromKeyPath(std::nullopt).has_value());
}

TEST(PMStringAdditions, ClipboardHoldsOnlyTheText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of this object in setMimeData, so the test must not delete it.
    auto* rich = new QMimeData;
    // Puts HTML there first, so that a write which merely added plain text would leave it behind
    // and fail the last check.
    rich->setHtml(QStringLiteral("<b>old</b>"));
    clipboard->setMimeData(rich);

    pmWriteToClipboard(QStringLiteral("new text"));
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("new text"));
    EXPECT_FALSE(data->hasHtml());
}
