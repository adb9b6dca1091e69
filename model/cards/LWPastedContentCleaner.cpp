#include "LWPastedContentCleaner.h"

#include "FileWrapper.h"
#include "LWCUniqueId.h"
#include "LWCardImageSupport.h"
#include "LWHTMLFragmentParser.h"
#include "PMLogger.h"

#include <algorithm>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const QString kPendingScheme = QStringLiteral("pending");

// The attribute names the cleaner decides on, compared as numbers.
constexpr LWHTMLTag::PackedName kSrc = LWHTMLTag::packedName(u"src");
constexpr LWHTMLTag::PackedName kWidth = LWHTMLTag::packedName(u"width");
constexpr LWHTMLTag::PackedName kHeight = LWHTMLTag::packedName(u"height");
constexpr LWHTMLTag::PackedName kClass = LWHTMLTag::packedName(u"class");
constexpr LWHTMLTag::PackedName kStyle = LWHTMLTag::packedName(u"style");

bool isOneOf(QStringView name, const QStringList& names)
{
    return std::any_of(names.begin(), names.end(), [name](const QString& entry) { return entry == name; });
}

bool isList(const LWHTMLNode* node)
{
    return node->tagTraits() & LWHTMLTag::List;
}

enum class TagKind { Other, Allowed, Removed };

// One look-up per element instead of a walk through both lists.
TagKind kindOfTagName(QStringView name)
{
    static const LWHTMLTag::NameTable<TagKind> kinds = [] {
        std::vector<std::pair<QStringView, TagKind>> table;
        for (const QString& tag : LWPastedContentCleaner::allowedTags())
            table.emplace_back(tag, TagKind::Allowed);
        for (const QString& tag : LWPastedContentCleaner::tagsToRemove())
            table.emplace_back(tag, TagKind::Removed);
        return LWHTMLTag::NameTable<TagKind>(table);
    }();
    return kinds.value(name, TagKind::Other);
}

// The same for an element, by the number the tag table gave its name where it has one: the name
// itself lies elsewhere in memory, and reading it for every element costs more than the rest.
TagKind kindOfTag(const LWHTMLNode* element)
{
    static const std::array<TagKind, 256> kindsById = [] {
        std::array<TagKind, 256> kinds;
        kinds.fill(TagKind::Other);
        for (const QString& tag : LWPastedContentCleaner::allowedTags()) {
            if (const quint8 id = LWHTMLTag::info(tag).id)
                kinds[id] = TagKind::Allowed;
        }
        for (const QString& tag : LWPastedContentCleaner::tagsToRemove()) {
            if (const quint8 id = LWHTMLTag::info(tag).id)
                kinds[id] = TagKind::Removed;
        }
        return kinds;
    }();
    const quint8 id = element->tagId();
    return id ? kindsById[id] : kindOfTagName(element->name());
}

// Attribute names written back as they are must not be able to leave their place in the markup.
bool isPlainAttributeName(QStringView name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_' || u == u'.';
    });
}

// The first ";" at or after `from` (n when none). Declarations are short: a scan in place, eight
// characters at a time where the processor allows, finds their end sooner than a search call.
qsizetype declarationEnd(const char16_t* data, qsizetype from, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i semicolons = _mm_set1_epi16(short(u';'));
    for (; from + 8 <= n; from += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        if (const unsigned bits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, semicolons))))
            return from + std::countr_zero(bits) / 2; // two mask bits a character
    }
#endif
    while (from < n && data[from] != u';')
        ++from;
    return from;
}

bool hasSchemePrefix(QStringView source, QStringView scheme)
{
    return source.size() > scheme.size() && source.at(scheme.size()) == u':'
        && source.first(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0;
}

} // namespace

// The state of one cleaning: the pending images found so far and the pasteboard pictures not yet used.
struct LWPastedContentCleaner::Pass {
    LWPastedContentCleaner& cleaner;
    LWHTMLFragment& fragment;
    QMap<QString, QString>& pendingImageURLs;
    QStringList pictures;
    qsizetype nextPicture = 0;
    // Empty elements the empty step removed, by kind (div, span, p): logged once per cleaning, since
    // office markup has an empty mark in nearly every paragraph and a line each would flood the log.
    std::array<qsizetype, 3> emptyTagsRemoved {};
    bool removesEmptyElements = true;
    bool fixesStrayListItems = true;

