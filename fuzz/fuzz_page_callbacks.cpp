// Fuzz target: the argument checks of the card page's callbacks (LWCardsPageCallbackArguments), the
// rewrite of attachment links in HTML the page reports (LWCardsPageAttachmentLinks) and the excerpt
// of a reported question (lwInvalidListExcerpt).
//
// The input is the JSON text of the argument list of one call, as the page's channel delivers it;
// anything that is not a JSON list is passed as one text argument. Every check sees the arguments.
// Properties: accepted values have the forms the checks promise (card keys from well-formed
// identifiers, masks not negative, image names not empty and without "/"), and a page HTML without
// page links of the document comes back unchanged, and an excerpt holds at most 30 units of the
// question and no half of a surrogate pair at its cut.

#include "LWCardsPageAttachmentLinks.h"
#include "LWCardsPageCallbackArguments.h"
#include "LWFuzzSupport.h"
#include "LWInvalidListExcerpt.h"
#include "PMStringAdditions.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using Arguments = LWCardsPageCallbackArguments;

const QString kTransientIdentifier = QStringLiteral("0D5B8C1E-3F2A-4E8B-9C7D-1A2B3C4D5E6F");

void checkCardIdentifier(const QString& cardId)
{
    if (const std::optional<qint64> key = Arguments::cardPrimaryKey(cardId)) {
        LW_FUZZ_CHECK(cardId.startsWith(QLatin1Char('c')) && cardId.size() <= 21);
        const QStringView digits = QStringView(cardId).mid(cardId.startsWith(QLatin1String("c-")) ? 2 : 1);
        LW_FUZZ_CHECK(!digits.isEmpty());
        for (const QChar digit : digits)
            LW_FUZZ_CHECK(digit >= QLatin1Char('0') && digit <= QLatin1Char('9'));
        LW_FUZZ_CHECK(cardId.mid(1).toLongLong() == *key);
    }
}

void checkCalls(const QJsonArray& arguments)
{
    const QJsonValue first = arguments.at(0);
    const QJsonValue second = arguments.at(1);
    const QJsonValue third = arguments.at(2);

    LW_FUZZ_CHECK(Arguments::loggedMessage(first).size() <= Arguments::kMaxLoggedMessageLength + 1);

    if (const auto modification = Arguments::cardModification(first, second, third)) {
        checkCardIdentifier(modification->cardId);
        const QString cardHtml
            = LWCardsPageAttachmentLinks::cardHtmlFromPageHtml(modification->html, kTransientIdentifier);
        if (!modification->html.contains(kTransientIdentifier))
            LW_FUZZ_CHECK(cardHtml == modification->html);
    }
    if (const auto focus = Arguments::cardFocus(first, second))
        checkCardIdentifier(focus->cardId);
    if (const std::optional<quint64> mask = Arguments::textFormattingStyles(first))
        LW_FUZZ_CHECK(double(*mask) <= Arguments::kMaxExactInteger);
    if (const auto report = Arguments::invalidListReport(first)) {
        LW_FUZZ_CHECK(qAbs(double(report->sequence)) <= Arguments::kMaxExactInteger);
        // "“" + the beginning + "…” ".
        const QString excerpt = lwInvalidListExcerpt(report->top);
        const QString trimmed = pmStringByTrimming(report->top);
        LW_FUZZ_CHECK(excerpt.isEmpty() == trimmed.isEmpty());
        if (!excerpt.isEmpty()) {
            const QString beginning = excerpt.mid(1, excerpt.size() - 4);
            LW_FUZZ_CHECK(beginning.size() <= kLWInvalidListExcerptLength && trimmed.startsWith(beginning));
            LW_FUZZ_CHECK(beginning.size() == trimmed.size() || beginning.isEmpty()
                || !beginning.back().isHighSurrogate() || !trimmed.at(beginning.size()).isLowSurrogate());
        }
    }
    if (const std::optional<QStringList> names = Arguments::imageInventoryFileNames(first)) {
        for (const QString& name : *names)
            LW_FUZZ_CHECK(!name.isEmpty() && !name.contains(QLatin1Char('/')));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isArray())
        checkCalls(document.array());
    else
        checkCalls(QJsonArray { QString::fromUtf8(data) });
    return 0;
}
