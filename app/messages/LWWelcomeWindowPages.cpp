/*
 * Fills in the callbacks and addresses through which the welcome window makes its page, gets its
 * bridge object published and finds its compiled-in resources.
 */
#include "LWWelcomeWindowPages.h"

#include "LWWebPage.h"
#include "LWWebPageBridge.h"
#include "LWWebSchemes.h"
#include "PMLogger.h"

#include <QWebEngineProfile>

PMWelcomeWindowPages LWWelcomeWindowPages()
{
    PMWelcomeWindowPages pages;
    pages.makePage = [](QObject* profileOwner, QObject* pageParent) -> QWebEnginePage* {
        // Qt WebEngine requires a profile to outlive its pages, so profileOwner must not be
        // destroyed before pageParent. The scheme handlers go in before the page exists, so its
        // first load already finds them.
        auto* profile = new QWebEngineProfile(profileOwner);
        LWInstallWebSchemeHandlers(profile);
        return new LWWebPage(LWWebPage::Kind::Welcome, profile, pageParent);
    };
    pages.installBridge = [](QWebEnginePage* page, QObject* bridge) {
        Error error;
        if (!LWInstallWebPageBridge(page, { { QStringLiteral("welcomeWindow"), bridge } },
                { QStringLiteral(":/web/welcome/pmwelcome-window.js") }, &error))
            PMLOG_WARN(QStringLiteral("Welcome window script not installed: %1").arg(error.toString()));
    };
    pages.pageURL = LWWebPageURL(QStringLiteral("welcome/pmwelcome-window.html"));
    pages.resourceFolder = QStringLiteral(":/web/welcome");
    pages.resourceURL = [](const QString& fileName) { return LWWebPageURL(QStringLiteral("welcome/") + fileName); };
    return pages;
}
