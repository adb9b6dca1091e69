/*
 * Checks the HTML written for cards and deck covers, in places byte by byte. The helpers cardHtml
 * and coverHtml call the LWCardHTML functions and return the new markup, which tests compare with
 * literals or with the markup of a default style. Further tests cover the emptying of cards that
 * hold placeholder texts, the path of the progress pie, replacement and escaping of attribute
 * values, and filtering of card contents. The last test repeats some checks under German locales,
 * which its fixture sets for the whole process and undoes afterwards.
 */
#include "LWCardHTML.h"
#include "LWCoverStyle.h"
#include "LWReversedStudyCard.h"
#include "LWTopicCard.h"
#include "PMLogger.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

// The pie for negative progress. It has no d attribute and no display style, and its spacing
// before the closing slashes differs from the drawn pie, which matters in an exact comparison.
const QString kEmptyPie = QStringLiteral(
    "<div class='cover-pie'><svg height='100%' width='100%' overflow='visible'> <path id='cover-pie-arc' "
    "fill='white' stroke='transparent' stroke-width='0' /> <circle cx='50%' cy='50%' r='50%' stroke='white' "
    "stroke-width='1.5' fill='none' /> </svg></div>");

// An empty extraClass leaves a space after cover-pie, which the expected markup includes. Both
// arguments go to one arg call, so a percent sign in the first would not be taken as a marker for
// the second.
QString drawnPie(const char* extraClass, const char* path)
{
    return QStringLiteral("<div class='cover-pie %1' style='display:block;'><svg height='100%' width='100%' "
                          "overflow='visible'> <path id='cover-pie-arc' fill='white' stroke='transparent' "
                          "stroke-width='0' d='%2'/> <circle cx='50%' cy='50%' r='50%' stroke='white' "
                          "stroke-width='1.5' fill='none'/> </svg></div>")
        .arg(QString::fromUtf8(extraClass), QString::fromUtf8(path));
}

// The cover of the default style at zoom 1, up to where the pie goes. Tests add the pie, if any,
// and the closing div.
const QString kDefaultCoverStart
    = QStringLiteral("<div id='c0' tabindex='0' style='zoom:1.000000;' class='cover card color-3996f9 icon-Leaf'>\n"
                     "<div class='inner-icon-frame'></div>\n<div id='cover-icon-container' ></div>");

// Starts from a text of seven characters, checks that it is still in front and cuts it off, so
// each use also proves that markup is appended. The badge is passed on even when absent, so this
// goes through the longer form of the function.
QString cardHtml(const LWCard& card, bool editable, const LWCoverStyle* style, bool includeCover, double zoom,
    std::optional<QString> badge = std::nullopt)
{
    QString text = QStringLiteral("before:");
    LWCardHTML::appendCardAsHtmlTo(card, text, editable, style, includeCover, zoom, badge);
    EXPECT_TRUE(text.startsWith(QStringLiteral("before:"))) << "appends, never replaces";
    return text.mid(7);
}

// Progress is a percentage; a negative value asks for the empty pie and 0 for none.
QString coverHtml(const LWCoverStyle& style, double progress, double zoom = 1.0)
{
    QString text;
    LWCardHTML::appendCoverCardAsHtmlTo(text, style, progress, zoom);
    return text;
}

// A card derived straight from LWCard, neither a study card nor a topic, for the branch that has
// no markup.
class UnsupportedCard : public LWCard {
public:
    std::optional<QString> versionstamp() const override { return std::nullopt; }

protected:
    std::shared_ptr<LWCard> makeCopy() const override { return std::make_shared<UnsupportedCard>(); }
};

} // namespace

