#pragma once
// LWCardPageHTMLFilter: what of a card's stored HTML a web page may get, and the one rewrite of
// attachment links that pages need.
//
// Card HTML comes from decks of anybody (imports, shared decks, the clipboard), so the HTML handed to
// a page (card editor, study page, print and PDF pages, lecture notes, the preview) is filtered first.
// Stored card HTML is never changed by this: the filter works on the copy that goes to the page.
//
// filteredCardHTML() parses the HTML (LWHTMLFragmentParser, linear) and writes it back with:
//   - elements removed with their content: removedElements() (those that load or run other documents
//     or change the page around the card: meta, base, link, object, embed, iframe, script, style,
//     foreign content such as svg and math, ...);
//   - elements replaced by their content: form, html, head, body, and elements whose names are not
//     plain (letters, digits and "-");
//   - comments removed;
//   - attributes removed: event handlers (names beginning with "on"), names that are not plain,
//     removedAttributes() (id, contenteditable, srcdoc, srcset, formaction, ...), and URL attributes
//     whose scheme may run or carry a document: "javascript:", "vbscript:", and "data:" except an
//     image on an <img>'s src ("data:image/..."); an "href" keeps only http, https, mailto or a link
//     without scheme;
//   - text and attribute values escaped, every element closed; so nothing that the parser read as
//     text can become markup in the page.
// HTML without any "<" is text with character references only and comes back unchanged.
//
// With a transient document identifier, the same pass rewrites the "src" of every <img> that names an
// attachment (LWCardImageSupport::modifyResourceRequestIfLoadingCardImage); nothing else.
//
// rewriteAttachmentLinks() is the rewrite alone, for whole pages that we built (templates around
// filtered cards): one linear scan of the markup that changes only the "src" of <img> start tags and
// the attachment url() in the "style" of the cover's picture (the element with the id
// "cover-icon-container"); comments, raw text (script, style, textarea, ...), other attributes and
// text stay as they are, byte for byte.
//
// Pure; any thread.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class LWCardPageHTMLFilter {
public:
    static QString filteredCardHTML(
        const QString& html, const std::optional<QString>& transientIdentifier = std::nullopt);

    static QString rewriteAttachmentLinks(const QString& html, const std::optional<QString>& transientIdentifier);

    static const QStringList& removedElements();
    static const QStringList& removedAttributes();

    // The lower-case scheme of a URL as a browser reads it (leading blanks and control characters
    // skipped, tabs and line breaks ignored); empty for a URL without scheme.
    static QString _schemeOfURL(QStringView url);
};
