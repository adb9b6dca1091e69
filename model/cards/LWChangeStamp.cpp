#include "LWChangeStamp.h"

#include <atomic>

namespace {

// How many stamps a thread reserves from the shared counter at a time. A big deck read on several
// threads makes a few objects per card; drawing each stamp from the shared counter made every thread
// wait for that one cache line. Unused stamps of a block are simply never handed out.
constexpr quint64 kStampsPerBlock = 1024;

// The first stamp no thread has reserved yet. Only reservations write it.
constinit std::atomic<quint64> g_nextUnreserved { 1 };
// Every stamp drawn from now on is at least this. Written only by a raise, so drawing threads keep
// their copy of this cache line.
constinit std::atomic<quint64> g_floor { 0 };

// The stamps the thread reserved and has not handed out: [next, end).
struct Block {
    quint64 next = 0;
    quint64 end = 0;
};
constinit thread_local Block t_block;

} // namespace

quint64 lwNextChangeStamp()
{
    Block& block = t_block;
    // A draw that happens after a raise sees its floor (or a later one): a block reserved before the
    // raise may hold stamps below those already handed out, so it is left for a fresh one, whose
    // reservation comes after the raise's reading of the counter and so lies above every stamp drawn
    // before it.
    if (block.next >= block.end || block.next < g_floor.load(std::memory_order_acquire)) {
        block.next = g_nextUnreserved.fetch_add(kStampsPerBlock, std::memory_order_acq_rel);
        block.end = block.next + kStampsPerBlock;
    }
    return block.next++;
}

void lwRaiseChangeStampFloor()
{
    // Every stamp drawn so far lies in a reserved block, so below the counter as this raise reads it.
    const quint64 floor = g_nextUnreserved.load(std::memory_order_acquire);
    quint64 current = g_floor.load(std::memory_order_relaxed);
    // Raises may run on several threads at once: the floor only ever grows.
    while (current < floor && !g_floor.compare_exchange_weak(current, floor, std::memory_order_acq_rel))
        ;
}
