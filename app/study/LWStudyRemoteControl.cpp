/*
 * Connects the remote control receiver to the study screen: commands come in by signal, are
 * dispatched against the screen's current state and end in calls on the host. A command that calls
 * the page's study method closes the gate until the page answers or the timer runs out, and
 * commands arriving meanwhile wait in a queue. Either event leads to pageCallDidRun, which reopens
 * the gate and drains the queue. Pairing and stopping also update the page's button and reset the
 * log limits.
 */
#include "LWStudyRemoteControl.h"

#include "LWMainBundleStrings.h"
#include "LWStudyScreenHooksHost.h"
#include "PMLogger.h"
#include "RemoteControlReceiver.h"

LWStudyRemoteControl::LWStudyRemoteControl(LWStudyScreenHooksHost& host, RemoteControlReceiver* receiver, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_receiver(receiver)
{
    m_pageCallPatience.setSingleShot(true);
    m_pageCallPatience.setInterval(kRemotePageCallPatienceMs);
    connect(&m_pageCallPatience, &QTimer::timeout, this, [this] { pageCallDidRun(m_pageCallSerial); });
    if (!receiver)
        return;
    connect(receiver, &RemoteControlReceiver::didBeginPairing, this, &LWStudyRemoteControl::receiverDidBeginPairing);
    connect(receiver, &RemoteControlReceiver::didDiscoverServices, this,
        &LWStudyRemoteControl::receiverDidDiscoverServices);
    connect(receiver, &RemoteControlReceiver::didPairWithDevice, this, &LWStudyRemoteControl::receiverDidPairWithDevice);
    connect(receiver, &RemoteControlReceiver::didReceiveCommand, this, &LWStudyRemoteControl::receiverDidReceiveCommand);
    connect(receiver, &RemoteControlReceiver::didStop, this, &LWStudyRemoteControl::receiverDidStop);
}

QString LWStudyRemoteControl::pairedButtonTitle()
{
    return LWMainBundleLocalizedString(QStringLiteral("RemoteControlPairedButtonTitle"));
}

QString LWStudyRemoteControl::defaultButtonTitle()
{
    return LWMainBundleLocalizedString(QStringLiteral("RemoteControlDefaultButtonTitle"));
}

QString LWStudyRemoteControl::remoteControlButtonClass() const
{
    return m_receiver && m_receiver->isPairedWithDevice() ? QStringLiteral("connected") : QString();
}

QString LWStudyRemoteControl::remoteControlButtonTitle() const
{
    return m_receiver && m_receiver->isPairedWithDevice() ? pairedButtonTitle() : defaultButtonTitle();
}

void LWStudyRemoteControl::pairWithRemote()
{
    if (!m_receiver)
        return;
    // The receiver is switched on before the check for an open sheet, so asking again while the
    // sheet shows still turns on a receiver that has gone off.
    if (m_receiver->isOff())
        m_receiver->on();
    if (m_isShowingPairingSheet)
        return;
    // Set before the sheet is presented, so that a callback run at once is not overwritten. The
    // callback may also come after this object is gone, hence the guarded pointer.
    m_isShowingPairingSheet = true;
    QPointer<LWStudyRemoteControl> self(this);
    m_host.presentPairingSheet(*m_receiver, [self] {
        if (self)
            self->m_isShowingPairingSheet = false;
    });
}

void LWStudyRemoteControl::sendStudyModeToRemoteControl()
{
    if (!m_receiver)
        return;
    // A method type without a mode word sends nothing.
    if (const std::optional<QString> word = LWRemoteControlModeWordForStudyMethodType(m_host.currentStudyMethodType()))
        m_receiver->sendCommand(*word);
}

void LWStudyRemoteControl::studyScreenDidStopStudying(bool anyDeckWindowStillStudies)
{
    if (m_receiver && !anyDeckWindowStillStudies)
        m_receiver->off();
}

void LWStudyRemoteControl::handleRemoteControlCommand(const QString& command)
{
    // The queue must be empty too: a command that arrives while earlier ones still wait has to go
    // behind them to keep the order.
    if (!m_pageCallInFlight && m_waitingCommands.isEmpty()) {
        executeRemoteControlCommand(command);
        return;
    }
    // With 64 commands waiting, the newly arrived one is dropped and the older ones keep their
    // places.
    if (m_waitingCommands.size() >= kMaxWaitingRemoteCommands) {
        if (!m_didLogDroppedCommand) {
            m_didLogDroppedCommand = true;
            PMLOG_WARN(QStringLiteral("The remote control sends faster than the study page follows: commands "
                                      "are dropped (further ones are not logged)"));
        }
        return;
    }
    m_waitingCommands.enqueue(command);
}

void LWStudyRemoteControl::pageCallDidRun(quint64 call)
{
    // The serial number rejects late answers. If call 7 times out and call 8 starts, the answer to
    // 7 no longer matches and cannot release the queue while 8 is running.
    if (!m_pageCallInFlight || call != m_pageCallSerial)
        return;
    m_pageCallInFlight = false;
    m_pageCallPatience.stop();
    runWaitingCommands();
}

void LWStudyRemoteControl::runWaitingCommands()
{
    // Commands that need no page call run one after another in the same pass; the first that
    // starts a call ends the loop, unless the page has answered by then.
    while (!m_pageCallInFlight && !m_waitingCommands.isEmpty())
        executeRemoteControlCommand(m_waitingCommands.dequeue());
}

void LWStudyRemoteControl::executeRemoteControlCommand(const QString& command)
{
    using Kind = LWRemoteControlCommandAction::Kind;
    // The state is read when the command is executed, not when it arrived, so a command that
    // waited is judged by the method and page of its own turn.
    const LWRemoteControlCommandAction action = LWDispatchRemoteControlCommand(command,
        { m_host.currentStudyMethodType(), m_host.isStudyPageReady(), m_host.isMainDocumentWindow() });
    switch (action.kind) {
    case Kind::Ignore:
        return;
    case Kind::SendStudyMode:
        sendStudyModeToRemoteControl();
        return;
    case Kind::PreviousCard:
        m_host.previousCard();
        return;
    case Kind::NextCard:
        m_host.nextCard();
        return;
    case Kind::SwitchStudyMode:
        m_host.selectStudyMethod(action.studyMethodType);
        return;
    case Kind::CallStudyMethod: {
        // Flag, serial number and timer are set before the host is called, so that an answer given
        // during the call finds them in place and can clear them.
        m_pageCallInFlight = true;
        const quint64 call = ++m_pageCallSerial;
        m_pageCallPatience.start();
        QPointer<LWStudyRemoteControl> self(this);
        m_host.callStudyPage(QStringLiteral("StudyMethod"), action.studyMethodCall, [self, call] {
            if (self)
                self->pageCallDidRun(call);
        });
        return;
    }
    case Kind::Unsupported:
        // Once per connection, and only its beginning: a phone must not be able to fill the log.
        if (!m_didLogUnsupportedCommand) {
            m_didLogUnsupportedCommand = true;
            PMLOG_WARN(QStringLiteral("Unsupported remote control command: %1 (further ones are not logged)")
                           .arg(PMLogger::logExcerpt(command)));
        }
        return;
    }
}

void LWStudyRemoteControl::receiverDidBeginPairing()
{
    PMLOG_DEBUG(QStringLiteral("RC did begin pairing. Waiting for iOS device."));
}

void LWStudyRemoteControl::receiverDidDiscoverServices(const QStringList& services)
{
    PMLOG_DEBUG(QStringLiteral("Found remote control services: %1").arg(services.join(QStringLiteral(", "))));
}

void LWStudyRemoteControl::receiverDidPairWithDevice(const QString& deviceName)
{
    PMLOG_DEBUG(QStringLiteral("Paired with remote control device: %1").arg(PMLogger::logExcerpt(deviceName)));
    // A new pairing may log one warning of each kind again.
    m_didLogUnsupportedCommand = false;
    m_didLogDroppedCommand = false;
    // This call bypasses the gate: it neither waits for a command's call nor holds back the
    // commands after it.
    if (m_host.isStudyPageReady())
        m_host.callStudyPage(QStringLiteral("RemoteControlButton"),
            { QStringLiteral("setStateConnectedToDevice"), pairedButtonTitle() });
}

void LWStudyRemoteControl::receiverDidReceiveCommand(const QString& command)
{
    PMLOG_DEBUG(QStringLiteral("Received remote control command: %1").arg(PMLogger::logExcerpt(command)));
    handleRemoteControlCommand(command);
}

// Only waiting commands are discarded. A page call already in flight keeps the gate closed until
// its answer or the timer, so commands from a quick new pairing still wait for it.
void LWStudyRemoteControl::receiverDidStop()
{
    PMLOG_DEBUG(QStringLiteral("Remote control reciever stopped."));
    m_didLogUnsupportedCommand = false;
    m_didLogDroppedCommand = false;
    // The device is gone: what it sent and the page has not had yet is no longer wanted.
    m_waitingCommands.clear();
    if (m_host.isStudyPageReady())
        m_host.callStudyPage(QStringLiteral("RemoteControlButton"),
            { QStringLiteral("setStateNotConnected"), defaultButtonTitle() });
}
