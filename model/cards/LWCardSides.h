#pragma once
// LWCardSides: the top and the bottom of a study card (UTF-8, either may be absent) in 24 bytes: one
// pointer to what holds the bytes and the place of each side in it. The bytes are held in one of three
// ways:
//   - two byte arrays, as a record reader hands them to the card (each may share the buffer of the
//     decoded record stream);
//   - one buffer with both sides one after the other: text set on the card;
//   - a compressed block of card records (LWCardTextBlock), decoded when a side is read: the cards of an
//     open deck file, whose text then costs nothing beyond the compressed records the document keeps
//     for its saves anyway.
// Reading a side never changes anything; setting one makes a new holder unless the card alone holds
// the two byte arrays (a card being read).
//
// A value type: copies share what they hold, and what is shared is never changed. Reading from several
// threads at once is safe (a block decodes under its own lock); changing needs the one thread that owns
// the card, as for any card.

#include "RVUtf8Text.h"

#include <QByteArray>
#include <atomic>

// What holds the bytes of card sides. Counted by hand, so that a card pays one pointer for it.
class LWCardTextStore {
public:
    enum class Kind : quint8 { Pair, Joined, Block };

    LWCardTextStore(const LWCardTextStore&) = delete;
    LWCardTextStore& operator=(const LWCardTextStore&) = delete;

    Kind kind() const { return m_kind; }
    void retain() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    void release() const
    {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    bool isShared() const { return m_references.load(std::memory_order_acquire) > 1; }

protected:
    explicit LWCardTextStore(Kind kind)
        : m_kind(kind)
    {
    }
    virtual ~LWCardTextStore() = default;

private:
    mutable std::atomic<quint32> m_references { 1 };
    const Kind m_kind;
};

// Compressed card records whose text is read in place. decodedBytes() gives the block's records
// decoded (through a cache of recently decoded blocks, so reading the sides of neighbouring cards
// decodes the block once); a side is a range of them. Safe from any thread.
class LWCardTextBlock : public LWCardTextStore {
public:
    virtual QByteArray decodedBytes() const = 0;
    // The length of decodedBytes().
    virtual quint64 decodedSize() const = 0;

protected:
    LWCardTextBlock()
        : LWCardTextStore(Kind::Block)
    {
    }
};

class LWCardSides {
public:
    // Both sides absent.
    LWCardSides() = default;
    // Both sides as given, in one buffer of their own (copied; a block is decoded for that).
    static LWCardSides joined(const rv::Utf8Text& top, const rv::Utf8Text& bottom);

    LWCardSides(const LWCardSides& other);
    LWCardSides(LWCardSides&& other) noexcept;
    LWCardSides& operator=(const LWCardSides& other);
    LWCardSides& operator=(LWCardSides&& other) noexcept;
    ~LWCardSides();

    rv::Utf8Text top() const { return side(true); }
    rv::Utf8Text bottom() const { return side(false); }

    // As a record reader sets them: kept as they are (sharing whatever buffer they share).
    void setTop(rv::Utf8Text top) { setSide(true, std::move(top)); }
    void setBottom(rv::Utf8Text bottom) { setSide(false, std::move(bottom)); }

    // When every present, non-empty side lies in [begin, begin + block->decodedSize()) (the block's
    // records as they were before compressing, wherever they are now), refers to the block instead
    // and answers true; otherwise changes nothing and answers false.
    bool moveIntoBlock(LWCardTextBlock* block, const char* begin);
    // Copies sides that share a buffer with anything else (a record stream) into a buffer of their
    // own, so that they no longer keep that buffer alive.
    void keepApartFrom(const char* begin, qsizetype size);

    // The first byte of the side as a record reader handed it over, without copying anything;
    // nullptr for any other side, and for absent or empty ones.
    const char* handedOverBytes(bool isTop) const;

    // How the bytes are held (for tests and memory accounting); nullptr when both sides are absent.
    const LWCardTextStore* store() const { return m_store; }

private:
    // Where a side is in its holder when that is one buffer (Joined) or a block.
    struct Range {
        quint32 offset = 0;
        quint32 length = kAbsent;
        bool isAbsent() const { return length == kAbsent; }
    };
    static constexpr quint32 kAbsent = 0xffffffffu;

    rv::Utf8Text side(bool isTop) const;
    void setSide(bool isTop, rv::Utf8Text text);
    void reset(LWCardTextStore* store);

    LWCardTextStore* m_store = nullptr;
    Range m_top;
    Range m_bottom;
};
