/*
 * Builds the page markup of cards by appending pieces to the caller's text, so the order of the
 * statements is the order of the elements. A card goes by its kind to the topic or the study
 * builder, which opens the card's element, passes the contents through the HTML filter and closes
 * what it opened. The cover has its own path, which uses checked style values and draws a pie from
 * the deck progress. The last function changes cards instead of writing markup: it empties those
 * that still hold both placeholder texts.
 */
#include "LWCardHTML.h"

#include "LWCardPageHTMLFilter.h"
#include "LWCardWalk.h"
#include "LWCoverStyle.h"
#include "LWLocalizedStrings.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "PMLogger.h"
#include "PMStringAdditions.h"
#include "RVObject.h"

#include <QStringList>
#include <cmath>
#include <typeinfo>

namespace {

// The pie is drawn in a 40 x 40 box.
constexpr double kPieCenter = 20.0;
// The path built in _makeProgressPiePath writes radius and centre as the literal text "20", so
// these constants and that text must change together.
constexpr double kPieRadius = 20.0;

// Six decimals are always written, so 1.5 gives "zoom:1.500000;". The semicolon is part of the
// result; the callers add only the closing quote.
QString zoomStyle(double zoomLevel)
{
    // QString::number ignores the user's locale, so a decimal comma never reaches the style.
    return QStringLiteral("zoom:") + QString::number(zoomLevel, 'f', 6) + u';';
}

// Plain decimal form: "20" for 20.0, and for other values the shortest text that a browser reads back
// to the same double.
QString pathNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString startColorWithoutHash(const LWCoverStyle& coverStyle)
{
    return coverStyle.usableStartHexColor().remove(u'#');
}

// The comparison uses the text the look-up gives now, so a placeholder stored under another
// language does not match.
bool isPlaceholder(const std::optional<QString>& content, const QString& key)
{
    return content && *content == LWDeckViewLocalizedString(key);
}

// An editor's attributes after its classes: the placeholder the page shows while the side is empty
// (decoration of the page only, never part of the card), and whether the side can be edited.
QString editorAttributes(bool editable, const QString& placeholderKey)
{
    // Both results begin with the quote that ends the class attribute, so the caller must leave
    // that attribute open and append " fresh" before calling this.
    if (!editable)
        return QStringLiteral("'>");
    return QStringLiteral("' data-placeholder='") + pmStringByEscapingHTML(LWDeckViewLocalizedString(placeholderKey))
        + QStringLiteral("' contenteditable='true'>");
}

} // namespace

void LWCardHTML::appendCardAsHtmlTo(const LWCard& card, QString& text, bool editable, const LWCoverStyle* coverStyle,
    bool includeCover, double zoomLevel)
{
    // Other kinds are turned away here so that their class can be logged; the overload called
    // below would drop them without a message.
    if (!card.isTopicCard() && !card.isStudyCard()) {
        PMLOG_WARN(QStringLiteral("Unsupported card type: %1").arg(rv::typeName(typeid(card))));
        return;
    }
    appendCardAsHtmlTo(card, text, editable, coverStyle, includeCover, zoomLevel, std::nullopt);
}

void LWCardHTML::appendCardAsHtmlTo(const LWCard& card, QString& text, bool editable, const LWCoverStyle* coverStyle,
    bool includeCover, double zoomLevel, const std::optional<QString>& sequenceNumberBackgroundColor)
{
    // The casts are unchecked: a class that answers true to isTopicCard() must derive from
    // LWTopicCard, and one that answers true to isStudyCard() from LWStudyCard.
    if (card.isTopicCard())
        _appendHtmlForTopicCard(static_cast<const LWTopicCard&>(card), text, editable, zoomLevel);
    else if (card.isStudyCard())
        _appendHtmlForStudyCard(static_cast<const LWStudyCard&>(card), text, editable, coverStyle, includeCover,
            zoomLevel, sequenceNumberBackgroundColor);
}

