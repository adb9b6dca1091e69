/*
 * Runs a connection that exchanges commands as separated lines over a ByteStreamPair it owns.
 * Received bytes go from handleEvent to the framer, and handOnLine keeps pings to itself and gives
 * other lines to the delegate. In the other direction, sendCommand fills a buffer that
 * writeOutputBuffer empties as the stream reports space. Stream errors, the end of data, an
 * overlong line and a full output buffer all lead to closeStreams, which tells the delegate. Since
 * a delegate call may end the connection or the handler, code that continues after one first
 * checks a QPointer and m_isClosed.
 */
#include "LineBasedCommandHandler.h"

#include "RemoteControlLog.h"

#include <QPointer>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

QString& identifierValue()
{
    // Shared by all connections and built on first use, so it does not depend on the order in
    // which static objects are initialised.
    static QString identifier;
    return identifier;
}

// Keep-alive probes after 10 s of silence, every 5 s, 3 unanswered ones end the connection: a phone
// that left the network is noticed within about 25 s instead of the system's two hours.
constexpr int kKeepAliveIdleSeconds = 10;
constexpr int kKeepAliveIntervalSeconds = 5;
constexpr int kKeepAliveProbes = 3;
// Written bytes that stay unacknowledged this long end the connection too.
constexpr int kUnacknowledgedTimeoutMs = 25000;
constexpr int kHealthCheckIntervalMs = 4000;
// Affects only the wording of a trace: an overdue ping does not close the connection, that is left
// to the socket options.
constexpr double kPingOverdueSeconds = 6.0;

