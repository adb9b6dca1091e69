/*
 * Runs HTML fragments through LWCardPageHTMLFilter::filteredCardHTML and compares the output with
 * an exact string. The first three tests pass no identifier and use tables of input and expected
 * output: what stays, which elements go, and which attributes go. The fourth passes kId and checks
 * how attachment addresses in image sources change. The last test calls _schemeOfURL directly, the
 * helper that tells which scheme an address has. Since the output is written anew from parsed
 * HTML, expected strings show double quotes and lower-case tag names even where the input has
 * neither.
 */
#include "LWCardPageHTMLFilter.h"
#include "LWTestPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral("0123456789abcdef0123456789abcdef");

// Both strings are UTF-8, and the expected one must match character for character, including
// spaces and the order of attributes.
struct Row {
    const char* html;
    const char* expected;
};

void expectRows(std::initializer_list<Row> rows, const std::optional<QString>& identifier)
{
    // EXPECT_EQ lets the loop go on after a mismatch, and the trace names the input that failed,
    // so one run reports all bad rows of a table.
    for (const Row& row : rows) {
        const QString html = QString::fromUtf8(row.html);
        SCOPED_TRACE(row.html);
        EXPECT_EQ(LWCardPageHTMLFilter::filteredCardHTML(html, identifier), QString::fromUtf8(row.expected));
    }
}

TEST(LWCardPageHTMLFilter, KeepsWhatCardsUse)
{
    expectRows({
                   { "plain text &amp; &lt;references&gt;", "plain text &amp; &lt;references&gt;" },
                   { "", "" },
                   { "<b>bold</b> <i>it</i><br><u>u</u><sup>2</sup>", "<b>bold</b> <i>it</i><br><u>u</u><sup>2</sup>" },
                   { "<p style='text-align:center'>c</p>", "<p style=\"text-align:center\">c</p>" },
                   { "<ul class='__lW-mA'><li>a</li><li class='x'>b</li></ul>",
                       "<ul class=\"__lW-mA\"><li>a</li><li class=\"x\">b</li></ul>" },
                   { "<img class='lwImgFloatLeft' width='30' height='20' data-lw-native-width='60' "
                     "src='card-attachment://Pic.png'>",
                       "<img class=\"lwImgFloatLeft\" width=\"30\" height=\"20\" data-lw-native-width=\"60\" "
                       "src=\"card-attachment://Pic.png\">" },
                   { "<img src='pending:abc'>", "<img src=\"pending:abc\">" },
                   { "<img src=\"data:image/png;base64,AAAA\">", "<img src=\"data:image/png;base64,AAAA\">" },
                   { "<a href=\"https://example.com/?a=1&amp;b=2\" target=\"_blank\">k</a>",
                       "<a href=\"https://example.com/?a=1&amp;b=2\" target=\"_blank\">k</a>" },
                   { "<a href='mailto:a@example.com'>m</a> <a href='#top'>t</a> <a href='HTTP://x.org'>h</a>",
                       "<a href=\"mailto:a@example.com\">m</a> <a href=\"#top\">t</a> <a href=\"HTTP://x.org\">h</a>" },
                   { "<table><tr><td>1</td></tr></table>", "<table><tr><td>1</td></tr></table>" },
                   { "a &lt;b&gt; c<br>", "a &lt;b&gt; c<br>" },
                   { "<font color='red'>r</font>", "<font color=\"red\">r</font>" },
               },
        std::nullopt);
}

TEST(LWCardPageHTMLFilter, RemovesWhatLoadsOrRunsOtherDocuments)
{
    // Elements such as object, iframe, svg and template go together with their content, so the
    // fallback text of an object vanishes too, while text after the closing tag stays. A form,
    // html or body tag goes alone and leaves its content. The button stays and loses only its
    // formaction. In the row with "--!>" everything up to "-->" is dropped, including the image in
    // between.
    expectRows({
                   { "<meta http-equiv=\"refresh\" content=\"0;url=card-attachment://f.html\">Q", "Q" },
                   { "<base href=\"lwdocument://x/\">A", "A" },
                   { "<link rel=stylesheet href=x.css>A", "A" },
                   { "<object data=\"card-attachment://f.html\"><b>fallback</b></object>A", "A" },
                   { "<object data=x><param name=a value=b></object>A", "A" },
                   { "<embed src=\"card-attachment://f.swf\">A", "A" },
                   { "<iframe src=\"card-attachment://f.html\"></iframe>A", "A" },
                   { "<iframe srcdoc=\"<script>x</script>\"></iframe>A", "A" },
                   { "<frameset><frame src=x></frameset>A", "A" },
                   { "<script>alert(1)</script>A", "A" },
                   { "<style>body{display:none}</style>A", "A" },
                   { "<noscript><object data=x></object></noscript>A", "A" },
                   { "<template><img src=x onerror=y></template>A", "A" },
                   { "<svg><script>x</script><a xlink:href=\"javascript:x\">s</a></svg>B", "B" },
                   { "<math><mtext><img src=x onerror=y></mtext></math>B", "B" },
                   { "<title>t</title>A", "A" },
                   { "<xmp><img src=x onerror=y></xmp>A", "A" },
                   { "<!-- c --!><img src=x onerror=y> -->A", "A" },
                   { "<!-- comment -->A<?php x ?>", "A" },
                   // A form goes, its content stays; so do the elements of whole documents.
                   { "<form action=\"https://evil.example/\"><input name=q>text</form>", "<input name=\"q\">text" },
                   { "<html><head><meta charset=x></head><body onload=x>in body</body></html>", "in body" },
                   { "<button formaction=\"javascript:x\">b</button>", "<button>b</button>" },
               },
        std::nullopt);
}

