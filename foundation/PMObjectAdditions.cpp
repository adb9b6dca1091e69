/*
 * Each overload packs its block and arguments into a call without parameters and passes it to one
 * queueing function. The call is queued even when made on the main thread, so the block never runs
 * before the function returns.
 */
#include "PMObjectAdditions.h"

#include "SystemLog.h"

#include <QCoreApplication>

namespace {
void queueOnMainThread(std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        systemLogLine(QStringLiteral("pmAsyncCallCompletionHandlerOnMainQueue: no application; completion dropped"));
        return;
    }
    // The application object lives on the main thread, so a queued call on it runs there.
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}
} // namespace

void pmAsyncCallCompletionHandlerOnMainQueue(std::function<void()> block)
{
    // Emptiness is tested before wrapping: a lambda around an empty block would itself count as
    // callable and throw when run.
    if (!block)
        return;
    queueOnMainThread(std::move(block));
}

void pmAsyncCallCompletionHandlerOnMainQueue(
    std::function<void(const std::optional<Error>& error)> block, std::optional<Error> error)
{
    if (!block)
        return;
    // The lambda owns the block and the error, so neither depends on the caller's variables when
    // it runs later.
    queueOnMainThread([block = std::move(block), error = std::move(error)] { block(error); });
}

void pmAsyncCallCompletionHandlerOnMainQueue(
    std::function<void(const std::optional<Error>& error, bool flag)> block, std::optional<Error> error, bool flag)
{
    if (!block)
        return;
    queueOnMainThread([block = std::move(block), error = std::move(error), flag] { block(error, flag); });
}