void LWCardHTML::_appendHtmlForTopicCard(const LWTopicCard& card, QString& text, bool editable, double zoomLevel)
{
    text += QStringLiteral("<div id='") + pmStringByEscapingHTML(card.primaryKeyAsString());
    text += QStringLiteral("' style='") + zoomStyle(zoomLevel) + u'\'';
    text += QStringLiteral(" class='topic card'>\n<table class='wrapper'><tr><td><div class='title editor");
    // The mark does not depend on `editable`, unlike that of a study card's sides, and an absent
    // title gets none.
    if (_isTopicPlaceholderContent(card.title()))
        text += QStringLiteral(" fresh");
    text += editable ? QStringLiteral("' contenteditable='true'>") : QStringLiteral("'>");
    if (card.title())
        text += LWCardPageHTMLFilter::filteredCardHTML(*card.title());
    text += QStringLiteral("</div></td></tr></table>\n</div>");
}

void LWCardHTML::_appendHtmlForStudyCard(const LWStudyCard& card, QString& text, bool editable,
    const LWCoverStyle* coverStyle, bool includeCover, double zoomLevel,
    const std::optional<QString>& sequenceNumberBackgroundColor)
{
    text += QStringLiteral("<div id='") + pmStringByEscapingHTML(card.primaryKeyAsString());
    text += QStringLiteral("' style='") + zoomStyle(zoomLevel) + u'\'';
    // The class attribute stays open across the next steps, so that "reversed " can come before
    // "study card"; the badge's element then starts in the same piece of text.
    text += QStringLiteral(" class='");
    if (card.isReversed())
        text += QStringLiteral("reversed ");
    if (sequenceNumberBackgroundColor) {
        text += QStringLiteral("study card'>\n<div class='sequence rated' style='background-color:");
        text += pmStringByEscapingHTML(*sequenceNumberBackgroundColor);
        text += QStringLiteral(";'>");
    } else {
        text += QStringLiteral("study card'>\n<div class='sequence'>");
    }
    text += QString::number(card.sequenceNumber());

    // Read each side once: a reversed card computes them from its original.
    const std::optional<QString> top = card.top();
    const std::optional<QString> bottom = card.bottom();

    text += QStringLiteral("</div>\n<div class='top editor");
    // A side that cannot be edited is never marked, since editorAttributes gives it no placeholder
    // text to show.
    if (editable && _isEmptySideContent(top))
        text += QStringLiteral(" fresh");
    text += editorAttributes(editable, QStringLiteral("NewCardTopInitialValue"));
    if (top)
        text += LWCardPageHTMLFilter::filteredCardHTML(*top);

    text += QStringLiteral("</div>\n<div class='separator'></div>\n<div class='bottom editor");
    if (editable && _isEmptySideContent(bottom))
        text += QStringLiteral(" fresh");
    text += editorAttributes(editable, QStringLiteral("NewCardBottomInitialValue"));
    if (bottom)
        text += LWCardPageHTMLFilter::filteredCardHTML(*bottom);

    // Both branches first close the bottom editor and at the end the card's own element; the small
    // cover goes between the two, beside the editors and not inside one.
    if (includeCover) {
        // The small cover names the icon even when the style has a picture of its own; a missing style
        // leaves both names empty.
        const QString iconName = coverStyle ? pmStringByEscapingHTML(coverStyle->usableIconName()) : QString();
        const QString color = coverStyle ? pmStringByEscapingHTML(startColorWithoutHash(*coverStyle)) : QString();
        text += QStringLiteral("</div>\n<div class='cover icon-") + iconName + QStringLiteral(" color-") + color
            + QStringLiteral("'></div>\n</div>");
    } else {
        text += QStringLiteral("</div>\n</div>");
    }
}

void LWCardHTML::appendCoverCardAsHtmlTo(QString& text, const LWCoverStyle& coverStyle, double zoomLevel)
{
    // Any negative progress selects the empty pie; -1 has no further meaning here.
    appendCoverCardAsHtmlTo(text, coverStyle, -1.0, zoomLevel);
}

