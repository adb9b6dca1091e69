#include "LWCardSides.h"

#include "RVRecordBytes.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Storage for the pairs below. A reader makes a pair for every card it reads, and most go again soon
// after, when the cards of an open document move their text into its compressed records. Made one by
// one, they would leave a hole between every two cards of a big deck, which the process would keep;
// made in pools of their own, they go as whole pools. A pool is filled by one thread and goes when
// that thread has moved on to another and its last pair is gone.
class PairPool {
public:
    static constexpr size_t kSlots = 1024;
    static constexpr size_t kSlotBytes = 80;

    static void* allocate(size_t size)
    {
        if (size + sizeof(PairPool*) > kSlotBytes)
            throw std::bad_alloc();
        PairPool*& pool = Filling::current().pool;
        if (!pool || pool->m_used == kSlots) {
            if (pool)
                pool->drop();
            pool = make();
        }
        pool->m_holds.fetch_add(1, std::memory_order_relaxed);
        char* slot = pool->firstSlot() + pool->m_used++ * kSlotBytes;
        std::memcpy(slot, &pool, sizeof pool);
        return slot + sizeof(PairPool*);
    }

    static void free(void* object)
    {
        PairPool* pool;
        std::memcpy(&pool, static_cast<char*>(object) - sizeof pool, sizeof pool);
        pool->drop();
    }

private:
    // The pool a thread fills; let go when the thread ends.
    struct Filling {
        PairPool* pool = nullptr;
        ~Filling()
        {
            if (pool)
                pool->drop();
        }
        static Filling& current()
        {
            thread_local Filling filling;
            return filling;
        }
    };

    static PairPool* make()
    {
        void* memory = std::malloc(sizeof(PairPool) + kSlots * kSlotBytes);
        if (!memory)
            throw std::bad_alloc();
        return new (memory) PairPool();
    }
    char* firstSlot() { return reinterpret_cast<char*>(this) + sizeof(PairPool); }
    void drop()
    {
        if (m_holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->~PairPool();
            std::free(this);
        }
    }

    // One for every pair in it, and one while a thread fills it.
    alignas(16) std::atomic<qint64> m_holds { 1 };
    size_t m_used = 0;
};

// The two sides as the record reader hands them over.
class PairStore final : public LWCardTextStore {
public:
    PairStore()
        : LWCardTextStore(Kind::Pair)
    {
    }
    static void* operator new(size_t size) { return PairPool::allocate(size); }
    static void operator delete(void* object) { PairPool::free(object); }

    rv::Utf8Text top;
    rv::Utf8Text bottom;
};
static_assert(sizeof(PairStore) + sizeof(void*) <= PairPool::kSlotBytes);

// Both sides in one buffer, the top first.
class JoinedStore final : public LWCardTextStore {
public:
    explicit JoinedStore(QByteArray joinedBytes)
        : LWCardTextStore(Kind::Joined)
        , bytes(std::move(joinedBytes))
    {
    }
    const QByteArray bytes;
};

// Whether the bytes lie within [begin, begin + size).
bool liesWithin(const QByteArray& bytes, const char* begin, quint64 size)
{
    const quintptr from = quintptr(begin);
    const quintptr at = quintptr(bytes.constData());
    return at >= from && at - from <= size && quint64(bytes.size()) <= size - (at - from);
}

} // namespace

LWCardSides::LWCardSides(const LWCardSides& other)
    : m_store(other.m_store)
    , m_top(other.m_top)
    , m_bottom(other.m_bottom)
{
    if (m_store)
        m_store->retain();
}

LWCardSides::LWCardSides(LWCardSides&& other) noexcept
    : m_store(std::exchange(other.m_store, nullptr))
    , m_top(std::exchange(other.m_top, Range()))
    , m_bottom(std::exchange(other.m_bottom, Range()))
{
}

LWCardSides& LWCardSides::operator=(const LWCardSides& other)
{
    if (this != &other) {
        if (other.m_store)
            other.m_store->retain();
        reset(other.m_store);
        m_top = other.m_top;
        m_bottom = other.m_bottom;
    }
    return *this;
}

LWCardSides& LWCardSides::operator=(LWCardSides&& other) noexcept
{
    if (this != &other) {
        reset(std::exchange(other.m_store, nullptr));
        m_top = std::exchange(other.m_top, Range());
        m_bottom = std::exchange(other.m_bottom, Range());
    }
    return *this;
}

LWCardSides::~LWCardSides()
{
    if (m_store)
        m_store->release();
}

void LWCardSides::reset(LWCardTextStore* store)
{
    if (m_store)
        m_store->release();
    m_store = store;
}

