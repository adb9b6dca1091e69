#pragma once
// LWHTMLFragment: a small tree of HTML nodes (elements, texts, comments) below one fragment root, for
// code that rewrites HTML from outside before it becomes card HTML (LWPastedContentCleaner). It is
// built by LWHTMLFragmentParser and written back with html().
//
// Nodes live in the fragment's own store and are addressed by pointer for the life of the fragment;
// a removed node is only detached (its memory stays until the fragment goes), so pointers never
// dangle. Children form a doubly linked list, so every insertion, removal and move is O(1), and a
// rewrite that hands an element's children to a new element moves them instead of copying them.
//
// Texts (tag and attribute names, values, text and comment contents) are views: into the source text
// the fragment was made from, or into strings the fragment keeps (keep()). Element and attribute names
// are in lower case. An element's attributes sit side by side in one store; they can be removed or get
// new values, and only an element being built (the last one given attributes) can get more.
//
// html() writes names as they are and escapes text and attribute values; it is meant for trees whose
// names a caller has vetted (the cleaner keeps only names from its lists).
//
// Not thread-safe: one thread at a time.

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// What HTML says about a tag name, as far as reading and writing markup needs it.
namespace LWHTMLTag {
enum Trait : quint32 {
    Void = 1u << 0, // never has an end tag
    RawText = 1u << 1, // content up to its end tag is text (script, style, title, ...)
    ClosesParagraph = 1u << 2, // its start tag closes an open "p"
    Heading = 1u << 3,
    Paragraph = 1u << 4,
    ListItem = 1u << 5, // li
    List = 1u << 6, // ul, ol
    DefinitionItem = 1u << 7, // dd, dt
    DefinitionList = 1u << 8, // dl
    Cell = 1u << 9, // td, th
    Row = 1u << 10, // tr
    TableSection = 1u << 11, // thead, tbody, tfoot
    Table = 1u << 12,
    ParagraphScope = 1u << 13, // ends the search for an open "p" (cells, buttons, objects, ...)
    Option = 1u << 14, // option, optgroup
    Select = 1u << 15,
    Anchor = 1u << 16, // a
    Image = 1u << 17, // img
    Span = 1u << 18,
    Division = 1u << 19, // div
};
// What the tag table knows of a lower-case tag name: its traits, and a number of its own (1 to 255)
// that elements keep, so that later steps sort elements by name without reading names again. Both
// are 0 for names the table does not hold.
struct Info {
    quint32 traits = 0;
    quint8 id = 0;
};
Info info(QStringView tagName);
// The traits of a lower-case tag name; 0 for names HTML gives none of these.
inline quint32 traits(QStringView tagName)
{
    return info(tagName).traits;
}

// A name of at most kMaxPackedLength ASCII characters as one number (a character a byte), so that a
// table of names is searched by comparing numbers instead of hashing or comparing text; 0 for any
// other name.
using PackedName = quint64;
inline constexpr qsizetype kMaxPackedLength = 8;
constexpr PackedName packedName(QStringView name)
{
    if (name.isEmpty() || name.size() > kMaxPackedLength)
        return 0;
    PackedName key = 0;
    const char16_t* units = name.utf16();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = units[i];
        if (u == 0 || u > 0x7f)
            return 0;
        key = (key << 8) | u;
    }
    return key;
}

// A fixed table of at most kMaxEntries names: short names in slots found by their packed form,
// longer ones in a short list.
template <typename Value>
class NameTable {
public:
    static constexpr std::size_t kMaxEntries = 128;

    explicit NameTable(const std::vector<std::pair<QStringView, Value>>& entries)
    {
        Q_ASSERT(entries.size() <= kMaxEntries);
        for (const auto& [name, value] : entries) {
            const PackedName key = packedName(name);
            if (!key) {
                m_longNames.emplace_back(name.toString(), value);
                continue;
            }
            std::size_t slot = slotOf(key);
            while (m_slots[slot].key && m_slots[slot].key != key)
                slot = (slot + 1) % kSlots;
            m_slots[slot] = { key, value };
        }
    }
    // The value of a name packed with packedName() (not 0).
    Value valueOfPackedName(PackedName key, Value missing = Value()) const
    {
        for (std::size_t slot = slotOf(key); m_slots[slot].key; slot = (slot + 1) % kSlots) {
            if (m_slots[slot].key == key)
                return m_slots[slot].value;
        }
        return missing;
    }
    Value value(QStringView name, Value missing = Value()) const
    {
        if (name.size() > kMaxPackedLength) {
            for (const auto& [longName, value] : m_longNames) {
                if (longName == name)
                    return value;
            }
            return missing;
        }
        const PackedName key = packedName(name);
        return key ? valueOfPackedName(key, missing) : missing;
    }

private:
    static constexpr std::size_t kSlots = 2 * kMaxEntries;
    static std::size_t slotOf(PackedName key) { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 56) % kSlots; }

    struct Slot {
        PackedName key = 0;
        Value value {};
    };
    std::array<Slot, kSlots> m_slots {};
    std::vector<std::pair<QString, Value>> m_longNames;
};
// The same for a lower-case tag name packed with packedName() (not 0).
Info infoOfPackedName(PackedName name);
} // namespace LWHTMLTag

