#pragma once
// LWStudyRemoteControl: the study screen's side of the remote control. It turns the shared receiver
// on when the user asks to pair and shows the pairing sheet (one at a time), follows the receiver's
// notifications (logging each, updating the page's remote-control button, executing commands with
// LWDispatchRemoteControlCommand), tells the phone the current method, and turns the receiver off when
// no deck window studies any more. Command texts are logged as short excerpts, and an unsupported
// command only once per connection (the first one), so that a phone cannot fill the log.
//
// Page calls go through the host as a function name and arguments (JSON-encoded by the page bridge);
// the device name and command texts are never part of script.
//
// Ownership: the host (the study screen) owns this object and outlives it; the receiver is shared and
// not owned (a null receiver: nothing to pair with, nothing happens). Main thread only.

#include "LWRemoteControlCommandDispatch.h"

#include <QObject>
#include <QPointer>

class LWStudyScreenHooksHost;
class RemoteControlReceiver;

class LWStudyRemoteControl : public QObject {
    Q_OBJECT
public:
    LWStudyRemoteControl(LWStudyScreenHooksHost& host, RemoteControlReceiver* receiver, QObject* parent = nullptr);

    RemoteControlReceiver* receiver() const { return m_receiver; }
    // The page's remote-control button and the menu's pairing command.
    void pairWithRemote();
    bool isShowingPairingSheet() const { return m_isShowingPairingSheet; }
    // Sends the current method's mode word to the phone (after a method switch that shows cards, when
    // the screen's window becomes main, and on "s").
    void sendStudyModeToRemoteControl();
    // The deck window switched away from the study screen or closed; the receiver goes off when no
    // deck window studies any more.
    void studyScreenDidStopStudying(bool anyDeckWindowStillStudies);
    void handleRemoteControlCommand(const QString& command);

    // The values of the page template's "@@RC_CLASS@@" and "@@RC_TITLE@@".
    QString remoteControlButtonClass() const;
    QString remoteControlButtonTitle() const;

    static QString pairedButtonTitle();
    static QString defaultButtonTitle();

private:
    void receiverDidBeginPairing();
    void receiverDidDiscoverServices(const QStringList& services);
    void receiverDidPairWithDevice(const QString& deviceName);
    void receiverDidReceiveCommand(const QString& command);
    void receiverDidStop();

    LWStudyScreenHooksHost& m_host;
    QPointer<RemoteControlReceiver> m_receiver;
    bool m_isShowingPairingSheet = false;
    // An unsupported command has been logged since the device paired (one warning per connection).
    bool m_didLogUnsupportedCommand = false;
};