void LWCardHTML::appendCoverCardAsHtmlTo(
    QString& text, const LWCoverStyle& coverStyle, double deckProgress, double zoomLevel)
{
    text += QStringLiteral("<div id='c0' tabindex='0' style='") + zoomStyle(zoomLevel) + u'\'';
    text += QStringLiteral(" class='cover card ") + pmStringByEscapingHTML(cssColorClassForCoverStyle(coverStyle))
        + u' ' + pmStringByEscapingHTML(cssIconClassForCoverStyle(coverStyle));
    // The start tag is left open after the id, because the style attribute is added only when
    // there is a usable image.
    text += QStringLiteral("'>\n<div class='inner-icon-frame'></div>\n<div id='cover-icon-container' ");

    // Only a safe single file name (no quotes, parentheses, backslashes or control characters) can
    // neither leave the url() nor the attribute.
    if (const std::optional<QString> imageName = coverStyle.usableCustomImageName()) {
        text += QStringLiteral(" style='background-image:url(card-attachment://") + pmStringByEscapingHTML(*imageName)
            + QStringLiteral(")'></div>");
    } else {
        text += QStringLiteral("></div>");
    }

    // The empty pie has a path element without a "d" attribute, which page script can find by its
    // id and fill. At exactly 0 neither branch runs, so the page has no element with that id.
    if (deckProgress < 0) {
        text += QStringLiteral(
            "<div class='cover-pie'><svg height='100%' width='100%' overflow='visible'> <path id='cover-pie-arc' "
            "fill='white' stroke='transparent' stroke-width='0' /> <circle cx='50%' cy='50%' r='50%' stroke='white' "
            "stroke-width='1.5' fill='none' /> </svg></div>");
    } else if (deckProgress != 0) {
        text += QStringLiteral("<div class='cover-pie ");
        // At 100 or more the path contains no visible arc, so this class is what tells a finished
        // deck from one just begun.
        if (deckProgress >= 100)
            text += QStringLiteral("completed");
        text += QStringLiteral(
            "' style='display:block;'><svg height='100%' width='100%' overflow='visible'> <path id='cover-pie-arc' "
            "fill='white' stroke='transparent' stroke-width='0' d='");
        text += _makeProgressPiePath(deckProgress);
        text += QStringLiteral(
            "'/> <circle cx='50%' cy='50%' r='50%' stroke='white' stroke-width='1.5' fill='none'/> </svg></div>");
    }
    // Closes the cover's outer element; the icon frame, the icon container and the pie have closed
    // themselves by now.
    text += QStringLiteral("</div>");
}

QString LWCardHTML::cssColorClassForCoverStyle(const LWCoverStyle& coverStyle)
{
    return QStringLiteral("color-") + startColorWithoutHash(coverStyle);
}

// The result is not escaped; the cover markup escapes it before putting it into the class
// attribute.
QString LWCardHTML::cssIconClassForCoverStyle(const LWCoverStyle& coverStyle)
{
    if (coverStyle.usableCustomImageName())
        return QStringLiteral("icon-custom");
    return QStringLiteral("icon-") + coverStyle.usableIconName();
}

QString LWCardHTML::_makeProgressPiePath(double progress)
{
    // std::round rounds halves away from zero. A full circle would start and end at the same point,
    // which an SVG arc draws as nothing at all, so it is drawn as no arc on purpose.
    double angle = std::round(progress / 100.0 * 360.0);
    // Rounding comes first, so 99.9 percent (359.64 degrees) also becomes 360 and then 0, and a
    // progress above 100 ends here too.
    if (angle >= 360.0)
        angle = 0.0;

    const QPointF start = _polarToCartesianCenterX(kPieCenter, kPieCenter, kPieRadius, angle);
    const QPointF end = _polarToCartesianCenterX(kPieCenter, kPieCenter, kPieRadius, 0.0);
    // Exactly 180 degrees keeps the flag 0: both arcs are then half circles, and the sweep flag
    // alone picks the side.
    const QString largeArcFlag = angle > 180.0 ? QStringLiteral("1") : QStringLiteral("0");
    const QString startX = pathNumber(start.x());
    const QString startY = pathNumber(start.y());

    // The arc runs backwards, from the progress angle to twelve o'clock, which is why the sweep
    // flag after largeArcFlag is 0. For 25 percent the angle is 90 and the path is "M 40 20 A 20
    // 20 0 0 0 20 0 L 20 20 L 40 20": the arc, a line to the centre and a line back to the start.
    const QStringList items
        = { QStringLiteral("M"), startX, startY, QStringLiteral("A"), QStringLiteral("20"), QStringLiteral("20"),
              QStringLiteral("0"), largeArcFlag, QStringLiteral("0"), pathNumber(end.x()), pathNumber(end.y()),
              QStringLiteral("L"), QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("L"), startX, startY };
    return items.join(u' ');
}

