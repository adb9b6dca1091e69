#pragma once
// LWHtmlToPlainTextValueTransformer: turns card HTML into plain text wherever a card is handled as text
// (a study card's plain text, the outline, tiles and card lists, statistics of the study methods, the
// tab-separated export, the search-index extractor): the text a card shows, as the page shows it.
//
// Conversion of one text: empty or blank gives nothing; then, in one linear pass, each tag (a "<", then
// the fewest characters other than line terminators up to a ">") adds what its element adds to what is
// shown: an inline element (b, i, u, sub, sup, span, a, font, img, ...) and a comment add nothing, so
// "H<sub>2</sub>O" is "H2O"; a table cell and a "tag" without an element name add one blank; a line
// break (br) and every other element (blocks: div, p, li, ul, tr, headings, unknown ones) add a blank,
// or with preserveLineBreaks a line break: one per br, and for blocks one unless the text already
// stands at the start of a line. White space of the source (blanks, tabs, CR, LF, FF) folds into one
// blank, as a page shows it; with preserveLineBreaks no blank stays at either side of a line break. With
// usePrettyLists a list item starts with "- ". Character references are resolved after that (so an
// escaped tag in a card stays visible as text, and a no-break space stays), and the result is trimmed;
// an empty result gives nothing.
//
// An instance may be used by one thread at a time; valueTransformerForCurrentThread() keeps one per
// thread, with both options off, for the thread's lifetime. Instances made by callers belong to them.

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

class LWHtmlToPlainTextValueTransformer {
public:
    // Both options off.
    LWHtmlToPlainTextValueTransformer();

    // The calling thread's shared instance, created on first use.
    static const LWHtmlToPlainTextValueTransformer& valueTransformerForCurrentThread();
    // Transformed values are texts.
    static QMetaType transformedValueClass() { return QMetaType::fromType<QString>(); }

    // A text: its conversion. A list (QStringList or QVariantList): the conversion of its first entry, in
    // order, that converts to a non-empty text. Anything else, or nothing found: nothing.
    std::optional<QString> transformedValue(const QVariant& value) const;
    std::optional<QString> transformedValue(const std::optional<QString>& html) const;
    std::optional<QString> transformedValue(const QString& html) const;

    // The lighter conversion for the search index: the conversion with both options off, but nothing
    // is trimmed and an empty result stays empty; nothing gives nothing. Trimmed, it is the text
    // transformedValue() gives (or the empty text).
    std::optional<QString> htmlToPlainTextForIndexing(const std::optional<QString>& html) const;
    // The same, converting the text in its own storage (for texts as long as a whole deck), with
    // `plainTextBefore` put unchanged before the converted text (no further copy of the whole).
    std::optional<QString> htmlToPlainTextForIndexing(QString&& html, QStringView plainTextBefore = {}) const;

    // Line breaks and blocks become line breaks (else blanks).
    bool preserveLineBreaks() const { return m_preserveLineBreaks; }
    void setPreserveLineBreaks(bool preserve) { m_preserveLineBreaks = preserve; }
    // List items begin with "- ".
    bool usePrettyLists() const { return m_usePrettyLists; }
    void setUsePrettyLists(bool use) { m_usePrettyLists = use; }

private:
    std::optional<QString> _transformStringValue(const std::optional<QString>& html) const;

    bool m_preserveLineBreaks = false;
    bool m_usePrettyLists = false;
};
