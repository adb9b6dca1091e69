#include "LWHtmlToPlainTextValueTransformer.h"

#include "LWParallel.h"
#include "PMStringAdditions.h"

#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <cstring>
#include <vector>

LWHtmlToPlainTextValueTransformer::LWHtmlToPlainTextValueTransformer() = default;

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

// White space as HTML folds it when a card is shown: blanks, tabs and the line breaks of the source.
// No-break spaces and the other line terminators are text.
bool isFoldedWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0C;
}

// Texts at least this long are scanned in parts on several threads (whole decks for the search).
constexpr qsizetype kPartedScanLength = 1 << 22;
constexpr int kMostScanThreads = 4;

// What a tag stands for in the text.
enum class TagKind {
    Nothing, // inline elements, comments: the text runs on
    Blank, // table cells and "tags" without a name: words stay apart
    LineBreak, // <br>
    Block, // every other element: a new line, unless the text is at the start of one
    ListItem, // the start tag of a list item: a block, and "- " with pretty lists
};

// Elements shown inside a line of text, sorted: their tags add nothing between the letters around
// them ("H<sub>2</sub>O" is H2O).
constexpr const char* kInlineElements[] = { "a", "abbr", "acronym", "b", "bdi", "bdo", "big", "cite", "code", "data",
    "del", "dfn", "em", "font", "i", "img", "ins", "kbd", "label", "mark", "nobr", "q", "rp", "rt", "ruby", "s", "samp",
    "small", "span", "strike", "strong", "sub", "sup", "time", "tt", "u", "var", "wbr" };

// The kind of the tag between `open` (its "<") and `close` (its ">").
TagKind kindOfTag(const char16_t* open, const char16_t* close)
{
    const char16_t* p = open + 1;
    if (p < close && (*p == u'!' || *p == u'?'))
        return TagKind::Nothing;
    const bool isEndTag = p < close && *p == u'/';
    if (isEndTag)
        ++p;
    char name[12];
    int length = 0;
    while (p < close && length < int(sizeof name) - 1) {
        const char16_t c = *p;
        if (c >= u'A' && c <= u'Z')
            name[length++] = char(c - u'A' + u'a');
        else if ((c >= u'a' && c <= u'z') || (length > 0 && c >= u'0' && c <= u'9'))
            name[length++] = char(c);
        else
            break;
        ++p;
    }
    if (length == 0)
        return TagKind::Blank;
    // A name too long for the buffer is no inline element's.
    if (p < close && ((*p >= u'A' && *p <= u'Z') || (*p >= u'a' && *p <= u'z') || (*p >= u'0' && *p <= u'9')))
        return TagKind::Block;
    name[length] = '\0';
    if (std::binary_search(std::begin(kInlineElements), std::end(kInlineElements), static_cast<const char*>(name),
            [](const char* a, const char* b) { return std::strcmp(a, b) < 0; }))
        return TagKind::Nothing;
    if (std::strcmp(name, "br") == 0)
        return TagKind::LineBreak;
    if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0)
        return TagKind::Blank;
    if (!isEndTag && std::strcmp(name, "li") == 0)
        return TagKind::ListItem;
    return TagKind::Block;
}

struct ScanOptions {
    // Line breaks and blocks become line breaks, else blanks.
    bool lineBreaks = false;
    // List items begin with "- ".
    bool prettyLists = false;
};

// What scanning one stretch of text left at its ends.
struct ScanResult {
    char16_t* end; // the scanned text ends here (it never grows)
    bool startsWithBlank = false;
    bool endsWithBlank = false;
};

// The text of a stretch of card HTML, made in place in one linear pass. A tag is a "<", then the
// fewest characters other than line terminators up to a ">"; what it adds depends on its element
// (kindOfTag). White space folds into one blank, as a card shows it; with line breaks, no blank is
// kept at either side of one, and a block starts a new line only where the text is not at the start
// of one. No tag writes more than it takes ("<li>" is "\n- "), so the text never grows.
ScanResult foldTagsAndBlanksInPlace(char16_t* begin, char16_t* end, ScanOptions options)
{
    char16_t* out = begin;
    const char16_t* p = begin;
    // A "<" before this point cannot open a tag: no ">" follows it before a line terminator or the end.
    const char16_t* noTagBefore = p;
    bool afterBlank = false;
    const auto blank = [&] {
        if (!afterBlank)
            *out++ = u' ';
        afterBlank = true;
    };
    const auto newLine = [&](bool always) {
        if (out > begin && out[-1] == u' ')
            --out;
        if (always || (out > begin && out[-1] != u'\n'))
            *out++ = u'\n';
        // No blank at the start of a line.
        afterBlank = true;
    };
    ScanResult result;
    while (p < end) {
        const char16_t c = *p;
        if (c == u'<' && p >= noTagBefore) {
            const char16_t* q = p + 1;
            while (q < end && *q != u'>' && !isLineTerminator(*q))
                ++q;
            if (q < end && *q == u'>') {
                const TagKind kind = kindOfTag(p, q);
                p = q + 1;
                switch (kind) {
                case TagKind::Nothing:
                    break;
                case TagKind::Blank:
                    blank();
                    break;
                case TagKind::LineBreak:
                    options.lineBreaks ? newLine(true) : blank();
                    break;
                case TagKind::Block:
                case TagKind::ListItem:
                    options.lineBreaks ? newLine(false) : blank();
                    if (kind == TagKind::ListItem && options.prettyLists) {
                        *out++ = u'-';
                        *out++ = u' ';
                        afterBlank = true;
                    }
                    break;
                }
                continue;
            }
            noTagBefore = q;
        }
        if (isFoldedWhiteSpace(c)) {
            blank();
        } else {
            *out++ = c;
            afterBlank = false;
        }
        ++p;
    }
    result.end = out;
    result.startsWithBlank = out > begin && *begin == u' ';
    result.endsWithBlank = out > begin && out[-1] == u' ';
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
        results[i] = foldTagsAndBlanksInPlace(begin + cuts[i], begin + cuts[i + 1], ScanOptions {});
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
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    const ScanResult scanned
        = foldTagsAndBlanksInPlace(begin, begin + text.size(), ScanOptions { m_preserveLineBreaks, m_usePrettyLists });
    text.truncate(scanned.end - begin);
    // References are resolved last, so an escaped tag stays visible as text.
    text.truncate(pmUnescapeHTMLInPlace(text.data(), text.size()));
    text = pmStringByTrimming(text);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
