#pragma once
// ByteStreamPair: the two byte streams of one connection (the incoming and the outgoing side), as
// the line-framed command channel uses them. The channel knows nothing of how the bytes travel:
// production uses a TCP socket (TcpStreamPair), tests a scripted fake.
//
// After open(), the pair reports events through the handler set with setEventHandler, each naming
// the side it comes from: open completed (once per side), bytes available (input; reported again
// while unread bytes remain), space available (output; once the written bytes have left), error
// occurred and end encountered. Events are delivered from the event loop, never from inside a call
// of the handler's own making, so the handler may close the pair from an event.
//
// Ownership: the channel owns its pair. Main thread (the thread that opens it).

#include <QString>
#include <functional>

enum class StreamSide { Input, Output };

// The event codes of the platform's streams.
enum class StreamEvent : int {
    OpenCompleted = 1,
    HasBytesAvailable = 2,
    HasSpaceAvailable = 4,
    ErrorOccurred = 8,
    EndEncountered = 16,
};

class ByteStreamPair {
public:
    using EventHandler = std::function<void(StreamSide, StreamEvent)>;

    virtual ~ByteStreamPair() = default;

    // Null: no more events are reported.
    void setEventHandler(EventHandler handler) { m_eventHandler = std::move(handler); }

    // Starts opening both sides; events follow.
    virtual void open() = 0;
    // Closes one side; no events of that side follow.
    virtual void close(StreamSide side) = 0;
    virtual bool isClosed(StreamSide side) const = 0;
    // At most `maxLength` bytes of the input side; 0 at the end of data, -1 on an error.
    virtual qint64 read(char* data, qint64 maxLength) = 0;
    // Bytes taken by the output side (possibly fewer than given); -1 on an error.
    virtual qint64 write(const char* data, qint64 length) = 0;
    virtual bool hasSpaceAvailable() const = 0;
    // The connection's socket descriptor; -1 when there is none.
    virtual int nativeSocket() const = 0;
    // For log lines: what the side is connected to.
    virtual QString description(StreamSide side) const = 0;
    // The last error of the pair; empty when there was none.
    virtual QString errorString() const = 0;
    // The address the connection reached (text form of an IP address); empty before it has, and
    // for pairs without one.
    virtual QString peerAddress() const { return QString(); }

    // The only address the pair may connect to (set before open(); empty: any address it may reach
    // otherwise). A pair that cannot reach it reports an error instead of connecting elsewhere.
    void setRequiredPeerAddress(const QString& address) { m_requiredPeerAddress = address; }
    QString requiredPeerAddress() const { return m_requiredPeerAddress; }

protected:
    void report(StreamSide side, StreamEvent event)
    {
        if (m_eventHandler) {
            // The handler may clear itself (or drop the pair's owner) while it runs.
            const EventHandler handler = m_eventHandler;
            handler(side, event);
        }
    }

private:
    EventHandler m_eventHandler;
    QString m_requiredPeerAddress;
};
