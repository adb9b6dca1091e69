#pragma once
// LWUnwiredAppDelegateUI: what main() gives the application delegate until the canvas window, its
// pages and the deck window are connected. It runs the settings command's alert and presents
// errors for real; every request for a window that is not connected yet is logged as a warning
// and answered with nothing, so the application ends instead of running without a window.
//
// Main thread only.

#include "LWAppDelegateUI.h"
#include "LWURLCommandHandler.h"

class LWUnwiredAppDelegateUI : public LWAppDelegateUI, public LWURLCommandDelegate {
public:
    static inline const QString kErrorDomain = QStringLiteral("LWAppDelegateErrorDomain");

    void runDataStoreUpgrade_v1_to_v2(
        const QString& versionOneApplicationDataFolderPath, const QString& versionTwoDeckDocumentsStorePath) override;
    void runCanvasModally(const LWCanvasPlan& plan) override;
    QObject* showCanvas(const LWCanvasPlan& plan, std::function<void()> didClose) override;
    void bringCanvasToFront(QObject* canvas) override;
    void showDebugMenuItem() override;
    void createMessageCenter() override;
    void bindUnreadMessagesCount() override;
    void openDocumentAtPath(const QString& path) override;

    void showSettingsCommandAlert(const QString& messageKey) override;
    Document* openUntitledDocumentAndDisplay(Error* error) override;
    void presentError(const Error& error) override;
    void beginImportingCardsFromSharedDeck(Document* document, const QString& sharedDeckShortId) override;
};
