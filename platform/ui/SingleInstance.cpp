/*
 * Makes the first process of a user the listening one and lets later ones hand it their arguments.
 * start() takes a lock file, then tries to connect: if a server answers, it sends the arguments
 * and waits for the acknowledgement, otherwise it becomes the server through listen(). On the
 * listening side acceptConnections() sets up a state with a deadline for each peer, and readFrom()
 * gathers the bytes until the message is complete, acknowledges it and emits messageReceived.
 */
#include "SingleInstance.h"

#include "SystemLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The single byte the listening side sends back once it has decoded the arguments.
constexpr char kAcknowledgement = '\x06';
constexpr int kHeaderSize = 4;

Error instanceError(qint64 code, const QString& description)
{
    return Error::make(SingleInstance::kErrorDomain, code, description);
}

// A relative server name gets its lock in the temporary folder, so starters with different working
// folders still meet at the same file.
QString lockFilePath(const QString& serverName)
{
    const QString path = QDir::isAbsolutePath(serverName) ? serverName : QDir::temp().filePath(serverName);
    return path + QStringLiteral(".lock");
}

// Asks the kernel for the user at the other end of the socket. When that fails, the peer counts as
// a different user.
bool peerIsSameUser(qintptr descriptor)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}

// A message is the payload's length as four big-endian bytes, then the payload as compact JSON.
// The single argument /a gives the payload ["/a"] of 6 bytes, so the message is 00 00 00 06
// followed by those, 10 bytes in all.
QByteArray encodeMessage(const QStringList& arguments)
{
    const QByteArray payload = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray message(kHeaderSize, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), message.data());
    return message + payload;
}

// The texts of a JSON array of texts; absent for anything else.
std::optional<QStringList> decodePayload(const QByteArray& payload)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        arguments.append(value.toString());
    }
    return arguments;
}

} // namespace

// What is known of one peer while its message comes in. The signal handlers share it; done is set
// once the message has been taken or refused, and later data is then ignored.
struct SingleInstance::Connection {
    QLocalSocket* socket = nullptr;
    QByteArray buffer;
    QTimer deadline;
    bool done = false;
};

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , m_serverName(serverNameFor(name))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverNameFor(const QString& name)
{
    // The user id keeps users apart where the folder is shared. For the name "app" and user 1000
    // this gives "app-1000", placed in the runtime folder when there is one.
    const QString base = QStringLiteral("%1-%2").arg(name).arg(geteuid());
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty() && QDir(runtimeFolder).exists())
        return QDir(runtimeFolder).filePath(base);
    return base;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

// Relative paths are resolved here because the running instance has its own working folder:
// ../b.txt given in /home/u/a becomes /home/u/b.txt. Texts that begin with a scheme and :// pass
// unchanged, and empty arguments are dropped.
QStringList SingleInstance::argumentsForHandOver(const QStringList& arguments, const QString& workingDirectory)
{
    static const QRegularExpression urlText(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QStringList prepared;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (urlText.match(argument).hasMatch())
            prepared.append(argument);
        else
            prepared.append(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument)));
    }
    return prepared;
}

