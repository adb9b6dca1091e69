/*
 * Cleans card HTML and points its image links at the open document, by two separate routes.
 * filteredCardHTML() parses a card into a tree, lets Filter remove, unwrap or strip its nodes in
 * place, and writes the tree out again. rewriteAttachmentLinks() instead scans the text of a whole
 * page and splices in new attribute values, so the characters around them stay exactly as written.
 * Both ask LWCardImageSupport for the new link. The element and attribute rules come from
 * removedElements() and removedAttributes(), which are turned into lookup tables on first use.
 */
#include "LWCardPageHTMLFilter.h"

#include "LWCardImageSupport.h"
#include "LWHTMLFragmentParser.h"
#include "PMStringAdditions.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Remove drops an element with its content; Unwrap drops only the tags and leaves the children in
// its place.
enum class ElementAction { Keep, Remove, Unwrap };

bool isAsciiLetter(char16_t u)
{
    // Tag names and URL schemes start with ASCII letters, so QChar::isLetter(), which also accepts
    // letters such as "é", would be too wide.
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isAsciiDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

// Names such as "h1" and "x-card" pass, "o:p" does not; actionForElement() unwraps elements that
// fail here, so their text survives.
bool isPlainElementName(QStringView name)
{
    if (name.isEmpty() || !isAsciiLetter(name.front().unicode()))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return isAsciiLetter(u) || isAsciiDigit(u) || u == u'-';
    });
}

// Wider than the element rule: "xlink:href" and "_x" pass. Attributes that fail are removed by
// cleanAttributes().
bool isPlainAttributeName(QStringView name)
{
    if (name.isEmpty())
        return false;
    const char16_t first = name.front().unicode();
    if (!isAsciiLetter(first) && first != u'_')
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return isAsciiLetter(u) || isAsciiDigit(u) || u == u'-' || u == u'_' || u == u'.' || u == u':';
    });
}

ElementAction actionForElement(const LWHTMLNode* element)
{
    // Built once, on the first call. The views in the table point at literals and at the static
    // list of removedElements(), so the strings they refer to outlive it.
    static const LWHTMLTag::NameTable<ElementAction> actions = [] {
        std::vector<std::pair<QStringView, ElementAction>> table;
        for (const QString& name : LWCardPageHTMLFilter::removedElements())
            table.emplace_back(name, ElementAction::Remove);
        for (QStringView name : { u"form", u"html", u"head", u"body" })
            table.emplace_back(name, ElementAction::Unwrap);
        return LWHTMLTag::NameTable<ElementAction>(table);
    }();
    const QStringView name = element->name();
    if (!isPlainElementName(name))
        return ElementAction::Unwrap;
    return actions.value(name, ElementAction::Keep);
}

// Attributes whose value a browser reads as a URL.
bool isURLAttribute(QStringView name)
{
    static const LWHTMLTag::NameTable<bool> names = [] {
        std::vector<std::pair<QStringView, bool>> table;
        for (QStringView attribute : { u"href", u"src", u"xlink:href", u"background", u"poster", u"data", u"codebase",
                 u"cite", u"longdesc", u"lowsrc", u"dynsrc", u"action", u"formaction", u"manifest", u"usemap",
                 u"profile", u"classid", u"archive", u"icon" })
            table.emplace_back(attribute, true);
        return LWHTMLTag::NameTable<bool>(table);
    }();
    return names.value(name, false);
}

bool isRemovedAttribute(QStringView name)
{
    static const LWHTMLTag::NameTable<bool> names = [] {
        std::vector<std::pair<QStringView, bool>> table;
        for (const QString& attribute : LWCardPageHTMLFilter::removedAttributes())
            table.emplace_back(attribute, true);
        return LWHTMLTag::NameTable<bool>(table);
    }();
    return names.value(name, false);
}