TEST(LWCardHTML, CardsMatchTheirMarkupByteForByte)
{
    auto verbs = LWTopicCard::topicCardWithTitle(QStringLiteral("Verbs"), 12);
    auto freshTopic = LWTopicCard::topicCardWithTitle(QStringLiteral("Topic"), 3);
    // An absent title gives an empty editor without the fresh class, whereas the title "Topic"
    // counts as fresh.
    auto untitled = LWTopicCard::topicCardWithTitle(std::nullopt, 4);

    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("<b>Q</b>"), QStringLiteral("A"), 5);
    card->setSequenceNumber(7);
    // Shows card with its sides swapped. Its id carries the negated key, c-5, and its sequence
    // number is the 7 set on card just before.
    auto reversed = std::make_shared<LWReversedStudyCard>(card);
    // An empty text and one with just blanks and a line break both count as fresh, yet the line
    // break still appears in the markup.
    auto fresh = LWStudyCard::studyCardWithTop(QString(), QStringLiteral(" <br> "), 6);
    fresh->setSequenceNumber(8);
    // The placeholders' texts, typed into a card, are the card's text like any other.
    auto typed = LWStudyCard::studyCardWithTop(QStringLiteral("Question…"), QStringLiteral("Answer…"), 10);
    // Absent sides are written as empty editors. This card is also rendered with a cover but no
    // style, which leaves the icon and colour classes without a name.
    auto empty = LWStudyCard::studyCardWithTop(std::nullopt, std::nullopt, 9);

    // Piece 15 names the icon even when the style has a picture of its own.
    auto pictured = LWCoverStyle::defaultStyle();
    pictured->setStartHexColor(QStringLiteral("#F4314A"));
    pictured->setIconName(QStringLiteral("Globe"));
    pictured->setCustomImageName(QStringLiteral("Pic.png"));

    // Each row pairs a rendering with its complete markup. The zoom has six decimals, the
    // placeholder attributes appear just for editable cards, and the colour class keeps the case
    // of its digits but not the #.
    const struct {
        const char* name;
        QString html;
        const char* expected;
    } rows[] = {
        { "editable topic", cardHtml(*verbs, true, nullptr, false, 1.0),
            "<div id='c12' style='zoom:1.000000;' class='topic card'>\n<table class='wrapper'><tr><td>"
            "<div class='title editor' contenteditable='true'>Verbs</div></td></tr></table>\n</div>" },
        { "fresh topic, not editable", cardHtml(*freshTopic, false, nullptr, false, 1.5),
            "<div id='c3' style='zoom:1.500000;' class='topic card'>\n<table class='wrapper'><tr><td>"
            "<div class='title editor fresh'>Topic</div></td></tr></table>\n</div>" },
        { "untitled topic", cardHtml(*untitled, true, nullptr, false, 0.75),
            "<div id='c4' style='zoom:0.750000;' class='topic card'>\n<table class='wrapper'><tr><td>"
            "<div class='title editor' contenteditable='true'></div></td></tr></table>\n</div>" },
        { "editable study card", cardHtml(*card, true, nullptr, false, 1.0),
            "<div id='c5' style='zoom:1.000000;' class='study card'>\n<div class='sequence'>7</div>\n"
            "<div class='top editor' data-placeholder='Question…' contenteditable='true'><b>Q</b></div>\n"
            "<div class='separator'></div>\n"
            "<div class='bottom editor' data-placeholder='Answer…' contenteditable='true'>A</div>\n</div>" },
        { "reversed with badge and cover",
            cardHtml(*reversed, false, pictured.get(), true, 1.0, QStringLiteral("#ff0000")),
            "<div id='c-5' style='zoom:1.000000;' class='reversed study card'>\n"
            "<div class='sequence rated' style='background-color:#ff0000;'>7</div>\n"
            "<div class='top editor'>A</div>\n<div class='separator'></div>\n"
            "<div class='bottom editor'><b>Q</b></div>\n<div class='cover icon-Globe color-F4314A'></div>\n</div>" },
        { "fresh on both sides", cardHtml(*fresh, true, nullptr, false, 2.0),
            "<div id='c6' style='zoom:2.000000;' class='study card'>\n<div class='sequence'>8</div>\n"
            "<div class='top editor fresh' data-placeholder='Question…' contenteditable='true'></div>\n"
            "<div class='separator'></div>\n"
            "<div class='bottom editor fresh' data-placeholder='Answer…' contenteditable='true'> <br> </div>\n</div>" },
        { "placeholder texts typed", cardHtml(*typed, true, nullptr, false, 1.0),
            "<div id='c10' style='zoom:1.000000;' class='study card'>\n<div class='sequence'>0</div>\n"
            "<div class='top editor' data-placeholder='Question…' contenteditable='true'>Question…</div>\n"
            "<div class='separator'></div>\n"
            "<div class='bottom editor' data-placeholder='Answer…' contenteditable='true'>Answer…</div>\n</div>" },
        { "absent sides, cover without style", cardHtml(*empty, false, nullptr, true, 1.0),
            "<div id='c9' style='zoom:1.000000;' class='study card'>\n<div class='sequence'>0</div>\n"
            "<div class='top editor'></div>\n<div class='separator'></div>\n<div class='bottom editor'></div>\n"
            "<div class='cover icon- color-'></div>\n</div>" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.html.toStdString(), std::string(row.expected)) << row.name;

    // Without a badge colour both forms write the same markup.
    QString shortForm;
    // Calls the overload that takes no badge, which cardHtml does not reach.
    LWCardHTML::appendCardAsHtmlTo(*card, shortForm, true, nullptr, false, 1.0);
    EXPECT_EQ(shortForm, cardHtml(*card, true, nullptr, false, 1.0));
}

