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

std::optional<QString> LWHtmlToPlainTextValueTransformer::htmlToPlainTextForIndexing(
    const std::optional<QString>& html) const
{
    if (!html)
        return std::nullopt;
    QString text = *html;
    text.replace(m_anyTagRegex, QStringLiteral(" "));
    return pmStringByUnescapingHTML(_foldMultipleSpacesIntoOne(text));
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
