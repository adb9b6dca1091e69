#include "LWHTMLFragment.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Writes markup into one buffer that grows by doubling: appending piece by piece to a QString costs
// more than the work of the writer itself.
class MarkupWriter {
public:
    explicit MarkupWriter(qsizetype capacity)
    {
        m_out.resize(std::max<qsizetype>(capacity, 64));
        m_data = reinterpret_cast<char16_t*>(m_out.data());
        m_capacity = m_out.size();
    }

    void append(QStringView text)
    {
        reserve(text.size());
        // Names and markup pieces are a few characters long: copied in place, not by a library call.
        const char16_t* units = text.utf16();
        char16_t* out = m_data + m_size;
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = units[i];
        m_size += text.size();
    }
    void append(char16_t c)
    {
        reserve(1);
        m_data[m_size++] = c;
    }
    // The text with "&", '"', "'", ">" and "<" written as references (as pmStringByEscapingHTML does).
    void appendEscaped(QStringView text)
    {
        const qsizetype n = text.size();
        reserve(n);
        const char16_t* units = text.utf16();
        qsizetype i = 0;
        while (true) {
            // The run up to the next character to escape, copied as it is scanned: eight characters
            // at a time where the processor allows, since texts are most of what is written. There
            // is room for the rest of the text (n - i characters) from `out` on.
            char16_t* out = m_data + m_size;
            qsizetype k = 0;
            bool foundEscape = false;
#if defined(__SSE2__)
            const __m128i ampersand = _mm_set1_epi16(short(u'&'));
            const __m128i quote = _mm_set1_epi16(short(u'"'));
            const __m128i apostrophe = _mm_set1_epi16(short(u'\''));
            const __m128i less = _mm_set1_epi16(short(u'<'));
            const __m128i greater = _mm_set1_epi16(short(u'>'));
            for (; i + k + 8 <= n; k += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + k));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
                const __m128i hits = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi16(v, ampersand), _mm_cmpeq_epi16(v, quote)),
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, apostrophe), _mm_cmpeq_epi16(v, less)),
                        _mm_cmpeq_epi16(v, greater)));
                if (const unsigned bits = unsigned(_mm_movemask_epi8(hits))) {
                    k += std::countr_zero(bits) / 2; // two mask bits a character
                    foundEscape = true;
                    break;
                }
            }
#endif
            if (!foundEscape) {
                while (i + k < n && !needsEscape(units[i + k])) {
                    out[k] = units[i + k];
                    ++k;
                }
            }
            m_size += k;
            i += k;
            if (i >= n)
                return;
            // Room for the reference and for the rest of the text.
            reserve(6 + n - i);
            switch (units[i]) {
            case u'&': put(u"&amp;"); break;
            case u'"': put(u"&quot;"); break;
            case u'\'': put(u"&#x27;"); break;
            case u'>': put(u"&gt;"); break;
            default: put(u"&lt;"); break;
            }
            ++i;
        }
    }
    QString take()
    {
        m_out.resize(m_size);
        return std::move(m_out);
    }

private:
    static bool needsEscape(char16_t c)
    {
        // Every character to escape sorts at or before ">", so most characters take one test.
        return c <= u'>' && (c == u'&' || c == u'"' || c == u'\'' || c == u'>' || c == u'<');
    }
    template <std::size_t N>
    void put(const char16_t (&reference)[N])
    {
        std::copy(reference, reference + N - 1, m_data + m_size);
        m_size += qsizetype(N - 1);
    }
    void reserve(qsizetype more)
    {
        if (m_size + more <= m_capacity)
            return;
        m_out.resize(std::max(m_capacity * 2, m_size + more));
        m_data = reinterpret_cast<char16_t*>(m_out.data());
        m_capacity = m_out.size();
    }

    QString m_out;
    char16_t* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0; // m_out's size, kept apart: asked before every piece written
};

} // namespace