TEST(LWCardHTML, OtherKindsOfCardAppendNothingAndOnlyTheFirstFormLogs)
{
    UnsupportedCard card;
    QString text = QStringLiteral("x");

    LWCardHTML::appendCardAsHtmlTo(card, text, true, nullptr, false, 1.0);
    // A card of unknown kind leaves the text as it was, without even an empty element.
    EXPECT_EQ(text, QStringLiteral("x"));
    const QStringList logged = PMLogger::sharedInstance().messageBacklog();
    // Asserted because first() on an empty list is not allowed.
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.first().contains(QStringLiteral("Unsupported card type: "))) << logged.first().toStdString();
    EXPECT_TRUE(logged.first().contains(QStringLiteral("UnsupportedCard"))) << logged.first().toStdString();

    LWCardHTML::appendCardAsHtmlTo(card, text, true, nullptr, false, 1.0, QStringLiteral("red"));
    EXPECT_EQ(text, QStringLiteral("x"));
    // The longer form must add no message, so the backlog still equals the one taken after the
    // first call.
    EXPECT_EQ(PMLogger::sharedInstance().messageBacklog(), logged);
}

// Decks of earlier versions hold an untouched new card's placeholders as its text: such a card reads as
// empty; a card with only one placeholder side, or a reversed one, keeps its text.
TEST(LWCardHTML, CardsStoredWithBothPlaceholdersBecomeEmpty)
{
    auto untouched = LWStudyCard::studyCardWithTop(QStringLiteral("Question…"), QStringLiteral("Answer…"), 1);
    auto nested = LWStudyCard::studyCardWithTop(QStringLiteral("Question…"), QStringLiteral("Answer…"), 2);
    auto halfDone = LWStudyCard::studyCardWithTop(QStringLiteral("Hund"), QStringLiteral("Answer…"), 3);
    // Both placeholder texts are present but on the wrong sides, so this card must keep them.
    auto swapped = LWStudyCard::studyCardWithTop(QStringLiteral("Answer…"), QStringLiteral("Question…"), 4);
    auto spaced = LWStudyCard::studyCardWithTop(QStringLiteral("Question… "), QStringLiteral("Answer…"), 5);
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("Topic"), 6);
    // Puts one matching card below a topic, so the count comes out right only if the function
    // descends.
    topic->setCards({ nested });
    const LWCardList cards { untouched, halfDone, swapped, spaced, topic };

    // Counts the cards changed: untouched and nested. The list is const, but its pointers lead to
    // the cards themselves, which are edited in place.
    EXPECT_EQ(LWCardHTML::emptyCardsStoredWithPlaceholders(cards), 2);
    // The sides become empty texts rather than absent ones: an optional without a value would not
    // equal QString().
    EXPECT_EQ(untouched->top(), QString());
    EXPECT_EQ(untouched->bottom(), QString());
    EXPECT_EQ(nested->top(), QString());
    EXPECT_EQ(halfDone->bottom(), QStringLiteral("Answer…"));
    EXPECT_EQ(swapped->top(), QStringLiteral("Answer…"));
    EXPECT_EQ(spaced->top(), QStringLiteral("Question… "));
    // A topic's title is left alone even when it is the topic placeholder.
    EXPECT_EQ(topic->title(), QStringLiteral("Topic"));
    // Emptied cards no longer match, so running the function again changes nothing.
    EXPECT_EQ(LWCardHTML::emptyCardsStoredWithPlaceholders(cards), 0);
}

