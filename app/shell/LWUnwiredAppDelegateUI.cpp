/*
 * Answers the application delegate's requests with stubs where a window would be needed. Requests
 * for an upgrade, a canvas, the debug menu or a deck window end in logMissing, which writes one
 * warning and lets the caller go on. Four other calls are silent no-ops. The settings alert and
 * errors do reach the user, through LWRunSettingsCommandAlert and pmPresentAsSheetInWindow. The
 * methods keep no state between calls, so their order does not matter.
 */
#include "LWUnwiredAppDelegateUI.h"

#include "PMErrorAdditions.h"
#include "PMLogger.h"

namespace {

void logMissing(const QString& what)
{
    PMLOG_WARN(QStringLiteral("Not connected in this build: %1").arg(what));
}

// Names the pages in plan order, so a plan of a welcome and a what's-new page gives "the canvas
// window (welcome, what's new)", and an empty plan gives "the canvas window ()".
QString describe(const LWCanvasPlan& plan)
{
    QStringList kinds;
    for (const LWCanvasPagePlan& page : plan.pages) {
        switch (page.kind) {
        case LWCanvasPageKind::WhatsNew:
            kinds << QStringLiteral("what's new");
            break;
        case LWCanvasPageKind::DataStoreUpgrade_v2_to_g3:
            kinds << QStringLiteral("deck upgrade");
            break;
        case LWCanvasPageKind::Welcome:
            kinds << QStringLiteral("welcome");
            break;
        case LWCanvasPageKind::FirstLaunchSlides:
            kinds << QStringLiteral("first-launch slides");
            break;
        }
    }
    return QStringLiteral("the canvas window (%1)").arg(kinds.join(QStringLiteral(", ")));
}

} // namespace

void LWUnwiredAppDelegateUI::runDataStoreUpgrade_v1_to_v2(
    const QString& versionOneApplicationDataFolderPath, const QString& versionTwoDeckDocumentsStorePath)
{
    logMissing(QStringLiteral("the version-1 deck store upgrade of %1 into %2")
                   .arg(versionOneApplicationDataFolderPath, versionTwoDeckDocumentsStorePath));
}

void LWUnwiredAppDelegateUI::runCanvasModally(const LWCanvasPlan& plan)
{
    logMissing(describe(plan));
}

// The close callback is dropped without being called, so the null result is the caller's sign that
// no canvas opened.
QObject* LWUnwiredAppDelegateUI::showCanvas(const LWCanvasPlan& plan, std::function<void()>)
{
    logMissing(describe(plan));
    return nullptr;
}

// showCanvas hands out no canvas, so there is none to raise.
void LWUnwiredAppDelegateUI::bringCanvasToFront(QObject*) { }

void LWUnwiredAppDelegateUI::showDebugMenuItem()
{
    logMissing(QStringLiteral("the debug menu"));
}

void LWUnwiredAppDelegateUI::createMessageCenter() { }

void LWUnwiredAppDelegateUI::bindUnreadMessagesCount() { }

void LWUnwiredAppDelegateUI::openDocumentAtPath(const QString& path)
{
    logMissing(QStringLiteral("the deck window for %1").arg(path));
}

void LWUnwiredAppDelegateUI::showSettingsCommandAlert(const QString& messageKey)
{
    LWRunSettingsCommandAlert(messageKey);
}

Document* LWUnwiredAppDelegateUI::openUntitledDocumentAndDisplay(Error* error)
{
    // The interface asks for an error along with a null document; this one carries code 1 in
    // kErrorDomain.
    setOutError(error, Error::make(kErrorDomain, 1, QStringLiteral("Deck windows are not available in this build.")));
    return nullptr;
}

void LWUnwiredAppDelegateUI::presentError(const Error& error)
{
    pmPresentAsSheetInWindow(error, nullptr);
}

// openUntitledDocumentAndDisplay yields no document here, so there is nothing to import into.
void LWUnwiredAppDelegateUI::beginImportingCardsFromSharedDeck(Document*, const QString&) { }
