#include "LWHTMLFragment.h"

#include "PMStringAdditions.h"

#include <QHash>
#include <algorithm>
#include <initializer_list>

namespace {

bool needsEscaping(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'\'')
            return true;
    }
    return false;
}

void appendEscaped(QString& out, QStringView text)
{
    if (needsEscaping(text))
        out += pmStringByEscapingHTML(text.toString());
    else
        out += text;
}

} // namespace

quint32 LWHTMLTag::traits(QStringView tagName)
{
    static const QHash<QStringView, quint32> table = [] {
        QHash<QStringView, quint32> traits;
        const auto add = [&traits](std::initializer_list<QStringView> names, quint32 trait) {
            for (QStringView name : names)
                traits[name] |= trait;
        };
        add({ u"br", u"img", u"area", u"base", u"col", u"embed", u"hr", u"input", u"link", u"meta", u"param",
                u"source", u"track", u"wbr", u"basefont", u"bgsound", u"frame", u"keygen" },
            Void);
        add({ u"script", u"style", u"xmp", u"iframe", u"noembed", u"noframes", u"noscript", u"textarea", u"title" },
            RawText);
        add({ u"address", u"article", u"aside", u"blockquote", u"center", u"details", u"dialog", u"dir", u"div", u"dl",
                u"fieldset", u"figcaption", u"figure", u"footer", u"header", u"hgroup", u"main", u"menu", u"nav",
                u"ol", u"p", u"section", u"summary", u"ul", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"pre",
                u"listing", u"form", u"table", u"hr", u"xmp", u"plaintext", u"li", u"dd", u"dt" },
            ClosesParagraph);
        add({ u"h1", u"h2", u"h3", u"h4", u"h5", u"h6" }, Heading);
        add({ u"p" }, Paragraph);
        add({ u"li" }, ListItem);
        add({ u"ul", u"ol" }, List);
        add({ u"dd", u"dt" }, DefinitionItem);
        add({ u"dl" }, DefinitionList);
        add({ u"td", u"th" }, Cell);
        add({ u"tr" }, Row);
        add({ u"thead", u"tbody", u"tfoot" }, TableSection);
        add({ u"table" }, Table);
        add({ u"td", u"th", u"table", u"caption", u"button", u"object", u"marquee", u"applet", u"template", u"html" },
            ParagraphScope);
        add({ u"option", u"optgroup" }, Option);
        add({ u"select" }, Select);
        add({ u"a" }, Anchor);
        return traits;
    }();
    return table.value(tagName);
}

LWHTMLFragment::LWHTMLFragment(QString source)
    : m_source(std::move(source))
    , m_root(makeNode(LWHTMLNode::Kind::Fragment))
{
}

QStringView LWHTMLFragment::keep(QString text)
{
    // A deque never moves its strings, and a QString's characters never move with it either.
    return m_kept.emplace_back(std::move(text));
}

LWHTMLNode* LWHTMLFragment::makeNode(LWHTMLNode::Kind kind)
{
    if (m_nodeCount % kNodesPerChunk == 0)
        m_nodeChunks.push_back(std::make_unique<LWHTMLNode[]>(kNodesPerChunk));
    LWHTMLNode* node = &m_nodeChunks.back()[m_nodeCount % kNodesPerChunk];
    ++m_nodeCount;
    node->m_kind = kind;
    return node;
}

LWHTMLNode* LWHTMLFragment::createElement(QStringView tagName)
{
    LWHTMLNode* node = makeNode(LWHTMLNode::Kind::Element);
    node->m_name = tagName;
    node->m_traits = LWHTMLTag::traits(tagName);
    return node;
}

LWHTMLNode* LWHTMLFragment::createText(QStringView text)
{
    LWHTMLNode* node = makeNode(LWHTMLNode::Kind::Text);
    node->m_text = text;
    return node;
}

LWHTMLNode* LWHTMLFragment::createComment(QStringView text)
{
    LWHTMLNode* node = makeNode(LWHTMLNode::Kind::Comment);
    node->m_text = text;
    return node;
}

// --- Attributes ------------------------------------------------------------------------------------

std::span<const LWHTMLAttribute> LWHTMLFragment::attributes(const LWHTMLNode* element) const
{
    if (!element->m_attributeCount)
        return {};
    return { m_attributes.data() + element->m_attributeBegin, element->m_attributeCount };
}

void LWHTMLFragment::appendAttribute(LWHTMLNode* element, QStringView name, QStringView value)
{
    if (!element->m_attributeCount)
        element->m_attributeBegin = m_attributes.size();
    Q_ASSERT(element->m_attributeBegin + element->m_attributeCount == m_attributes.size());
    m_attributes.push_back({ name, value });
    ++element->m_attributeCount;
}

void LWHTMLFragment::setAttributeValue(LWHTMLNode* element, std::size_t index, QStringView value)
{
    Q_ASSERT(index < element->m_attributeCount);
    m_attributes[element->m_attributeBegin + index].value = value;
}

