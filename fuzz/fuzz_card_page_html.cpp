// Fuzz target: card HTML from a deck on its way into a page (LWCardPageHTMLFilter, over the HTML reader
// LWHTMLFragmentParser), and the rewrite of attachment links in whole pages.
//
// The first byte picks whether the filter also rewrites picture links (bit 0); the rest (UTF-8) is the
// card's HTML. Properties: the filtered HTML, read again, holds no comment, no removed element, no
// event handler or removed attribute, no link whose scheme may run script, and an "href" only of
// http, https, mailto or without scheme; the rewrite without an identifier changes nothing, and with
// one it leaves markup without "card-attachment:" unchanged.

#include "LWCardPageHTMLFilter.h"
#include "LWFuzzSupport.h"
#include "LWHTMLFragmentParser.h"

namespace {

const QString kIdentifier = QStringLiteral("0D5B8C1E-3F2A-4E8B-9C7D-1A2B3C4D5E6F");

void checkFiltered(const QString& html)
{
    std::unique_ptr<LWHTMLFragment> fragment = LWHTMLFragmentParser::parse(html);
    const LWHTMLNode* root = fragment->root();
    for (const LWHTMLNode* node = root->firstChild(); node; node = LWHTMLFragment::nextInPreOrder(node, root)) {
        LW_FUZZ_CHECK(node->kind() != LWHTMLNode::Kind::Comment);
        if (!node->isElement())
            continue;
        LW_FUZZ_CHECK(!LWCardPageHTMLFilter::removedElements().contains(node->name().toString()));
        LW_FUZZ_CHECK(node->name() != u"form");
        for (const LWHTMLAttribute& attribute : fragment->attributes(node)) {
            LW_FUZZ_CHECK(!attribute.name.startsWith(u"on"));
            LW_FUZZ_CHECK(!LWCardPageHTMLFilter::removedAttributes().contains(attribute.name.toString()));
            const QString scheme = LWCardPageHTMLFilter::_schemeOfURL(attribute.value);
            if (attribute.name == u"href" || attribute.name == u"src") {
                LW_FUZZ_CHECK(scheme != QLatin1String("javascript") && scheme != QLatin1String("vbscript"));
                if (attribute.name == u"href")
                    LW_FUZZ_CHECK(scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https")
                        || scheme == QLatin1String("mailto"));
            }
        }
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
    if (!size)
        return 0;
    const bool rewrite = bytes[0] & 1;
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(bytes) + 1, qsizetype(size) - 1);
    const std::optional<QString> identifier = rewrite ? std::optional<QString>(kIdentifier) : std::nullopt;

    checkFiltered(LWCardPageHTMLFilter::filteredCardHTML(html, identifier));

    LW_FUZZ_CHECK(LWCardPageHTMLFilter::rewriteAttachmentLinks(html, std::nullopt) == html);
    const QString rewritten = LWCardPageHTMLFilter::rewriteAttachmentLinks(html, kIdentifier);
    if (!html.contains(QLatin1String("card-attachment")))
        LW_FUZZ_CHECK(rewritten == html);
    return 0;
}