bool setIntOption(int descriptor, int level, int option, int value, const char* name, const QString& function)
{
    if (::setsockopt(descriptor, level, option, &value, sizeof value) == 0)
        return true;
    // Saved first, because building the log text may change errno.
    const int error = errno;
    RC_LOG_WARN_IN(function,
        QStringLiteral("setsockopt %1 failed: %2 %3")
            .arg(QLatin1String(name), QString::number(error), QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

} // namespace

QString LineBasedCommandHandler::Identifier()
{
    return identifierValue();
}

void LineBasedCommandHandler::setIdentifier(const QString& identifier)
{
    identifierValue() = identifier;
}

LineBasedCommandHandler::LineBasedCommandHandler(
    std::unique_ptr<ByteStreamPair> streams, LineBasedCommandHandlerDelegate* delegate)
    : m_streams(std::move(streams))
    , m_delegate(delegate)
{
    Q_ASSERT(m_streams);
    // Single shot: each health check restarts the timer as its last step, so a check that finds
    // the connection closed starts no other.
    m_healthCheckTimer.setSingleShot(true);
    m_healthCheckTimer.setInterval(kHealthCheckIntervalMs);
    connect(&m_healthCheckTimer, &QTimer::timeout, this,
        &LineBasedCommandHandler::runCombinedHealthCheckAndScheduleNextOne);
}

LineBasedCommandHandler::~LineBasedCommandHandler()
{
    // The event handler captures this object, so it is removed before the members go. The delegate
    // is not told of a close from here.
    m_streams->setEventHandler(nullptr);
}

void LineBasedCommandHandler::trace(const QString& message) const
{
    if constexpr (LOG_CONNECTION_DETAILS)
        logDebug(Identifier() + QStringLiteral(": ") + message, QStringLiteral(__FILE__), QStringLiteral("_debug"),
            __LINE__);
}

void LineBasedCommandHandler::openStreams()
{
    m_outputStreamHasSpaceAvailable = false;
    // Set before open() so that no event of the opening is missed.
    m_streams->setEventHandler([this](StreamSide side, StreamEvent event) { handleEvent(side, event); });
    m_streams->open();
    trace(QStringLiteral("Opened and scheduled stream: ") + m_streams->description(StreamSide::Input));
    trace(QStringLiteral("Opened and scheduled stream: ") + m_streams->description(StreamSide::Output));
}

void LineBasedCommandHandler::handleEvent(StreamSide side, StreamEvent event)
{
    if (m_isClosed)
        return;
    // The delegate may end the connection (and let this handler go later) from any of its calls.
    const QPointer<LineBasedCommandHandler> self(this);
    switch (event) {
    case StreamEvent::OpenCompleted: {
        const bool isInput = side == StreamSide::Input;
        (isInput ? m_isInputStreamReady : m_isOutputStreamReady) = true;
        // Runs once per side although both share one socket; the second pass sets the same values
        // again.
        configureStream(side);
        trace(
            isInput ? QStringLiteral("Input stream open completed.") : QStringLiteral("Output stream open completed."));
        // The sides open in either order, and only the second one gets through; the flag keeps a
        // repeated open event from announcing the connection again.
        if (m_isInputStreamReady && m_isOutputStreamReady && !m_didAnnounceAccepting) {
            m_didAnnounceAccepting = true;
            if (m_delegate)
                m_delegate->lineBasedCommandHandlerIsAcceptingCommands(this);
            if (self && !m_isClosed)
                runCombinedHealthCheckAndScheduleNextOne();
        }
        return;
    }
    case StreamEvent::HasBytesAvailable: {
        if (side != StreamSide::Input)
            break;
        trace(QStringLiteral("Input stream has bytes to read."));
        // Lines of an earlier read come first; the bytes wait with the stream meanwhile.
        if (m_linesWait) {
            handOnWaitingLines();
            return;
        }
        char bytes[kReadChunk];
        // Reads one chunk per event; the stream reports again while unread bytes remain. Both the
        // end of data (0) and an error (-1) close the connection.
        const qint64 count = m_streams->read(bytes, kReadChunk);
        if (count < 1) {
            trace(QStringLiteral("Error reading from input stream. Closing streams..."));
            closeStreams();
            return;
        }
        trace(QStringLiteral("Read %1 bytes from input stream.").arg(count));
        processReceivedBytes(QByteArrayView(bytes, count));
        return;
    }
    case StreamEvent::HasSpaceAvailable:
        if (side != StreamSide::Output)
            break;
        m_outputStreamHasSpaceAvailable = true;
        if (m_outputBuffer.isEmpty()) {
            trace(QStringLiteral("Output stream has space available, but we have nothing to write."));
        } else {
            trace(QStringLiteral("Output stream has space available and we have %1 bytes to write.")
                      .arg(m_outputBuffer.size()));
            writeOutputBuffer();
        }
        return;
    case StreamEvent::ErrorOccurred:
    case StreamEvent::EndEncountered:
        trace(QStringLiteral("End or Error event: %1").arg(int(event)));
        closeStreams();
        return;
    }
    // Reached by events that do not fit their side, such as bytes available on the output.
    trace(QStringLiteral("Got some other stream event: %1 (not handled).").arg(int(event)));
}

void LineBasedCommandHandler::processReceivedBytes(QByteArrayView bytes)
{
    const QPointer<LineBasedCommandHandler> self(this);
    int handedOn = 0;
    bool budgetSpent = false;
    // The framer stops when the callback returns false and keeps the remaining bytes. Its own
    // result is false only for a line over the size limit, which is looked at once the handler is
    // known to be alive and open.
    const bool withinBounds = m_inputFramer.append(bytes, [&](const LineFramer::Line& line) {
        handOnLine(line);
        // Lines after a close (by the delegate) are not handed on.
        if (!self || m_isClosed)
            return false;
        // The turn's share is spent: the lines after this one wait for the next turn.
        if (++handedOn == kMaxLinesPerTurn) {
            budgetSpent = true;
            return false;
        }
        return true;
    });
    if (!self || m_isClosed)
        return;
    if (!withinBounds) {
        RC_LOG_WARN(
            QStringLiteral("Received a line over %1 bytes. Closing the connection.").arg(LineFramer::kMaxLineBytes));
        closeStreams();
        return;
    }
    // If a read completes two lines more than the turn allows, those two stay in the framer and
    // another turn is scheduled. If it completes exactly the allowed number, no complete line is
    // left and nothing is scheduled.
    m_linesWait = budgetSpent && m_inputFramer.hasCompleteLine();
    if (m_linesWait) {
        scheduleWaitingLines();
        return;
    }
    if (m_inputFramer.pendingSize() > 0)
        trace(QStringLiteral("No separator yet, waiting for more data... (%1 bytes)").arg(m_inputFramer.pendingSize()));
}

void LineBasedCommandHandler::handOnLine(const LineFramer::Line& line)
{
    if (!line.isValidText) {
        // Once per connection: a peer must not be able to fill the log.
        if (m_droppedLines++ == 0)
            RC_LOG_WARN(
                QStringLiteral("Dropped a received line that is not UTF-8 text (further ones are dropped silently)."));
        return;
    }
    trace(QStringLiteral("Received command: ") + line.text);
    if (line.text == PingCommand) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (m_dateOfLastPingReceived)
            trace(QStringLiteral("Got next ping after %1 seconds.").arg(m_dateOfLastPingReceived->msecsTo(now) / 1000.0));
        else
            trace(QStringLiteral("Received FIRST ping"));
        // A ping gets no direct answer and never reaches the delegate; this side's own pings come
        // from the health check.
        m_dateOfLastPingReceived = now;
    } else if (m_delegate) {
        m_delegate->lineBasedCommandHandlerDidReceiveCommand(this, line.text);
    }
}

void LineBasedCommandHandler::handOnWaitingLines()
{
    // A queued turn may run after a close, or after a stream event has already handed the lines
    // on.
    if (m_isClosed || !m_linesWait)
        return;
    // An empty view adds no bytes; it makes the framer go on with the lines it kept.
    processReceivedBytes(QByteArrayView());
}

void LineBasedCommandHandler::scheduleWaitingLines()
{
    // Also needed when no more bytes come: then no event would hand the waiting lines on.
    if (m_waitingLinesScheduled)
        return;
    // At most one turn is queued at a time. Queueing it lets the event loop deal with other work
    // between two batches of lines.
    m_waitingLinesScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the lines are handed on, so that this turn can schedule the next if
            // lines are still left.
            m_waitingLinesScheduled = false;
            handOnWaitingLines();
        },
        Qt::QueuedConnection);
}