    bool cleanAttributesOf(LWHTMLNode* element);
    void removeAllAttributesIn(LWHTMLNode* node);
    bool cleanImageSource(LWHTMLNode* image, std::size_t index, QStringView source);
    void makePending(LWHTMLNode* image, std::size_t index, const QString& url);
    // Steps 2 to 4 (and 1 with `attributes`) on the node's children and below; answers how many
    // children the node has after steps 1 to 3, which is what the empty step judges it by.
    // `inList`: whether the node's children have a list for their parent once spans are unwrapped
    // (for the list step, when fixesStrayListItems).
    qsizetype cleanChildren(LWHTMLNode* node, bool attributes, bool inList);
    void fixInvalidListItems(LWHTMLNode* node);
    void fixStrayListItemTags(LWHTMLNode* node);
    void replaceNodeWithEmptySpan(LWHTMLNode* node);
    void logRemovedEmptyTags() const;
    // The steps in their order on the node and its descendants.
    void clean(LWHTMLNode* node);
};

LWPastedContentCleaner::LWPastedContentCleaner(LWPastedContentImageResolver* resolver)
    : m_resolver(resolver)
    , m_makeUniqueId(&LWCUniqueId::makeUniqueId)
{
}

const QStringList& LWPastedContentCleaner::allowedTags()
{
    static const QStringList tags = { QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("span"),
        QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("li"), QStringLiteral("br"), QStringLiteral("i"),
        QStringLiteral("strong"), QStringLiteral("em"), QStringLiteral("b"), QStringLiteral("u"),
        QStringLiteral("img"), QStringLiteral("sup"), QStringLiteral("sub") };
    return tags;
}

const QStringList& LWPastedContentCleaner::tagsToRemove()
{
    static const QStringList tags = { QStringLiteral("link"), QStringLiteral("meta"), QStringLiteral("style"),
        QStringLiteral("script"), QStringLiteral("title") };
    return tags;
}

const QStringList& LWPastedContentCleaner::allowedCSSClasses()
{
    static const QStringList classes
        = { QStringLiteral("lwImgFloatLeft"), QStringLiteral("lwImgFloatRight"), QStringLiteral("__lW-mA") };
    return classes;
}

const QStringList& LWPastedContentCleaner::allowedCSSStyles()
{
    static const QStringList styles = { QStringLiteral("text-align:left"), QStringLiteral("text-align:center"),
        QStringLiteral("text-align:right") };
    return styles;
}

// --- The content ----------------------------------------------------------------------------------

