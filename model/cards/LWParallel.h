#pragma once
// Splitting a piece of work over several threads, for the few walks over a whole big deck.

#include <cstddef>
#include <functional>

// Runs work(0) ... work(count - 1) on up to `threads` threads, the calling one included, and returns
// when all have run. `work` must be safe to run concurrently for different indices.
void lwRunInParallel(size_t count, int threads, const std::function<void(size_t)>& work);