TEST(LWCardHTML, PlaceholdersMatchTheWholeTextExactly)
{
    EXPECT_TRUE(LWCardHTML::_isTopPlaceholderContent(QStringLiteral("Question…")));
    EXPECT_TRUE(LWCardHTML::_isBottomPlaceholderContent(QStringLiteral("Answer…")));
    EXPECT_TRUE(LWCardHTML::_isTopicPlaceholderContent(QStringLiteral("Topic")));

    // Near misses: a small first letter, three dots instead of the ellipsis character, a trailing
    // space, surrounding markup, the other side's placeholder and an empty text.
    const char* misses[] = { "question…", "Question...", "Question… ", "<p>Question…</p>", "Answer…", "" };
    for (const char* miss : misses)
        EXPECT_FALSE(LWCardHTML::_isTopPlaceholderContent(QString::fromUtf8(miss))) << miss;
    EXPECT_FALSE(LWCardHTML::_isTopPlaceholderContent(std::nullopt));
    EXPECT_FALSE(LWCardHTML::_isBottomPlaceholderContent(QStringLiteral("Question…")));
    EXPECT_FALSE(LWCardHTML::_isTopicPlaceholderContent(QStringLiteral("topic")));
    EXPECT_FALSE(LWCardHTML::_isTopicPlaceholderContent(std::nullopt));
}

TEST(LWCardHTML, CoverCardsShowTheProgressPie)
{
    auto style = LWCoverStyle::defaultStyle();
    // A copy, so that the picture set next does not reach the style used in the table.
    auto pictured = style->copy();
    pictured->setCustomImageName(QStringLiteral("Pic.png"));

    // At 25 percent the angle is 90 degrees, so the arc joins (40, 20), the right edge, with (20,
    // 0), the top.
    const char* quarter = "M 40 20 A 20 20 0 0 0 20 0 L 20 20 L 40 20";
    // Start and end are the same point here, and SVG leaves out an arc whose end points coincide,
    // so the path encloses nothing. A full pie differs from an almost full one by the class
    // completed.
    const char* noArc = "M 20 0 A 20 20 0 0 0 20 0 L 20 20 L 20 0";
    // Covers each case of the progress: negative gives the empty pie, 0 no pie at all, and from
    // 100 on the class completed is added. 99.9 percent has the same path as 100, since 359.64
    // degrees round to 360, but not the class.
    const struct {
        double progress;
        QString pie;
    } rows[] = {
        { -1, kEmptyPie }, { -0.5, kEmptyPie }, { 0, QString() }, { 25, drawnPie("", quarter) },
        { 99.9, drawnPie("", noArc) }, { 100, drawnPie("completed", noArc) },
        { 130, drawnPie("completed", noArc) }, // 468 degrees also becomes 0
    };
    for (const auto& row : rows) {
        EXPECT_EQ(coverHtml(*style, row.progress).toStdString(),
            (kDefaultCoverStart + row.pie + QStringLiteral("</div>")).toStdString())
            << row.progress;
    }

    QString withoutProgress;
    // In this overload the number is the zoom; without a progress the result is that for -1.
    LWCardHTML::appendCoverCardAsHtmlTo(withoutProgress, *style, 1.0);
    EXPECT_EQ(withoutProgress, coverHtml(*style, -1));

    // Progress 0 leaves out the pie, so this shows just the picture: the icon class becomes
    // icon-custom and the container gets a background image. The two blanks before style are part
    // of the markup.
    EXPECT_EQ(coverHtml(*pictured, 0, 0.5).toStdString(),
        std::string("<div id='c0' tabindex='0' style='zoom:0.500000;' class='cover card color-3996f9 icon-custom'>\n"
                    "<div class='inner-icon-frame'></div>\n<div id='cover-icon-container'  "
                    "style='background-image:url(card-attachment://Pic.png)'></div></div>"));
}

