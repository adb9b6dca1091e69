#include "LWHtmlToPlainTextValueTransformer.h"
#include "PMStringAdditions.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kNoBreakSpace = QStringLiteral("\u00a0");

} // namespace

// What a card shows, as text: inline formatting adds nothing between letters; blocks, line breaks and
// the white space of the source separate words once.
TEST(LWHtmlToPlainTextValueTransformer, ConvertsCardHtmlToTheTextItShows)
{
    const struct {
        QString html;
        std::optional<QString> text;
    } rows[] = {
        { QStringLiteral("Wasser H<sub>2</sub>O"), QStringLiteral("Wasser H2O") },
        { QStringLiteral("<b>Katze</b> normal"), QStringLiteral("Katze normal") },
        { QStringLiteral("E = mc<sup>2</sup>!"), QStringLiteral("E = mc2!") },
        { QStringLiteral("un<i>glaub</i><U>lich</U>"), QStringLiteral("unglaublich") },
        { QStringLiteral("<span class=\"x\">1</span><span>2</span>"), QStringLiteral("12") },
        { QStringLiteral("<a href='x'>Link</a>s <font color=red>rot</font>"), QStringLiteral("Links rot") },
        { QStringLiteral("Bild<img src='card-attachment://a.png'>chen"), QStringLiteral("Bildchen") },
        { QStringLiteral("a<!-- note -->b"), QStringLiteral("ab") },
        { QStringLiteral("<b> Katze </b> normal"), QStringLiteral("Katze normal") },
        { QStringLiteral("<p>Hello&nbsp;<b>world</b></p>"),
            QStringLiteral("Hello") + kNoBreakSpace + QStringLiteral("world") },
        // Blocks and line breaks keep words apart.
        { QStringLiteral("<P>x</P><DIV>y</DIV>"), QStringLiteral("x y") },
        { QStringLiteral("eins<br>zwei<br/>drei"), QStringLiteral("eins zwei drei") },
        { QStringLiteral("a<div>b</div>c"), QStringLiteral("a b c") },
        { QStringLiteral("<table><tr><td>a</td><td>b</td></tr></table>"), QStringLiteral("a b") },
        { QStringLiteral("<unknown>a</unknown>b"), QStringLiteral("a b") },
        // White space of the source folds as the page folds it.
        { QStringLiteral("a  b"), QStringLiteral("a b") },
        { QStringLiteral("a\n\nb"), QStringLiteral("a b") },
        { QStringLiteral("a\t\tb"), QStringLiteral("a b") },
        { QStringLiteral("a<br />\nb"), QStringLiteral("a b") },
        { QStringLiteral("   "), std::nullopt },
        { QStringLiteral("<br>"), std::nullopt },
        { QStringLiteral("<b></b>"), std::nullopt },
        { QStringLiteral("&nbsp;"), std::nullopt },
        // Escaped tags stay visible; references are resolved after the tags are gone.
        { QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"), QStringLiteral("<b>bold</b>") },
        { QStringLiteral("H&lt;sub&gt;2"), QStringLiteral("H<sub>2") },
        // A tag spanning a line break is not a tag, whatever the line terminator.
        { QStringLiteral("a<b\u2028c>d"), QStringLiteral("a<b\u2028c>d") },
        { QStringLiteral("a<b\nc>d"), QStringLiteral("a<b c>d") },
        // Without an element name it still parts words.
        { QStringLiteral("a<>b"), QStringLiteral("a b") },
        { QStringLiteral("x < y and z > w"), QStringLiteral("x w") },
    };
    LWHtmlToPlainTextValueTransformer transformer;
    for (const auto& row : rows) {
        EXPECT_EQ(transformer.transformedValue(row.html), row.text) << row.html.toStdString();
        // The search index holds the same text, untrimmed.
        EXPECT_EQ(pmStringByTrimming(*transformer.htmlToPlainTextForIndexing(row.html)), row.text.value_or(QString()))
            << row.html.toStdString();
    }
    EXPECT_FALSE(transformer.transformedValue(std::optional<QString>()).has_value());
}

// The export's form: blocks and line breaks are lines, with no blank at either end of a line, so that
// the import reads back what was written.
TEST(LWHtmlToPlainTextValueTransformer, OptionsKeepLinesAndListItems)
{
    const struct {
        QString html;
        QString text;
    } rows[] = {
        { QStringLiteral("<ul><li>one</li><LI class=\"a\">two</li></ul>"), QStringLiteral("- one\n- two") },
        { QStringLiteral("<p>a</p><div>b</div>"), QStringLiteral("a\nb") },
        { QStringLiteral("eins<br>zwei"), QStringLiteral("eins\nzwei") },
        { QStringLiteral("eins <br> zwei"), QStringLiteral("eins\nzwei") },
        { QStringLiteral("eins<br />\nzwei"), QStringLiteral("eins\nzwei") },
        { QStringLiteral("a<br><br>b"), QStringLiteral("a\n\nb") },
        { QStringLiteral("a<div>b</div>c"), QStringLiteral("a\nb\nc") },
        { QStringLiteral("<div>a<br></div><div>b</div>"), QStringLiteral("a\nb") },
        { QStringLiteral("<div>a</div><div><br></div><div>b</div>"), QStringLiteral("a\n\nb") },
        { QStringLiteral("<div>Wasser H<sub>2</sub>O</div><div><b>Katze</b> normal</div>"),
            QStringLiteral("Wasser H2O\nKatze normal") },
        { QStringLiteral("<p> a </p>\n<p> b </p>"), QStringLiteral("a\nb") },
        { QStringLiteral("<link>x"), QStringLiteral("x") },
    };
    LWHtmlToPlainTextValueTransformer transformer;
    transformer.setPreserveLineBreaks(true);
    transformer.setUsePrettyLists(true);
    for (const auto& row : rows)
        EXPECT_EQ(transformer.transformedValue(row.html), row.text) << row.html.toStdString();
}

TEST(LWHtmlToPlainTextValueTransformer, ListsGiveTheFirstNonEmptyEntry)
{
    const LWHtmlToPlainTextValueTransformer& transformer
        = LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread();
    EXPECT_EQ(transformer.transformedValue(
                  QVariant(QStringList { QStringLiteral("<br>"), QStringLiteral("x"), QStringLiteral("y") })),
        QStringLiteral("x"));
    EXPECT_EQ(
        transformer.transformedValue(QVariant(QVariantList { 5, QStringLiteral(" "), QStringLiteral("<i>z</i>") })),
        QStringLiteral("z"));
    EXPECT_FALSE(transformer.transformedValue(QVariant(QStringList { QStringLiteral("<br>") })).has_value());
    EXPECT_FALSE(transformer.transformedValue(QVariant(42)).has_value());
    EXPECT_EQ(transformer.transformedValue(QVariant(QStringLiteral("<b>t</b>"))), QStringLiteral("t"));
    EXPECT_EQ(LWHtmlToPlainTextValueTransformer::transformedValueClass(), QMetaType::fromType<QString>());
}

TEST(LWHtmlToPlainTextValueTransformer, IndexingKeepsOuterBlanks)
{
    LWHtmlToPlainTextValueTransformer transformer;
    EXPECT_EQ(transformer.htmlToPlainTextForIndexing(QStringLiteral(" <i>x</i> ")), QStringLiteral(" x "));
    EXPECT_EQ(transformer.htmlToPlainTextForIndexing(QStringLiteral(" <i> </i> ")), QStringLiteral(" "));
    EXPECT_EQ(transformer.htmlToPlainTextForIndexing(QStringLiteral("<br>")), QStringLiteral(" "));
    EXPECT_EQ(transformer.htmlToPlainTextForIndexing(QString()), QString());
    EXPECT_FALSE(transformer.htmlToPlainTextForIndexing(std::nullopt).has_value());
    // Plain text put before stays as it is, blanks and "&" included.
    EXPECT_EQ(transformer.htmlToPlainTextForIndexing(QStringLiteral(" H<sub>2</sub>O"), u"A &amp;  B "),
        QStringLiteral("A &amp;  B  H2O"));
}

namespace {

// The indexing text of `unit` written `count` times: each unit's own text, the blank where two meet
// folded into one. (The units below never leave a tag or a reference open at their end.)
QString indexingOfRepeats(const LWHtmlToPlainTextValueTransformer& transformer, const QString& unit, qsizetype count)
{
    const QString one = *transformer.htmlToPlainTextForIndexing(unit);
    const QString joined = one.startsWith(u' ') && one.endsWith(u' ') ? one.mid(1) : one;
    return count == 0 ? QString() : one + joined.repeated(count - 1);
}

} // namespace

// Texts as long as whole decks are scanned in parts on several threads; wherever the cuts fall
// (inside tags, between blanks), the result is that of a text converted whole.
TEST(LWHtmlToPlainTextValueTransformer, LongTextsScanInPartsWithTheSameResult)
{
    LWHtmlToPlainTextValueTransformer transformer;
    const qsizetype length = 5 * 1024 * 1024;
    // The converted parts are moved together in the text's own storage: parts that lose nothing move
    // up behind the text put before them, and parts after ones that shrank move down.
    const QString units[] = {
        QStringLiteral("ab <i>c</i>  d&amp;e H<sub>2</sub>O <img src='card-attachment://x.png'> "),
        QStringLiteral("plain words and   blanks "),
        QStringLiteral("x < y\n<b\n> z "),
        QStringLiteral("words that stay as they are\n"),
        QStringLiteral("<div>eins</div><div>zwei</div>"),
    };
    for (const QString& unit : units) {
        SCOPED_TRACE(unit.toStdString());
        const qsizetype count = length / unit.size() + 1;
        const QString html = unit.repeated(count);
        const QString expected = indexingOfRepeats(transformer, unit, count);
        EXPECT_TRUE(transformer.htmlToPlainTextForIndexing(html) == expected);
        EXPECT_TRUE(transformer.htmlToPlainTextForIndexing(QString(html), u"Deck <i> ")
            == QStringLiteral("Deck <i> ") + expected);
    }
    // Two halves that convert differently, each below the length scanned in parts.
    const QString first = QStringLiteral("words that stay as they are\n").repeated(120000).left(3 * 1024 * 1024);
    const QString second = QStringLiteral("<p>x</p>  &lt;\n").repeated(220000).left(3 * 1024 * 1024);
    EXPECT_TRUE(transformer.htmlToPlainTextForIndexing(first + second)
        == *transformer.htmlToPlainTextForIndexing(first) + *transformer.htmlToPlainTextForIndexing(second));
}

TEST(LWHtmlToPlainTextValueTransformer, EachThreadHasItsOwnSharedInstance)
{
    const LWHtmlToPlainTextValueTransformer* mine
        = &LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread();
    EXPECT_EQ(mine, &LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread());
    EXPECT_FALSE(mine->preserveLineBreaks());
    EXPECT_FALSE(mine->usePrettyLists());

    const LWHtmlToPlainTextValueTransformer* theirs = nullptr;
    std::optional<QString> converted;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        theirs = &LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread();
        converted = theirs->transformedValue(QStringLiteral("<b>x</b>"));
    }));
    thread->start();
    thread->wait();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(converted, QStringLiteral("x"));
}
