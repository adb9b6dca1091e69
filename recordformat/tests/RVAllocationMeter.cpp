/*
 * Replaces the global operator new and delete so that g_live counts the usable bytes of live
 * blocks and g_peak follows its highest value. A meter takes g_live as its base and lowers the
 * shared peak to it, so constructing a second meter resets the peak an earlier one reports.
 */
#include "RVAllocationMeter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<size_t> g_live { 0 };
std::atomic<size_t> g_peak { 0 };

void* allocate(size_t size)
{
    // malloc may return null for size 0, which would look like exhausted memory.
    void* pointer = std::malloc(size ? size : 1);
    if (!pointer)
        throw std::bad_alloc();
    const size_t live = g_live.fetch_add(malloc_usable_size(pointer)) + malloc_usable_size(pointer);
    size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop also ends when another thread has stored a
    // higher value.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) { }
    return pointer;
}

void release(void* pointer) noexcept
{
    if (!pointer)
        return;
    g_live.fetch_sub(malloc_usable_size(pointer));
    std::free(pointer);
}

} // namespace

AllocationMeter::AllocationMeter()
    : m_start(g_live.load())
{
    g_peak.store(m_start);
}

std::ptrdiff_t AllocationMeter::liveAboveStart() const
{
    return std::ptrdiff_t(g_live.load()) - std::ptrdiff_t(m_start);
}

size_t AllocationMeter::peakAboveStart() const
{
    const size_t peak = g_peak.load();
    return peak > m_start ? peak - m_start : 0;
}

void* operator new(size_t size)
{
    return allocate(size);
}
void* operator new[](size_t size)
{
    return allocate(size);
}
void operator delete(void* pointer) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    release(pointer);
}
