#include "LWPageCallQueue.h"

#include <QWebEnginePage>

LWPageCallQueue::LWPageCallQueue(QWebEnginePage* page, bool ready)
    : m_page(page)
    , m_ready(ready)
{
}

void LWPageCallQueue::callJavaScriptFunction(
    const std::optional<QString>& objectName, const QVariantList& items, const LWJSResultCallback& result)
{
    if (m_ready)
        LWJSProxy_callJavaScriptFunction(m_page, objectName, items, result);
    else
        m_heldCalls.append({ objectName, items, result });
}

void LWPageCallQueue::setReady(bool ready)
{
    m_ready = ready;
    if (!ready)
        return;
    // A call made from a result callback while sending cannot come before the held ones: callbacks
    // run from the event loop, after this loop.
    const QList<HeldCall> calls = std::exchange(m_heldCalls, {});
    for (const HeldCall& call : calls)
        LWJSProxy_callJavaScriptFunction(m_page, call.objectName, call.items, call.result);
}

void LWPageCallQueue::discardHeldCalls()
{
    const QList<HeldCall> calls = std::exchange(m_heldCalls, {});
    // A call that cannot be made hands its callback "no result", from the event loop.
    for (const HeldCall& call : calls)
        LWJSProxy_callJavaScriptFunction(nullptr, std::nullopt, {}, call.result);
}
