#pragma once
// rv::ObjectArena: memory for the many small objects that one record reader makes.
//
// A deck's card stream makes hundreds of thousands of small objects (cards and their statistics) in one
// go, and they mostly live and die together, with the deck. Taking each from the general heap costs a
// walk of the heap's free lists per object; an arena hands out consecutive pieces of a few large blocks
// instead. Objects are still separately owned: each is made with std::allocate_shared and an
// ArenaAllocator, whose copy in the object's control block names its block, and a block is freed once
// its last object is gone and the arena has moved on from it. The price is that a block stays whole
// while any of its objects lives, so memory of objects dropped early (a deleted card) comes back only
// with its neighbours.
//
// One arena serves one reader on one thread; the objects it made may be released on any thread.

#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

namespace rv {

class ObjectArena {
public:
    // A run of memory that objects are carved from. Owned by the arena while it carves from it, and
    // held by every object in it.
    class Block {
    public:
        // Releases one object's hold; frees the block with the last one.
        void release() noexcept
        {
            if (m_holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
                ::operator delete(this);
        }

    private:
        friend class ObjectArena;
        // The arena's own hold is kArenaHold: however many objects have been made and released in
        // the meantime, the count cannot reach zero before the arena lets go (retire()).
        std::atomic<quint64> m_holds { kArenaHold };
        char* m_next = nullptr;
        char* m_end = nullptr;
        quint64 m_made = 0; // counted by the arena's thread only, handed over on retiring
    };

    // Objects larger than this are made on the general heap: blocks are for the many small ones.
    static constexpr size_t kLargestObject = 1024;

    ObjectArena() = default;
    ~ObjectArena() { retire(); }
    ObjectArena(const ObjectArena&) = delete;
    ObjectArena& operator=(const ObjectArena&) = delete;

    // A block with at least `bytes` free (bytes <= kLargestObject plus alignment), to make the next
    // object in.
    Block* blockWithRoom(size_t bytes)
    {
        if (!m_block || size_t(m_block->m_end - m_block->m_next) < bytes)
            startBlock();
        return m_block;
    }

    // `bytes` aligned to `alignment` (at most alignof(std::max_align_t)) from a block that
    // blockWithRoom gave for at least this much.
    static void* carve(Block* block, size_t bytes, size_t alignment)
    {
        const auto at = (reinterpret_cast<quintptr>(block->m_next) + (alignment - 1)) & ~quintptr(alignment - 1);
        char* const start = reinterpret_cast<char*>(at);
        if (start + bytes > block->m_end) [[unlikely]]
            throw std::bad_alloc();
        block->m_next = start + bytes;
        ++block->m_made;
        return start;
    }

private:
    static constexpr quint64 kArenaHold = quint64(1) << 62;
    // The first block is small, so that a stream of a few records costs little; each next one is
    // twice as large, up to kLargestBlock.
    static constexpr size_t kFirstBlock = 4096;
    static constexpr size_t kLargestBlock = 64 * 1024;

    void startBlock();
    void retire() noexcept;

    Block* m_block = nullptr;
    size_t m_nextBlockSize = kFirstBlock;
};

// The allocator that std::allocate_shared keeps in an arena-made object's control block: it carves the
// control block and object from the block, and gives the block its hold back when they are freed.
template <class T> class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(ObjectArena::Block* block) noexcept
        : m_block(block)
    {
    }
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept
        : m_block(other.block())
    {
    }

    T* allocate(size_t count)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t), "arena objects are at most max_align_t aligned");
        return static_cast<T*>(ObjectArena::carve(m_block, count * sizeof(T), alignof(T)));
    }
    void deallocate(T*, size_t) noexcept { m_block->release(); }

    ObjectArena::Block* block() const noexcept { return m_block; }
    template <class U> bool operator==(const ArenaAllocator<U>& other) const noexcept { return m_block == other.block(); }

private:
    ObjectArena::Block* m_block;
};

// A new T made by its default constructor, in the arena when it is small enough.
template <class T> std::shared_ptr<T> makeInArena(ObjectArena& arena)
{
    // Room for the control block that std::allocate_shared puts before the object (two counts, a
    // virtual table pointer and the allocator), with padding to spare.
    constexpr size_t kRoom = sizeof(T) + alignof(std::max_align_t) + 64;
    if constexpr (kRoom > ObjectArena::kLargestObject || alignof(T) > alignof(std::max_align_t))
        return std::make_shared<T>();
    else
        return std::allocate_shared<T>(ArenaAllocator<T>(arena.blockWithRoom(kRoom)));
}

} // namespace rv