void LineBasedCommandHandler::sendCommand(const QString& command)
{
    if (m_isClosed)
        return;
    // QString holds UTF-16; a lone surrogate cannot be encoded and drops the command.
    const QString line = command + COMMAND_SEPARATOR;
    QStringEncoder encoder(QStringConverter::Utf8);
    // The whole line is encoded before any of it is queued, so a failure leaves no partial command
    // in the buffer.
    const QByteArray bytes = encoder.encode(line);
    if (encoder.hasError())
        return;
    // Checked before appending, so the buffer never grows past the limit; a command that reaches
    // it exactly is still taken. The close happens inside this call, so a caller must expect the
    // connection to be gone afterwards.
    if (m_outputBuffer.size() + bytes.size() > kMaxQueuedOutputBytes) {
        RC_LOG_WARN(QStringLiteral("The peer does not read its answers (%1 bytes waiting). Closing the connection.")
                        .arg(m_outputBuffer.size()));
        closeStreams();
        return;
    }
    // Appended even when space is available, so that bytes left from earlier commands go out
    // first.
    m_outputBuffer.append(bytes);
    if (m_outputStreamHasSpaceAvailable) {
        trace(QStringLiteral("Sending command: ") + command);
        writeOutputBuffer();
    } else {
        trace(QStringLiteral("No space available in output stream. Delaying command: ") + command);
    }
}

void LineBasedCommandHandler::writeOutputBuffer()
{
    if (m_outputBuffer.isEmpty())
        return;
    if (!m_streams->hasSpaceAvailable())
        trace(QStringLiteral("About to write with no space available!"));
    const qint64 written = m_streams->write(m_outputBuffer.constData(), m_outputBuffer.size());
    // A write that takes nothing counts as a failure, just like -1.
    if (written < 1) {
        trace(QStringLiteral("Error writing to output stream. Closing streams..."));
        closeStreams();
        return;
    }
    // No further write until the stream reports space again; commands sent meanwhile collect in
    // the buffer.
    m_outputStreamHasSpaceAvailable = false;
    // The stream may take only a part: of 100 waiting bytes with 60 written, the last 40 stay at
    // the front for the next space event.
    m_outputBuffer.remove(0, qsizetype(written));
    trace(QStringLiteral("Wrote %1 bytes out.").arg(written));
}

