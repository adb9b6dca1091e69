#pragma once
// RCReceiverConnectionWindowController: the sheet in which the user pairs a phone or tablet with
// the study screen. Three pages: "Waiting" (instructions and the pairing animation while the
// receiver looks for a device; a note when discovery is unavailable), "Pick" (the devices found, to
// choose from) and "Paired" (the connected device's name). It drives the receiver and follows its
// signals; it never talks to the network itself.
//
// Nothing is connected without the user: a single device found is offered for confirmation
// ("Connect to “name”?") the first time; only a device the user has confirmed in this run of the
// application is connected to again without asking. A device is identified by its advertised name
// together with the network address its confirmed connection reached (anyone on the network can
// advertise any name): a later connection without asking goes to that address only, and when it
// fails (the name is elsewhere now) the device is forgotten and the user is asked again. Device
// names come from the network: they are shown as plain text and never used as a format.
//
// End codes: 0 after cancel or disconnect (receiver off), 1 after close (receiver unchanged).
//
// Ownership: the study screen shows it through DocumentSheet, which deletes it. The receiver is
// shared and outlives it. Main thread.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class RCAnimationImageView;
class RemoteControlReceiver;

class RCReceiverConnectionWindowController : public QDialog {
    Q_OBJECT
public:
    enum class TabIdentifier { Pick, Waiting, Paired };
    static QString rawText(TabIdentifier identifier);
    static std::optional<TabIdentifier> tabIdentifierFromRawText(const QString& text);

    using NetworkNameProvider = std::function<std::optional<QString>()>;
    using ConnectivityProvider = std::function<bool()>;

    // The Wi-Fi name comes from NetworkManager and whether this computer is on any network at all
    // (cable, Wi-Fi or another link) from its interfaces, unless providers are given (tests).
    RCReceiverConnectionWindowController(RemoteControlReceiver& receiver, QWidget* parent = nullptr,
        NetworkNameProvider networkName = {}, ConnectivityProvider isConnected = {});

    std::optional<TabIdentifier> selectedTab() const;
    // The devices offered on the "Pick" page.
    const QStringList& remoteServices() const { return m_remoteServices; }
    bool isObservingReceiver() const { return m_isObserving; }

    // The actions of the sheet's buttons.
    void cancelWaitingSheet();
    void disconnectFromDevice();
    void justCloseSheet();
    void connectToSelectedDevice();

    // The instructions with the network's text in place of NETWORK: the Wi-Fi network's name, else
    // that this computer is connected some other way (by cable), else "currently not connected".
    QString instructions() const;

    // Devices confirmed by the user in this run: each name with the address it was reached at.
    static std::optional<QString> confirmedAddress(const QString& name);
    static void forgetConfirmedDevices();

    // Widgets, for tests.
    QListWidget* pickTableView() const { return m_pickTableView; }
    QPushButton* pickConnectButton() const { return m_pickConnectButton; }
    QPushButton* pairedDoneButton() const { return m_pairedDoneButton; }
    QLabel* pairedStatusTextField() const { return m_pairedStatusTextField; }
    QLabel* waitingInstructionsTextField() const { return m_waitingInstructionsTextField; }
    QLabel* pickPromptTextField() const { return m_pickPromptTextField; }
    QLabel* discoveryProblemTextField() const { return m_discoveryProblemTextField; }
    RCAnimationImageView* rcAnimationView() const { return m_rcAnimationView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Keeps the window at least as high as its wrapped texts need at its width, so that the layout
    // never squeezes the animation into the texts (a window's minimum does not follow wrapping).
    void fitHeightToContents();
    void windowDidLoad();
    void showState();
    void showWaitingTab();
    void showPairedTab();
    void showPickTab(const QString& prompt);
    void showDiscoveryProblem();
    void tableViewSelectionDidChange();
    void stopObserving();
    void endSheet(int code);

    void remoteControlReceiverDidBeginPairing();
    void remoteControlReceiverDidPairWithDevice(const QString& deviceName);
    void remoteControlReceiverDidStop();
    void remoteControlReceiverDidReceiveCommand(const QString& command);
    void remoteControlReceiverDidDiscoverServices(const QStringList& services);

    QPointer<RemoteControlReceiver> m_receiver;
    NetworkNameProvider m_networkName;
    ConnectivityProvider m_isConnected;
    QStringList m_remoteServices;
    bool m_isObserving = false;
    // The device the user chose, until its connection has reached an address.
    std::optional<QString> m_deviceBeingConfirmed;
    // The confirmed device connected to without asking, until it has paired.
    std::optional<QString> m_trustedDeviceConnecting;

    QStackedWidget* m_tabView = nullptr;
    QLabel* m_waitingInstructionsTextField = nullptr;
    QLabel* m_discoveryProblemTextField = nullptr;
    QLabel* m_pairedInstructionsTextField = nullptr;
    QLabel* m_pairedStatusTextField = nullptr;
    QPushButton* m_pairedDoneButton = nullptr;
    QLabel* m_pickPromptTextField = nullptr;
    QListWidget* m_pickTableView = nullptr;
    QPushButton* m_pickConnectButton = nullptr;
    RCAnimationImageView* m_rcAnimationView = nullptr;
};
