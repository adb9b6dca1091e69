#include "LWHTMLFragmentParser.h"

#include "PMStringAdditions.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <bit>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// What the tag reader needs to know of an ASCII character, one look-up instead of a row of
// comparisons for each character of a name.
enum CharacterClass : quint8 {
    Blank = 1 << 0,
    Slash = 1 << 1,
    GreaterThan = 1 << 2,
    EqualsSign = 1 << 3,
    UpperCase = 1 << 4,
    NotPackable = 1 << 5, // U+0000, which a packed name cannot hold
    EndsTagName = Blank | Slash | GreaterThan,
    EndsAttributeName = Blank | Slash | GreaterThan | EqualsSign,
};
constexpr std::array<quint8, 128> kCharacterClasses = [] {
    std::array<quint8, 128> classes {};
    for (const char16_t blank : { u' ', u'\t', u'\n', u'\r', u'\f' })
        classes[blank] |= Blank;
    classes[u'/'] |= Slash;
    classes[u'>'] |= GreaterThan;
    classes[u'='] |= EqualsSign;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        classes[c] |= UpperCase;
    classes[0] |= NotPackable;
    return classes;
}();

// The character's classes; none for characters beyond ASCII.
quint8 classesOf(char16_t c)
{
    return c < 128 ? kCharacterClasses[c] : 0;
}

// The first `stop` in data[from, n) (n when there is none); `seen` becomes true when a `note` comes
// before it. Texts and attribute values make up most of any markup, so they are read eight
// characters at a time where the processor allows.
qsizetype scanTo(const char16_t* data, qsizetype from, qsizetype n, char16_t stop, char16_t note, bool& seen)
{
#if defined(__SSE2__)
    const __m128i stops = _mm_set1_epi16(short(stop));
    const __m128i notes = _mm_set1_epi16(short(note));
    for (; from + 8 <= n; from += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        const unsigned stopBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, stops)));
        const unsigned noteBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, notes)));
        if (stopBits) {
            const int at = std::countr_zero(stopBits); // two mask bits a character
            seen |= (noteBits & ((1u << at) - 1)) != 0;
            return from + at / 2;
        }
        seen |= noteBits != 0;
    }
#endif
    while (from < n && data[from] != stop) {
        seen |= data[from] == note;
        ++from;
    }
    return from;
}

// Names the parser itself looks for, made once.
constexpr QStringView kHtml = u"html";
constexpr QStringView kBody = u"body";
constexpr QStringView kBr = u"br";

// The same text; compared in place, since most names differ in length or in their first letters.
bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

class Builder {
public:
    Builder(LWHTMLFragment& fragment)
        : m_fragment(fragment)
        , m_source(fragment.sourceView())
        , m_data(m_source.utf16())
    {
        m_open.push_back(fragment.root());
    }

    bool truncated() const { return m_truncated; }

    void run()
    {
        const qsizetype n = m_source.size();
        qsizetype pos = 0;
        while (pos < n && !m_truncated) {
            // One scan finds the next tag and notes whether the text before it holds references.
            bool hasReference = false;
            const qsizetype lt = scanTo(m_data, pos, n, u'<', u'&', hasReference);
            if (lt > pos)
                addText(m_source.sliced(pos, lt - pos), hasReference);
            if (lt >= n)
                break;
            pos = lt;
            const QChar c1 = at(pos + 1);
            if (isAsciiLetter(c1)) {
                pos = startTag(pos);
            } else if (c1 == u'/') {
                const QChar c2 = at(pos + 2);
                if (isAsciiLetter(c2))
                    pos = endTag(pos);
                else if (c2 == u'>')
                    pos += 3;
                else if (pos + 2 >= n) {
                    addText(m_source.sliced(pos), false);
                    pos = n;
                } else
                    pos = bogusComment(pos + 2);
            } else if (c1 == u'!') {
                pos = m_source.sliced(pos).startsWith(u"<!--") ? comment(pos + 4) : bogusComment(pos + 2);
            } else if (c1 == u'?') {
                pos = bogusComment(pos + 1);
            } else {
                addText(m_source.sliced(pos, 1), false);
                pos += 1;
            }
        }
    }

private:
    QChar at(qsizetype i) const { return i < m_source.size() ? m_source.at(i) : QChar(); }

