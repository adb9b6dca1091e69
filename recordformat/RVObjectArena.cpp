#include "RVObjectArena.h"

#include <algorithm>
#include <utility>

namespace rv {

void ObjectArena::startBlock()
{
    retire();
    // Through the global operator new, as every other allocation of the reader, so that its memory
    // is accounted for alike.
    void* memory = ::operator new(m_nextBlockSize);
    auto* block = new (memory) Block;
    block->m_next = reinterpret_cast<char*>(block + 1);
    block->m_end = static_cast<char*>(memory) + m_nextBlockSize;
    m_block = block;
    m_nextBlockSize = std::min(2 * m_nextBlockSize, kLargestBlock);
}

void ObjectArena::retire() noexcept
{
    Block* block = std::exchange(m_block, nullptr);
    if (!block)
        return;
    // The arena's hold becomes one hold for each object made; those released already have taken
    // theirs off, so this may leave none.
    const quint64 drop = kArenaHold - block->m_made;
    if (block->m_holds.fetch_sub(drop, std::memory_order_acq_rel) == drop)
        ::operator delete(block);
}

} // namespace rv