TEST(LWCardHTML, CssClassesNameColourAndIcon)
{
    auto style = LWCoverStyle::defaultStyle();
    style->setStartHexColor(QStringLiteral("#6fa314"));
    style->setIconName(QStringLiteral("SpeechBubbles"));
    EXPECT_EQ(LWCardHTML::cssColorClassForCoverStyle(*style), QStringLiteral("color-6fa314"));
    EXPECT_EQ(LWCardHTML::cssIconClassForCoverStyle(*style), QStringLiteral("icon-SpeechBubbles"));
    style->setCustomImageName(QStringLiteral("Cover.jpg"));
    // A picture takes precedence over the icon name here, unlike in the cover of a study card,
    // which keeps the name.
    EXPECT_EQ(LWCardHTML::cssIconClassForCoverStyle(*style), QStringLiteral("icon-custom"));
}

TEST(LWCardHTML, PiePathRunsClockwiseFromTwelveOClock)
{
    // The angle is progress times 3.6, rounded to whole degrees: 51 percent is 183.6 and becomes
    // 184. The start lies at x = 20 + 20 sin(angle), y = 20 - 20 cos(angle), so 45 degrees give
    // about (34.14, 5.86). The flag selects the large arc and is 1 above 180 degrees; exactly 180
    // still has 0.
    const struct {
        double progress;
        double angle;
        char flag;
        double x, y; // the start point S; E is always (20, 0)
    } rows[] = {
        { 25, 90, '0', 40, 20 },
        { 12.5, 45, '0', 34.14213562373095, 5.857864376269049 },
        { 50, 180, '0', 20, 40 },
        { 51, 184, '1', 18.604870526, 39.951281005 },
        { 75, 270, '1', 0, 20 },
        { 99.9, 0, '0', 20, 0 }, // 359.64 rounds to 360, which becomes 0
        { 100, 0, '0', 20, 0 },
    };
    for (const auto& row : rows) {
        const QString path = LWCardHTML::_makeProgressPiePath(row.progress);
        const QStringList items = path.split(u' ');
        // M x y, then A with seven values, then L 20 20 and L x y make 17 items. The checks below
        // take them by position, so the count is asserted first.
        ASSERT_EQ(items.size(), 17) << path.toStdString();
        EXPECT_EQ(items[0], u"M");
        EXPECT_EQ(items.mid(3, 4).join(u' '), u"A 20 20 0") << row.progress;
        EXPECT_EQ(items[7], QString(QChar::fromLatin1(row.flag))) << row.progress;
        EXPECT_EQ(items.mid(8, 6).join(u' '), u"0 20 0 L 20 20") << row.progress;
        EXPECT_EQ(items[14], u"L");
        // Compared as text, so both mentions of the start must be written with the same digits.
        EXPECT_EQ(items.mid(15), items.mid(1, 2)) << "the path returns to its start";

        bool okX = false, okY = false;
        const double x = items[1].toDouble(&okX);
        const double y = items[2].toDouble(&okY);
        ASSERT_TRUE(okX && okY) << path.toStdString();
        // Some expected points in the table are rounded to nine decimals, hence the tolerance.
        EXPECT_NEAR(x, row.x, 1e-8) << row.progress;
        EXPECT_NEAR(y, row.y, 1e-8) << row.progress;
        // The text reads back to exactly the computed point.
        const QPointF start = LWCardHTML::_polarToCartesianCenterX(20, 20, 20, row.angle);
        // Exact on purpose: the path must carry enough digits for the double to be read back
        // unchanged.
        EXPECT_EQ(x, start.x()) << row.progress;
        EXPECT_EQ(y, start.y()) << row.progress;
    }
    EXPECT_EQ(LWCardHTML::_makeProgressPiePath(25), QStringLiteral("M 40 20 A 20 20 0 0 0 20 0 L 20 20 L 40 20"));
}

