#pragma once
// LWPastedContentCleaner: turns what another application pastes or drops into the card page (web
// pages, office documents, plain text, images) into card HTML that holds only a small set of tags,
// classes and styles, and whose images are either attachments of the open deck or pending images
// that the editor fetches in the background. The kind of insertion (pasting or dropping) makes no
// difference: the same content always gives the same result.
//
// The content: the markup offered (a whole document gives its body, LWHTMLFragmentParser), else the
// plain text (escaped, line breaks as <br>), else the images alone (each an <img>). Images handed along
// as data URLs stand for the pasteboard's pictures: the first "blob:" image of the markup takes the
// first of them, the second the second, and so on; without markup or text they are the content.
//
// The cleaning runs these steps on the content's root, in this order:
//   1. attributes and images: an attribute whose name begins with "data-lw" stays (when the rest of
//      its name is made of letters, digits, "-", "_" and "."); "class" keeps only allowedCSSClasses()
//      and "style" only allowedCSSStyles(), and goes when nothing is left; on an <img>, "width" and
//      "height" stay and "src" is decided by its value (below); every other attribute goes;
//   2. tags, children from the last to the first: an allowedTags() element stays and is cleaned in
//      turn, a tagsToRemove() element goes with its content, any other element becomes a "span" (for
//      "a") or a "div" without attributes holding its former children except comments; comments go;
//   3. every "span" below the root is unwrapped, its content left in its place;
//   4. a "div", "span" or "p" without any child node goes (judged before its own children are cleaned;
//      one debug line per cleaning counts them by tag);
//   5. lists: below an "ol" or "ul" node, a child element that is not "li" becomes an "li" and any
//      other child node goes; then, everywhere below, an "li" whose parent is no list becomes a "span".
//
// Image sources, by how they begin:
//   "card-attachment" (and the card page's "lwdocument:" form of it): the file name is the link's last
//       path component; it stays (as "card-attachment://<name>") when the image is part of the deck or
//       the resolver can copy it from another open deck, else the image goes;
//   "pending", "webkit-fake-url" (no web-archive resources on this platform): the image goes;
//   "blob:": the next pasteboard picture, if any, as a pending image; else the image goes;
//   "http:", "https:", "data:" (any case): a pending image of that URL;
//   anything else ("file:" and every other scheme): the image goes. Pasted content is outside input,
//       and must never make the program read local files or fetch other schemes.
// A pending image's source is "pending:" followed by a fresh identifier (LWCUniqueId); the result maps
// each identifier to the URL text to fetch. An image that goes is replaced by an empty "span", which
// the span step then removes.
//
// Departure kept on purpose: the steps share one walk over the tree, which finishes each child's
// subtree before the next child (children are moved, never copied, and nothing is visited twice); a
// list as the node cleaned gets the list step in a walk of its own. Cleaning stays linear in the size
// of the markup and reads each node about once.
//
// Bounds: markup longer than kMaxContentLength gives way to the plain text offered with it, when that is
// within the bound (the text comes in without formatting); otherwise such content gives no content at
// all, and the result says so (wasTooLong), so the user can be told why nothing came in; at most kMaxImages
// pictures of at most kMaxImageURLLength characters each are used; the parser's bounds hold for the
// rest. Log lines as the editor's log expects them (debug and information levels).
//
// Main thread or any single thread; the resolver is called on the calling thread and not owned.

#include "LWHTMLFragment.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The content of one paste or drop, as the card page hands it over.
struct LWPastedContent {
    std::optional<QString> markup;
    std::optional<QString> text;
    // Pictures of the pasteboard or the drop (pasted bitmaps, dropped image files) as data URLs.
    QStringList images;
};

struct LWCleanedContent {
    // Card HTML to insert; empty when nothing is left.
    QString html;
    // Pending image identifier -> URL text (http, https or data) to fetch.
    QMap<QString, QString> pendingImageURLs;
    // Nothing came in because the content was longer than kMaxContentLength (and so was its plain
    // text, or it had none): the user is to be told why.
    bool wasTooLong = false;
};

// What the cleaner asks about images that name attachments.
class LWPastedContentImageResolver {
public:
    virtual ~LWPastedContentImageResolver() = default;
    // Whether an attachment of that (safe) file name belongs to the open deck.
    virtual bool isImagePartOfDeck(const QString& fileName) = 0;
    // Looks for the attachment in the other open decks and, when found, adds it to the open deck
    // (unless it has one of that name already); false when no open deck has it.
    virtual bool copyAttachmentFromOtherOpenDeck(const QString& fileName) = 0;
};

class LWPastedContentCleaner {
public:
    static constexpr qsizetype kMaxContentLength = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxImages = 64;
    static constexpr qsizetype kMaxImageURLLength = 72 * 1024 * 1024;

    // The resolver may be null: then no attachment image stays.
    explicit LWPastedContentCleaner(LWPastedContentImageResolver* resolver = nullptr);

    static const QStringList& allowedTags();
    static const QStringList& tagsToRemove();
    static const QStringList& allowedCSSClasses();
    static const QStringList& allowedCSSStyles();

    // Identifiers of pending images; LWCUniqueId::makeUniqueId unless set (tests).
    void setUniqueIdMaker(std::function<QString()> maker) { m_makeUniqueId = std::move(maker); }

    LWCleanedContent cleanedContent(const LWPastedContent& content);

    // The steps on one node about to be inserted and its descendants, adding pending images to
    // `pendingImageURLs`. The node may be the fragment's root or any node of it.
    void cleanNode(LWHTMLFragment& fragment, LWHTMLNode* node, QMap<QString, QString>& pendingImageURLs);

    // A drop on the cover card's icon area is refused; it logs the first image source it holds.
    void handleDropOnCoverCard(const LWPastedContent& content);

    // The allowed classes of a class attribute's value, in order, joined by single spaces.
    static QString _extractClassesFrom(QStringView value, const QStringList& whiteList);
    // The allowed declarations of a style attribute's value, blanks and tabs removed, each with ";".
    static QString _extractStylesFrom(QStringView value, const QStringList& whiteList);
    // The "src" of the first <img> in document order below (or at) the node; nothing when none.
    static std::optional<QString> _findFirstImageSourceIn(const LWHTMLFragment& fragment, const LWHTMLNode* node);

private:
    struct Pass;

    std::unique_ptr<LWHTMLFragment> contentFragment(
        const LWPastedContent& content, QStringList& pictures, bool* tooLong) const;

    LWPastedContentImageResolver* m_resolver;
    std::function<QString()> m_makeUniqueId;
};