    // The first `unit` at or after `from`; the end of the source when there is none.
    qsizetype find(char16_t unit, qsizetype from) const
    {
        const qsizetype n = m_source.size();
        while (from < n && m_data[from] != unit)
            ++from;
        return from;
    }

    bool roomForNode()
    {
        if (m_fragment.nodeCount() >= LWHTMLFragmentParser::kMaxNodes)
            m_truncated = true;
        return !m_truncated;
    }

    LWHTMLNode* current() const { return m_open.back(); }

    // A name in lower case: the source's own text when it has no upper-case letters (which the scan
    // that found the name has noted).
    QStringView lowerCase(QStringView name, bool hasUpperCase) { return hasUpperCase ? lowered(name) : name; }
    QStringView lowered(QStringView name)
    {
        QString lowered = name.toString();
        for (QChar& c : lowered) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        }
        return m_fragment.keep(std::move(lowered));
    }

    // The text with its character references replaced, for text known to hold an "&". Short texts
    // with references repeat in most markup (a "&nbsp;" in every empty paragraph of office
    // documents): each is decoded once.
    QStringView decoded(QStringView text)
    {
        if (text.size() > kMaxRememberedDecodingLength)
            return m_fragment.keep(pmStringByUnescapingHTML(text.toString()));
        const auto known = m_decodedTexts.constFind(text);
        if (known != m_decodedTexts.cend())
            return *known;
        const QStringView result = m_fragment.keep(pmStringByUnescapingHTML(text.toString()));
        m_decodedTexts.insert(text, result);
        return result;
    }

    void addText(QStringView text, bool hasReference)
    {
        if (text.isEmpty() || !roomForNode())
            return;
        m_fragment.appendChild(current(), m_fragment.createText(hasReference ? decoded(text) : text));
    }

    qsizetype comment(qsizetype from)
    {
        // "<!-->" and "<!--->" end at once, as in a browser.
        const qsizetype emptyEnd = at(from) == u'>' ? from + 1 : (at(from) == u'-' && at(from + 1) == u'>') ? from + 2 : 0;
        if (emptyEnd) {
            addComment({});
            return emptyEnd;
        }
        const qsizetype end = m_source.indexOf(u"-->", from);
        if (end < 0) {
            addComment(m_source.sliced(from));
            return m_source.size();
        }
        addComment(m_source.sliced(from, end - from));
        return end + 3;
    }

    qsizetype bogusComment(qsizetype from)
    {
        const qsizetype end = find(u'>', from);
        const QStringView text = m_source.sliced(from, end - from);
        if (!text.startsWith(u"doctype", Qt::CaseInsensitive))
            addComment(text);
        return std::min(end + 1, m_source.size());
    }

    void addComment(QStringView text)
    {
        if (roomForNode())
            m_fragment.appendChild(current(), m_fragment.createComment(text));
    }

    // The end of a tag name that begins at `from`. Notes whether it has upper-case letters and
    // packs its lower-case form as it goes (0 when it does not fit), so that its traits need no
    // further pass over it.
    qsizetype nameEnd(qsizetype from, bool& hasUpperCase, LWHTMLTag::PackedName& packed) const
    {
        const qsizetype n = m_source.size();
        qsizetype i = from;
        quint8 seen = 0; // the classes of the name's characters
        bool beyondAscii = false;
        LWHTMLTag::PackedName key = 0; // the name's last characters; all of it for a short name
        for (; i < n; ++i) {
            char16_t c = m_data[i];
            const quint8 classes = classesOf(c);
            if (classes & EndsTagName)
                break;
            seen |= classes;
            beyondAscii |= c > 0x7f;
            if (classes & UpperCase)
                c += u'a' - u'A';
            key = (key << 8) | c;
        }
        hasUpperCase = seen & UpperCase;
        const bool packable = i - from <= LWHTMLTag::kMaxPackedLength && !beyondAscii && !(seen & NotPackable);
        packed = packable ? key : 0;
        return i;
    }

    qsizetype skipBlanksAndSlashes(qsizetype i) const
    {
        while (i < m_source.size() && (classesOf(m_data[i]) & (Blank | Slash)))
            ++i;
        return i;
    }

    qsizetype startTag(qsizetype lt)
    {
        const qsizetype nameStart = lt + 1;
        bool hasUpperCase = false;
        LWHTMLTag::PackedName packed = 0;
        qsizetype i = nameEnd(nameStart, hasUpperCase, packed);
        const QStringView name = lowerCase(m_source.sliced(nameStart, i - nameStart), hasUpperCase);
        m_attributes.clear();
        const qsizetype n = m_source.size();
        while (true) {
            i = skipBlanksAndSlashes(i);
            if (i >= n)
                return n; // cut off inside the tag: a browser drops the tag
            if (m_source.at(i) == u'>') {
                ++i;
                break;
            }
            // An attribute name may begin with "=".
            const qsizetype attributeStart = i;
            quint8 nameClasses = classesOf(m_data[i]);
            ++i;
            while (i < n) {
                const quint8 classes = classesOf(m_data[i]);
                if (classes & EndsAttributeName)
                    break;
                nameClasses |= classes;
                ++i;
            }
            const bool nameHasUpperCase = nameClasses & UpperCase;
            const QStringView attributeName = m_source.sliced(attributeStart, i - attributeStart);
            while (i < n && isBlank(m_data[i]))
                ++i;
            QStringView value(u"");
            bool valueHasReference = false;
            if (i < n && m_data[i] == u'=') {
                ++i;
                while (i < n && isBlank(m_data[i]))
                    ++i;
                if (i < n && (m_data[i] == u'"' || m_data[i] == u'\'')) {
                    const char16_t quote = m_data[i];
                    const qsizetype close = scanTo(m_data, i + 1, n, quote, u'&', valueHasReference);
                    if (close >= n)
                        return n;
                    value = m_source.sliced(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    const qsizetype valueStart = i;
                    while (i < n && !isBlank(m_data[i]) && m_data[i] != u'>') {
                        valueHasReference |= m_data[i] == u'&';
                        ++i;
                    }
                    value = m_source.sliced(valueStart, i - valueStart);
                }
            }
            addAttribute(lowerCase(attributeName, nameHasUpperCase), value, valueHasReference);
        }
        openElement(name, packed ? LWHTMLTag::infoOfPackedName(packed) : LWHTMLTag::info(name));
        return rawTextEnd(name, i);
    }

    void addAttribute(QStringView name, QStringView value, bool hasReference)
    {
        // A browser keeps the first of attributes with the same name.
        if (m_attributes.size() >= std::size_t(LWHTMLFragmentParser::kMaxAttributes)
            || std::any_of(m_attributes.begin(), m_attributes.end(),
                [name](const PendingAttribute& attribute) { return sameText(attribute.name, name); }))
            return;
        m_attributes.push_back({ name, value, hasReference });
    }

    // The element of a start tag whose attributes are in m_attributes.
    void openElement(QStringView name, LWHTMLTag::Info info)
    {
        m_lastElement = nullptr;
        // A second html or body start tag only adds attributes in a browser: nothing to build here.
        if ((sameText(name, kHtml) || sameText(name, kBody)) && isOpen(name))
            return;
        const quint32 traits = info.traits;
        closeImpliedElements(traits);
        if (!roomForNode())
            return;
        LWHTMLNode* element = m_fragment.createElement(name, info);
        for (const PendingAttribute& attribute : m_attributes)
            m_fragment.appendAttribute(
                element, attribute.name, attribute.hasReference ? decoded(attribute.value) : attribute.value);
        m_fragment.appendChild(current(), element);
        m_lastElement = element;
        if (!(traits & (LWHTMLTag::Void | LWHTMLTag::RawText))
            && m_open.size() <= std::size_t(LWHTMLFragmentParser::kMaxDepth))
            push(element);
    }

    // After the start tag of a raw-text element: its text up to its end tag, as one text child.
    qsizetype rawTextEnd(QStringView name, qsizetype from)
    {
        if (!m_lastElement || !(m_lastElement->tagTraits() & LWHTMLTag::RawText) || !sameText(m_lastElement->name(), name))
            return from;
        const qsizetype n = m_source.size();
        qsizetype search = from;
        qsizetype end = n;
        qsizetype next = n;
        while (true) {
            const qsizetype candidate = m_source.indexOf(u"</", search);
            if (candidate < 0)
                break;
            const qsizetype afterName = candidate + 2 + name.size();
            if (m_source.sliced(candidate + 2).startsWith(name, Qt::CaseInsensitive)
                && (afterName >= n || isBlank(m_source.at(afterName)) || m_source.at(afterName) == u'/'
                    || m_source.at(afterName) == u'>')) {
                end = candidate;
                const qsizetype close = m_source.indexOf(u'>', afterName);
                next = close < 0 ? n : close + 1;
                break;
            }
            search = candidate + 2;
        }
        const QStringView text = m_source.sliced(from, end - from);
        if (!text.isEmpty() && roomForNode()) {
            const bool replacesReferences = name == u"title" || name == u"textarea";
            m_fragment.appendChild(m_lastElement,
                m_fragment.createText(replacesReferences && text.contains(u'&') ? decoded(text) : text));
        }
        return next;
    }

    qsizetype endTag(qsizetype lt)
    {
        const qsizetype nameStart = lt + 2;
        bool hasUpperCase = false;
        LWHTMLTag::PackedName packed = 0;
        const qsizetype i = nameEnd(nameStart, hasUpperCase, packed);
        const QStringView name = lowerCase(m_source.sliced(nameStart, i - nameStart), hasUpperCase);
        const qsizetype close = find(u'>', i);
        if (close >= m_source.size())
            return m_source.size(); // cut off inside the tag: dropped
        if (sameText(name, kBr)) {
            m_attributes.clear();
            openElement(name, LWHTMLTag::info(name));
        } else if (!sameText(name, kHtml) && !sameText(name, kBody)) {
            // Content after the end of the body still belongs to the body in a browser.
            popUntil(name);
        }
        return close + 1;
    }

    void push(LWHTMLNode* element)
    {
        m_open.push_back(element);
        for (quint32 traits = element->tagTraits(); traits; traits &= traits - 1)
            ++m_openTraits[std::countr_zero(traits)];
    }

    void pop()
    {
        const LWHTMLNode* element = m_open.back();
        m_open.pop_back();
        for (quint32 traits = element->tagTraits(); traits; traits &= traits - 1)
            --m_openTraits[std::countr_zero(traits)];
    }

    bool isOpen(QStringView name) const
    {
        return std::any_of(
            m_open.begin() + 1, m_open.end(), [name](const LWHTMLNode* node) { return sameText(node->name(), name); });
    }

    // Closes the nearest open element of that name and those opened inside it; nothing when none is
    // open. (At most kMaxDepth elements are open, which bounds the search.)
    void popUntil(QStringView name)
    {
        for (std::size_t i = m_open.size(); i-- > 1;) {
            if (sameText(m_open[i]->name(), name)) {
                while (m_open.size() > i)
                    pop();
                return;
            }
        }
    }

    // Closes the nearest open element with one of the traits `match`, unless an element with one of the
    // traits `stop` is open inside it.
    void closeNearest(quint32 match, quint32 stop)
    {
        bool anyOpen = false;
        for (quint32 traits = match; traits; traits &= traits - 1)
            anyOpen = anyOpen || m_openTraits[std::countr_zero(traits)] > 0;
        if (!anyOpen)
            return;
        for (std::size_t i = m_open.size(); i-- > 1;) {
            const quint32 traits = m_open[i]->tagTraits();
            if (traits & match) {
                while (m_open.size() > i)
                    pop();
                return;
            }
            if (traits & stop)
                return;
        }
    }

    void closeImpliedElements(quint32 traits)
    {
        using namespace LWHTMLTag;
        if (traits & ClosesParagraph)
            closeNearest(Paragraph, ParagraphScope);
        if ((traits & Heading) && (current()->tagTraits() & Heading))
            pop();
        if (traits & ListItem)
            closeNearest(ListItem, List | Table | Cell);
        else if (traits & DefinitionItem)
            closeNearest(DefinitionItem, DefinitionList | Table | Cell);
        else if (traits & Cell)
            closeNearest(Cell, Row | Table);
        else if (traits & Row)
            closeNearest(Row, Table);
        else if (traits & TableSection)
            closeNearest(TableSection, Table);
        else if (traits & Option)
            closeNearest(Option, Select);
        else if (traits & Anchor)
            closeNearest(Anchor, 0);
    }

    // An attribute of the start tag being read.
    struct PendingAttribute {
        QStringView name;
        QStringView value;
        bool hasReference; // holds an "&"
    };

    static constexpr qsizetype kMaxRememberedDecodingLength = 32;

    LWHTMLFragment& m_fragment;
    QStringView m_source;
    const char16_t* m_data;
    std::vector<LWHTMLNode*> m_open;
    // How many open elements have each trait (by bit number).
    std::array<int, 32> m_openTraits {};
    std::vector<PendingAttribute> m_attributes;
    // Decoded short texts by their source text (views into the source, so at most one entry for
    // every place in it).
    QHash<QStringView, QStringView> m_decodedTexts;
    LWHTMLNode* m_lastElement = nullptr;
    bool m_truncated = false;
};