void LineBasedCommandHandler::closeStreams()
{
    m_healthCheckTimer.stop();
    if (m_isClosed || m_streams->isClosed(StreamSide::Input) || m_streams->isClosed(StreamSide::Output))
        return;
    // Set before anything is closed, so that calls made from the delegate below, such as
    // sendCommand or closeStreams, return at once.
    m_isClosed = true;
    m_streams->setEventHandler(nullptr);
    m_streams->close(StreamSide::Input);
    trace(QStringLiteral("Closed stream"));
    m_streams->close(StreamSide::Output);
    trace(QStringLiteral("Closed stream"));
    m_inputFramer.clear();
    m_linesWait = false;
    m_outputBuffer.clear();
    // Must stay the last step, since the delegate may let go of this handler during the call.
    if (m_delegate)
        m_delegate->lineBasedCommandHandlerDidCloseConnection(this);
}

void LineBasedCommandHandler::configureStream(StreamSide side)
{
    const int descriptor = m_streams->nativeSocket();
    // A pair without a socket still works, but without the options below.
    if (descriptor < 0) {
        RC_LOG_WARN_IN(side == StreamSide::Input ? QStringLiteral("_configureInputStream")
                                                 : QStringLiteral("_configureOuputStream"),
            QStringLiteral("Error getting native socket handle for stream: ") + m_streams->description(side));
        return;
    }
    const QString function = QStringLiteral("_configureStream");
    // Sends short commands at once instead of holding them back to fill larger packets.
    setIntOption(descriptor, IPPROTO_TCP, TCP_NODELAY, 1, "TCP_NODELAY", function);
    // The three timings have an effect only with keep-alive switched on, so they are skipped if
    // that fails.
    if (setIntOption(descriptor, SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE", function)) {
        setIntOption(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleSeconds, "TCP_KEEPIDLE", function);
        setIntOption(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds, "TCP_KEEPINTVL", function);
        setIntOption(descriptor, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes, "TCP_KEEPCNT", function);
    }
    // Keep-alive probes watch a silent connection; this limit covers written data, such as a ping,
    // that is never acknowledged.
    setIntOption(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, kUnacknowledgedTimeoutMs, "TCP_USER_TIMEOUT", function);
}

void LineBasedCommandHandler::runCombinedHealthCheckAndScheduleNextOne()
{
    if constexpr (!SCHEDULE_HEALTH_CHECKS)
        return;
    const QPointer<LineBasedCommandHandler> self(this);
    // Sending may overfill the buffer and close the connection, hence the check that follows.
    sendCommand(PingCommand);
    if (!self || m_isClosed)
        return;
    if (m_dateOfLastPingReceived) {
        const double age = m_dateOfLastPingReceived->msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
        trace(age > kPingOverdueSeconds
                ? QStringLiteral("PING OVERDUE. %1 s since last ping received.").arg(age)
                : QStringLiteral("Ping still within bounds at %1s since last ping received.").arg(age));
    } else {
        trace(QStringLiteral("No first ping from other party yet..."));
    }
    const int descriptor = m_streams->nativeSocket();
    // Both sides use the same descriptor, so the two traces describe one socket.
    for (const QString& name : { QStringLiteral("Input "), QStringLiteral("Output") }) {
        if (descriptor < 0) {
            trace(QStringLiteral("No socket data for: ") + name);
            continue;
        }
        // Asking for the socket's type neither takes the descriptor over nor closes it.
        int type = 0;
        socklen_t length = sizeof type;
        const bool valid = ::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
        trace(QStringLiteral("Socket ") + name
            + (valid ? QStringLiteral(" is valid") : QStringLiteral(" NOT valid anymore!")));
    }
    if (!m_streams->errorString().isEmpty())
        trace(QStringLiteral("Stream error: ") + m_streams->errorString());
    // Counts from the end of this check, so pings leave about every 4 s for as long as the
    // connection is open.
    m_healthCheckTimer.start();
}
