// Fuzz target: content pasted or dropped into the card page, as the page describes it
// (LWCardsPageInsertion) and as the cleaner turns it into card HTML (LWPastedContentCleaner, with the
// HTML reader LWHTMLFragmentParser).
//
// The first byte picks how the rest (UTF-8) is used: bit 0 set, as the JSON text of the page's
// insertion object; clear, as markup (bit 1 adds one pasteboard picture, bit 2 passes the rest as plain
// text instead). Properties: the cleaned HTML, read again, holds only the whitelisted tags and
// attributes; an image source is an attachment link or a pending image; every pending image is fetched
// from an http, https or data URL only.

#include "LWCardsPageInsertion.h"
#include "LWFuzzSupport.h"
#include "LWHTMLFragmentParser.h"
#include "LWPastedContentCleaner.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class Resolver : public LWPastedContentImageResolver {
public:
    bool isImagePartOfDeck(const QString& fileName) override { return fileName.startsWith(QLatin1Char('a')); }
    bool copyAttachmentFromOtherOpenDeck(const QString& fileName) override { return fileName.startsWith(QLatin1Char('b')); }
};

bool hasScheme(const QString& url, QLatin1StringView scheme)
{
    return url.startsWith(scheme, Qt::CaseInsensitive) && url.size() > scheme.size() && url.at(scheme.size()) == u':';
}

void checkCleaned(const LWCleanedContent& cleaned)
{
    for (const QString& url : cleaned.pendingImageURLs)
        LW_FUZZ_CHECK(hasScheme(url, QLatin1StringView("http")) || hasScheme(url, QLatin1StringView("https"))
            || hasScheme(url, QLatin1StringView("data")));

    std::unique_ptr<LWHTMLFragment> fragment = LWHTMLFragmentParser::parse(cleaned.html);
    const LWHTMLNode* root = fragment->root();
    for (const LWHTMLNode* node = root->firstChild(); node; node = LWHTMLFragment::nextInPreOrder(node, root)) {
        LW_FUZZ_CHECK(node->kind() != LWHTMLNode::Kind::Comment);
        if (!node->isElement())
            continue;
        LW_FUZZ_CHECK(LWPastedContentCleaner::allowedTags().contains(node->name().toString()));
        for (const LWHTMLAttribute& attribute : fragment->attributes(node)) {
            const bool image = node->isElement(u"img");
            const bool known = attribute.name == u"class" || attribute.name == u"style"
                || attribute.name.startsWith(u"data-lw")
                || (image && (attribute.name == u"width" || attribute.name == u"height" || attribute.name == u"src"));
            LW_FUZZ_CHECK(known);
            if (attribute.name == u"src")
                LW_FUZZ_CHECK(attribute.value.startsWith(u"card-attachment://") || attribute.value.startsWith(u"pending:"));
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
    const quint8 mode = bytes[0];
    const QByteArray rest(reinterpret_cast<const char*>(bytes) + 1, qsizetype(size) - 1);
    static Resolver resolver;
    LWPastedContentCleaner cleaner(&resolver);

    if (mode & 1) {
        const std::optional<LWCardsPageInsertion> insertion
            = LWCardsPageInsertion::fromPageValue(QJsonDocument::fromJson(rest).object());
        if (insertion) {
            LW_FUZZ_CHECK(insertion->content.images.size() <= LWPastedContentCleaner::kMaxImages);
            checkCleaned(cleaner.cleanedContent(insertion->content));
        }
        return 0;
    }
    LWPastedContent content;
    const QString text = QString::fromUtf8(rest);
    if (mode & 4)
        content.text = text;
    else
        content.markup = text;
    if (mode & 2)
        content.images << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    checkCleaned(cleaner.cleanedContent(content));
    cleaner.handleDropOnCoverCard(content);
    return 0;
}
