#pragma once
// TcpStreamPair: one TCP connection as the pair of byte streams the command channel works on.
// open() looks the host up, keeps only addresses of the local network (LWIsLocalNetworkAddress),
// and connects to the first of them (to the required peer address only, when one is set); a host with no such address, a failed look-up or connection,
// and a time-out (10 s) are reported as an error of the input side.
//
// Events, all from the event loop: on connection, open completed for the input side, then for the
// output side, then space available; bytes available for each arrival, posted again (queued) while
// unread bytes remain, since the socket tells of an arrival only once; space available whenever the
// written bytes have left; end encountered when the peer closes; error occurred on a socket error.
//
// The socket buffers at most kReadBufferSize received bytes (a few of the longest lines); while that
// much waits unread, the socket reads nothing more from the system, so the peer's sending is held up
// by TCP's own flow control instead of filling memory.
//
// Subclasses that learn host and port late (a service still to be resolved) override
// startOpening() and call connectToHost() or failOpening().
//
// Ownership: the channel owns the pair; the socket is the pair's child. Main thread.

#include "ByteStreamPair.h"
#include "LineFramer.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

class TcpStreamPair : public QObject, public ByteStreamPair {
    Q_OBJECT
public:
    static constexpr qint64 kReadBufferSize = 4 * LineFramer::kMaxLineBytes;

    TcpStreamPair(QString host, quint16 port, QObject* parent = nullptr);
    ~TcpStreamPair() override;

    void open() override;
    void close(StreamSide side) override;
    bool isClosed(StreamSide side) const override;
    qint64 read(char* data, qint64 maxLength) override;
    qint64 write(const char* data, qint64 length) override;
    bool hasSpaceAvailable() const override;
    int nativeSocket() const override;
    QString description(StreamSide side) const override;
    QString errorString() const override { return m_errorString; }
    QString peerAddress() const override;

    // Tests: the subnets counted as local (the machine's own by default).
    void setLocalSubnets(QList<std::pair<QHostAddress, int>> subnets)
    {
        m_subnets = std::move(subnets);
        m_hasSubnets = true;
    }

protected:
    virtual void startOpening();
    void connectToHost(const QString& host, quint16 port);
    void failOpening(const QString& reason);

private:
    void postBytesAvailableIfNeeded();

    QString m_host;
    quint16 m_port = 0;
    QTcpSocket* m_socket = nullptr;
    QTimer m_connectTimer;
    QList<std::pair<QHostAddress, int>> m_subnets;
    bool m_hasSubnets = false;
    bool m_inputClosed = false;
    bool m_outputClosed = false;
    bool m_opened = false;
    bool m_bytesAvailablePosted = false;
    int m_lookupId = -1;
    QString m_errorString;
};
