#pragma once
// LWHTMLFragmentParser: reads HTML that other applications put on the clipboard or into a drop (web
// pages, office documents) into an LWHTMLFragment, as tolerantly as a browser and in one linear pass.
//
// What it understands: start and end tags with attributes (quoted, unquoted or bare), comments, the
// bogus comments of "<!...>" and "<?...>" (office markup's "<![if ...]>" among them; a doctype is
// dropped), character references (PMStringAdditions' unescaper), the raw-text elements (script, style,
// iframe, noscript, ...; title and textarea with references decoded) and the end tags a browser implies:
// a block start tag closes an open "p", a list item the open one of its list, cells and rows the open
// ones of their table, a heading an open heading. An end tag closes the nearest open element of its name
// and everything opened inside it; an end tag with no such element open is ignored. Differences to a
// browser's full tree construction (misnested formatting elements, tables' foster parenting) change
// only the shape of the tree, never what text or attributes it holds.
//
// Whole documents: reducedToBodyContent() keeps what a browser inserts when such markup is pasted: the
// body's content; without a body, everything but "head" elements, "html" elements unwrapped; blank
// texts at either end go.
//
// Bounds, for input from outside: at most kMaxDepth elements are open at once (deeper start tags give
// elements that take no children, so their content follows them), at most kMaxAttributes attributes
// per element are kept, and parsing stops after kMaxNodes nodes (the rest of the input is left out,
// and `truncated` says so). The fragment keeps the source text, so memory stays within a small
// multiple of the input.
//
// Pure; any thread.

#include "LWHTMLFragment.h"

#include <memory>

class LWHTMLFragmentParser {
public:
    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxAttributes = 64;
    static constexpr std::size_t kMaxNodes = 500000;

    static std::unique_ptr<LWHTMLFragment> parse(const QString& html, bool* truncated = nullptr);

    // Turns a fragment parsed from a whole document into the content of its body (see above).
    static void reduceToBodyContent(LWHTMLFragment& fragment);
};
