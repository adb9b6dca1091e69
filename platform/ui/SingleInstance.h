#pragma once
// SingleInstance: one running instance of the application per user. The first process listens on a
// local socket; a later one hands its arguments (files and URLs to open) to it and exits.
//
// The socket: "<name>-<user id>" under $XDG_RUNTIME_DIR when that is set (a folder only the user
// can enter), else in the temporary folder, created for the user's access only. Each connection is
// checked to come from a process of the same user (the peer's credentials) before anything is read
// from it. A socket file left behind by a crashed instance is recognised (nobody accepts on it) and
// replaced. A lock file next to the socket keeps two instances starting together from both
// listening.
//
// A message: a 4-byte big-endian length, then a JSON array of texts (UTF-8), at most
// kMaximumMessageSize bytes; the receiver answers one byte once it has taken the message. Anything
// longer, malformed, or slower than kTimeoutMs is dropped with its connection.
//
// messageReceived is emitted once per message, also for an empty list (the user started the
// application again): the receiver opens what it names and raises its windows.
//
// Threads: start() may run on any thread when it hands over (it blocks up to kTimeoutMs per step);
// listening and messageReceived belong to the object's thread, which needs an event loop.

#include "Error.h"

#include <QDir>
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaximumMessageSize = 1024 * 1024;
    static constexpr int kTimeoutMs = 5000;
    static inline const QString kErrorDomain = QStringLiteral("SingleInstanceErrorDomain");
    static constexpr qint64 kLockError = 1; // another instance held the start-up lock too long
    static constexpr qint64 kConnectError = 2; // the running instance could not be reached
    static constexpr qint64 kHandOverError = 3; // it did not take the message in time
    static constexpr qint64 kListenError = 4;

    enum class Outcome {
        Listening, // this is the running instance now
        HandedOver, // another instance took the arguments: exit
        Failed, // neither (see the error): run on alone
    };

    // `name` identifies the application (its bundle identifier); tests give names of their own.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString serverNameFor(const QString& name);
    QString serverName() const { return m_serverName; }

    // Hands `arguments` (already prepared with argumentsForHandOver) to the running instance, or
    // becomes it.
    Outcome start(const QStringList& arguments, Error* error = nullptr);
    bool isListening() const;

    // File paths made absolute against `workingDirectory`; URL texts ("scheme://...") kept exactly as
    // given, since QUrl would lower-case their host part. Empty arguments are left out.
    static QStringList argumentsForHandOver(
        const QStringList& arguments, const QString& workingDirectory = QDir::currentPath());

signals:
    void messageReceived(const QStringList& arguments);

private:
    struct Connection;

    bool listen(Error* error);
    void acceptConnections();
    void readFrom(const std::shared_ptr<Connection>& connection);
    static void drop(QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};
