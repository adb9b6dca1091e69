// Fuzz target: card HTML turned into plain text (LWHtmlToPlainTextValueTransformer, with the
// character references of PMHTMLEntities), and HTML escaping and unescaping of text.
//
// The input is UTF-8 text; the first byte also picks the transformer's options.
// Properties: a converted text is present only when it is not empty and then has no blanks at either
// end, and is never longer than the HTML it came from; the indexing conversion, trimmed, is the
// conversion without options; unescaping an escaped text gives the text back.
//
// Run with a cap on the input length (scripts/fuzz.sh passes -max_len): the conversion is meant for
// card-sized texts.

#include "LWFuzzSupport.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "PMStringAdditions.h"

#include <QVariant>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const quint8 options = size ? bytes[0] : 0;

    static LWHtmlToPlainTextValueTransformer transformer;
    transformer.setPreserveLineBreaks(options & 1);
    transformer.setUsePrettyLists(options & 2);
    if (const std::optional<QString> text = transformer.transformedValue(html)) {
        LW_FUZZ_CHECK(!text->isEmpty());
        LW_FUZZ_CHECK(*text == pmStringByTrimming(*text));
        LW_FUZZ_CHECK(text->size() <= html.size());
    }
    // A list converts to its first entry that gives text.
    const QStringList entries = html.split(QLatin1Char('|'));
    (void)transformer.transformedValue(QVariant(entries));
    // The search index holds the text the outline shows.
    static const LWHtmlToPlainTextValueTransformer plain;
    LW_FUZZ_CHECK(pmStringByTrimming(*plain.htmlToPlainTextForIndexing(html))
        == plain.transformedValue(html).value_or(QString()));

    LW_FUZZ_CHECK(pmStringByUnescapingHTML(pmStringByEscapingHTML(html)) == html);
    return 0;
}