TEST(LWCardHTML, InvalidCoverValuesNeverReachTheMarkup)
{
    auto defaults = LWCoverStyle::defaultStyle();
    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("Q"), QStringLiteral("A"), 1);

    // Each row sets one value that does not fit its place in the markup; an absent entry means the
    // default stays. The colour with a line break catches a pattern ending in $, which would also
    // match before a final newline.
    const struct {
        const char* name;
        std::optional<QString> startColor;
        std::optional<QString> iconName;
        std::optional<QString> customImage;
    } hostile[] = {
        { "icon breaks out of the attribute", std::nullopt, QStringLiteral("x' onclick='y"), std::nullopt },
        { "icon with markup", std::nullopt, QStringLiteral("Leaf<script>"), std::nullopt },
        { "colour breaks out", QStringLiteral("#3996f9' onmouseover='y"), std::nullopt, std::nullopt },
        { "colour not hex", QStringLiteral("red"), std::nullopt, std::nullopt },
        { "colour with a line break", QStringLiteral("#3996f9\n"), std::nullopt, std::nullopt },
        { "image leaves url()", std::nullopt, std::nullopt, QStringLiteral("a.png);background:url(http://x/y") },
        { "image with a quote", std::nullopt, std::nullopt, QStringLiteral("a'.png") },
        { "image path", std::nullopt, std::nullopt, QStringLiteral("../secret.png") },
    };
    for (const auto& row : hostile) {
        auto style = LWCoverStyle::defaultStyle();
        if (row.startColor)
            style->setStartHexColor(row.startColor);
        if (row.iconName)
            style->setIconName(row.iconName);
        if (row.customImage)
            style->setCustomImageName(row.customImage);

        // Replaced by the defaults (or left out), so the markup is that of the default style.
        EXPECT_EQ(coverHtml(*style, 50), coverHtml(*defaults, 50)) << row.name;
        // The same style must also give default markup on a study card's cover, which is written
        // by another function than the deck cover.
        EXPECT_EQ(cardHtml(*card, true, style.get(), true, 1.0), cardHtml(*card, true, defaults.get(), true, 1.0))
            << row.name;
        // A refused picture name counts as no picture, so the class is that of the default icon
        // and not icon-custom.
        EXPECT_EQ(LWCardHTML::cssIconClassForCoverStyle(*style), QStringLiteral("icon-Leaf")) << row.name;
        EXPECT_EQ(LWCardHTML::cssColorClassForCoverStyle(*style), QStringLiteral("color-3996f9")) << row.name;

        // The stored style keeps its values.
        EXPECT_EQ(style->startHexColor(), row.startColor ? row.startColor : defaults->startHexColor()) << row.name;
        // The replacement happens while writing; the style object is not corrected.
        EXPECT_EQ(style->iconName(), row.iconName ? row.iconName : defaults->iconName()) << row.name;
        EXPECT_EQ(style->customImageName(), row.customImage) << row.name;
    }
}

TEST(LWCardHTML, AttributeValuesAreEscaped)
{
    auto style = LWCoverStyle::defaultStyle();
    // These characters are accepted in a picture name and therefore need escaping, unlike a quote,
    // which makes the name be replaced altogether.
    style->setCustomImageName(QStringLiteral("a&b<c>.png"));
    EXPECT_TRUE(coverHtml(*style, 0).contains(
        QStringLiteral("style='background-image:url(card-attachment://a&amp;b&lt;c&gt;.png)'></div>")));

    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("Q"), QStringLiteral("A"), 1);
    // A badge colour is not replaced by a default but escaped and kept: both kinds of quote and
    // the angle brackets turn into entities, so the whole text remains inside the style attribute.
    const QString badged = cardHtml(*card, false, nullptr, false, 1.0, QStringLiteral("red' onclick='x\"<>"));
    EXPECT_TRUE(badged.contains(QStringLiteral(
        "<div class='sequence rated' style='background-color:red&#x27; onclick=&#x27;x&quot;&lt;&gt;;'>0</div>")))
        << badged.toStdString();
}

