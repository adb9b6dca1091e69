#pragma once
// Stand-ins for the study screen's hooks: a receiver that records what it is asked and a study screen
// that records the page calls and actions it gets.

#include "LWStudyScreenHooksHost.h"
#include "RemoteControlReceiver.h"

#include <QStringList>
#include <QWidget>

class LWFakeRemoteControlReceiver : public RemoteControlReceiver {
public:
    bool off_ = true;
    bool paired = false;
    QStringList sent;
    int onCalls = 0;
    int offCalls = 0;

    QStringList connectRequests;
    // "name at address" for each connection to a trusted device.
    QStringList trustedConnectRequests;
    std::optional<QString> pairedAddress;

    bool isOff() const override { return off_; }
    bool isPairing() const override { return !off_ && !paired; }
    bool isPairedWithDevice() const override { return paired; }
    std::optional<QString> pairedDeviceName() const override
    {
        return paired ? std::optional<QString>(QStringLiteral("Test Phone")) : std::nullopt;
    }
    void connectToService(const QString& serviceName) override { connectRequests.append(serviceName); }
    void connectToTrustedService(const QString& serviceName, const QString& address) override
    {
        trustedConnectRequests.append(serviceName + QStringLiteral(" at ") + address);
    }
    std::optional<QString> pairedDeviceAddress() const override
    {
        return paired ? pairedAddress : std::nullopt;
    }
    // What discovery reports as its problem (emit discoveryProblemChanged after setting it).
    std::optional<QString> problem;
    std::optional<QString> discoveryProblem() const override { return problem; }
    void on() override
    {
        ++onCalls;
        if (!off_)
            return;
        off_ = false;
        emit didBeginPairing();
    }
    void off() override
    {
        ++offCalls;
        off_ = true;
        paired = false;
        emit didStop();
    }
    void sendCommand(const QString& command) override { sent.append(command); }
};

class LWFakeStudyScreen : public LWStudyScreenHooksHost {
public:
    std::optional<QString> methodType = QStringLiteral("memorize");
    bool pageReady = true;
    bool mainWindow = true;
    QStringList actions;
    QList<std::pair<QString, QVariantList>> pageCalls;
    bool holdPageCalls = false;
    QList<std::function<void()>> heldPageCalls;
    QList<std::function<void()>> openSheets;
    QWidget window;

    std::optional<QString> currentStudyMethodType() const override { return methodType; }
    bool isStudyPageReady() const override { return pageReady; }
    bool isMainDocumentWindow() const override { return mainWindow; }
    void nextCard() override { actions.append(QStringLiteral("next")); }
    void previousCard() override { actions.append(QStringLiteral("previous")); }
    void selectStudyMethod(const QString& type) override { actions.append(QStringLiteral("select ") + type); }
    // Each call runs at once, unless the page is held: then its `didRun` (if any) waits in heldPageCalls.
    void callStudyPage(
        const QString& objectName, const QVariantList& items, const std::function<void()>& didRun = {}) override
    {
        pageCalls.append({ objectName, items });
        if (didRun && holdPageCalls)
            heldPageCalls.append(didRun);
        else if (didRun)
            didRun();
    }
    void presentPairingSheet(RemoteControlReceiver&, std::function<void()> sheetDidEnd) override
    {
        openSheets.append(std::move(sheetDidEnd));
    }
    QWidget* studyWindow() const override { return const_cast<QWidget*>(&window); }
};
