#include "LWHtmlToPlainTextValueTransformer.h"

#include "PMStringAdditions.h"

#include <QStringList>
#include <QVariantList>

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

// What the tag expression and the folding of blanks make of a text, in one linear pass: each tag (a
// "<", then the fewest characters other than line terminators up to a ">") becomes one blank, and
// every run of blanks one blank. The search indexes whole decks at once, where the expressions
// took most of the time.
QString tagsToBlanksFolded(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    char16_t* const start = reinterpret_cast<char16_t*>(folded.data());
    char16_t* out = start;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    // A "<" before this point cannot open a tag: no ">" follows it before a line terminator or the end.
    const char16_t* noTagBefore = p;
    bool afterBlank = false;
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
    folded.truncate(out - start);
    return folded;
}

} // namespace

std::optional<QString> LWHtmlToPlainTextValueTransformer::htmlToPlainTextForIndexing(
    const std::optional<QString>& html) const
{
    if (!html)
        return std::nullopt;
    return pmStringByUnescapingHTML(tagsToBlanksFolded(*html));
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