namespace {

const LWHTMLTag::NameTable<LWHTMLTag::Info>& tagTable()
{
    using namespace LWHTMLTag;
    static const NameTable<Info> table = [] {
        std::vector<std::pair<QStringView, quint32>> traits;
        const auto add = [&traits](std::initializer_list<QStringView> names, quint32 trait) {
            for (QStringView name : names) {
                const auto known = std::find_if(
                    traits.begin(), traits.end(), [name](const auto& entry) { return entry.first == name; });
                if (known != traits.end())
                    known->second |= trait;
                else
                    traits.emplace_back(name, trait);
            }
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
        add({ u"img" }, Image);
        add({ u"span" }, Span);
        add({ u"div" }, Division);
        // Common names with none of these traits, so that their elements get a number too.
        add({ u"b", u"i", u"u", u"em", u"strong", u"sup", u"sub", u"font", u"small", u"s", u"strike", u"code",
                u"body", u"head" },
            0);
        std::vector<std::pair<QStringView, Info>> infos;
        for (const auto& [name, trait] : traits) {
            Q_ASSERT(infos.size() < 255);
            infos.emplace_back(name, Info { trait, quint8(infos.size() + 1) });
        }
        return NameTable<Info>(infos);
    }();
    return table;
}

} // namespace

LWHTMLTag::Info LWHTMLTag::info(QStringView tagName)
{
    return tagTable().value(tagName);
}

LWHTMLTag::Info LWHTMLTag::infoOfPackedName(PackedName name)
{
    return tagTable().valueOfPackedName(name);
}

LWHTMLFragment::LWHTMLFragment(QString source)
    : m_source(std::move(source))
    , m_root(makeNode(LWHTMLNode::Kind::Fragment))
{
    // Markup has about one attribute for every few dozen characters: room for them from the start
    // saves copying the store as it grows.
    m_attributes.reserve(std::size_t(m_source.size() / 32));
}

QStringView LWHTMLFragment::keep(QString text)
{
    // A deque never moves its strings, and a QString's characters never move with it either.
    return m_kept.emplace_back(std::move(text));
}


LWHTMLNode* LWHTMLFragment::createElement(QStringView tagName)
{
    return createElement(tagName, LWHTMLTag::info(tagName));
}



LWHTMLNode* LWHTMLFragment::createComment(QStringView text)
{
    LWHTMLNode* node = makeNode(LWHTMLNode::Kind::Comment);
    node->setView(text);
    return node;
}

// --- Attributes ------------------------------------------------------------------------------------

void LWHTMLFragment::appendAttribute(LWHTMLNode* element, QStringView name, QStringView value)
{
    if (element->m_attributeCount >= kMaxAttributesPerElement)
        return;
    if (!element->m_attributeCount)
        element->m_attributeBegin = quint32(m_attributes.size()); // fewer than 2^32: nodes are bounded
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
    // Cleaned markup is rarely longer than its source; growing past it costs one more copy.
    MarkupWriter out(m_source.size() + 64);
    // Walks the subtree without recursion: down to the first child, else on to the next sibling, else
    // up (closing elements) until a sibling is found.
    const LWHTMLNode* current = node->m_firstChild;
    while (current) {
        switch (current->m_kind) {
        case LWHTMLNode::Kind::Text:
            out.appendEscaped(current->view());
            break;
        case LWHTMLNode::Kind::Comment:
            out.append(u"<!--");
            out.append(current->view());
            out.append(u"-->");
            break;
        case LWHTMLNode::Kind::Element:
            out.append(u'<');
            out.append(current->view());
            for (const LWHTMLAttribute& attribute : attributes(current)) {
                out.append(u' ');
                out.append(attribute.name);
                out.append(u"=\"");
                out.appendEscaped(attribute.value);
                out.append(u'"');
            }
            out.append(u'>');
            if (current->m_firstChild) {
                current = current->m_firstChild;
                continue;
            }
            if (!(current->m_traits & LWHTMLTag::Void)) {
                out.append(u"</");
                out.append(current->view());
                out.append(u'>');
            }
            break;
        case LWHTMLNode::Kind::Fragment:
            break;
        }
        while (current && current != node && !current->m_nextSibling) {
            current = current->m_parent;
            if (current && current != node && current->isElement() && !(current->m_traits & LWHTMLTag::Void)) {
                out.append(u"</");
                out.append(current->view());
                out.append(u'>');
            }
        }
        current = (current && current != node) ? current->m_nextSibling : nullptr;
    }
    return out.take();
}