void LWHTMLFragment::removeAttribute(LWHTMLNode* element, std::size_t index)
{
    Q_ASSERT(index < element->m_attributeCount);
    const auto begin = m_attributes.begin() + qsizetype(element->m_attributeBegin);
    std::move(begin + qsizetype(index) + 1, begin + qsizetype(element->m_attributeCount), begin + qsizetype(index));
    --element->m_attributeCount;
    // The slot freed at the end stays unused unless this element is still the one being built.
    if (element->m_attributeBegin + element->m_attributeCount + 1 == m_attributes.size())
        m_attributes.pop_back();
}

QStringView LWHTMLFragment::attributeValue(const LWHTMLNode* element, QStringView name) const
{
    for (const LWHTMLAttribute& attribute : attributes(element)) {
        if (attribute.name == name)
            return attribute.value.isNull() ? QStringView(u"") : attribute.value;
    }
    return {};
}

// --- Tree changes ----------------------------------------------------------------------------------

void LWHTMLFragment::detach(LWHTMLNode* node)
{
    LWHTMLNode* parent = node->m_parent;
    if (!parent)
        return;
    if (node->m_previousSibling)
        node->m_previousSibling->m_nextSibling = node->m_nextSibling;
    else
        parent->m_firstChild = node->m_nextSibling;
    if (node->m_nextSibling)
        node->m_nextSibling->m_previousSibling = node->m_previousSibling;
    else
        parent->m_lastChild = node->m_previousSibling;
    node->m_parent = node->m_previousSibling = node->m_nextSibling = nullptr;
}

void LWHTMLFragment::appendChild(LWHTMLNode* parent, LWHTMLNode* child)
{
    detach(child);
    child->m_parent = parent;
    child->m_previousSibling = parent->m_lastChild;
    if (parent->m_lastChild)
        parent->m_lastChild->m_nextSibling = child;
    else
        parent->m_firstChild = child;
    parent->m_lastChild = child;
}

void LWHTMLFragment::insertBefore(LWHTMLNode* child, LWHTMLNode* reference)
{
    Q_ASSERT(reference->m_parent && child != reference);
    detach(child);
    LWHTMLNode* parent = reference->m_parent;
    child->m_parent = parent;
    child->m_nextSibling = reference;
    child->m_previousSibling = reference->m_previousSibling;
    if (reference->m_previousSibling)
        reference->m_previousSibling->m_nextSibling = child;
    else
        parent->m_firstChild = child;
    reference->m_previousSibling = child;
}

void LWHTMLFragment::remove(LWHTMLNode* node)
{
    detach(node);
}

void LWHTMLFragment::replace(LWHTMLNode* node, LWHTMLNode* replacement)
{
    if (!node->m_parent || node == replacement)
        return;
    insertBefore(replacement, node);
    detach(node);
}

void LWHTMLFragment::moveChildren(LWHTMLNode* from, LWHTMLNode* to)
{
    while (LWHTMLNode* child = from->m_firstChild)
        appendChild(to, child);
}

void LWHTMLFragment::moveChildrenBefore(LWHTMLNode* node)
{
    Q_ASSERT(node->m_parent);
    while (LWHTMLNode* child = node->m_firstChild)
        insertBefore(child, node);
}

LWHTMLNode* LWHTMLFragment::nextInPreOrder(const LWHTMLNode* node, const LWHTMLNode* within)
{
    if (node->m_firstChild)
        return node->m_firstChild;
    while (node && node != within) {
        if (node->m_nextSibling)
            return node->m_nextSibling;
        node = node->m_parent;
    }
    return nullptr;
}

// --- Writing ---------------------------------------------------------------------------------------

QString LWHTMLFragment::html(const LWHTMLNode* node) const
{
    QString out;
    // Cleaned markup is rarely longer than its source; growing past it costs one more copy.
    out.reserve(m_source.size() + 64);
    // Walks the subtree without recursion: down to the first child, else on to the next sibling, else
    // up (closing elements) until a sibling is found.
    const LWHTMLNode* current = node->m_firstChild;
    while (current) {
        switch (current->m_kind) {
        case LWHTMLNode::Kind::Text:
            appendEscaped(out, current->m_text);
            break;
        case LWHTMLNode::Kind::Comment:
            out += u"<!--";
            out += current->m_text;
            out += u"-->";
            break;
        case LWHTMLNode::Kind::Element:
            out += u'<';
            out += current->m_name;
            for (const LWHTMLAttribute& attribute : attributes(current)) {
                out += u' ';
                out += attribute.name;
                out += u"=\"";
                appendEscaped(out, attribute.value);
                out += u'"';
            }
            out += u'>';
            if (current->m_firstChild) {
                current = current->m_firstChild;
                continue;
            }
            if (!(current->m_traits & LWHTMLTag::Void)) {
                out += u"</";
                out += current->m_name;
                out += u'>';
            }
            break;
        case LWHTMLNode::Kind::Fragment:
            break;
        }
        while (current && current != node && !current->m_nextSibling) {
            current = current->m_parent;
            if (current && current != node && current->isElement() && !(current->m_traits & LWHTMLTag::Void)) {
                out += u"</";
                out += current->m_name;
                out += u'>';
            }
        }
        current = (current && current != node) ? current->m_nextSibling : nullptr;
    }
    return out;
}
