// Cleaning of content pasted or dropped into cards: the HTML reader, the whitelist steps, image sources,
// and fixtures copied the way browsers and office suites put them on the clipboard.

#include "LWHTMLFragmentParser.h"
#include "LWPastedContentCleaner.h"
#include "LWTestPrinters.h"
#include "PMLogger.h"

#include <gtest/gtest.h>

namespace {

// Parses the markup and writes the tree out again, so the expected text shows the shape the parser
// gave it: implied end tags are written out and special characters in text are escaped.
QString reserialized(const QString& html)
{
    std::unique_ptr<LWHTMLFragment> fragment = LWHTMLFragmentParser::parse(html);
    return fragment->html(fragment->root());
}

TEST(LWHTMLFragmentParser, ReadsMarkupAsABrowserWouldShapeIt)
{
    // Several rows pin how broken input is repaired. A div closes an open p, so the later end tag
    // of that p finds nothing to close and leaves no trace. Attribute names are compared in lower
    // case and the first of two wins, so data-a stays "b" and DATA-A=2 is lost. A tag cut off by
    // the end of the input is dropped, while a lone < followed by a space is text.
    const struct {
        const char* html;
        const char* expected;
    } rows[] = {
        { "<P>a<P>b", "<p>a</p><p>b</p>" },
        { "<ul><li>a<li>b</ul>c", "<ul><li>a</li><li>b</li></ul>c" },
        { "<p>a<div>b</div>c</p>", "<p>a</p><div>b</div>c" },
        { "<h1>a<h2>b", "<h1>a</h1><h2>b</h2>" },
        { "<table><tr><td>a<td>b<tr><td>c</table>d",
            "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>d" },
        { "<div title='x\"y' data-a=b c DATA-A=2>t</div>", "<div title=\"x&quot;y\" data-a=\"b\" c=\"\">t</div>" },
        { "<b>a &amp; &lt;c&gt; &nbsp;&#65;</b>", "<b>a &amp; &lt;c&gt; \u00a0A</b>" },
        { "<script>if (a<b) {}</b></script>x<title>&lt;T</title>",
            "<script>if (a&lt;b) {}&lt;/b&gt;</script>x<title>&lt;T</title>" },
        { "<!-- c -->x<!DOCTYPE html><![if !x]>y<?php z ?>", "<!-- c -->x<!--[if !x]-->y<!--?php z ?-->" },
        { "a < b </> c</ 3>", "a &lt; b  c<!-- 3-->" },
        { "<b>x</i>y</b>z", "<b>xy</b>z" },
        { "<br></br><img src=a.png>", "<br><br><img src=\"a.png\">" },
        { "<b>x<i", "<b>x</b>" },
        { "<a href=1>x<a href=2>y</a>", "<a href=\"1\">x</a><a href=\"2\">y</a>" },
        { "<html><body>a</body>b</html>", "<html><body>ab</body></html>" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(reserialized(QString::fromUtf8(row.html)), QString::fromUtf8(row.expected)) << row.html;
}

TEST(LWHTMLFragmentParser, BoundsDepthAndNodeCount)
{
    // Deep nesting: elements beyond the limit take no children.
    std::unique_ptr<LWHTMLFragment> deep = LWHTMLFragmentParser::parse(
        QStringLiteral("<div>").repeated(10000) + QStringLiteral("x") + QStringLiteral("</div>").repeated(10000));
    int depth = 0;
    // Follows first children only, which is enough because each div here opens inside the one
    // before it until the limit is reached.
    for (const LWHTMLNode* node = deep->root(); node->firstChild(); node = node->firstChild())
        ++depth;
    EXPECT_LE(depth, LWHTMLFragmentParser::kMaxDepth + 1);
    // The root, 10000 divs and one text make 10002, so the depth limit flattens the nesting
    // without losing a node.
    EXPECT_EQ(deep->nodeCount(), 10002u);

    bool truncated = false;
    // Each repetition asks for two nodes, an element and its text, so the input wants twice the
    // limit and must be cut.
    std::unique_ptr<LWHTMLFragment> many = LWHTMLFragmentParser::parse(
        QStringLiteral("<b>x</b>").repeated(qsizetype(LWHTMLFragmentParser::kMaxNodes)), &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(many->nodeCount(), LWHTMLFragmentParser::kMaxNodes);

    // Attributes past the limit are dropped.
    QString tag = QStringLiteral("<i");
    // The names must differ, a0 to a499, because a repeated name would be dropped as a duplicate
    // and the limit would not be what is tested.
    for (int i = 0; i < 500; ++i)
        tag += QStringLiteral(" a%1=x").arg(i);
    std::unique_ptr<LWHTMLFragment> wide = LWHTMLFragmentParser::parse(tag + QStringLiteral(">y</i>"));
    EXPECT_EQ(wide->attributes(wide->root()->firstChild()).size(), std::size_t(LWHTMLFragmentParser::kMaxAttributes));
}

// The fixture is itself the image resolver the cleaner asks. It answers from two lists of file
// names and records each copy from another deck, so a test can steer and check image handling
// without real decks. Ids are counted up instead of random, which lets tests name the pending
// images they expect.
class LWPastedContentCleanerTest : public ::testing::Test, public LWPastedContentImageResolver {
protected:
    void SetUp() override
    {
        // Starting again from zero makes pendingId(1) the first image of a run. The image test
        // calls SetUp for each row for this reason.
        m_ids = 0;
        // The format must stay the same as in pendingId: the counter in hexadecimal, padded with
        // zeros to 32 characters. Capturing this is fine because the cleaner is a member and goes
        // away with the fixture.
        cleaner.setUniqueIdMaker([this] { return QStringLiteral("%1").arg(++m_ids, 32, 16, QLatin1Char('0')); });
    }

    bool isImagePartOfDeck(const QString& fileName) override { return ownImages.contains(fileName); }
    // A false result means that no other open deck has the file, and the cleaner then removes the
    // image, as the row with Gone.png shows.
    bool copyAttachmentFromOtherOpenDeck(const QString& fileName) override
    {
        if (!otherDecksImages.contains(fileName))
            return false;
        copied << fileName;
        return true;
    }

    // Passes markup without a plain text, so a result can only come from the markup or the given
    // pictures. With no pictures, a blob image has nothing to take.
    LWCleanedContent clean(const QString& markup, const QStringList& images = {})
    {
        return cleaner.cleanedContent({ markup, std::nullopt, images });
    }
    static QString pendingId(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

    QStringList ownImages { QStringLiteral("own.png") };
    QStringList otherDecksImages { QStringLiteral("other.png") };
    QStringList copied;
    // Declared after the lists its resolver answers from, so it is destroyed before them.
    LWPastedContentCleaner cleaner { this };

private:
    int m_ids = 0;
};

TEST_F(LWPastedContentCleanerTest, KeepsOnlyTheWhitelist)
{
    // The rows also fix the order of the steps. In <div><span></span></div> the span is unwrapped
    // first, so the div is already empty when empty elements are removed. In <div><p></p></div>
    // the div still holds its p when it is looked at, and stays. Elements such as iframe, font and
    // o:p turn into a div and keep their text. A li outside a list loses even its allowed class
    // and data attributes when it becomes a span, and a space or non-breaking space counts as
    // content.
    const struct {
        const char* markup;
        const char* expected;
    } rows[] = {
        // A link leaves its word bare.
        { "see <a href=\"https://e.org\" title=t>word</a>!", "see word!" },
        // Scripts, styles and their kin go with their content; handlers with their elements' attributes.
        { "<script>steal()</script>a<style>p{}</style><link rel=x><meta x><title>T</title>",
            "a" },
        { "<b onmouseover=\"x()\" onclick=y style=\"color:red\">b</b><iframe src=x>i</iframe>",
            "<b>b</b><div>i</div>" },
        // A heading becomes a plain div.
        { "<h1 id=\"t\" class=\"big\">Title</h1>", "<div>Title</div>" },
        { "<p class=\"lwImgFloatLeft other\nlwImgFloatLeft\" style=\"text-align: right; font-size: 12pt;\" id=\"x\">t</p>",
            "<p class=\"lwImgFloatLeft lwImgFloatLeft\" style=\"text-align:right;\">t</p>" },
        { "<li class=\"__lW-mA\" data-lw-native-width=\"3\" data-lw\"x=\"1\" data-other=\"2\">m</li>",
            "<span>m</span>" },
        { "<ul><li class=\"__lW-mA\" data-lw-native-width=\"3\">m</li></ul>",
            "<ul><li class=\"__lW-mA\" data-lw-native-width=\"3\">m</li></ul>" },
        // Empty div, span and p go; a div left empty only by this step stays.
        { "<div></div>x<div><span></span></div>", "x" },
        { "<div><p></p></div>", "<div></div>" },
        { "<div> </div>", "<div> </div>" },
        // List items outside lists become spans (and stay: spans were unwrapped before).
        { "<p>x<li>y</li></p>", "<p>x</p><span>y</span>" },
        { "<ol><li>z</li></ol>", "<ol><li>z</li></ol>" },
        { "<ul><li>one<ul><li>two</li></ul></li><li>three</ul>",
            "<ul><li>one<ul><li>two</li></ul></li><li>three</li></ul>" },
        { "<sup>1</sup><sub>2</sub><em>3</em><i>4</i><u>5</u><strong>6</strong><br>",
            "<sup>1</sup><sub>2</sub><em>3</em><i>4</i><u>5</u><strong>6</strong><br>" },
        { "<span><span>a</span><span></span><span>b</span></span>", "ab" },
        { "<font><o:p>&nbsp;</o:p></font><!-- note -->", "<div><div>\u00a0</div></div>" },
    };
    for (const auto& row : rows) {
        const LWCleanedContent cleaned = clean(QString::fromUtf8(row.markup));
        EXPECT_EQ(cleaned.html, QString::fromUtf8(row.expected)) << row.markup;
        // No row here contains an img, so an entry would be a pending image made from nothing.
        EXPECT_TRUE(cleaned.pendingImageURLs.isEmpty()) << row.markup;
    }
}

// The scheme of src decides what happens to an image. Web and data sources get a pending id, and
// the map keeps the real source under it. Attachment sources are reduced to their file name and
// put to the resolver: other.png is not in this deck, so it is copied and its lwdocument address
// becomes a card-attachment one. Sources of other schemes lose their img, while an img with no src
// at all stays.
TEST_F(LWPastedContentCleanerTest, ImagesBecomeAttachmentsOrPendingImagesOrGo)
{
    // Each row gets this one picture as the pasteboard's whole supply, so the first blob image
    // uses it up and the second is removed.
    const QString picture = QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    const struct {
        const char* markup;
        const char* expected;
        QMap<QString, QString> pending;
    } rows[] = {
        { "<img width=\"10\" height=\"20\" src=\"http://e.org/a.png\" alt=\"x\" onerror=\"y()\">",
            "<img width=\"10\" height=\"20\" src=\"pending:%1\">", { { pendingId(1), "http://e.org/a.png" } } },
        { "<img src=\" HTTPS://E.org/b.png \">", "<img src=\"pending:%1\">", { { pendingId(1), "HTTPS://E.org/b.png" } } },
        { "<img src=\"data:image/gif;base64,R0lG\">", "<img src=\"pending:%1\">",
            { { pendingId(1), "data:image/gif;base64,R0lG" } } },
        // Attachments of this deck stay; those of another open deck are copied; the page's form is stored.
        { "<img src=\"card-attachment://own.png\">", "<img src=\"card-attachment://own.png\">", {} },
        { "<img src=\"lwdocument://0123/other.png\">", "<img src=\"card-attachment://other.png\">", {} },
        { "<img src=\"card-attachment:deck/Gone.png\">x", "x", {} },
        { "<img src=\"card-attachment://a/..\">x", "x", {} },
        // Sources that must not be read or fetched.
        { "<img src=\"file:///etc/passwd\"><img src=\"ftp://e.org/a.png\"><img src=\"javascript:alert(1)\">x", "x", {} },
        { "<img src=\"pending:abc\"><img src=\"webkit-fake-url://1/a.png\">x", "x", {} },
        // Blob images take the pasteboard's pictures in order; one without a picture goes.
        { "<img src=\"blob:https://e.org/1\"><img src=\"blob:file:///2\">", "<img src=\"pending:%1\">",
            { { pendingId(1), picture } } },
        { "<p><img src=\"https://e.org/x.png\"></p><img>", "<p><img src=\"pending:%1\"></p><img>",
            { { pendingId(1), "https://e.org/x.png" } } },
    };
    for (const auto& row : rows) {
        // Restarts the ids so that each row can expect pendingId(1). The list of copied files is
        // not cleared and grows over the rows.
        SetUp();
        const LWCleanedContent cleaned = clean(QString::fromUtf8(row.markup), { picture });
        const QString expected = QString::fromUtf8(row.expected);
        // The id is filled in only for rows that expect one, because QString::arg prints a warning
        // when the text has no place marker.
        EXPECT_EQ(cleaned.html, row.pending.isEmpty() ? expected : expected.arg(pendingId(1))) << row.markup;
        EXPECT_EQ(cleaned.pendingImageURLs, row.pending) << row.markup;
    }
    // Sums up the whole loop: own.png was already in the deck and Gone.png was found nowhere, so
    // just one copy was made.
    EXPECT_EQ(copied, QStringList { QStringLiteral("other.png") });
}

TEST_F(LWPastedContentCleanerTest, TextAndPicturesWithoutMarkup)
{
    // The text is escaped, not parsed, so <b> stays visible as characters. A carriage return with
    // its line feed makes one br, and two line feeds make two.
    const LWCleanedContent text = cleaner.cleanedContent({ std::nullopt, QStringLiteral("a<b>&\r\nc\n\nd"), {} });
    EXPECT_EQ(text.html, QStringLiteral("a&lt;b&gt;&amp;<br>c<br><br>d"));

    // Markup wins over text; pictures alone are the content.
    EXPECT_EQ(cleaner.cleanedContent({ QStringLiteral("<b>m</b>"), QStringLiteral("m"), {} }).html,
        QStringLiteral("<b>m</b>"));
    const LWCleanedContent pictures = cleaner.cleanedContent(
        { std::nullopt, std::nullopt, { QStringLiteral("data:image/png;base64,AA"), QStringLiteral("data:image/jpeg;base64,BB") } });
    // Each picture gets its own id, in the order given.
    EXPECT_EQ(pictures.html, QStringLiteral("<img src=\"pending:%1\"><img src=\"pending:%2\">").arg(pendingId(1), pendingId(2)));
    EXPECT_EQ(pictures.pendingImageURLs.size(), 2);

    // Markup beyond the bound gives way to its plain text; when there is none within the bound, nothing
    // comes in and the result says why.
    const QString huge(LWPastedContentCleaner::kMaxContentLength + 1, QLatin1Char('x'));
    const LWCleanedContent textInstead = cleaner.cleanedContent({ huge, QStringLiteral("a<b\nc"), {} });
    // The fallback is still handled as plain text: its < is escaped and its line feed becomes a
    // br.
    EXPECT_EQ(textInstead.html, QStringLiteral("a&lt;b<br>c"));
    // The flag tells that nothing could be brought in, not that the markup was skipped, so a
    // usable text keeps it false.
    EXPECT_FALSE(textInstead.wasTooLong);
    // The four ways to end with nothing: no text beside the long markup, a text that is present
    // but null, a text that is too long as well, and a long text alone.
    const LWPastedContent tooLong[]
        = { { huge, std::nullopt, {} }, { huge, QString(), {} }, { huge, huge, {} }, { std::nullopt, huge, {} } };
    for (const LWPastedContent& content : tooLong) {
        const LWCleanedContent cleaned = cleaner.cleanedContent(content);
        EXPECT_EQ(cleaned.html, QString());
        EXPECT_TRUE(cleaned.wasTooLong);
    }
    EXPECT_FALSE(cleaner.cleanedContent({ QStringLiteral("<b>m</b>"), std::nullopt, {} }).wasTooLong);
}

// Cleans the list node itself instead of a whole piece of markup. Text and comments directly
// inside the list are dropped, while the b element is turned into a list item so that its text
// survives.
TEST_F(LWPastedContentCleanerTest, AListInsertedAsTheNodeKeepsOnlyListItems)
{
    std::unique_ptr<LWHTMLFragment> fragment
        = LWHTMLFragmentParser::parse(QStringLiteral("<ul>text<li>a</li><b>b</b><!--c--></ul>"));
    QMap<QString, QString> pending;
    cleaner.cleanNode(*fragment, fragment->root()->firstChild(), pending);
    EXPECT_EQ(fragment->html(fragment->root()), QStringLiteral("<ul><li>a</li><li>b</li></ul>"));
}

// Cleaned markup passes through unchanged except for images still waiting. Their pending: source
// is one of those the cleaner refuses from outside, so the second pass removes them. Content must
// therefore not be cleaned again before its pending images are resolved.
TEST_F(LWPastedContentCleanerTest, ASecondPassChangesNothingButPendingImages)
{
    const LWCleanedContent first = clean(QStringLiteral("<div><p style=\"text-align:center\">a<b>b</b></p><ul><li>c</li></ul></div>"
                                                        "<img src=\"https://e.org/a.png\">"));
    const LWCleanedContent second = clean(first.html);
    EXPECT_EQ(second.html, QStringLiteral("<div><p style=\"text-align:center;\">a<b>b</b></p><ul><li>c</li></ul></div>"));
    EXPECT_TRUE(second.pendingImageURLs.isEmpty());
}

// A page copied from a browser: the clipboard's markup as Chromium writes it.
TEST_F(LWPastedContentCleanerTest, AWebPageFragment)
{
    const QString markup = QStringLiteral(
        "<meta charset='utf-8'><h2 style=\"margin: 0px; font-family: Arial;\">Heading</h2>"
        "<p style=\"text-align: center; color: rgb(0, 0, 0);\">Some <a href=\"https://e.org\" style=\"color: blue;\">"
        "linked</a> <strong>bold</strong> text.<img src=\"https://e.org/p.png\" width=\"100\" height=\"50\" "
        "onerror=\"alert(1)\"></p><script>steal()</script><form action=x><input value=1><button>Go</button></form>");
    const LWCleanedContent cleaned = clean(markup);
    // The form and the button become nested divs around Go, and the input, which has no text,
    // leaves nothing. The link goes but its word stays in the sentence, and the image's allowed
    // attributes keep the order they had in the source.
    EXPECT_EQ(cleaned.html,
        QStringLiteral("<div>Heading</div><p style=\"text-align:center;\">Some linked <strong>bold</strong> text."
                       "<img src=\"pending:%1\" width=\"100\" height=\"50\"></p><div><div>Go</div></div>")
            .arg(pendingId(1)));
    EXPECT_EQ(cleaned.pendingImageURLs, (QMap<QString, QString> { { pendingId(1), QStringLiteral("https://e.org/p.png") } }));

    // Firefox writes a whole document with fragment markers.
    EXPECT_EQ(clean(QStringLiteral("<html><body>\n<!--StartFragment--><i>x</i><!--EndFragment-->\n</body>\n</html>")).html,
        QStringLiteral("<i>x</i>"));
}

// An office document: a whole HTML document with its styles in the head, and the markup of word
// processors (fonts, paragraph classes, conditional comments, lists, tables, empty paragraph marks).
TEST_F(LWPastedContentCleanerTest, AnOfficeDocumentFragment)
{
    const QString libreOffice = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html>\n<head>\n"
        "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n\t<title></title>\n"
        "\t<meta name=\"generator\" content=\"LibreOffice 7.4.7.2 (Linux)\"/>\n"
        "\t<style type=\"text/css\">\n\t\t@page { size: 21cm 29.7cm; margin: 2cm }\n"
        "\t\tp { line-height: 115%; margin-bottom: 0.25cm; background: transparent }\n\t</style>\n</head>\n"
        "<body lang=\"en-GB\" link=\"#000080\" vlink=\"#800000\" dir=\"ltr\">"
        "<p align=\"center\" style=\"line-height: 100%; margin-bottom: 0cm; text-align: center\">"
        "<font face=\"Liberation Serif, serif\"><b>Bold</b> plain</font></p>"
        "<ol><li><p style=\"margin-bottom: 0cm\">first</p><li><p>second</p></ol>"
        "<table width=\"100%\" cellpadding=\"4\"><tr valign=\"top\"><td><p>cell</p></td></tr></table>"
        "<p style=\"margin-bottom: 0cm\"><br/>\n\n</p>\n</body>\n</html>");
    // A div inside a p can appear here because the font element is turned into a div in the
    // finished tree. If this text were parsed again, the div would close the paragraph. The table,
    // its row and its cell become three nested divs, and the last paragraph stays because its br
    // counts as content.
    EXPECT_EQ(clean(libreOffice).html,
        QStringLiteral("<p style=\"text-align:center;\"><div><b>Bold</b> plain</div></p>"
                       "<ol><li><p>first</p></li><li><p>second</p></li></ol>"
                       "<div><div><div><p>cell</p></div></div></div><p><br>\n\n</p>"));

    const QString word = QStringLiteral(
        "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><head><!--[if gte mso 9]><xml><o:OfficeDocumentSettings>"
        "</o:OfficeDocumentSettings></xml><![endif]--><style>p.MsoNormal {margin:0cm;}</style></head><body lang=DE>"
        "<!--StartFragment--><p class=MsoNormal><span lang=EN-US style='font-size:12.0pt'>Hello<o:p></o:p></span></p>"
        "<p class=MsoListParagraph style='text-indent:-18.0pt;mso-list:l0 level1 lfo1'><![if !supportLists]>"
        "<span style='font-family:Symbol'>·<span style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp; </span></span>"
        "<![endif]>Item</p><!--EndFragment--></body></html>");
    // The conditional marks are read as comments and removed, but what stands between them stays.
    // The bullet therefore remains as plain text, with its two non-breaking spaces and one
    // ordinary space, and the paragraph does not become a list item.
    EXPECT_EQ(clean(word).html, QStringLiteral("<p>Hello</p><p>·\u00a0\u00a0 Item</p>"));
}

// The call gives nothing back to compare, so its effect is read from the log.
TEST_F(LWPastedContentCleanerTest, ADropOnTheCoverLogsTheFirstImageAndChangesNothing)
{
    PMLogger& logger = PMLogger::sharedInstance();
    // The logger is shared by the whole process, so its backlog size is remembered here and put
    // back afterwards.
    const qint64 backlog = logger.messageBacklogSize();
    logger.setMessageBacklogSize(50);
    cleaner.handleDropOnCoverCard({ QStringLiteral("<p>x<span><img src=\"https://e.org/1.png\"></span></p><img src=\"2\">"),
        std::nullopt, {} });
    const QStringList lines = logger.messageBacklog();
    // Restored before the assertions, because a failing ASSERT leaves the test at once and would
    // skip it.
    logger.setMessageBacklogSize(backlog);
    ASSERT_GE(lines.size(), 2);
    // The first image in document order counts, even when it lies deeper in the tree than the
    // second one.
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("dropped: https://e.org/1.png"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("dropping on cover card")));
}

TEST(LWPastedContentCleaner, ExtractsClassesAndStyles)
{
    const QStringList classes = LWPastedContentCleaner::allowedCSSClasses();
    EXPECT_EQ(LWPastedContentCleaner::_extractClassesFrom(QStringView(), classes), QString());
    EXPECT_EQ(LWPastedContentCleaner::_extractClassesFrom(u"lwImgFloatRight", {}), QString());
    // Tabs, line breaks and runs of spaces all separate class names. The unknown name is dropped
    // and the rest are joined by single spaces in their source order.
    EXPECT_EQ(LWPastedContentCleaner::_extractClassesFrom(u"  a\t__lW-mA\r\nlwImgFloatRight  ", classes),
        QStringLiteral("__lW-mA lwImgFloatRight"));
    const QStringList styles = LWPastedContentCleaner::allowedCSSStyles();
    // Both text-align entries are kept, in order, and spaces and tabs around the name and value
    // are removed.
    EXPECT_EQ(LWPastedContentCleaner::_extractStylesFrom(u"text-align : center;color:red; text-align:\tleft", styles),
        QStringLiteral("text-align:center;text-align:left;"));
    // A line break before the value makes the entry fail to match, unlike the tab above, so
    // nothing is left of it.
    EXPECT_EQ(LWPastedContentCleaner::_extractStylesFrom(u"text-align:\ncenter", styles), QString());
}

} // namespace
