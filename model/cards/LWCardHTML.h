#pragma once
// LWCardHTML: the markup of cards in card pages. The card editor fills its page with the cover card
// followed by every card of the deck (and inserts single cards later through page script); the preview
// renders the same markup. Element ids ("c<key>", "c0" for the cover) and classes ("topic card",
// "study card", "reversed", "sequence rated", "editor", "fresh", "cover card", "color-<hex>",
// "icon-<name>", "icon-custom", "cover-pie", "completed") are the contract with the pages' scripts and
// style sheets, so the markup is fixed byte for byte; every attribute is single-quoted.
//
// Placeholders are decoration of the page: an editable study card's editors carry the localized
// placeholder texts in "data-placeholder", and such an editor whose side shows nothing carries "fresh"; the
// page's style sheet shows the placeholder in the place of such a side. The texts never become part
// of a card. (A topic's title still starts as the text "Topic", its name in the outline; "fresh" marks
// it while it is that text.)
//
// Card contents (a study card's top and bottom, a topic's title) are HTML and are inserted as
// LWCardPageHTMLFilter::filteredCardHTML() gives them (no elements that load or run other documents,
// no event handlers, no script URLs), absent contents as nothing. The pages that show them also carry a
// Content-Security-Policy that forbids inline and remote script.
// Everything else written into an attribute or a CSS url() is escaped (& ' " < >), and the cover
// style's values are checked where they are used here: an invalid colour or icon name is replaced by
// the default and an unsafe custom image name is left out (LWCoverStyle's usable...() accessors), while
// the stored style keeps its values.
//
// Numbers are written in the C locale whatever the user's locale is.
//
// Every operation appends to or returns a text of the caller's; nothing is remembered between calls.
// They may run on any thread (the placeholder look-ups read the shared string tables), as long as the
// cards and styles given are not changed meanwhile.

#include "LWCard.h"

#include <QPointF>
#include <QString>
#include <optional>

class LWCard;
class LWCoverStyle;
class LWStudyCard;
class LWTopicCard;

class LWCardHTML {
public:
    // Appends a topic card or a study card. `coverStyle` (may be null) is used only with includeCover,
    // for the small cover inside a study card. Any other kind of card appends nothing and logs the
    // warning "Unsupported card type: <class>".
    static void appendCardAsHtmlTo(const LWCard& card, QString& text, bool editable, const LWCoverStyle* coverStyle,
        bool includeCover, double zoomLevel);
    // The same, with a sequence badge coloured by the CSS colour text when one is given; any other kind
    // of card appends nothing, silently.
    static void appendCardAsHtmlTo(const LWCard& card, QString& text, bool editable, const LWCoverStyle* coverStyle,
        bool includeCover, double zoomLevel, const std::optional<QString>& sequenceNumberBackgroundColor);

    // The cover card with an empty progress pie for page script to fill (deck progress -1).
    static void appendCoverCardAsHtmlTo(QString& text, const LWCoverStyle& coverStyle, double zoomLevel);
    // The cover card with the pie drawn for the deck progress in percent: below 0 an empty pie, exactly 0
    // no pie at all, 100 or more the pie marked "completed".
    static void appendCoverCardAsHtmlTo(
        QString& text, const LWCoverStyle& coverStyle, double deckProgress, double zoomLevel);

    // "color-" and the usable start colour without "#", for example "color-3996f9".
    static QString cssColorClassForCoverStyle(const LWCoverStyle& coverStyle);
    // "icon-custom" when the style has a usable custom image, else "icon-" and the usable icon name, for
    // example "icon-Leaf".
    static QString cssIconClassForCoverStyle(const LWCoverStyle& coverStyle);

    // The SVG path of the pie slice in a 40 x 40 box (centre (20, 20), radius 20) from twelve o'clock
    // clockwise to the progress angle, rounded to whole degrees; a full circle is drawn as no arc.
    // Whole coordinates are written without a decimal point, others in the shortest form that reads
    // back to the same double.
    static QString _makeProgressPiePath(double progress);
    // The point at the angle (degrees clockwise from twelve o'clock, y growing downwards) on the circle.
    static QPointF _polarToCartesianCenterX(double centerX, double centerY, double radius, double angleInDegrees);

    // True when the content is exactly (case-sensitive) the localized placeholder of a card's top
    // ("NewCardTopInitialValue"), bottom ("NewCardBottomInitialValue"), or a new topic's title
    // ("NewTopicCardInitialValue"). Absent content is no placeholder.
    static bool _isTopPlaceholderContent(const std::optional<QString>& content);
    static bool _isBottomPlaceholderContent(const std::optional<QString>& content);
    static bool _isTopicPlaceholderContent(const std::optional<QString>& content);

    // True when a card side shows nothing: absent, blank, or a lone line break. Such an editable editor
    // carries "fresh", and the page shows the placeholder text of its data-placeholder attribute in its place.
    static bool _isEmptySideContent(const std::optional<QString>& content);

    // Decks of earlier versions stored a new card's placeholders as its text. A study card whose top is
    // exactly the top placeholder and whose bottom exactly the bottom placeholder was never touched:
    // both its sides become empty. A card with only one such side keeps it (it may be what the user
    // left there). Walks nested cards too; returns how many cards were emptied.
    static qsizetype emptyCardsStoredWithPlaceholders(const LWCardList& cards);

private:
    static void _appendHtmlForTopicCard(const LWTopicCard& card, QString& text, bool editable, double zoomLevel);
    static void _appendHtmlForStudyCard(const LWStudyCard& card, QString& text, bool editable,
        const LWCoverStyle* coverStyle, bool includeCover, double zoomLevel,
        const std::optional<QString>& sequenceNumberBackgroundColor);
};