// Whether a URL attribute may stay on the element.
bool isAcceptableURL(const LWHTMLNode* element, QStringView name, QStringView value)
{
    const QString scheme = LWCardPageHTMLFilter::_schemeOfURL(value);
    // _schemeOfURL() answers in lower case and without tabs or line breaks, so "Java\nScript:" is
    // recognised here as well.
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("vbscript"))
        return false;
    const bool isImageSource = (element->tagTraits() & LWHTMLTag::Image) && name == u"src";
    if (scheme == QLatin1String("data")) {
        if (!isImageSource)
            return false;
        // A scheme was found, so the value contains a colon and indexOf() cannot answer -1. What
        // follows must name an image type: "data:image/png" stays, "data:text/html" goes.
        const QStringView rest = value.sliced(value.indexOf(u':') + 1).trimmed();
        return rest.startsWith(u"image/", Qt::CaseInsensitive);
    }
    // A plain href is held to this short list, plus relative links, which have no scheme. Other
    // URL attributes keep any scheme not refused above; that is how a "card-attachment:" source of
    // an image lasts until cleanAttributes() rewrites it.
    if (name == u"href")
        return scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("mailto");
    return true;
}

// Holds references only, so a Filter must not outlive the fragment and the identifier it was made
// with.
struct Filter {
    LWHTMLFragment& fragment;
    const std::optional<QString>& transientIdentifier;

    void cleanAttributes(LWHTMLNode* element)
    {
        const bool isImage = element->tagTraits() & LWHTMLTag::Image;
        std::size_t index = 0;
        // The size is read again on each pass because removals shrink the list. After a removal
        // `index` stays put: with three attributes, removing number 1 moves number 2 into its
        // place.
        while (index < fragment.attributes(element).size()) {
            const LWHTMLAttribute attribute = fragment.attributes(element)[index];
            const QStringView name = attribute.name;
            // Event handlers such as onclick are caught by their "on" prefix, so no list of them
            // has to be maintained.
            bool keep = isPlainAttributeName(name) && !name.startsWith(u"on") && !isRemovedAttribute(name);
            if (keep && isURLAttribute(name))
                keep = isAcceptableURL(element, name, attribute.value);
            if (!keep) {
                fragment.removeAttribute(element, index);
                continue;
            }
            if (isImage && transientIdentifier && name == u"src") {
                const QString source = attribute.value.trimmed().toString();
                const std::optional<QString> rewritten
                    = LWCardImageSupport::modifyResourceRequestIfLoadingCardImage(source, transientIdentifier);
                // `rewritten` ends with this block, so the attribute is given the text that
                // fragment.keep() returns and not a view of the local string. A link that did not
                // change is left alone, surrounding spaces included.
                if (rewritten && *rewritten != source)
                    fragment.setAttributeValue(element, index, fragment.keep(*rewritten));
            }
            ++index;
        }
    }

    void cleanChildren(LWHTMLNode* parent)
    {
        for (LWHTMLNode* child = parent->firstChild(); child;) {
            // Read before the child is touched, since a removed child can no longer lead to its
            // sibling.
            LWHTMLNode* next = child->nextSibling();
            switch (child->kind()) {
            case LWHTMLNode::Kind::Comment:
                fragment.remove(child);
                break;
            case LWHTMLNode::Kind::Element:
                switch (actionForElement(child)) {
                case ElementAction::Remove:
                    fragment.remove(child);
                    break;
                case ElementAction::Unwrap:
                    // Its children take its place and are looked at in turn, each once.
                    if (LWHTMLNode* first = child->firstChild()) {
                        // The children must move out before the element is removed, or they would
                        // go with it.
                        fragment.moveChildrenBefore(child);
                        // In "<form><b>x</b></form><i>y</i>" the walk continues with b, now a
                        // sibling, and reaches i after it.
                        next = first;
                    }
                    fragment.remove(child);
                    break;
                case ElementAction::Keep:
                    cleanAttributes(child);
                    // Only kept elements add a level of recursion; the children of an unwrapped
                    // element are handled by this same loop.
                    cleanChildren(child);
                    break;
                }
                break;
            case LWHTMLNode::Kind::Text:
            case LWHTMLNode::Kind::Fragment:
                break;
            }
            child = next;
        }
    }
};

