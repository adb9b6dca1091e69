#include "LWHTMLFragmentParser.h"

#include "PMStringAdditions.h"

#include <QHash>
#include <algorithm>
#include <initializer_list>
#include <vector>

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

bool isOneOf(QStringView name, std::initializer_list<QStringView> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A browser's "special" block start tags that close an open paragraph.
bool closesParagraph(QStringView name)
{
    return isOneOf(name,
        { u"address", u"article", u"aside", u"blockquote", u"center", u"details", u"dialog", u"dir", u"div", u"dl",
            u"fieldset", u"figcaption", u"figure", u"footer", u"header", u"hgroup", u"main", u"menu", u"nav", u"ol",
            u"p", u"section", u"summary", u"ul", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"pre", u"listing",
            u"form", u"table", u"hr", u"xmp", u"plaintext", u"li", u"dd", u"dt" });
}

bool isHeading(QStringView name)
{
    return isOneOf(name, { u"h1", u"h2", u"h3", u"h4", u"h5", u"h6" });
}

bool isRawText(QStringView name)
{
    return isOneOf(name,
        { u"script", u"style", u"xmp", u"iframe", u"noembed", u"noframes", u"noscript", u"textarea", u"title" });
}

class Builder {
public:
    Builder(LWHTMLFragment& fragment)
        : m_fragment(fragment)
        , m_source(fragment.sourceView())
    {
        m_open.push_back(fragment.root());
    }

    bool truncated() const { return m_truncated; }

    void run()
    {
        const qsizetype n = m_source.size();
        qsizetype pos = 0;
        while (pos < n && !m_truncated) {
            const qsizetype lt = m_source.indexOf(u'<', pos);
            if (lt < 0) {
                addText(m_source.sliced(pos));
                break;
            }
            if (lt > pos)
                addText(m_source.sliced(pos, lt - pos));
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
                    addText(m_source.sliced(pos));
                    pos = n;
                } else
                    pos = bogusComment(pos + 2);
            } else if (c1 == u'!') {
                pos = m_source.sliced(pos).startsWith(u"<!--") ? comment(pos + 4) : bogusComment(pos + 2);
            } else if (c1 == u'?') {
                pos = bogusComment(pos + 1);
            } else {
                addText(m_source.sliced(pos, 1));
                pos += 1;
            }
        }
    }

