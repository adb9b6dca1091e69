#pragma once
// Measures how far the heap allocated through operator new rose above its level at construction; the
// test executable replaces the global operator new and delete to keep the count. Containers, shared
// objects and the decoders' stacks all allocate that way.

#include <cstddef>

class AllocationMeter {
public:
    AllocationMeter();
    // The highest number of live bytes since construction, minus the live bytes at construction.
    size_t peakAboveStart() const;
    // The live bytes now minus the live bytes at construction (negative when less is live).
    std::ptrdiff_t liveAboveStart() const;

private:
    size_t m_start;
};