SingleInstance::Outcome SingleInstance::start(const QStringList& arguments, Error* error)
{
    if (isListening())
        return Outcome::Listening;
    // Held until this function returns. Without it, two processes starting together could both
    // find no server, and one would remove the socket the other had just made.
    QLockFile lock(lockFilePath(m_serverName));
    if (!lock.tryLock(kTimeoutMs)) {
        setOutError(
            error, instanceError(kLockError, QStringLiteral("Another instance is starting: %1").arg(lock.error())));
        return Outcome::Failed;
    }

    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kTimeoutMs)) {
        // Only these two errors mean that nobody listens. After any other, such as a timeout, an
        // instance may still be running, and its socket must not be removed.
        const QLocalSocket::LocalSocketError connectError = socket.error();
        if (connectError != QLocalSocket::ServerNotFoundError && connectError != QLocalSocket::ConnectionRefusedError) {
            setOutError(error, instanceError(kConnectError, socket.errorString()));
            return Outcome::Failed;
        }
        // Nobody accepts there: the socket file, if any, is left from an instance that crashed.
        QLocalServer::removeServer(m_serverName);
        return listen(error) ? Outcome::Listening : Outcome::Failed;
    }

    const QByteArray message = encodeMessage(arguments);
    // readFrom() applies the same limit to the payload without its header, so a message that would
    // be dropped there is not sent.
    if (message.size() - kHeaderSize > kMaximumMessageSize) {
        setOutError(
            error, instanceError(kHandOverError, QStringLiteral("Too much to hand over to the running instance")));
        return Outcome::Failed;
    }
    socket.write(message);
    char reply = 0;
    // The waits do the work of an event loop here, each with its own timeout. bytesToWrite() is
    // asked first because waitForBytesWritten() returns false when nothing is left to write, which
    // would look like a failure.
    const bool acknowledged = (socket.bytesToWrite() == 0 || socket.waitForBytesWritten(kTimeoutMs))
        && socket.waitForReadyRead(kTimeoutMs) && socket.read(&reply, 1) == 1 && reply == kAcknowledgement;
    if (!acknowledged) {
        setOutError(error,
            instanceError(kHandOverError,
                QStringLiteral("The running instance did not take the arguments: %1").arg(socket.errorString())));
        return Outcome::Failed;
    }
    return Outcome::HandedOver;
}

bool SingleInstance::listen(Error* error)
{
    auto* server = new QLocalServer(this);
    // Has to be set before listen(), which creates the socket with these permissions.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        setOutError(error, instanceError(kListenError, server->errorString()));
        delete server;
        return false;
    }
    // Set only on success, so isListening() stays false after a failure and start() can be tried
    // again.
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            systemLogLine(QStringLiteral("SingleInstance: refused a connection from another user"));
            drop(socket);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connection->deadline.setSingleShot(true);
        // The connections hold the state; deleting the socket ends them and frees it.
        connect(&connection->deadline, &QTimer::timeout, socket, [socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, connection] { readFrom(connection); });
        connect(socket, &QLocalSocket::disconnected, socket, [connection] {
            connection->deadline.stop();
            connection->socket->deleteLater();
        });
        // Started once and not extended by arriving data, so the whole message has to come within
        // this time.
        connection->deadline.start(kTimeoutMs);
        // Data may have arrived before readyRead was connected, and no further signal would
        // announce it.
        readFrom(connection);
    }
}

// Runs for each arriving piece and returns until the message is whole. If the 10 bytes for /a come
// as 3 and 7, the first call stops short of the header; the second reads the length 6, finds 4 + 6
// bytes and decodes them.
void SingleInstance::readFrom(const std::shared_ptr<Connection>& connection)
{
    QLocalSocket* socket = connection->socket;
    if (connection->done)
        return;
    // Never read past the longest message: the rest stays in the socket until it is dropped.
    const qint64 wanted = kHeaderSize + kMaximumMessageSize - connection->buffer.size();
    connection->buffer += socket->read(wanted);
    if (connection->buffer.size() < kHeaderSize)
        return;
    const quint32 length = qFromBigEndian<quint32>(connection->buffer.constData());
    if (length > kMaximumMessageSize) {
        systemLogLine(QStringLiteral("SingleInstance: dropped a message of %1 bytes").arg(length));
        connection->done = true;
        drop(socket);
        return;
    }
    if (connection->buffer.size() < kHeaderSize + qint64(length))
        return;
    connection->done = true;
    connection->deadline.stop();
    const std::optional<QStringList> arguments = decodePayload(connection->buffer.mid(kHeaderSize, length));
    if (!arguments) {
        systemLogLine(QStringLiteral("SingleInstance: dropped a malformed message"));
        drop(socket);
        return;
    }
    socket->write(&kAcknowledgement, 1);
    socket->flush();
    socket->disconnectFromServer();
    // Emitted after the reply has gone out, so a slow receiver does not make the sending process
    // time out.
    emit messageReceived(*arguments);
}

void SingleInstance::drop(QLocalSocket* socket)
{
    socket->abort();
    // Deferred, because drop() can be called from a signal of this very socket.
    socket->deleteLater();
}
