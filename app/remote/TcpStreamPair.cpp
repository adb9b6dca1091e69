/*
 * Looks up a host, picks one local address, opens a TCP socket to it and turns the socket's
 * signals into stream events for the channel above. open() starts the timer and queues
 * startOpening(), which leads through connectToHost() to the look-up callback, where the socket is
 * made and wired. From then on unread bytes and the end of the connection go through
 * postBytesAvailableIfNeeded(), while failures set m_errorString and are reported on the input
 * side. Each side has its own closed flag, and close() lets the connection go once both are set.
 */
#include "TcpStreamPair.h"

#include "LocalNetworkAddress.h"
#include "RemoteControlLog.h"

#include <QHostInfo>

namespace {
// One limit for the whole opening: the timer starts in open(), so it also covers the look-up and
// whatever a subclass does before it knows the host.
constexpr int kConnectTimeoutMs = 10000;
}

TcpStreamPair::TcpStreamPair(QString host, quint16 port, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kConnectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] { failOpening(QStringLiteral("Timed out connecting")); });
}

TcpStreamPair::~TcpStreamPair()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    // Unlike close(), this drops the connection at once, with any bytes still unsent.
    if (m_socket)
        m_socket->abort();
}

void TcpStreamPair::open()
{
    // m_lookupId is -1 while no look-up runs. A pair that is already looking up or has a socket,
    // or whose input is closed, ignores a further open().
    if (m_socket || m_lookupId >= 0 || m_inputClosed)
        return;
    m_connectTimer.start();
    // Events come from the event loop, never from inside open().
    QMetaObject::invokeMethod(
        this, [this] { startOpening(); }, Qt::QueuedConnection);
}

void TcpStreamPair::startOpening()
{
    connectToHost(m_host, m_port);
}

void TcpStreamPair::connectToHost(const QString& host, quint16 port)
{
    if (m_inputClosed)
        return;
    // Kept for subclasses that pass them late: the callback reads m_port, and the messages and
    // description() name m_host.
    m_host = host;
    m_port = port;
    m_lookupId = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
        m_lookupId = -1;
        if (m_inputClosed)
            return;
        const QList<std::pair<QHostAddress, int>> subnets = m_hasSubnets ? m_subnets : LWLocalSubnets();
        const QHostAddress required(requiredPeerAddress());
        QHostAddress target;
        for (const QHostAddress& address : info.addresses()) {
            if (LWIsLocalNetworkAddress(address, subnets) && (required.isNull() || address.isEqual(required))) {
                target = address;
                break;
            }
        }
        if (target.isNull() && !required.isNull() && info.error() == QHostInfo::NoError) {
            failOpening(QStringLiteral("Not connecting to %1: it is not at the address confirmed for it").arg(m_host));
            return;
        }
        if (target.isNull()) {
            failOpening(info.error() != QHostInfo::NoError
                    ? QStringLiteral("Could not look up %1: %2").arg(m_host, info.errorString())
                    : QStringLiteral("Not connecting to %1: no address on the local network").arg(m_host));
            return;
        }
        m_socket = new QTcpSocket(this);
        m_socket->setReadBufferSize(kReadBufferSize);
        connect(m_socket, &QTcpSocket::connected, this, [this] {
            m_connectTimer.stop();
            // Set before the reports, since hasSpaceAvailable() and peerAddress() depend on it and
            // may be asked from within them.
            m_opened = true;
            report(StreamSide::Input, StreamEvent::OpenCompleted);
            report(StreamSide::Output, StreamEvent::OpenCompleted);
            report(StreamSide::Output, StreamEvent::HasSpaceAvailable);
            postBytesAvailableIfNeeded();
        });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] {
            if (!m_inputClosed)
                report(StreamSide::Input, StreamEvent::HasBytesAvailable);
            postBytesAvailableIfNeeded();
        });
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            // bytesWritten also comes for a part: with 100 bytes waiting and 60 gone, 40 remain
            // and nothing is reported until they have left too.
            if (!m_outputClosed && m_socket->bytesToWrite() == 0)
                report(StreamSide::Output, StreamEvent::HasSpaceAvailable);
        });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            m_connectTimer.stop();
            // Bytes that came with the close are read first, then the end is reported.
            postBytesAvailableIfNeeded();
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                return; // the end of the connection, reported as such
            m_connectTimer.stop();
            m_errorString = m_socket->errorString();
            if (!m_inputClosed)
                report(StreamSide::Input, StreamEvent::ErrorOccurred);
        });
        // Connects to the address just checked, not to the name, so no second look-up can lead
        // elsewhere.
        m_socket->connectToHost(target, m_port);
    });
}

