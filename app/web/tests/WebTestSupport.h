#pragma once
// Shared helpers of the web tests: a profile with the application's scheme handlers, a bridge
// object for the test page (resources/web/test/), and waiting for page results.

#include "LWJSProxy.h"
#include "LWTestPrinters.h"
#include "LWWebPage.h"
#include "LWWebPageBridge.h"
#include "LWWebSchemes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWebEngineProfile>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// LWApp of the test page. Its page-callable slots follow the naming rule for the selectors
// kTestBridgeSelectors; secret() is an ordinary method that page script must not reach.
class TestBridge : public QObject {
    Q_OBJECT
public:
    static inline const QStringList kTestBridgeSelectors
        = { QStringLiteral("js_log:"), QStringLiteral("js_imageDidLoad:WithWidth:") };

    void secret() { secretCalls++; }

    QStringList lines;
    QHash<QString, int> imageWidths;
    int secretCalls = 0;

public slots:
    void log(const QString& line) { lines.append(line); }
    void imageDidLoadWithWidth(const QString& url, int width) { imageWidths.insert(url, width); }
};

// Waits for `done`, running the event loop; false after the timeout.
template <class Predicate> bool waitFor(Predicate done, int timeoutMs = 15000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// The result of one page call, waited for; "<timeout>" when none came.
inline QVariant callAndWait(QWebEnginePage* page, const std::optional<QString>& objectName, const QVariantList& items)
{
    std::optional<QVariant> result;
    LWJSProxy_callJavaScriptFunction(page, objectName, items, [&result](const QVariant& value) { result = value; });
    if (!waitFor([&result] { return result.has_value(); }))
        return QStringLiteral("<timeout>");
    return *result;
}

// A profile of its own (off the record) with our handlers, and the test page with its bridge.
class TestPageEnvironment {
public:
    explicit TestPageEnvironment(DocumentController* controller = nullptr)
        : profile(std::make_unique<QWebEngineProfile>())
    {
        LWInstallWebSchemeHandlers(profile.get(), controller);
        page = std::make_unique<LWWebPage>(LWWebPage::Kind::Study, profile.get());
        LWInstallWebPageBridge(
            page.get(), { { QStringLiteral("LWApp"), &bridge } }, { QStringLiteral(":/web/test/bridge.js") });
    }
    ~TestPageEnvironment()
    {
        // A page must go before its profile.
        page.reset();
        profile.reset();
    }

    void load() { page->load(LWWebPageURL(QStringLiteral("test/bridge.html"))); }
    bool waitUntilReady()
    {
        return waitFor([this] { return bridge.lines.contains(QStringLiteral("ready")); });
    }

    TestBridge bridge;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<LWWebPage> page;
};
