#pragma once
// LWCardsPageAttachmentLinks: the way back for attachment links of HTML that the card page reports.
//
// The card page never sees stored links: the HTML it is given has its "card-attachment" links turned
// into "lwdocument://<transient id>/<file name>" links (LWCardImageSupport::rewriteAttachmentLinksInHtml),
// which only live while the document is open. Text typed on the page comes back in that form, and
// must be stored in the form decks keep, "card-attachment://<file name>", before it reaches the model.
//
// Only links of the given document are rewritten, and only the page form that the forward rewrite
// makes (the scheme in lower case, the identifier exactly, one file-name component up to a quotation
// mark, apostrophe, white space, "<", ">" or ")"); the file name is kept as written. Links naming
// another document (content pasted from another deck's page) are left alone.
//
// Pure; any thread.

#include <QString>
#include <optional>

class LWCardsPageAttachmentLinks {
public:
    // The HTML with the document's page links back in their stored form; unchanged without an identifier.
    static QString cardHtmlFromPageHtml(const QString& html, const std::optional<QString>& transientIdentifier);
};