struct LWHTMLAttribute {
    QStringView name;
    QStringView value;
};

class alignas(64) LWHTMLNode {
public:
    enum class Kind : quint8 { Fragment, Element, Text, Comment };

    Kind kind() const { return m_kind; }
    bool isElement() const { return m_kind == Kind::Element; }
    // Whether this is an element of that (lower-case) tag name.
    bool isElement(QStringView tagName) const { return m_kind == Kind::Element && view() == tagName; }
    // The lower-case tag name of an element; empty for other nodes.
    QStringView name() const { return m_kind == Kind::Element ? view() : QStringView(); }
    // The element's LWHTMLTag traits; 0 for other nodes.
    quint32 tagTraits() const { return m_traits; }
    // The element's LWHTMLTag::Info id; 0 for other nodes and names the tag table does not hold.
    quint8 tagId() const { return m_tagId; }
    // The text of a text or comment node.
    QStringView text() const
    {
        return m_kind == Kind::Text || m_kind == Kind::Comment ? view() : QStringView();
    }

    LWHTMLNode* parent() const { return m_parent; }
    LWHTMLNode* firstChild() const { return m_firstChild; }
    LWHTMLNode* lastChild() const { return m_lastChild; }
    LWHTMLNode* previousSibling() const { return m_previousSibling; }
    LWHTMLNode* nextSibling() const { return m_nextSibling; }
    bool hasChildNodes() const { return m_firstChild != nullptr; }

private:
    friend class LWHTMLFragment;

    QStringView view() const { return QStringView(m_viewData, m_viewSize); }
    void setView(QStringView view)
    {
        Q_ASSERT(view.size() <= qsizetype(std::numeric_limits<quint32>::max()));
        m_viewData = view.utf16();
        m_viewSize = quint32(view.size());
    }

    // One cache line a node: a pasted document has a node for every few characters of its markup,
    // and every cleaning step walks them all.
    const char16_t* m_viewData = nullptr; // an element's name, a text's or comment's text
    LWHTMLNode* m_parent = nullptr;
    LWHTMLNode* m_firstChild = nullptr;
    LWHTMLNode* m_lastChild = nullptr;
    LWHTMLNode* m_previousSibling = nullptr;
    LWHTMLNode* m_nextSibling = nullptr;
    quint32 m_viewSize = 0;
    quint32 m_attributeBegin = 0;
    quint32 m_traits = 0;
    quint16 m_attributeCount = 0;
    Kind m_kind = Kind::Fragment;
    quint8 m_tagId = 0;
};
static_assert(sizeof(LWHTMLNode) == 64);

class LWHTMLFragment {
public:
    // `source` is kept; views made from it (sourceView()) stay valid for the life of the fragment.
    explicit LWHTMLFragment(QString source = QString());
    LWHTMLFragment(const LWHTMLFragment&) = delete;
    LWHTMLFragment& operator=(const LWHTMLFragment&) = delete;

    LWHTMLNode* root() { return m_root; }
    const LWHTMLNode* root() const { return m_root; }
    QStringView sourceView() const { return m_source; }
    // Keeps the text for the life of the fragment and answers a view of it.
    QStringView keep(QString text);

    // New detached nodes. Names must be in lower case.
    LWHTMLNode* createElement(QStringView tagName);
    // The same, for a caller that has looked up the name's LWHTMLTag::Info already.
    LWHTMLNode* createElement(QStringView tagName, LWHTMLTag::Info tagInfo);
    LWHTMLNode* createText(QStringView text);
    LWHTMLNode* createComment(QStringView text);
    // Every node made so far, root and detached nodes included.
    std::size_t nodeCount() const { return m_nodeCount; }

    // --- Attributes