TEST(LWCardPageHTMLFilter, RemovesHandlersScriptURLsAndPageIdentities)
{
    // Here the element stays and only the attribute goes: a link with a refused address becomes a
    // plain <a>. References are decoded before the scheme is judged, so "
    // &#x09;java&#x0A;script:x" counts as javascript. What is allowed depends on the place: a
    // card-attachment address is dropped from a link although images may use it, and a data
    // address passes in an image as image/png but not as text/html. Attributes id, contenteditable
    // and autofocus go as well, while class and style stay.
    expectRows({
                   { "<img src=x onerror=alert(1) ONLOAD=y OnMouseOver='z'>", "<img src=\"x\">" },
                   { "<a href=\"javascript:alert(1)\">k</a>", "<a>k</a>" },
                   { "<a href=\" &#x09;java&#x0A;script:x\">k</a>", "<a>k</a>" },
                   // A reference the parser does not know stays text, and is written so that the page reads
                   // the same text: a link without scheme.
                   { "<a href=\"JaVaScRiPt&colon;x\">k</a>", "<a href=\"JaVaScRiPt&amp;colon;x\">k</a>" },
                   { "<a href=\"vbscript:x\">k</a>", "<a>k</a>" },
                   { "<a href=\"data:text/html,<script>x</script>\">k</a>", "<a>k</a>" },
                   { "<a href=\"card-attachment://f.html\">f</a>", "<a>f</a>" },
                   { "<a href=\"lwdocument://id/f.html\">f</a>", "<a>f</a>" },
                   { "<a href=\"file:///etc/passwd\">f</a>", "<a>f</a>" },
                   { "<img src=\"data:text/html,x\">", "<img>" },
                   { "<img src=\"javascript:x\">", "<img>" },
                   { "<img srcset=\"card-attachment://a.html 2x\" src=\"a.png\">", "<img src=\"a.png\">" },
                   { "<div background=\"javascript:x\" style=\"color:red\">d</div>", "<div style=\"color:red\">d</div>" },
                   { "<div id=\"c3\" class=\"card\" contenteditable=\"true\"><div class=\"top editor\">x</div></div>",
                       "<div class=\"card\"><div class=\"top editor\">x</div></div>" },
                   { "<input autofocus onfocus=x>", "<input>" },
               },
        std::nullopt);
}

TEST(LWCardPageHTMLFilter, RewritesAttachmentLinksOnlyInImageSources)
{
    const std::string lw = "lwdocument://" + kId.toStdString() + "/";
    // Takes the expected text as std::string because it is put together from lw at run time,
    // unlike the literals in the tables above.
    const auto expectRewrite = [&](const char* html, const std::string& expected) {
        SCOPED_TRACE(html);
        EXPECT_EQ(LWCardPageHTMLFilter::filteredCardHTML(QString::fromUtf8(html), kId), QString::fromStdString(expected));
    };
    expectRewrite("<img width=3 src=\"card-attachment://Pic One.PNG\">", "<img width=\"3\" src=\"" + lw + "Pic One.PNG\">");
    // One input covers several rules: the leading space is ignored, the address works without
    // "//", the folder deck1 is dropped, and the ampersand in the name is escaped again. So "
    // card-attachment:deck1/b&amp;c.jpg" ends in "/b&amp;c.jpg".
    expectRewrite("<IMG SRC=' card-attachment:deck1/b&amp;c.jpg'>", "<img src=\"" + lw + "b&amp;c.jpg\">");
    expectRewrite("<img src=\"https://example.com/a.png\">", "<img src=\"https://example.com/a.png\">");
    // Having an identifier does not make attachment links allowed: the href is removed, not
    // rewritten.
    expectRewrite("<a href=\"card-attachment://f.html\">f</a>", "<a>f</a>");
    // Outside an image source the same characters are ordinary text, both in a title attribute and
    // between tags. A plain search and replace over the whole HTML would fail here.
    expectRewrite("<p title=\"card-attachment://t.png\">card-attachment://q</p>",
        "<p title=\"card-attachment://t.png\">card-attachment://q</p>");
    expectRewrite("<meta content=\"0;url=card-attachment://f.html\">x", "x");
}

TEST(LWCardPageHTMLFilter, SchemeAsABrowserReadsIt)
{
    // An empty scheme means that the address has none. Leading spaces and control characters are
    // skipped, and tabs and line breaks are dropped even inside the name, but a space inside it
    // ends the search without a scheme. The same happens with a slash before the colon, a digit at
    // the start or nothing before the colon. Names come back in lower case. In "\x01JavaScript"
    // the escape ends before the J only because J is not a hexadecimal digit.
    const struct {
        const char* url;
        const char* scheme;
    } rows[] = {
        { "javascript:x", "javascript" },
        { "  \x01JavaScript:x", "javascript" },
        { "ja\tva\nscr\ript:x", "javascript" },
        { "java script:x", "" },
        { "relative/path:x", "" },
        { "#top", "" },
        { "", "" },
        { ":x", "" },
        { "1http:x", "" },
        { "web+x.y-z:a", "web+x.y-z" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(LWCardPageHTMLFilter::_schemeOfURL(QString::fromUtf8(row.url)), QString::fromUtf8(row.scheme));
    }
}

} // namespace
