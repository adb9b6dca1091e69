#include "LWHtmlToPlainTextValueTransformer.h"
#include "PMStringAdditions.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kNoBreakSpace = QStringLiteral("\u00a0");

} // namespace

TEST(LWHtmlToPlainTextValueTransformer, ConvertsCardHtmlToText)
{
    const struct {
        QString html;
        std::optional<QString> text;
    } rows[] = {
        { QStringLiteral("<p>Hello&nbsp;<b>world</b></p>"),
            QStringLiteral("Hello") + kNoBreakSpace + QStringLiteral(" world") },
        { QStringLiteral("   "), std::nullopt },
        { QStringLiteral("<br>"), std::nullopt },
        { QStringLiteral("&nbsp;"), std::nullopt },
        { QStringLiteral("a  b"), QStringLiteral("a b") },
        { QStringLiteral("a\n\nb"), QStringLiteral("a\n\nb") },
        { QStringLiteral("a\t\tb"), QStringLiteral("a\t\tb") },
        { QStringLiteral("<P>x</P><DIV>y</DIV>"), QStringLiteral("x y") },
        // Escaped tags stay visible; references are resolved after the tags are gone.
        { QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"), QStringLiteral("<b>bold</b>") },
        // A tag spanning a line break is not a tag, whatever the line terminator.
        { QStringLiteral("a<b\nc>d"), QStringLiteral("a<b\nc>d") },
        { QStringLiteral("a<b\rc>d"), QStringLiteral("a<b\rc>d") },
        { QStringLiteral("a<b\u2028c>d"), QStringLiteral("a<b\u2028c>d") },
        { QStringLiteral("<span class=\"x\">1</span><span>2</span>"), QStringLiteral("1 2") },
    };
    LWHtmlToPlainTextValueTransformer transformer;
    for (const auto& row : rows)
        EXPECT_EQ(transformer.transformedValue(row.html), row.text) << row.html.toStdString();
    EXPECT_FALSE(transformer.transformedValue(std::optional<QString>()).has_value());
}

TEST(LWHtmlToPlainTextValueTransformer, OptionsKeepLineBreaksAndListItems)
{
    LWHtmlToPlainTextValueTransformer transformer;
    transformer.setPreserveLineBreaks(true);
    transformer.setUsePrettyLists(true);
    EXPECT_EQ(transformer.transformedValue(QStringLiteral("<ul><li>one</li><LI class=\"a\">two</li></ul>")),
        QStringLiteral("- one\n- two"));
    // The start tag of the division still becomes a blank.
    EXPECT_EQ(transformer.transformedValue(QStringLiteral("<p>a</p><div>b</div>")), QStringLiteral("a\n b"));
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
    EXPECT_EQ(transformer.htmlToPlainTextForIndexing(QStringLiteral("<br>")), QStringLiteral(" "));
    EXPECT_EQ(transformer.htmlToPlainTextForIndexing(QString()), QString());
    EXPECT_FALSE(transformer.htmlToPlainTextForIndexing(std::nullopt).has_value());
}

// The indexing conversion scans in one pass: it must find tags and blanks exactly where the
// expressions find them.
TEST(LWHtmlToPlainTextValueTransformer, IndexingFindsTagsAndBlanksAsTheExpressionsDo)
{
    LWHtmlToPlainTextValueTransformer transformer;
    const QString cases[] = {
        QStringLiteral("a<b>c</b>d"),
        QStringLiteral("<<b>>"),
        QStringLiteral("a < b and c > d"),
        QStringLiteral("open <b\nnever closed> here"),
        QStringLiteral("<a\r\n>x<b\u2028>y<c\u0085>"),
        QStringLiteral("< < < x\n> y <z>"),
        QStringLiteral("unclosed <tag at the end"),
        QStringLiteral("   many \t  blanks <i> </i>  \u00a0 "),
        QStringLiteral("&lt;b&gt; &amp;amp; <br/>&#32;&#32;x"),
        QStringLiteral(">>><"),
    };
    for (const QString& html : cases) {
        SCOPED_TRACE(html.toStdString());
        QString expected = html;
        expected.replace(transformer.anyTagRegex(), QStringLiteral(" "));
        expected.replace(transformer.multipleSpacesRegex(), QStringLiteral(" "));
        EXPECT_EQ(transformer.htmlToPlainTextForIndexing(html), pmStringByUnescapingHTML(expected));
        // Plain text put before stays as it is, blanks and "&" included.
        EXPECT_EQ(transformer.htmlToPlainTextForIndexing(QString(html), u"A &amp;  B "),
            QStringLiteral("A &amp;  B ") + pmStringByUnescapingHTML(expected));
    }
}

// Texts as long as whole decks are scanned in parts on several threads; wherever the cuts fall
// (inside tags, between blanks), the result is that of the expressions.
TEST(LWHtmlToPlainTextValueTransformer, LongTextsScanInPartsWithTheSameResult)
{
    LWHtmlToPlainTextValueTransformer transformer;
    auto longText = [](const QString& unit) { return unit.repeated(5 * 1024 * 1024 / unit.size() + 1); };
    // The converted parts are moved together in the text's own storage: parts that lose nothing move
    // up behind the text put before them, and parts after ones that shrank move down.
    const QString stays = QStringLiteral("words that stay as they are\n");
    const QString htmls[] = {
        longText(QStringLiteral("ab <i>c</i>  d&amp;e <img src='card-attachment://x.png'> ")),
        longText(QStringLiteral("plain words and   blanks ")),
        longText(QStringLiteral("x < y\n<b\n> z ")),
        longText(stays),
        longText(stays).left(3 * 1024 * 1024) + longText(QStringLiteral("<p>x</p>  &lt;\n")).left(3 * 1024 * 1024),
    };
    for (const QString& html : htmls) {
        SCOPED_TRACE(html.left(40).toStdString());
        QString expected = html;
        expected.replace(transformer.anyTagRegex(), QStringLiteral(" "));
        expected.replace(transformer.multipleSpacesRegex(), QStringLiteral(" "));
        EXPECT_TRUE(transformer.htmlToPlainTextForIndexing(html) == pmStringByUnescapingHTML(expected));
        EXPECT_TRUE(transformer.htmlToPlainTextForIndexing(QString(html)) == pmStringByUnescapingHTML(expected));
        EXPECT_TRUE(transformer.htmlToPlainTextForIndexing(QString(html), u"Deck <i> ")
            == QStringLiteral("Deck <i> ") + pmStringByUnescapingHTML(expected));
    }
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