    std::span<const LWHTMLAttribute> attributes(const LWHTMLNode* element) const
    {
        if (!element->m_attributeCount)
            return {};
        return { m_attributes.data() + element->m_attributeBegin, element->m_attributeCount };
    }
    // Only for the element made last among those with attributes (the one being built); an element
    // keeps at most kMaxAttributesPerElement of them, and further ones are left out.
    static constexpr std::size_t kMaxAttributesPerElement = std::numeric_limits<quint16>::max();
    void appendAttribute(LWHTMLNode* element, QStringView name, QStringView value);
    void setAttributeValue(LWHTMLNode* element, std::size_t index, QStringView value);
    void removeAttribute(LWHTMLNode* element, std::size_t index);
    // The value of the first attribute of that (lower-case) name, or a null view.
    QStringView attributeValue(const LWHTMLNode* element, QStringView name) const;

    // --- Tree changes (nodes of this fragment only)

    // Detaches `child` from where it is and appends it to `parent`.
    void appendChild(LWHTMLNode* parent, LWHTMLNode* child);
    // Detaches `child` and puts it before `reference`, which must have a parent.
    void insertBefore(LWHTMLNode* child, LWHTMLNode* reference);
    // Detaches the node; its own children stay with it.
    void remove(LWHTMLNode* node);
    // Puts `replacement` in the place of `node`, which is detached; nothing when `node` has no parent.
    void replace(LWHTMLNode* node, LWHTMLNode* replacement);
    // Moves every child of `from`, in order, to the end of `to`.
    void moveChildren(LWHTMLNode* from, LWHTMLNode* to);
    // Moves every child of `node`, in order, into its parent just before it (node must have a parent).
    void moveChildrenBefore(LWHTMLNode* node);

    // The node after `node` in document order (pre-order) within the subtree of `within`, or null at
    // its end.
    static LWHTMLNode* nextInPreOrder(const LWHTMLNode* node, const LWHTMLNode* within);

    // --- Writing

    // The HTML of the node's children (its inner HTML): elements as <name attributes>...</name>, the
    // void elements br and img (and the other void elements of HTML) without an end tag; "&", "<", ">",
    // '"' and "'" escaped in texts and attribute values; comments as <!--text-->.
    QString html(const LWHTMLNode* node) const;

private:
    LWHTMLNode* makeNode(LWHTMLNode::Kind kind);
    void detach(LWHTMLNode* node);

    static constexpr std::size_t kNodesPerChunk = 1024;
    // Room for nodes, made into nodes one by one as they are needed: memory is written once, when its
    // node is made, not a first time for the whole chunk as it is allocated. (Nodes need no
    // destruction.)
    struct NodeChunk {
        alignas(LWHTMLNode) std::byte bytes[sizeof(LWHTMLNode) * kNodesPerChunk];
    };
    static_assert(std::is_trivially_destructible_v<LWHTMLNode>);

    QString m_source;
    // Nodes in chunks that never move.
    std::vector<std::unique_ptr<NodeChunk>> m_nodeChunks;
    std::size_t m_nodeCount = 0;
    std::deque<QString> m_kept;
    std::vector<LWHTMLAttribute> m_attributes;
    LWHTMLNode* m_root;
};

// The calls made for every node a parser or a cleaning makes or moves, inline.

inline LWHTMLNode* LWHTMLFragment::makeNode(LWHTMLNode::Kind kind)
{
    if (m_nodeCount % kNodesPerChunk == 0)
        m_nodeChunks.push_back(std::make_unique_for_overwrite<NodeChunk>()); // not zeroed first
    LWHTMLNode* node = new (m_nodeChunks.back()->bytes + sizeof(LWHTMLNode) * (m_nodeCount % kNodesPerChunk)) LWHTMLNode;
    ++m_nodeCount;
    node->m_kind = kind;
    return node;
}

inline LWHTMLNode* LWHTMLFragment::createElement(QStringView tagName, LWHTMLTag::Info tagInfo)
{
    LWHTMLNode* node = makeNode(LWHTMLNode::Kind::Element);
    node->setView(tagName);
    node->m_traits = tagInfo.traits;
    node->m_tagId = tagInfo.id;
    return node;
}

inline LWHTMLNode* LWHTMLFragment::createText(QStringView text)
{
    LWHTMLNode* node = makeNode(LWHTMLNode::Kind::Text);
    node->setView(text);
    return node;
}

inline void LWHTMLFragment::detach(LWHTMLNode* node)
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

inline void LWHTMLFragment::appendChild(LWHTMLNode* parent, LWHTMLNode* child)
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
