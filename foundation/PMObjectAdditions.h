#pragma once
// Completion blocks run on the main thread: background work reports its end through these.
//
// May be called from any thread. Each call queues the block on the main thread's event loop and
// returns at once; the block and its arguments are copied and kept until it has run. A missing
// (empty) block schedules nothing. Without a QCoreApplication nothing can run, so the call is logged
// and dropped.

#include "Error.h"

#include <functional>
#include <optional>

void pmAsyncCallCompletionHandlerOnMainQueue(std::function<void()> block);
void pmAsyncCallCompletionHandlerOnMainQueue(
    std::function<void(const std::optional<Error>& error)> block, std::optional<Error> error);
void pmAsyncCallCompletionHandlerOnMainQueue(
    std::function<void(const std::optional<Error>& error, bool flag)> block, std::optional<Error> error, bool flag);
