#pragma once
// RemoteControlReceiver: what the study screen and the pairing sheet use of the remote control (a
// phone that drives the study screen over the local network). The network side
// (RemoteControlNetworkReceiver) derives from this class and installs its one instance with
// setSharedInstance; until one is installed there is no receiver and the study screen offers no
// pairing. The sheet that pairs a phone comes from the remote control's user interface, installed
// with setPairingSheetMaker (LWRegisterRemotePairingSheet); the study screen shows it on the deck
// window.
//
// The receiver is off, pairing (browsing for the phone's service) or paired with a device. Its
// notifications are the signals below, emitted on the main thread:
//   didBeginPairing      "LWRemoteControlReceiverDidBeginPairing"
//   didPairWithDevice    "LWRemoteControlRecieverDidPairWithDevice" (the device name)
//   didReceiveCommand    "LWRemoteControlReceiverDidReceiveCommand" (the command line without its end)
//   didStop              "LWRemoteControlReceiverDidStop"
//   didDiscoverServices  "LWRemoteControlReceiverDidDiscoverServices" (the names of the services found)
// and discoveryProblemChanged when discovery becomes unavailable or works again.
// Command texts come from a network peer: they are untrusted.
//
// Ownership: the shared instance is not owned by its users and outlives every deck window. Main thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "RemoteControlAPICommands.h"

class QDialog;
class QWidget;

class RemoteControlReceiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The receiver of the process; null while none is installed.
    static RemoteControlReceiver* sharedInstance();
    static void setSharedInstance(RemoteControlReceiver* receiver);

    // Makes the sheet that pairs a phone with the receiver, parented to `parent` (not yet shown).
    using PairingSheetMaker = std::function<QDialog*(RemoteControlReceiver& receiver, QWidget* parent)>;
    static void setPairingSheetMaker(PairingSheetMaker maker);
    // A new pairing sheet; nullptr while no maker is installed.
    static QDialog* makePairingSheet(RemoteControlReceiver& receiver, QWidget* parent);

    virtual bool isOff() const = 0;
    virtual bool isPairing() const = 0;
    virtual bool isPairedWithDevice() const = 0;
    // The connected device's name (peer-supplied: plain text only); none unless paired.
    virtual std::optional<QString> pairedDeviceName() const = 0;
    // Connects to the service of that name from the latest didDiscoverServices; nothing unless pairing.
    virtual void connectToService(const QString& serviceName) = 0;
    // The same, for a device the user confirmed before: only at `address` (the one its confirmed
    // connection reached). Elsewhere the connection fails and the receiver stops.
    virtual void connectToTrustedService(const QString& serviceName, const QString& address) = 0;
    // The address the paired device's connection reached; none unless paired (or unknown).
    virtual std::optional<QString> pairedDeviceAddress() const = 0;
    // Why no device can be found (discovery unavailable); none while discovery works.
    virtual std::optional<QString> discoveryProblem() const = 0;
    // When off: starts browsing for the phone and emits didBeginPairing; otherwise changes nothing.
    virtual void on() = 0;
    // Stops browsing, drops the connection and emits didStop.
    virtual void off() = 0;
    // Sends the text as one line to the connected phone; dropped when no phone is connected.
    virtual void sendCommand(const QString& command) = 0;

signals:
    void didBeginPairing();
    void didPairWithDevice(const QString& deviceName);
    void didReceiveCommand(const QString& command);
    void didStop();
    void didDiscoverServices(const QStringList& services);
    void discoveryProblemChanged();
};
