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
// A phone can send lines far faster than the page runs them. Commands are paced by the page: while
// the page has not yet run one command's call, the commands that follow wait in order, at most
// kMaxWaitingRemoteCommands of them; further ones are dropped (logged once per connection), so a
// flooding phone never piles up work in the page and the page keeps answering. A call the page has
// not answered within kRemotePageCallPatienceMs no longer holds the others back.
//
// Ownership: the host (the study screen) owns this object and outlives it; the receiver is shared and
// not owned (a null receiver: nothing to pair with, nothing happens). Main thread only.

#include "LWRemoteControlCommandDispatch.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>

class LWStudyScreenHooksHost;
class RemoteControlReceiver;

inline constexpr qsizetype kMaxWaitingRemoteCommands = 64;
inline constexpr int kRemotePageCallPatienceMs = 5000;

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
    qsizetype waitingCommandCount() const { return m_waitingCommands.size(); }
    // How long a page call may go unanswered before the commands after it go ahead.
    void setPageCallPatience(int milliseconds) { m_pageCallPatience.setInterval(milliseconds); }

    // The values of the page template's "@@RC_CLASS@@" and "@@RC_TITLE@@".
    QString remoteControlButtonClass() const;
    QString remoteControlButtonTitle() const;

    static QString pairedButtonTitle();
    static QString defaultButtonTitle();

private:
    void executeRemoteControlCommand(const QString& command);
    void pageCallDidRun(quint64 call);
    void runWaitingCommands();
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
    // Pacing: the page call of a command not yet run (by serial number), and the commands after it.
    bool m_pageCallInFlight = false;
    quint64 m_pageCallSerial = 0;
    QTimer m_pageCallPatience;
    QQueue<QString> m_waitingCommands;
    bool m_didLogDroppedCommand = false;
};
