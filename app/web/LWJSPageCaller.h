#pragma once
// LWJSPageCaller: where the page wrappers (LWJSCardsPage_..., and those of the study and print
// pages) send their calls: a page call queue in the application, a recording fake in tests.
//
// Threads: main thread only. Ownership: callers hold a reference; the caller object outlives them.

#include "LWJSProxy.h"

class LWJSPageCaller {
public:
    virtual ~LWJSPageCaller() = default;

    // Makes or schedules the call of LWJSProxy_callJavaScriptFunction with these values; `result`
    // (may be empty) gets the function's result as described there.
    virtual void callJavaScriptFunction(
        const std::optional<QString>& objectName, const QVariantList& items, const LWJSResultCallback& result)
        = 0;
};
