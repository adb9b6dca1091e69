#pragma once
// LineBasedCommandHandler: the line-framed command channel of one remote-control connection. It
// owns the connection's pair of byte streams, turns incoming bytes into command lines for its
// delegate (LineFramer), frames and queues outgoing lines ("\r\n" after each), swallows the
// keep-alive line "Ping" (recording when it came), sets the socket's options (no delay, keep-alive
// tuned so that a vanished phone is noticed within about half a minute) and closes both streams
// exactly once.
//
// Back-pressure: a peer that sends faster than the screen obeys never makes memory grow. Each
// bytes-available event is one turn: it reads at most kReadChunk bytes and hands on at most
// kMaxLinesPerTurn lines; the lines of a read that wait beyond that are handed on in the next turns
// (posted to the event loop), and nothing more is read while any complete line waits. The bytes not
// read stay with the stream, whose own buffer is capped (TcpStreamPair), so the kernel's window
// closes and the peer has to wait. What the handler holds is bounded by bufferedInputBound().
// A line over LineFramer::kMaxLineBytes closes the connection; a line that is not UTF-8 is dropped
// with a warning (once per connection). Output is written only after the output stream has announced
// space; a peer that leaves more than kMaxQueuedOutputBytes of answers unread is disconnected.
//
// Lifetime: not reused; after the close the owner makes a new handler for the next connection.
// Destroying a handler does not tell the delegate; the owner closes it first (clearing the delegate
// when it does not want to hear of it) and lets it go with deleteLater(), never from inside one of
// the delegate's calls. The delegate is not owned and must outlive the handler or be cleared.
// Main thread (the thread that opens the streams).

#include "ByteStreamPair.h"
#include "LineFramer.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class LineBasedCommandHandler;

class LineBasedCommandHandlerDelegate {
public:
    virtual ~LineBasedCommandHandlerDelegate() = default;
    // Both streams have been closed, by anyone.
    virtual void lineBasedCommandHandlerDidCloseConnection(LineBasedCommandHandler* handler) = 0;
    // Both streams have opened; commands can now flow.
    virtual void lineBasedCommandHandlerIsAcceptingCommands(LineBasedCommandHandler* handler) = 0;
    // One received line without its separator, never "Ping". Untrusted text from the peer.
    virtual void lineBasedCommandHandlerDidReceiveCommand(LineBasedCommandHandler* handler, const QString& command) = 0;
};

class LineBasedCommandHandler : public QObject {
    Q_OBJECT
public:
    static inline const QString COMMAND_SEPARATOR = QStringLiteral("\r\n");
    static inline const QString PingCommand = QStringLiteral("Ping");
    // Connection trace lines and the periodic health check; nothing switches them on.
    static constexpr bool LOG_CONNECTION_DETAILS = false;
    static constexpr bool SCHEDULE_HEALTH_CHECKS = false;
    // Bytes read from the input stream in one turn.
    static constexpr qint64 kReadChunk = 16 * 1024;
    // Lines handed to the delegate in one turn, before the event loop runs again.
    static constexpr int kMaxLinesPerTurn = 32;
    // Answers waiting for a peer that does not read them; more closes the connection.
    static constexpr qsizetype kMaxQueuedOutputBytes = 64 * 1024;
    // The most input bytes the handler holds at any time (a line under way and one read).
    static constexpr qsizetype bufferedInputBound() { return LineFramer::kMaxLineBytes + 2 + kReadChunk; }

    LineBasedCommandHandler(std::unique_ptr<ByteStreamPair> streams, LineBasedCommandHandlerDelegate* delegate);
    ~LineBasedCommandHandler() override;

    LineBasedCommandHandlerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LineBasedCommandHandlerDelegate* delegate) { m_delegate = delegate; }

    void openStreams();
    // Queues the command as one line and writes it at once when the output stream has room.
    void sendCommand(const QString& command);
    // Closes both streams once, discards queued output and tells the delegate.
    void closeStreams();
    // The streams' event callback.
    void handleEvent(StreamSide side, StreamEvent event);

    // The prefix of every trace line, shared by all handlers ("LWK_Mac" once the receiver is on).
    static QString Identifier();
    static void setIdentifier(const QString& identifier);

    bool isClosed() const { return m_isClosed; }
    // The address the connection reached; empty before it has.
    QString peerAddress() const { return m_streams->peerAddress(); }
    bool isAcceptingCommands() const { return m_isInputStreamReady && m_isOutputStreamReady && !m_isClosed; }
    qsizetype queuedOutputSize() const { return m_outputBuffer.size(); }
    // Whether complete lines wait for a later turn (nothing is read meanwhile).
    bool hasWaitingLines() const { return m_linesWait; }
    // Input bytes read and not yet handed on (at most bufferedInputBound()).
    qsizetype bufferedInputSize() const { return m_inputFramer.pendingSize(); }
    std::optional<QDateTime> dateOfLastPingReceived() const { return m_dateOfLastPingReceived; }

private:
    void processReceivedBytes(QByteArrayView bytes);
    void handOnLine(const LineFramer::Line& line);
    void handOnWaitingLines();
    void scheduleWaitingLines();
    void writeOutputBuffer();
    void configureStream(StreamSide side);
    void runCombinedHealthCheckAndScheduleNextOne();
    void trace(const QString& message) const;

    std::unique_ptr<ByteStreamPair> m_streams;
    LineBasedCommandHandlerDelegate* m_delegate = nullptr;
    LineFramer m_inputFramer;
    QByteArray m_outputBuffer;
    bool m_isInputStreamReady = false;
    bool m_isOutputStreamReady = false;
    bool m_outputStreamHasSpaceAvailable = false;
    bool m_didAnnounceAccepting = false;
    qint64 m_droppedLines = 0;
    // Complete lines wait in the framer for a later turn; nothing is read meanwhile.
    bool m_linesWait = false;
    bool m_waitingLinesScheduled = false;
    bool m_isClosed = false;
    std::optional<QDateTime> m_dateOfLastPingReceived;
    QTimer m_healthCheckTimer;
};