private:
    QChar at(qsizetype i) const { return i < m_source.size() ? m_source.at(i) : QChar(); }

    bool roomForNode()
    {
        if (m_fragment.nodeCount() >= LWHTMLFragmentParser::kMaxNodes)
            m_truncated = true;
        return !m_truncated;
    }

    LWHTMLNode* current() const { return m_open.back(); }

    // A name in lower case: the source's own text when it has no upper-case letters.
    QStringView lowerCase(QStringView name)
    {
        if (std::none_of(name.begin(), name.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
            return name;
        QString lowered = name.toString();
        for (QChar& c : lowered) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        }
        return m_fragment.keep(std::move(lowered));
    }

    QStringView decoded(QStringView text)
    {
        if (!text.contains(u'&'))
            return text;
        return m_fragment.keep(pmStringByUnescapingHTML(text.toString()));
    }

    void addText(QStringView text)
    {
        if (text.isEmpty() || !roomForNode())
            return;
        m_fragment.appendChild(current(), m_fragment.createText(decoded(text)));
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
        qsizetype end = m_source.indexOf(u'>', from);
        if (end < 0)
            end = m_source.size();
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

    qsizetype nameEnd(qsizetype from) const
    {
        qsizetype i = from;
        while (i < m_source.size()) {
            const QChar c = m_source.at(i);
            if (isBlank(c) || c == u'/' || c == u'>')
                break;
            ++i;
        }
        return i;
    }

    qsizetype skipBlanksAndSlashes(qsizetype i) const
    {
        while (i < m_source.size() && (isBlank(m_source.at(i)) || m_source.at(i) == u'/'))
            ++i;
        return i;
    }

    qsizetype startTag(qsizetype lt)
    {
        const qsizetype nameStart = lt + 1;
        qsizetype i = nameEnd(nameStart);
        const QStringView name = lowerCase(m_source.sliced(nameStart, i - nameStart));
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
            const qsizetype attributeStart = i++;
            while (i < n && !isBlank(m_source.at(i)) && m_source.at(i) != u'/' && m_source.at(i) != u'>'
                && m_source.at(i) != u'=')
                ++i;
            const QStringView attributeName = m_source.sliced(attributeStart, i - attributeStart);
            while (i < n && isBlank(m_source.at(i)))
                ++i;
            QStringView value(u"");
            if (i < n && m_source.at(i) == u'=') {
                ++i;
                while (i < n && isBlank(m_source.at(i)))
                    ++i;
                if (i < n && (m_source.at(i) == u'"' || m_source.at(i) == u'\'')) {
                    const qsizetype close = m_source.indexOf(m_source.at(i), i + 1);
                    if (close < 0)
                        return n;
                    value = m_source.sliced(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    const qsizetype valueStart = i;
                    while (i < n && !isBlank(m_source.at(i)) && m_source.at(i) != u'>')
                        ++i;
                    value = m_source.sliced(valueStart, i - valueStart);
                }
            }
            addAttribute(lowerCase(attributeName), value);
        }
        openElement(name);
        return rawTextEnd(name, i);
    }

    void addAttribute(QStringView name, QStringView value)
    {
        // A browser keeps the first of attributes with the same name.
        if (m_attributes.size() >= std::size_t(LWHTMLFragmentParser::kMaxAttributes)
            || std::any_of(m_attributes.begin(), m_attributes.end(),
                [name](const LWHTMLAttribute& attribute) { return attribute.name == name; }))
            return;
        m_attributes.push_back({ name, value });
    }

    // The element of a start tag whose attributes are in m_attributes.
    void openElement(QStringView name)
    {
        m_lastElement = nullptr;
        // A second html or body start tag only adds attributes in a browser: nothing to build here.
        if ((name == u"html" || name == u"body") && m_openCounts.value(name) > 0)
            return;
        closeImpliedElements(name);
        if (!roomForNode())
            return;
        LWHTMLNode* element = m_fragment.createElement(name);
        for (const LWHTMLAttribute& attribute : m_attributes)
            m_fragment.appendAttribute(element, attribute.name, decoded(attribute.value));
        m_fragment.appendChild(current(), element);
        m_lastElement = element;
        if (!LWHTMLFragment::isVoidElementName(name) && !isRawText(name)
            && m_open.size() <= std::size_t(LWHTMLFragmentParser::kMaxDepth)) {
            m_open.push_back(element);
            ++m_openCounts[name];
        }
    }

    // After the start tag of a raw-text element: its text up to its end tag, as one text child.
    qsizetype rawTextEnd(QStringView name, qsizetype from)
    {
        if (!isRawText(name) || !m_lastElement || m_lastElement->name() != name)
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
            m_fragment.appendChild(m_lastElement, m_fragment.createText(replacesReferences ? decoded(text) : text));
        }
        return next;
    }

    qsizetype endTag(qsizetype lt)
    {
        const qsizetype nameStart = lt + 2;
        const qsizetype i = nameEnd(nameStart);
        const QStringView name = lowerCase(m_source.sliced(nameStart, i - nameStart));
        qsizetype close = m_source.indexOf(u'>', i);
        if (close < 0)
            return m_source.size(); // cut off inside the tag: dropped
        if (name == u"br") {
            m_attributes.clear();
            openElement(name);
        } else if (name != u"html" && name != u"body") {
            // Content after the end of the body still belongs to the body in a browser.
            popUntil(name);
        }
        return close + 1;
    }

    void pop()
    {
        LWHTMLNode* element = m_open.back();
        m_open.pop_back();
        auto count = m_openCounts.find(element->name());
        if (count != m_openCounts.end() && --count.value() == 0)
            m_openCounts.erase(count);
    }

    // Closes the nearest open element of that name and those opened inside it; nothing when none is open.
    void popUntil(QStringView name)
    {
        if (!m_openCounts.value(name))
            return;
        while (m_open.size() > 1) {
            const bool found = m_open.back()->name() == name;
            pop();
            if (found)
                return;
        }
    }

    // Closes the nearest open element with one of the names, unless an element with one of the
    // stopping names is opened after it.
    void closeNearest(std::initializer_list<QStringView> names, std::initializer_list<QStringView> stops)
    {
        if (std::none_of(names.begin(), names.end(), [this](QStringView name) { return m_openCounts.value(name); }))
            return;
        for (std::size_t i = m_open.size(); i-- > 1;) {
            const QStringView openName = m_open[i]->name();
            if (isOneOf(openName, names)) {
                while (m_open.size() > i)
                    pop();
                return;
            }
            if (isOneOf(openName, stops))
                return;
        }
    }

    void closeImpliedElements(QStringView name)
    {
        if (closesParagraph(name))
            closeNearest({ u"p" },
                { u"table", u"td", u"th", u"caption", u"button", u"object", u"marquee", u"applet", u"template",
                    u"html" });
        if (isHeading(name) && isHeading(current()->name()))
            pop();
        if (name == u"li")
            closeNearest({ u"li" }, { u"ul", u"ol", u"table", u"td", u"th" });
        else if (name == u"dd" || name == u"dt")
            closeNearest({ u"dd", u"dt" }, { u"dl", u"table", u"td", u"th" });
        else if (name == u"td" || name == u"th")
            closeNearest({ u"td", u"th" }, { u"tr", u"table" });
        else if (name == u"tr")
            closeNearest({ u"tr" }, { u"table" });
        else if (name == u"thead" || name == u"tbody" || name == u"tfoot")
            closeNearest({ u"thead", u"tbody", u"tfoot" }, { u"table" });
        else if (name == u"option" || name == u"optgroup")
            closeNearest({ u"option" }, { u"select" });
        else if (name == u"a")
            closeNearest({ u"a" }, {});
    }

    LWHTMLFragment& m_fragment;
    QStringView m_source;
    std::vector<LWHTMLNode*> m_open;
    QHash<QStringView, int> m_openCounts;
    std::vector<LWHTMLAttribute> m_attributes;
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