LWCardSides LWCardSides::joined(const rv::Utf8Text& top, const rv::Utf8Text& bottom)
{
    LWCardSides sides;
    if (top.isAbsent() && bottom.isAbsent())
        return sides;
    const qsizetype topLength = top.utf8().size();
    const qsizetype bottomLength = bottom.utf8().size();
    if (quint64(topLength) + quint64(bottomLength) >= kAbsent) {
        // Beyond what a range can say (far beyond what a deck file can hold): kept as two arrays.
        auto* pair = new PairStore();
        pair->top = top;
        pair->bottom = bottom;
        sides.m_store = pair;
        return sides;
    }
    QByteArray bytes(topLength + bottomLength, Qt::Uninitialized);
    if (topLength > 0)
        std::memcpy(bytes.data(), top.utf8().constData(), size_t(topLength));
    if (bottomLength > 0)
        std::memcpy(bytes.data() + topLength, bottom.utf8().constData(), size_t(bottomLength));
    sides.m_store = new JoinedStore(std::move(bytes));
    if (!top.isAbsent())
        sides.m_top = { 0, quint32(topLength) };
    if (!bottom.isAbsent())
        sides.m_bottom = { quint32(topLength), quint32(bottomLength) };
    return sides;
}

rv::Utf8Text LWCardSides::side(bool isTop) const
{
    if (!m_store)
        return {};
    const Range& range = isTop ? m_top : m_bottom;
    switch (m_store->kind()) {
    case LWCardTextStore::Kind::Pair: {
        const auto* pair = static_cast<const PairStore*>(m_store);
        return isTop ? pair->top : pair->bottom;
    }
    case LWCardTextStore::Kind::Joined:
        if (range.isAbsent())
            return {};
        return rv::Utf8Text::fromValidUtf8(
            rv::bytes::sharedSlice(static_cast<const JoinedStore*>(m_store)->bytes, range.offset, range.length));
    case LWCardTextStore::Kind::Block:
        if (range.isAbsent())
            return {};
        // Empty text needs no decoding.
        if (range.length == 0)
            return rv::Utf8Text::fromValidUtf8(QByteArray("", 0));
        return rv::Utf8Text::fromValidUtf8(rv::bytes::sharedSlice(
            static_cast<const LWCardTextBlock*>(m_store)->decodedBytes(), range.offset, range.length));
    }
    return {};
}

void LWCardSides::setSide(bool isTop, rv::Utf8Text text)
{
    // A card being read gets its sides one by one: they stay as the reader hands them over.
    if (!m_store || (m_store->kind() == LWCardTextStore::Kind::Pair && !m_store->isShared())) {
        if (!m_store) {
            if (text.isAbsent())
                return;
            m_store = new PairStore();
        }
        auto* pair = static_cast<PairStore*>(m_store);
        (isTop ? pair->top : pair->bottom) = std::move(text);
        return;
    }
    // Otherwise a buffer of their own, which keeps neither a decoded block nor the old text alive.
    *this = isTop ? joined(text, side(false)) : joined(side(true), text);
}

bool LWCardSides::moveIntoBlock(LWCardTextBlock* block, const char* begin)
{
    if (!m_store)
        return true;
    // Only what a reader handed over can lie in records.
    if (m_store->kind() != LWCardTextStore::Kind::Pair)
        return false;
    const auto* pair = static_cast<const PairStore*>(m_store);
    const quint64 size = block->decodedSize();
    const auto place = [&](const rv::Utf8Text& text, Range& range) {
        if (text.isAbsent()) {
            range = Range();
            return true;
        }
        if (text.isEmpty()) {
            range = { 0, 0 };
            return true;
        }
        if (!liesWithin(text.utf8(), begin, size))
            return false;
        range = { quint32(quintptr(text.utf8().constData()) - quintptr(begin)), quint32(text.utf8().size()) };
        return true;
    };
    Range top;
    Range bottom;
    if (!place(pair->top, top) || !place(pair->bottom, bottom))
        return false;
    block->retain();
    reset(block);
    m_top = top;
    m_bottom = bottom;
    return true;
}

const char* LWCardSides::handedOverBytes(bool isTop) const
{
    if (!m_store || m_store->kind() != LWCardTextStore::Kind::Pair)
        return nullptr;
    const auto* pair = static_cast<const PairStore*>(m_store);
    const rv::Utf8Text& text = isTop ? pair->top : pair->bottom;
    return text.isEmpty() ? nullptr : text.utf8().constData();
}

void LWCardSides::keepApartFrom(const char* begin, qsizetype size)
{
    if (!m_store || m_store->kind() != LWCardTextStore::Kind::Pair)
        return;
    const auto* pair = static_cast<const PairStore*>(m_store);
    const auto within = [&](const rv::Utf8Text& text) {
        return !text.isEmpty() && liesWithin(text.utf8(), begin, quint64(size));
    };
    if (within(pair->top) || within(pair->bottom))
        *this = joined(pair->top, pair->bottom);
}