std::unique_ptr<LWHTMLFragment> LWPastedContentCleaner::contentFragment(
    const LWPastedContent& content, QStringList& pictures, bool* tooLong) const
{
    for (const QString& image : content.images) {
        if (pictures.size() >= kMaxImages)
            break;
        if (image.size() <= kMaxImageURLLength)
            pictures << image;
        else
            PMLOG_INFO(QStringLiteral("Left out a pasted image of %1 characters").arg(image.size()));
    }
    const auto isTooLong = [](const std::optional<QString>& text) { return text && text->size() > kMaxContentLength; };
    if (isTooLong(content.markup) && content.text && !content.text->isEmpty() && !isTooLong(content.text)) {
        // The plain text of the same content comes in without its formatting.
        PMLOG_INFO(QStringLiteral("Pasted markup too long; its plain text inserted"));
        return contentFragment({ std::nullopt, content.text, {} }, pictures, tooLong);
    }
    if (isTooLong(content.markup) || isTooLong(content.text)) {
        PMLOG_INFO(QStringLiteral("Pasted content too long; nothing inserted"));
        if (tooLong)
            *tooLong = true;
        return std::make_unique<LWHTMLFragment>();
    }

    if (content.markup && !content.markup->isEmpty()) {
        bool truncated = false;
        std::unique_ptr<LWHTMLFragment> fragment = LWHTMLFragmentParser::parse(*content.markup, &truncated);
        if (truncated)
            PMLOG_INFO(QStringLiteral("Pasted markup has too many nodes; the rest is left out"));
        LWHTMLFragmentParser::reduceToBodyContent(*fragment);
        return fragment;
    }
    auto fragment = std::make_unique<LWHTMLFragment>(content.text.value_or(QString()));
    LWHTMLNode* root = fragment->root();
    if (content.text && !content.text->isEmpty()) {
        // Lines of plain text become text nodes with a line break between them.
        const QStringView text = fragment->sourceView();
        qsizetype start = 0;
        while (start <= text.size()) {
            qsizetype end = start;
            while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
                ++end;
            if (end > start)
                fragment->appendChild(root, fragment->createText(text.sliced(start, end - start)));
            if (end >= text.size())
                break;
            fragment->appendChild(root, fragment->createElement(u"br"));
            start = end + ((text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n') ? 2 : 1);
        }
        return fragment;
    }
    // Pictures alone (a bitmap from an image viewer, image files dropped) are the content.
    for (const QString& picture : std::exchange(pictures, {})) {
        LWHTMLNode* image = fragment->createElement(u"img");
        fragment->appendAttribute(image, u"src", fragment->keep(picture));
        fragment->appendChild(root, image);
    }
    return fragment;
}

LWCleanedContent LWPastedContentCleaner::cleanedContent(const LWPastedContent& content)
{
    QStringList pictures;
    LWCleanedContent cleaned;
    std::unique_ptr<LWHTMLFragment> fragment = contentFragment(content, pictures, &cleaned.wasTooLong);
    Pass pass { *this, *fragment, cleaned.pendingImageURLs, pictures };
    LWHTMLNode* root = fragment->root();
    pass.clean(root);
    cleaned.html = fragment->html(root);
    return cleaned;
}

void LWPastedContentCleaner::cleanNode(
    LWHTMLFragment& fragment, LWHTMLNode* node, QMap<QString, QString>& pendingImageURLs)
{
    Pass pass { *this, fragment, pendingImageURLs, {} };
    pass.clean(node);
}

void LWPastedContentCleaner::Pass::clean(LWHTMLNode* node)
{
    // Steps 1 to 4 in one walk over the tree instead of one walk each: a pasted document has a node
    // for every few characters of its markup, and walking them costs more than what each step does.
    // The node itself gets the attribute step (an image that goes leaves the rest of it as it is),
    // and the span step when it is a span with a parent; the empty step then judges nothing (it
    // would look at the node's children, which the span took out of it), and neither does the list
    // step. Stray list items are found in the same walk too, unless the node is a list: its own
    // children then become items first, which changes what is stray below them.
    const bool attributes = !node->isElement() || cleanAttributesOf(node);
    const bool isSpanWithParent = node->isElement() && (node->tagTraits() & LWHTMLTag::Span) && node->parent();
    removesEmptyElements = !isSpanWithParent;
    fixesStrayListItems = !isSpanWithParent && !isList(node);
    // A node that is no list has its own list items count as stray too: a browser's parser lifts an
    // item pasted inside a paragraph out of it, to the top of the content.
    cleanChildren(node, attributes, false);
    if (isSpanWithParent) {
        fragment.moveChildrenBefore(node);
        fragment.remove(node);
    }
    logRemovedEmptyTags();
    if (!isSpanWithParent && isList(node))
        fixInvalidListItems(node);
}

void LWPastedContentCleaner::handleDropOnCoverCard(const LWPastedContent& content)
{
    PMLOG_DEBUG(QStringLiteral("dropping on cover card"));
    QStringList pictures;
    std::unique_ptr<LWHTMLFragment> fragment = contentFragment(content, pictures, nullptr);
    PMLOG_DEBUG(QStringLiteral("dropped: %1")
                    .arg(_findFirstImageSourceIn(*fragment, fragment->root()).value_or(QStringLiteral("(null)"))));
}

// --- Attributes and images ------------------------------------------------------------------------

QString LWPastedContentCleaner::_extractClassesFrom(QStringView value, const QStringList& whiteList)
{
    if (value.isNull() || whiteList.isEmpty())
        return QString();
    QString kept;
    qsizetype start = 0;
    while (start < value.size()) {
        qsizetype end = start;
        while (end < value.size() && !value.at(end).isSpace())
            ++end;
        const QStringView part = value.sliced(start, end - start);
        if (!part.isEmpty() && isOneOf(part, whiteList)) {
            if (!kept.isEmpty())
                kept += u' ';
            kept += part;
        }
        start = end + 1;
    }
    return kept;
}

QString LWPastedContentCleaner::_extractStylesFrom(QStringView value, const QStringList& whiteList)
{
    // Whether the part, without its blanks and tabs, is the entry; compared in place, since office
    // markup has many long styles of which almost nothing is kept.
    const auto matches = [](QStringView part, const QString& entry) {
        qsizetype matched = 0;
        for (QChar c : part) {
            if (c == u' ' || c == u'\t')
                continue;
            if (matched == entry.size() || entry.at(matched) != c)
                return false;
            ++matched;
        }
        return matched == entry.size();
    };
    QString kept;
    qsizetype start = 0;
    while (start <= value.size()) {
        const qsizetype end = declarationEnd(value.utf16(), start, value.size());
        const QStringView part = value.sliced(start, end - start);
        for (const QString& entry : whiteList) {
            if (matches(part, entry)) {
                kept += entry;
                kept += u';';
                break;
            }
        }
        start = end + 1;
    }
    return kept;
}

std::optional<QString> LWPastedContentCleaner::_findFirstImageSourceIn(
    const LWHTMLFragment& fragment, const LWHTMLNode* node)
{
    for (const LWHTMLNode* current = node; current; current = LWHTMLFragment::nextInPreOrder(current, node)) {
        if (current->isElement(u"img")) {
            const QStringView source = fragment.attributeValue(current, u"src");
            return source.isNull() ? std::nullopt : std::optional<QString>(source.toString());
        }
    }
    return std::nullopt;
}

// Answers false when the element was an image and was replaced by an empty span.
bool LWPastedContentCleaner::Pass::cleanAttributesOf(LWHTMLNode* node)
{
    const bool isImage = node->tagTraits() & LWHTMLTag::Image;
    std::size_t index = 0;
    while (index < fragment.attributes(node).size()) {
        const LWHTMLAttribute attribute = fragment.attributes(node)[index];
        const LWHTMLTag::PackedName name = LWHTMLTag::packedName(attribute.name);
        if (isImage && name == kSrc) {
            if (!cleanImageSource(node, index, attribute.value))
                return false; // the image was replaced; the rest of it is left alone
            ++index;
            continue;
        }
        if (isImage && (name == kWidth || name == kHeight)) {
            ++index;
            continue;
        }
        if (attribute.name.size() >= 7 && attribute.name.front() == u'd' && attribute.name.startsWith(u"data-lw")
            && isPlainAttributeName(attribute.name)) {
            ++index;
            continue;
        }
        QString kept;
        if (name == kClass)
            kept = _extractClassesFrom(attribute.value, allowedCSSClasses());
        else if (name == kStyle)
            kept = _extractStylesFrom(attribute.value, allowedCSSStyles());
        if (kept.isEmpty()) {
            fragment.removeAttribute(node, index);
        } else {
            fragment.setAttributeValue(node, index, fragment.keep(kept));
            ++index;
        }
    }
    return true;
}

void LWPastedContentCleaner::Pass::removeAllAttributesIn(LWHTMLNode* node)
{
    if (node->isElement() && !cleanAttributesOf(node))
        return;
    for (LWHTMLNode* child = node->firstChild(); child;) {
        LWHTMLNode* next = child->nextSibling();
        removeAllAttributesIn(child);
        child = next;
    }
}

// Answers false when the image was replaced by an empty span.
bool LWPastedContentCleaner::Pass::cleanImageSource(LWHTMLNode* image, std::size_t index, QStringView rawSource)
{
    const QString source = rawSource.trimmed().toString();
    const auto unsupported = [&] {
        replaceNodeWithEmptySpan(image);
        PMLOG_DEBUG(QStringLiteral("Removed image with unsupported source: %1").arg(source.left(200)));
        return false;
    };

    const bool isAttachment = source.startsWith(kLWCardAttachmentProtocolScheme);
    if (isAttachment || source.startsWith(kLWFlashcardsDocumentAttachmentURLScheme + QLatin1Char(':'))) {
        const qsizetype colon = source.indexOf(QLatin1Char(':'));
        const QString fileName = LWCardImageSupport::_lastPathComponent(source.mid(colon + 1));
        if (!FileWrapper::isSafeFileName(fileName))
            return unsupported();
        LWPastedContentImageResolver* resolver = cleaner.m_resolver;
        if (!resolver || (!resolver->isImagePartOfDeck(fileName) && !resolver->copyAttachmentFromOtherOpenDeck(fileName))) {
            replaceNodeWithEmptySpan(image);
            PMLOG_DEBUG(QStringLiteral("Removed image from another deck that must have been closed: %1").arg(source));
            return false;
        }
        // Stored card HTML names attachments in one form only.
        fragment.setAttributeValue(
            image, index, fragment.keep(*LWCardImageSupport::cardAttachmentURLForFileName(fileName)));
        return true;
    }
    if (source.startsWith(kPendingScheme))
        return unsupported();
    if (source.startsWith(QStringLiteral("webkit-fake-url"))) {
        // Resources of pasted web archives: this platform's web view has none to give.
        PMLOG_INFO(QStringLiteral("No data for: %1").arg(source));
        PMLOG_DEBUG(QStringLiteral("Could not create temporary file for webkit-fake-url: %1").arg(source));
        return unsupported();
    }
    if (hasSchemePrefix(source, u"blob")) {
        if (nextPicture >= pictures.size()) {
            PMLOG_DEBUG(QStringLiteral("Could not create temporary file for blob:file url: %1").arg(source));
            return unsupported();
        }
        makePending(image, index, pictures.at(nextPicture++));
        PMLOG_DEBUG(QStringLiteral("Created local version for blob:file url: %1").arg(source));
        return true;
    }
    if (hasSchemePrefix(source, u"http") || hasSchemePrefix(source, u"https") || hasSchemePrefix(source, u"data")) {
        makePending(image, index, source);
        return true;
    }
    return unsupported();
}

void LWPastedContentCleaner::Pass::makePending(LWHTMLNode* image, std::size_t index, const QString& url)
{
    const QString identifier = cleaner.m_makeUniqueId();
    pendingImageURLs.insert(identifier, url);
    fragment.setAttributeValue(image, index, fragment.keep(kPendingScheme + QLatin1Char(':') + identifier));
}

void LWPastedContentCleaner::Pass::replaceNodeWithEmptySpan(LWHTMLNode* node)
{
    if (node->parent())
        fragment.replace(node, fragment.createElement(u"span"));
}

// --- Tags --------------------------------------------------------------------------------------------

qsizetype LWPastedContentCleaner::Pass::cleanChildren(LWHTMLNode* node, bool attributes, bool inList)
{
    // The children in document order, each done before the next: the attribute step meets images
    // in the order the attribute step alone would (pasteboard pictures and pending identifiers go
    // to them in that order), and the later steps see each child's subtree only once it is final
    // for the steps before them.
    qsizetype childrenKept = 0;
    for (LWHTMLNode* child = node->firstChild(); child;) {
        LWHTMLNode* next = child->nextSibling();
        if (child->kind() == LWHTMLNode::Kind::Comment) {
            fragment.remove(child);
            child = next;
            continue;
        }
        if (!child->isElement()) {
            ++childrenKept;
            child = next;
            continue;
        }
        const TagKind kind = kindOfTag(child);
        if (kind == TagKind::Removed) {
            // Its images are still decided, as the attribute step decides every image of the content.
            if (attributes)
                removeAllAttributesIn(child);
            fragment.remove(child);
            child = next;
            continue;
        }
        if (kind == TagKind::Allowed) {
            if (attributes && !cleanAttributesOf(child)) {
                // An image that went: its empty span is what the span step removes.
                fragment.remove(next ? next->previousSibling() : node->lastChild());
                child = next;
                continue;
            }
        } else {
            // Other tags lose their attributes, which decide nothing outside images: the element
            // becomes a span (anchors) or a div holding its former children except comments.
            static const LWHTMLTag::Info spanInfo = LWHTMLTag::info(u"span");
            static const LWHTMLTag::Info divisionInfo = LWHTMLTag::info(u"div");
            const bool isAnchor = child->tagTraits() & LWHTMLTag::Anchor;
            LWHTMLNode* replacement = isAnchor ? fragment.createElement(u"span", spanInfo)
                                               : fragment.createElement(u"div", divisionInfo);
            for (LWHTMLNode* grandchild = child->firstChild(); grandchild;) {
                LWHTMLNode* following = grandchild->nextSibling();
                if (grandchild->kind() != LWHTMLNode::Kind::Comment)
                    fragment.appendChild(replacement, grandchild);
                grandchild = following;
            }
            fragment.replace(child, replacement);
            child = replacement;
        }
        // The parent the child's children have once spans are unwrapped: a span's is its own parent's.
        const quint32 childTraits = child->tagTraits();
        const qsizetype grandchildrenKept
            = cleanChildren(child, attributes, (childTraits & LWHTMLTag::Span) ? inList : bool(childTraits & LWHTMLTag::List));
        const quint32 traits = child->tagTraits();
        if (traits & LWHTMLTag::Span) {
            // The span step: its content, final already, takes its place.
            fragment.moveChildrenBefore(child);
            fragment.remove(child);
            childrenKept += grandchildrenKept;
        } else {
            // The empty step judges the element as the steps before it left it, before its own
            // children are judged (they were, inside the call above, once its count was taken).
            ++childrenKept;
            if (removesEmptyElements && grandchildrenKept == 0 && (traits & (LWHTMLTag::Division | LWHTMLTag::Paragraph))) {
                ++emptyTagsRemoved[(traits & LWHTMLTag::Division) ? 0 : 2];
                fragment.remove(child);
            } else if (fixesStrayListItems && (traits & LWHTMLTag::ListItem) && !inList) {
                // The list step, for an item whose parent (once spans are unwrapped) is no list.
                PMLOG_INFO(QStringLiteral("Replacing orphaned list item."));
                LWHTMLNode* span = fragment.createElement(u"span");
                fragment.moveChildren(child, span);
                fragment.replace(child, span);
            }
        }
        child = next;
    }
    return childrenKept;
}

void LWPastedContentCleaner::Pass::logRemovedEmptyTags() const
{
    static constexpr std::array<QStringView, 3> kNames { u"div", u"span", u"p" };
    QStringList removed;
    for (std::size_t kind = 0; kind < kNames.size(); ++kind) {
        if (emptyTagsRemoved[kind])
            removed << QStringLiteral("%1 %2").arg(emptyTagsRemoved[kind]).arg(kNames[kind]);
    }
    if (!removed.isEmpty())
        PMLOG_DEBUG(QStringLiteral("Removed empty tags: ") + removed.join(QStringLiteral(", ")));
}

void LWPastedContentCleaner::Pass::fixInvalidListItems(LWHTMLNode* node)
{
    // For a list as the node cleaned; below any other node, cleanChildren fixes stray items.
    Q_ASSERT(isList(node));
    for (LWHTMLNode* child = node->lastChild(); child;) {
        LWHTMLNode* previous = child->previousSibling();
        if (!child->isElement()) {
            PMLOG_INFO(QStringLiteral("Removing node that's not a dom element: %1").arg(child->text().left(200)));
            fragment.remove(child);
        } else {
            if (!(child->tagTraits() & LWHTMLTag::ListItem)) {
                PMLOG_INFO(QStringLiteral("Replacing illegal tag '%1' with list item.").arg(child->name()));
                LWHTMLNode* item = fragment.createElement(u"li");
                fragment.moveChildren(child, item);
                fragment.replace(child, item);
                child = item;
            }
            fixStrayListItemTags(child);
        }
        child = previous;
    }
}

void LWPastedContentCleaner::Pass::fixStrayListItemTags(LWHTMLNode* node)
{
    // One walk in document order, without a call for every node.
    for (LWHTMLNode* current = node->firstChild(); current;) {
        if ((current->tagTraits() & LWHTMLTag::ListItem) && !isList(current->parent())) {
            PMLOG_INFO(QStringLiteral("Replacing orphaned list item."));
            LWHTMLNode* span = fragment.createElement(u"span");
            fragment.moveChildren(current, span);
            fragment.replace(current, span);
            current = span;
        }
        current = LWHTMLFragment::nextInPreOrder(current, node);
    }
}
