/*
 * Keeps the running application's context in one atomic pointer, which any thread can read while
 * the context registers or withdraws itself.
 */
#include "LWApplicationContext.h"

#include <atomic>

namespace {

std::atomic<LWApplicationContext*> gSharedContext { nullptr };

} // namespace

LWApplicationContext* LWApplicationContext::shared()
{
    return gSharedContext.load();
}

LWApplicationContext::~LWApplicationContext()
{
    resignShared();
}

void LWApplicationContext::becomeShared()
{
    gSharedContext.store(this);
}

void LWApplicationContext::resignShared()
{
    LWApplicationContext* self = this;
    // Clears the pointer only while it still names this object: if B became shared after A,
    // destroying A leaves B in place.
    gSharedContext.compare_exchange_strong(self, nullptr);
}

std::optional<QString> LWSessionTemporaryDirectoryPath()
{
    const LWApplicationContext* context = LWApplicationContext::shared();
    if (!context)
        return std::nullopt;
    const std::optional<QUrl> url = context->sessionTemporaryDirectoryURL();
    if (!url)
        return std::nullopt;
    return url->toLocalFile();
}