QPointF LWCardHTML::_polarToCartesianCenterX(double centerX, double centerY, double radius, double angleInDegrees)
{
    // Cosine and sine count from three o'clock, so a quarter turn is taken off to start at twelve.
    // As y grows downwards, larger angles go clockwise: with centre and radius 20, 0 degrees gives
    // (20, 0) and 90 degrees gives (40, 20).
    const double angleInRadians = (angleInDegrees - 90.0) * 3.141592653589793 / 180.0;
    return QPointF(centerX + radius * std::cos(angleInRadians), centerY + radius * std::sin(angleInRadians));
}

bool LWCardHTML::_isTopPlaceholderContent(const std::optional<QString>& content)
{
    return isPlaceholder(content, QStringLiteral("NewCardTopInitialValue"));
}

bool LWCardHTML::_isBottomPlaceholderContent(const std::optional<QString>& content)
{
    return isPlaceholder(content, QStringLiteral("NewCardBottomInitialValue"));
}

bool LWCardHTML::_isTopicPlaceholderContent(const std::optional<QString>& content)
{
    return isPlaceholder(content, QStringLiteral("NewTopicCardInitialValue"));
}

// " <BR> " counts as empty. "<br><br>" does not, because the scan stops after the first break with
// text left over, and neither does "<br/>", which is not the exact tag looked for.
bool LWCardHTML::_isEmptySideContent(const std::optional<QString>& content)
{
    if (!content)
        return true;
    // White space around at most one "<br>", without copying a side of any length.
    const QStringView side(*content);
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < side.size() && side.at(i).isSpace())
            ++i;
    };
    skipSpaces();
    // Slicing at the very end is allowed and gives an empty view, so a blank side needs no test of
    // its own here.
    if (side.sliced(i).startsWith(u"<br>", Qt::CaseInsensitive)) {
        i += 4;
        skipSpaces();
    }
    return i == side.size();
}

qsizetype LWCardHTML::emptyCardsStoredWithPlaceholders(const LWCardList& cards)
{
    // Compared as held, in UTF-8: whole decks pass through here as they are read.
    const rv::Utf8Text top = rv::Utf8Text::fromString(LWDeckViewLocalizedString(QStringLiteral("NewCardTopInitialValue")));
    const rv::Utf8Text bottom
        = rv::Utf8Text::fromString(LWDeckViewLocalizedString(QStringLiteral("NewCardBottomInitialValue")));
    qsizetype emptied = 0;
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        // Exact study cards only: a reversed card shows another card's sides.
        const LWCard& exact = *card;
        // typeid of the dereferenced card gives its real class, so a subclass fails this test even
        // when isStudyCard() is true. Passing it also makes the cast below valid.
        if (!card->isStudyCard() || typeid(exact) != typeid(LWStudyCard))
            return true;
        auto& studyCard = static_cast<LWStudyCard&>(*card);
        if (studyCard.topText() == top && studyCard.bottomText() == bottom) {
            // The setters give the card a fresh change stamp, so a later save can tell that it has
            // to be encoded again.
            studyCard.setTop(QString());
            studyCard.setBottom(QString());
            ++emptied;
        }
        return true;
    });
    return emptied;
}