// --- The rewrite of whole pages ---------------------------------------------------------------------

bool isSpace(QChar c)
{
    // These five are the white space of HTML syntax. QChar::isSpace() also takes characters such
    // as the no-break space and would split tags where a browser does not.
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

// Positions refer to the page text; the end is exclusive and quotes are left out. In <img src="a">
// the value of src runs from 10 to 11.
struct AttributeRange {
    QStringView name;
    qsizetype valueStart = -1; // -1: no value
    qsizetype valueEnd = -1;
    bool quoted = false;
};

// Elements whose content a browser reads as text up to their end tag.
bool isRawTextElement(QStringView name)
{
    for (QStringView rawText : { u"script", u"style", u"textarea", u"title", u"xmp", u"iframe", u"noembed",
             u"noframes", u"noscript" }) {
        if (name.compare(rawText, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString attributeText(QStringView html, const AttributeRange& attribute)
{
    // Needs an attribute with a value, since a start of -1 cannot be sliced; find() in
    // rewriteAttachmentLinks() returns only such attributes.
    const QStringView raw = html.sliced(attribute.valueStart, attribute.valueEnd - attribute.valueStart);
    return raw.contains(u'&') ? pmStringByUnescapingHTML(raw.toString()) : raw.toString();
}

} // namespace

const QStringList& LWCardPageHTMLFilter::removedElements()
{
    static const QStringList names = { QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("meta"),
        QStringLiteral("base"), QStringLiteral("link"), QStringLiteral("object"), QStringLiteral("embed"),
        QStringLiteral("applet"), QStringLiteral("param"), QStringLiteral("iframe"), QStringLiteral("frame"),
        QStringLiteral("frameset"), QStringLiteral("portal"), QStringLiteral("noscript"), QStringLiteral("noembed"),
        QStringLiteral("noframes"), QStringLiteral("template"), QStringLiteral("svg"), QStringLiteral("math"),
        QStringLiteral("title"), QStringLiteral("xmp"), QStringLiteral("plaintext") };
    return names;
}

const QStringList& LWCardPageHTMLFilter::removedAttributes()
{
    // isAcceptableURL() judges one URL per value, so attributes that hold lists of them, such as
    // srcset and ping, are removed instead of checked.
    static const QStringList names = { QStringLiteral("id"), QStringLiteral("contenteditable"),
        QStringLiteral("autofocus"), QStringLiteral("srcdoc"), QStringLiteral("srcset"),
        QStringLiteral("imagesrcset"), QStringLiteral("formaction"), QStringLiteral("action"), QStringLiteral("ping"),
        QStringLiteral("http-equiv"), QStringLiteral("is") };
    return names;
}

QString LWCardPageHTMLFilter::_schemeOfURL(QStringView url)
{
    qsizetype i = 0;
    // Browsers ignore leading spaces and control characters in a URL, so they must not hide the
    // scheme.
    while (i < url.size() && url.at(i).unicode() <= 0x20)
        ++i;
    QString scheme;
    for (; i < url.size(); ++i) {
        const char16_t u = url.at(i).unicode();
        // Browsers also drop tabs and line breaks inside a URL: "java\tscript:x" still has the
        // scheme "javascript".
        if (u == u'\t' || u == u'\n' || u == u'\r')
            continue;
        if (u == u':')
            return scheme.isEmpty() ? QString() : scheme;
        // Digits, "+", "-" and "." count only after a first letter. Any other character, such as
        // the slash in "img/a:b.png", shows that the later colon belongs to a path and that there
        // is no scheme.
        const bool allowed
            = isAsciiLetter(u) || (!scheme.isEmpty() && (isAsciiDigit(u) || u == u'+' || u == u'-' || u == u'.'));
        if (!allowed)
            return QString();
        scheme += QChar(u).toLower();
    }
    return QString();
}

QString LWCardPageHTMLFilter::filteredCardHTML(const QString& html, const std::optional<QString>& transientIdentifier)
{
    // Text without "<" has no elements to clean, so it skips the parser and comes back exactly as
    // written.
    if (!html.contains(u'<'))
        return html;
    std::unique_ptr<LWHTMLFragment> fragment = LWHTMLFragmentParser::parse(html);
    Filter filter { *fragment, transientIdentifier };
    filter.cleanChildren(fragment->root());
    return fragment->html(fragment->root());
}

QString LWCardPageHTMLFilter::rewriteAttachmentLinks(
    const QString& html, const std::optional<QString>& transientIdentifier)
{
    if (!transientIdentifier || !html.contains(kLWCardAttachmentProtocolScheme))
        return html;
    const QStringView text(html);
    const qsizetype n = text.size();
    QString result;
    qsizetype copiedUpTo = 0;
    // Copies the untouched text since the previous replacement, then the new value. Calls must
    // therefore come in page order, which holds because the scan runs forward and replaces at most
    // one value per tag. An unquoted value gains quotes: src=x becomes src="y".
    const auto replaceValue = [&](const AttributeRange& attribute, const QString& newValue) {
        result += text.sliced(copiedUpTo, attribute.valueStart - copiedUpTo);
        const QString escaped = pmStringByEscapingHTML(newValue);
        result += attribute.quoted ? escaped : QLatin1Char('"') + escaped + QLatin1Char('"');
        copiedUpTo = attribute.valueEnd;
    };

    std::vector<AttributeRange> attributes;
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype lt = text.indexOf(u'<', pos);
        if (lt < 0 || lt + 1 >= n)
            break;
        const QChar next = text.at(lt + 1);
        if (next == u'!') {
            if (text.sliced(lt).startsWith(u"<!--")) {
                // A browser also ends a comment at "--!>"; whichever comes first.
                const qsizetype end = text.indexOf(u"-->", lt + 4);
                const qsizetype bangEnd = text.indexOf(u"--!>", lt + 4);
                // An unclosed comment hides the rest of the page; leaving the loop lets the final
                // append copy it unchanged.
                if (end < 0 && bangEnd < 0)
                    break;
                pos = (bangEnd >= 0 && (end < 0 || bangEnd < end)) ? bangEnd + 4 : end + 3;
            } else {
                const qsizetype end = text.indexOf(u'>', lt + 2);
                if (end < 0)
                    break;
                pos = end + 1;
            }
            continue;
        }
        if (next == u'?' || next == u'/') {
            const qsizetype end = text.indexOf(u'>', lt + 2);
            if (end < 0)
                break;
            pos = end + 1;
            continue;
        }
        if (!isAsciiLetter(next.unicode())) {
            // This "<" is plain text, as in "a < b". Moving on by one character keeps a tag right
            // behind it in view, as in "<<img".
            pos = lt + 1;
            continue;
        }
        // A start tag: its name, then its attributes.
        qsizetype i = lt + 1;
        while (i < n && !isSpace(text.at(i)) && text.at(i) != u'/' && text.at(i) != u'>')
            ++i;
        const QStringView tagName = text.sliced(lt + 1, i - lt - 1);
        attributes.clear();
        while (i < n && text.at(i) != u'>') {
            // A slash only separates here, so <img/src=a> is read like <img src=a>, and the slash
            // of "/>" is skipped.
            if (isSpace(text.at(i)) || text.at(i) == u'/') {
                ++i;
                continue;
            }
            const qsizetype nameStart = i;
            ++i; // a name may begin with "="
            while (i < n && !isSpace(text.at(i)) && text.at(i) != u'/' && text.at(i) != u'>' && text.at(i) != u'=')
                ++i;
            AttributeRange attribute;
            attribute.name = text.sliced(nameStart, i - nameStart);
            // `j` looks ahead while `i` stays at the end of the name. In <img alt src="a"> no "="
            // follows alt, so alt is stored without a value and scanning resumes before src.
            qsizetype j = i;
            while (j < n && isSpace(text.at(j)))
                ++j;
            if (j < n && text.at(j) == u'=') {
                ++j;
                while (j < n && isSpace(text.at(j)))
                    ++j;
                if (j < n && (text.at(j) == u'"' || text.at(j) == u'\'')) {
                    const QChar quote = text.at(j);
                    const qsizetype close = text.indexOf(quote, j + 1);
                    attribute.quoted = true;
                    attribute.valueStart = j + 1;
                    // An unclosed quote makes the rest of the page the value, so nothing after it
                    // is read as a tag.
                    attribute.valueEnd = close < 0 ? n : close;
                    i = close < 0 ? n : close + 1;
                } else {
                    qsizetype end = j;
                    while (end < n && !isSpace(text.at(end)) && text.at(end) != u'>')
                        ++end;
                    attribute.valueStart = j;
                    attribute.valueEnd = end;
                    i = end;
                }
            }
            attributes.push_back(attribute);
        }
        pos = i < n ? i + 1 : n;

        // A browser keeps the first of attributes with the same name.
        const auto find = [&](QStringView name) -> const AttributeRange* {
            for (const AttributeRange& attribute : attributes) {
                // The search stops at the first match even if it has no value: <img src src="a">
                // gives nullptr, not the second src.
                if (attribute.name.compare(name, Qt::CaseInsensitive) == 0)
                    return attribute.valueStart >= 0 ? &attribute : nullptr;
            }
            return nullptr;
        };
        if (tagName.compare(u"img", Qt::CaseInsensitive) == 0) {
            if (const AttributeRange* source = find(u"src")) {
                // The value is decoded before the link is examined, because replaceValue() escapes
                // it again; a file name with "&amp;" would otherwise be escaped twice.
                const QString value = attributeText(text, *source).trimmed();
                const std::optional<QString> rewritten
                    = LWCardImageSupport::modifyResourceRequestIfLoadingCardImage(value, transientIdentifier);
                if (rewritten && *rewritten != value)
                    replaceValue(*source, *rewritten);
            }
        } else if (const AttributeRange* id = find(u"id");
                   id && attributeText(text, *id) == QLatin1String("cover-icon-container")) {
            if (const AttributeRange* style = find(u"style")) {
                // Group 1 is the link alone, without "url(" and ")". Quotes are excluded, so a
                // link written as url('...') does not match and stays as it is.
                static const QRegularExpression link(QStringLiteral("url\\((card-attachment:[^)'\"\\s]*)\\)"));
                const QString value = attributeText(text, *style);
                QString rewrittenStyle;
                qsizetype styleCopied = 0;
                for (auto it = link.globalMatch(value); it.hasNext();) {
                    const QRegularExpressionMatch match = it.next();
                    // Same splicing as in replaceValue(), but the positions count within the
                    // decoded style, not within the page.
                    rewrittenStyle += QStringView(value).sliced(styleCopied, match.capturedStart(1) - styleCopied);
                    rewrittenStyle += LWCardImageSupport::modifyResourceRequestIfLoadingCardImage(
                        match.captured(1), transientIdentifier)
                                          .value_or(match.captured(1));
                    styleCopied = match.capturedEnd(1);
                }
                // A captured link begins after "url(", so its end is above 0; 0 means that nothing
                // matched and the attribute keeps its original spelling.
                if (styleCopied > 0) {
                    rewrittenStyle += QStringView(value).sliced(styleCopied);
                    replaceValue(*style, rewrittenStyle);
                }
            }
        }
        if (isRawTextElement(tagName)) {
            // Its content is text up to its end tag.
            const QString endTag = QStringLiteral("</") + tagName.toString();
            const qsizetype end = text.indexOf(endTag, pos, Qt::CaseInsensitive);
            // The position stays on the "<" of the end tag, which the next round skips as an
            // ordinary end tag. Without an end tag the content runs to the end of the page.
            pos = end < 0 ? n : end;
        } else if (tagName.compare(u"plaintext", Qt::CaseInsensitive) == 0) {
            // Nothing closes a plaintext element, so everything after it is text and the scan is
            // over.
            break;
        }
    }
    // Every way out of the loop ends here. If no value was replaced, `copiedUpTo` is still 0 and
    // the whole page is copied.
    result += text.sliced(copiedUpTo);
    return result;
}
