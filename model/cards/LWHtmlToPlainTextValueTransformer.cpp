#include "LWHtmlToPlainTextValueTransformer.h"

#include "LWParallel.h"
#include "PMStringAdditions.h"

#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <cstring>
#include <vector>

// "(*ANY)" makes every Unicode line terminator (CR, LF, VT, FF, NEL, LS, PS) a newline, so "." stops at
// all of them as in other builds of the program: a tag that spans a line break stays in the text there
// and must stay here too.
LWHtmlToPlainTextValueTransformer::LWHtmlToPlainTextValueTransformer()
    : m_multipleSpacesRegex(QStringLiteral("  +"))
    , m_listStartTagRegex(QStringLiteral("(*ANY)<li.*?>"), QRegularExpression::CaseInsensitiveOption)
    , m_lineBreaksTagsRegex(QStringLiteral("</li>|</p>|</div>"), QRegularExpression::CaseInsensitiveOption)
    , m_anyTagRegex(QStringLiteral("(*ANY)<.*?>"), QRegularExpression::CaseInsensitiveOption)
{
}

const LWHtmlToPlainTextValueTransformer& LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread()
{
    thread_local const LWHtmlToPlainTextValueTransformer transformer;
    return transformer;
}

std::optional<QString> LWHtmlToPlainTextValueTransformer::transformedValue(const QVariant& value) const
{
    if (value.typeId() == QMetaType::QString)
        return _transformStringValue(value.toString());
    if (value.typeId() == QMetaType::QStringList) {
        for (const QString& entry : value.toStringList()) {
            if (std::optional<QString> text = _transformStringValue(entry); text && !text->isEmpty())
                return text;
        }
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : value.toList()) {
            if (entry.typeId() != QMetaType::QString)
                continue;
            if (std::optional<QString> text = _transformStringValue(entry.toString()); text && !text->isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

std::optional<QString> LWHtmlToPlainTextValueTransformer::transformedValue(const std::optional<QString>& html) const
{
    return _transformStringValue(html);
}

std::optional<QString> LWHtmlToPlainTextValueTransformer::transformedValue(const QString& html) const
{
    return _transformStringValue(html);
}

namespace {

// The line terminators "." of the tag expression stops at ("(*ANY)").
bool isLineTerminator(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Texts at least this long are scanned in parts on several threads (whole decks for the search).
constexpr qsizetype kPartedScanLength = 1 << 22;
constexpr int kMostScanThreads = 4;

// What scanning one stretch of text left at its ends.
struct ScanResult {
    char16_t* end; // the scanned text ends here (it never grows)
    bool startsWithBlank = false;
    bool endsWithBlank = false;
};

// What the tag expression and the folding of blanks make of a stretch of text, in place, in one linear
// pass: each tag (a "<", then the fewest characters other than line terminators up to a ">") becomes
// one blank, and every run of blanks one blank.
ScanResult foldTagsAndBlanksInPlace(char16_t* begin, char16_t* end)
{
    char16_t* out = begin;
    const char16_t* p = begin;
    // A "<" before this point cannot open a tag: no ">" follows it before a line terminator or the end.
    const char16_t* noTagBefore = p;
    bool afterBlank = false;
    ScanResult result;
    while (p < end) {
        const char16_t c = *p;
        if (c == u'<' && p >= noTagBefore) {
            const char16_t* q = p + 1;
            while (q < end && *q != u'>' && !isLineTerminator(*q))
                ++q;
            if (q < end && *q == u'>') {
                if (!afterBlank)
                    *out++ = u' ';
                afterBlank = true;
                p = q + 1;
                continue;
            }
            noTagBefore = q;
        }
        if (c == u' ') {
            if (!afterBlank)
                *out++ = u' ';
            afterBlank = true;
        } else {
            *out++ = c;
            afterBlank = false;
        }
        ++p;
    }
    result.end = out;
    result.startsWithBlank = out > begin && *begin == u' ';
    result.endsWithBlank = afterBlank;
    return result;
}

// The indexing text of a whole text: tags and blanks folded, then references resolved, all in the
// text's own storage. Long texts are cut into parts converted at once, each cut right after a ">" or
// a line terminator: no tag can cross such a cut (every "<" before it either closes by then or stops
// at a line terminator), and no reference either (a reference holds neither), so the result never
// depends on the cuts. Parts are then moved together behind `plainTextBefore`, a part's first blank
// dropped after a part that ended in one.
QString indexingText(QString text, QStringView plainTextBefore)
{
    const int parts = text.size() < kPartedScanLength
        ? 1
        : lwThreadsFor(text.size(), kPartedScanLength / 4, kMostScanThreads);
    // Offsets, not pointers: making room for `plainTextBefore` may move the text.
    std::vector<qsizetype> cuts { 0 };
    {
        const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
        for (int i = 1; i < parts; ++i) {
            qsizetype cut = std::max(text.size() * i / parts, cuts.back());
            while (cut < text.size() && begin[cut] != u'>' && !isLineTerminator(begin[cut]))
                ++cut;
            cuts.push_back(cut < text.size() ? cut + 1 : text.size());
        }
    }
    cuts.push_back(text.size());
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    std::vector<ScanResult> results(size_t(parts), ScanResult { nullptr });
    std::vector<qsizetype> lengths(size_t(parts), 0);
    lwRunInParallel(size_t(parts), parts, [&](size_t i) {
        results[i] = foldTagsAndBlanksInPlace(begin + cuts[i], begin + cuts[i + 1]);
        lengths[i] = pmUnescapeHTMLInPlace(reinterpret_cast<QChar*>(begin + cuts[i]), results[i].end - (begin + cuts[i]));
    });
    // Where each part goes: a part's first blank is dropped after a part that ended in one. An
    // empty part changes nothing; references start with "&", so a part's first blank is the folded
    // text's own.
    std::vector<qsizetype> from(size_t(parts), 0);
    std::vector<qsizetype> starts(size_t(parts) + 1, plainTextBefore.size());
    bool afterBlank = false;
    for (size_t i = 0; i < size_t(parts); ++i) {
        from[i] = cuts[i];
        if (lengths[i] > 0) {
            if (afterBlank && results[i].startsWithBlank) {
                ++from[i];
                --lengths[i];
            }
            afterBlank = results[i].endsWithBlank;
        }
        starts[i + 1] = starts[i] + lengths[i];
    }
    const qsizetype total = starts.back();
    if (total > text.size())
        text.resize(total);
    QChar* const out = text.data();
    // Every part only shrank, so how far a part moves (starts[i] - from[i]) falls from part to part:
    // the parts that move down go first, front to back, then those that move up, back to front; no
    // part is then written over one still to move.
    size_t firstDown = 0;
    while (firstDown < size_t(parts) && starts[firstDown] > from[firstDown])
        ++firstDown;
    for (size_t i = firstDown; i < size_t(parts); ++i) {
        if (starts[i] != from[i])
            std::copy(out + from[i], out + from[i] + lengths[i], out + starts[i]);
    }
    for (size_t i = firstDown; i-- > 0;)
        std::copy_backward(out + from[i], out + from[i] + lengths[i], out + starts[i] + lengths[i]);
    std::copy(plainTextBefore.begin(), plainTextBefore.end(), out);
    text.truncate(total);
    return text;
}

} // namespace

std::optional<QString> LWHtmlToPlainTextValueTransformer::htmlToPlainTextForIndexing(
    const std::optional<QString>& html) const
{
    if (!html)
        return std::nullopt;
    return indexingText(*html, {});
}

std::optional<QString> LWHtmlToPlainTextValueTransformer::htmlToPlainTextForIndexing(
    QString&& html, QStringView plainTextBefore) const
{
    return indexingText(std::move(html), plainTextBefore);
}

std::optional<QString> LWHtmlToPlainTextValueTransformer::_transformStringValue(
    const std::optional<QString>& html) const
{
    if (!html || pmStringByTrimming(*html).isEmpty())
        return std::nullopt;
    QString text = *html;
    // Line breaks first: the general tag removal below would turn these end tags into blanks.
    if (m_preserveLineBreaks)
        text = _toPlainTextLineBreaks(text);
    if (m_usePrettyLists)
        text = _toPrettyLists(text);
    text.replace(m_anyTagRegex, QStringLiteral(" "));
    text = _foldMultipleSpacesIntoOne(text);
    text = pmStringByTrimming(pmStringByUnescapingHTML(text));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString LWHtmlToPlainTextValueTransformer::_foldMultipleSpacesIntoOne(const QString& text) const
{
    QString folded = text;
    folded.replace(m_multipleSpacesRegex, QStringLiteral(" "));
    return folded;
}

QString LWHtmlToPlainTextValueTransformer::_toPrettyLists(const QString& text) const
{
    QString pretty = text;
    pretty.replace(m_listStartTagRegex, QStringLiteral("- "));
    return pretty;
}

QString LWHtmlToPlainTextValueTransformer::_toPlainTextLineBreaks(const QString& text) const
{
    QString broken = text;
    broken.replace(m_lineBreaksTagsRegex, QStringLiteral("\n"));
    return broken;
}