TEST(LWCardHTML, CardContentsAreInsertedFiltered)
{
    // Card contents are HTML: their markup stays, what could load or run another document goes.
    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("<i>a&amp;b</i><meta http-equiv='refresh' content='0'>"),
        QStringLiteral("<img src='x.png' onerror='y'><object data='f.html'></object>"), 1);
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("<u>T</u><iframe src='f.html'></iframe>"), 2);
    // The pattern runs from the end of the opening tag to the closing div, so nothing of the meta
    // element may be left behind. The entity &amp; passes through without being escaped again.
    EXPECT_TRUE(cardHtml(*card, false, nullptr, false, 1.0).contains(QStringLiteral("'><i>a&amp;b</i></div>")));
    // The image stays without its onerror attribute and with its source rewritten in double
    // quotes; the object element is gone.
    EXPECT_TRUE(cardHtml(*card, false, nullptr, false, 1.0)
                    .contains(QStringLiteral(">\n<div class='bottom editor'><img src=\"x.png\"></div>")));
    EXPECT_TRUE(cardHtml(*topic, false, nullptr, false, 1.0).contains(QStringLiteral("'><u>T</u></div>")));
    // The stored card keeps its contents.
    EXPECT_EQ(card->bottom(), QStringLiteral("<img src='x.png' onerror='y'><object data='f.html'></object>"));
}

// Switches both the C library and Qt to German, where numbers have a decimal comma, to show that
// markup does not follow the locale.
class LWCardHTMLGermanLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With nullptr this only asks for the current name. It is copied into a string, since a
        // later setlocale call may overwrite the returned buffer.
        m_previousCLocale = std::setlocale(LC_ALL, nullptr);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Present on machines with German locales installed; the Qt default locale is set regardless.
        m_hasGermanCLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Runs after a failed assertion too, so the German settings do not carry over into later
    // tests. The C library gets its saved locale back and Qt the C locale as default.
    void TearDown() override
    {
        std::setlocale(LC_ALL, m_previousCLocale.c_str());
        QLocale::setDefault(QLocale::c());
    }

    std::string m_previousCLocale;
    bool m_hasGermanCLocale = false;
};

TEST_F(LWCardHTMLGermanLocale, NumbersKeepTheirDecimalPoint)
{
    // Without a decimal comma in Qt's default locale the checks below would pass without proving
    // anything.
    ASSERT_EQ(QLocale().toString(1.5, 'f', 1), QStringLiteral("1,5")) << "the test needs a decimal comma";
    // A missing C locale does not fail or skip the test; the note goes into the test report.
    if (!m_hasGermanCLocale)
        RecordProperty("note", "no de_DE.UTF-8 C locale here; checked with the Qt default locale only");

    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("Verbs"), 12);
    EXPECT_TRUE(cardHtml(*topic, true, nullptr, false, 1.0)
                    .startsWith(QStringLiteral("<div id='c12' style='zoom:1.000000;' class='topic card'>")));
    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("Q"), QStringLiteral("A"), 1234);
    // Large enough for German digit grouping, which would write 12.345 here; the markup must have
    // plain digits.
    card->setSequenceNumber(12345);
    EXPECT_TRUE(
        cardHtml(*card, false, nullptr, false, 1.25)
            .startsWith(QStringLiteral(
                "<div id='c1234' style='zoom:1.250000;' class='study card'>\n<div class='sequence'>12345</div>")));

    // 12.5 percent is 45 degrees, whose point has fractions in both coordinates, so a decimal
    // comma would show in the path.
    const QString cover = coverHtml(*LWCoverStyle::defaultStyle(), 12.5, 0.5);
    EXPECT_TRUE(cover.contains(QStringLiteral("style='zoom:0.500000;'")));
    const qsizetype pathStart = cover.indexOf(QStringLiteral("d='M 34.142"));
    ASSERT_GE(pathStart, 0) << cover.toStdString();
    // The offset of 3 skips d=' and the length runs to the next single quote, which leaves the
    // bare path.
    const QString path = cover.mid(pathStart + 3, cover.indexOf(u'\'', pathStart + 3) - pathStart - 3);
    EXPECT_FALSE(path.contains(u',')) << path.toStdString();
    // A grouping blank or a missing separator inside a number would change this count.
    EXPECT_EQ(path.split(u' ').size(), 17) << path.toStdString();
}
