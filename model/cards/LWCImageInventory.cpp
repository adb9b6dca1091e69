#include "LWCImageInventory.h"

#include "FileWrapper.h"
#include "LWCardImageSupport.h"
#include "LWCardWalk.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <cstring>

namespace {

bool isLinkQuote(QChar character)
{
    return character == QLatin1Char('"') || character == QLatin1Char('\'') || character == QLatin1Char('|');
}

// The Unicode line ends: line feed, vertical tab, form feed, carriage return, next line, line and
// paragraph separators.
bool isLineEnd(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= 0x0A && code <= 0x0D) || code == 0x85 || code == 0x2028 || code == 0x2029;
}

// Whether the UTF-8 text holds a quote, the scheme in any case and its colon: exactly where the UTF-16
// search would start a link, since every character of those is ASCII and ASCII bytes stand only for
// themselves in UTF-8.
bool mayHoldLink(QByteArrayView utf8, const QString& scheme)
{
    const qsizetype length = scheme.size();
    const char* bytes = utf8.data();
    for (qsizetype from = length + 1; from < utf8.size();) {
        const void* found = std::memchr(bytes + from, ':', size_t(utf8.size() - from));
        if (!found)
            return false;
        const qsizetype colon = static_cast<const char*>(found) - bytes;
        const qsizetype quote = colon - length - 1;
        bool matches = isLinkQuote(QLatin1Char(bytes[quote]));
        for (qsizetype i = 0; matches && i < length; ++i) {
            char code = bytes[quote + 1 + i];
            if (code >= 'A' && code <= 'Z')
                code = char(code + ('a' - 'A'));
            matches = code == char(scheme.at(i).unicode());
        }
        if (matches)
            return true;
        from = colon + 1;
    }
    return false;
}

} // namespace

bool LWCImageInventory::findImageNamesUsedInHtml(const rv::Utf8Text& html, QSet<QString>& output)
{
    static const QString scheme = kLWCardAttachmentProtocolScheme.toLower();
    if (mayHoldLink(html.utf8(), scheme))
        findImageNamesUsedInHtml(html.toStringOrEmpty(), output);
    return true;
}

bool LWCImageInventory::findImageNamesUsedInHtml(const QString& html, QSet<QString>& output)
{
    // One pass from colon to colon (card HTML of whole decks goes through here when cards are copied):
    // a quote, the scheme in any case and its colon, then the text up to the next quote, unless a line
    // ends first. A quote that closed one link cannot open the next. The scheme's letters have no case
    // forms outside ASCII, so comparing ASCII letters without case is the whole comparison.
    static const QString scheme = kLWCardAttachmentProtocolScheme.toLower();
    const QStringView text(html);
    const qsizetype size = text.size();
    const auto isScheme = [&](qsizetype at) {
        for (qsizetype i = 0; i < scheme.size(); ++i) {
            char16_t code = text[at + i].unicode();
            if (code >= u'A' && code <= u'Z')
                code += u'a' - u'A';
            if (code != scheme.at(i).unicode())
                return false;
        }
        return true;
    };
    qsizetype from = 0;
    for (qsizetype colon = scheme.size() + 1; (colon = text.indexOf(QChar(u':'), colon)) >= 0; ++colon) {
        const qsizetype quote = colon - scheme.size() - 1;
        if (quote < from || !isLinkQuote(text[quote]) || !isScheme(quote + 1))
            continue;
        const qsizetype start = colon + 1;
        qsizetype end = start;
        while (end < size && !isLinkQuote(text[end]) && !isLineEnd(text[end]))
            ++end;
        if (end == size || !isLinkQuote(text[end]))
            continue;
        // Cards often show the same image: a name already found needs no second check, and is looked
        // up in place, without a copy.
        const QStringView view = LWCardImageSupport::_lastPathComponentView(text.sliced(start, end - start));
        const QString name = QString::fromRawData(view.data(), view.size());
        if (!output.contains(name) && FileWrapper::isSafeFileName(name))
            output.insert(view.toString());
        // The search goes on after the closing quote.
        from = end + 1;
        colon = end;
    }
    return true;
}

QStringList LWCImageInventory::imageNamesUsedInCards(const LWCardList& cards)
{
    QSet<QString> names;
    // A missing side is skipped rather than searched as an empty copy.
    const auto search = [&names](const std::optional<QString>& html) {
        if (html)
            findImageNamesUsedInHtml(*html, names);
    };
    lwWalkCards(cards, [&search](const std::shared_ptr<LWCard>& card) {
        if (card->isTopicCard()) {
            search(static_cast<const LWTopicCard&>(*card).title());
        } else if (card->isStudyCard()) {
            const auto& study = static_cast<const LWStudyCard&>(*card);
            search(study.top());
            search(study.bottom());
        }
        return true;
    });
    QStringList sorted = names.values();
    sorted.sort();
    return sorted;
}