// A time-out can come while the look-up still runs; stopping it keeps its callback from making a
// socket afterwards. The error is queued, so a startOpening() that fails straight away gets no
// event before it returns.
void TcpStreamPair::failOpening(const QString& reason)
{
    m_connectTimer.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_socket)
        m_socket->abort();
    m_errorString = reason;
    RC_LOG_WARN(reason);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_inputClosed)
                report(StreamSide::Input, StreamEvent::ErrorOccurred);
        },
        Qt::QueuedConnection);
}

// Keeps at most one announcement pending. With 10 unread bytes and a receiver that takes 4 per
// event, 6 are announced again, then 2; at 0 the chain stops, or reports the end if the socket is
// unconnected.
void TcpStreamPair::postBytesAvailableIfNeeded()
{
    if (m_bytesAvailablePosted || !m_socket)
        return;
    const bool ended = m_socket->state() == QAbstractSocket::UnconnectedState;
    if (m_socket->bytesAvailable() <= 0 && !ended)
        return;
    // Unread bytes are announced again until read; the end comes after the last of them.
    m_bytesAvailablePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, or the call below could not post the next round.
            m_bytesAvailablePosted = false;
            if (m_inputClosed || !m_socket)
                return;
            if (m_socket->bytesAvailable() > 0) {
                report(StreamSide::Input, StreamEvent::HasBytesAvailable);
                postBytesAvailableIfNeeded();
            } else if (m_socket->state() == QAbstractSocket::UnconnectedState) {
                report(StreamSide::Input, StreamEvent::EndEncountered);
            }
        },
        Qt::QueuedConnection);
}

// Closing one side only marks it; the socket goes on serving the other.
void TcpStreamPair::close(StreamSide side)
{
    (side == StreamSide::Input ? m_inputClosed : m_outputClosed) = true;
    if (m_inputClosed && m_outputClosed) {
        m_connectTimer.stop();
        if (m_lookupId >= 0) {
            QHostInfo::abortHostLookup(m_lookupId);
            m_lookupId = -1;
        }
        if (m_socket) {
            // What was written still leaves; the socket closes once it has.
            m_socket->disconnectFromHost();
        }
    }
}

bool TcpStreamPair::isClosed(StreamSide side) const
{
    return side == StreamSide::Input ? m_inputClosed : m_outputClosed;
}

qint64 TcpStreamPair::read(char* data, qint64 maxLength)
{
    if (m_inputClosed || !m_socket)
        return -1;
    const qint64 count = m_socket->read(data, maxLength);
    if (count == 0 && m_socket->state() != QAbstractSocket::ConnectedState)
        return 0;
    return count;
}

// Gives -1 until the connection stands, so nothing is queued ahead of it.
qint64 TcpStreamPair::write(const char* data, qint64 length)
{
    if (m_outputClosed || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return -1;
    return m_socket->write(data, length);
}

QString TcpStreamPair::peerAddress() const
{
    if (!m_socket || !m_opened)
        return QString();
    QHostAddress address = m_socket->peerAddress();
    // An IPv4 peer reached over an IPv6 socket is named by its IPv4 address.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    return address.toString();
}

bool TcpStreamPair::hasSpaceAvailable() const
{
    return m_socket && m_opened && m_socket->bytesToWrite() == 0;
}

int TcpStreamPair::nativeSocket() const
{
    return m_socket ? int(m_socket->socketDescriptor()) : -1;
}

QString TcpStreamPair::description(StreamSide side) const
{
    return QStringLiteral("%1 stream to %2 port %3")
        .arg(side == StreamSide::Input ? QStringLiteral("input") : QStringLiteral("output"), m_host)
        .arg(m_port);
}
