#pragma once
// LWHtmlToPlainTextValueTransformer: turns card HTML into plain text wherever a card is handled as text
// (a study card's plain text, card lists and statistics of the study methods, the tab-separated export,
// the search-index extractor).
//
// Conversion of one text: empty or blank gives nothing; optionally end tags of list items, paragraphs
// and divisions become line breaks and list-item start tags "- "; every remaining tag becomes one blank;
// runs of blanks fold into one (line breaks, tabs and no-break spaces stay); character references are
// resolved; the result is trimmed, and an empty result gives nothing. References are resolved last, so an
// escaped tag in a card stays visible as text.
//
// The expressions are compiled once per instance. An instance may be used by one thread at a time;
// valueTransformerForCurrentThread() keeps one per thread, with both options off, for the thread's
// lifetime. Instances made by callers belong to them.

#include <QMetaType>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <optional>

class LWHtmlToPlainTextValueTransformer {
public:
    // Both options off; the four expressions compiled.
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

    // The lighter conversion for the search index: tags to blanks, blank runs folded, references
    // resolved. Nothing is trimmed and an empty result stays empty; nothing gives nothing. Tags and
    // blanks are found as anyTagRegex() and multipleSpacesRegex() find them, in one linear pass.
    std::optional<QString> htmlToPlainTextForIndexing(const std::optional<QString>& html) const;
    // The same, converting the text in its own storage (for texts as long as a whole deck), with
    // `plainTextBefore` put unchanged before the converted text (no further copy of the whole).
    std::optional<QString> htmlToPlainTextForIndexing(QString&& html, QStringView plainTextBefore = {}) const;

    // End tags of list items, paragraphs and divisions become line breaks.
    bool preserveLineBreaks() const { return m_preserveLineBreaks; }
    void setPreserveLineBreaks(bool preserve) { m_preserveLineBreaks = preserve; }
    // List-item start tags become "- ".
    bool usePrettyLists() const { return m_usePrettyLists; }
    void setUsePrettyLists(bool use) { m_usePrettyLists = use; }

    const QRegularExpression& multipleSpacesRegex() const { return m_multipleSpacesRegex; }
    void setMultipleSpacesRegex(const QRegularExpression& regex) { m_multipleSpacesRegex = regex; }
    const QRegularExpression& listStartTagRegex() const { return m_listStartTagRegex; }
    void setListStartTagRegex(const QRegularExpression& regex) { m_listStartTagRegex = regex; }
    const QRegularExpression& lineBreaksTagsRegex() const { return m_lineBreaksTagsRegex; }
    void setLineBreaksTagsRegex(const QRegularExpression& regex) { m_lineBreaksTagsRegex = regex; }
    const QRegularExpression& anyTagRegex() const { return m_anyTagRegex; }
    void setAnyTagRegex(const QRegularExpression& regex) { m_anyTagRegex = regex; }

private:
    std::optional<QString> _transformStringValue(const std::optional<QString>& html) const;
    QString _foldMultipleSpacesIntoOne(const QString& text) const;
    QString _toPrettyLists(const QString& text) const;
    QString _toPlainTextLineBreaks(const QString& text) const;

    bool m_preserveLineBreaks = false;
    bool m_usePrettyLists = false;
    QRegularExpression m_multipleSpacesRegex;
    QRegularExpression m_listStartTagRegex;
    QRegularExpression m_lineBreaksTagsRegex;
    QRegularExpression m_anyTagRegex;
};
