#pragma once
// LWPageCallQueue: the native-to-page calls of one page, held back until the page can take them.
//
// A page's functions exist only once its scripts have run (and, for the card page, once it has
// built its cards), so calls made while the page loads would be lost. The queue holds every call
// made while it is not ready and sends them in the order they were made when the owner declares it
// ready (the card page's didLoadCards callback, the end of a load, ...); from then on calls go
// straight through. Declaring it not ready again (a new load) holds the calls that follow. The owner
// decides what ready means; the queue knows nothing about loading.
//
// Ownership: the queue does not own the page and notices when it is destroyed (calls then make no
// call; their callbacks get an invalid QVariant). Threads: main thread only.

#include "LWJSPageCaller.h"

#include <QList>
#include <QPointer>

class QWebEnginePage;

class LWPageCallQueue : public LWJSPageCaller {
public:
    explicit LWPageCallQueue(QWebEnginePage* page, bool ready = false);

    void callJavaScriptFunction(const std::optional<QString>& objectName, const QVariantList& items,
        const LWJSResultCallback& result = {}) override;

    bool isReady() const { return m_ready; }
    // Becoming ready sends the held calls, oldest first.
    void setReady(bool ready);

    qsizetype heldCallCount() const { return m_heldCalls.size(); }
    // Drops the held calls (the page is given new contents that already reflect them); their
    // callbacks get an invalid QVariant.
    void discardHeldCalls();

    QWebEnginePage* page() const { return m_page; }

private:
    struct HeldCall {
        std::optional<QString> objectName;
        QVariantList items;
        LWJSResultCallback result;
    };

    QPointer<QWebEnginePage> m_page;
    bool m_ready;
    QList<HeldCall> m_heldCalls;
};