bool isBlankText(const LWHTMLNode* node)
{
    if (node->kind() != LWHTMLNode::Kind::Text)
        return false;
    const QStringView text = node->text();
    return std::all_of(text.begin(), text.end(), isBlank);
}

} // namespace

std::unique_ptr<LWHTMLFragment> LWHTMLFragmentParser::parse(const QString& html, bool* truncated)
{
    auto fragment = std::make_unique<LWHTMLFragment>(html);
    Builder builder(*fragment);
    builder.run();
    if (truncated)
        *truncated = builder.truncated();
    return fragment;
}

void LWHTMLFragmentParser::reduceToBodyContent(LWHTMLFragment& fragment)
{
    LWHTMLNode* root = fragment.root();
    LWHTMLNode* body = nullptr;
    QList<LWHTMLNode*> heads;
    QList<LWHTMLNode*> htmls;
    for (LWHTMLNode* node = root->firstChild(); node; node = LWHTMLFragment::nextInPreOrder(node, root)) {
        if (node->isElement(u"body")) {
            body = node;
            break;
        }
        if (node->isElement(u"head"))
            heads << node;
        else if (node->isElement(u"html"))
            htmls << node;
    }
    if (body) {
        while (LWHTMLNode* child = root->firstChild())
            fragment.remove(child);
        fragment.moveChildren(body, root);
    } else {
        for (LWHTMLNode* head : heads)
            fragment.remove(head);
        for (LWHTMLNode* html : htmls) {
            if (html->parent()) {
                fragment.moveChildrenBefore(html);
                fragment.remove(html);
            }
        }
    }
    while (root->firstChild() && isBlankText(root->firstChild()))
        fragment.remove(root->firstChild());
    while (root->lastChild() && isBlankText(root->lastChild()))
        fragment.remove(root->lastChild());
}
