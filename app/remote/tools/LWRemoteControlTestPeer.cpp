// lernwick-rc-peer: a stand-in for the phone, for trying the remote control by hand. It publishes
// the remote-control service ("_lwkrc1._tcp") through Avahi, accepts one connection at a time,
// prints every line it receives, sends each line typed on standard input, and sends "Ping" every
// 2 seconds, as the companion application does.
//
//   lernwick-rc-peer [--name NAME] [--port PORT] [--no-ping]
//
// Lines typed are sent as they are, ended by "\r\n": "n", "e", "lhello", "s", ...
#include "LineFramer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <arpa/inet.h>
#include <cstdio>
#include <dns_sd.h>
#include <unistd.h>

namespace {

// Flushed after every line, because standard output is fully buffered when it goes to a pipe or
// file and the messages would otherwise appear late.
void print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Runs from inside DNSServiceProcessResult(), on the event loop of main(), once the daemon has
// answered. The name reported can differ from the one asked for, since the daemon renames a
// service whose name is already taken.
void DNSSD_API registered(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error, const char* name, const char* type,
    const char* domain, void*)
{
    if (error == kDNSServiceErr_NoError)
        print(QStringLiteral("# published \"%1\" as %2 in %3")
                  .arg(QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(domain)));
    else
        print(QStringLiteral("# publishing failed (error %1)").arg(error));
}

} // namespace

int main(int argc, char** argv)
{
    // Stops the warning that Avahi's compatibility library otherwise prints, and so has to be set
    // before the first DNS-SD call.
    qputenv("AVAHI_COMPAT_NOWARN", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lernwick-rc-peer"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in phone for Lernwick's remote control."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("name"), QStringLiteral("The service (device) name."), QStringLiteral("name"),
        QStringLiteral("Test Phone") });
    parser.addOption({ QStringLiteral("port"), QStringLiteral("The TCP port to listen on (0: any)."),
        QStringLiteral("port"), QStringLiteral("0") });
    parser.addOption({ QStringLiteral("no-ping"), QStringLiteral("Send no keep-alive lines.") });
    parser.process(app);

    QTcpServer server;
    // Text that is not a number becomes 0, which lets the system choose a free port. The later
    // steps therefore ask the server for its port and do not use the option again.
    if (!server.listen(QHostAddress::Any, quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        print(QStringLiteral("# cannot listen: %1").arg(server.errorString()));
        return 1;
    }
    print(QStringLiteral("# listening on port %1").arg(server.serverPort()));
    // What the pairing sheet tells the user to open on the phone.
    print(QStringLiteral("# standing in for the phone app's (i) > Computer Remote Control"));

    DNSServiceRef registration = nullptr;
    const QByteArray name = parser.value(QStringLiteral("name")).toUtf8();
    // The port is passed in network byte order, hence htons(). Success here means only that the
    // request was taken; whether the name got published is told to registered().
    const DNSServiceErrorType error = DNSServiceRegister(&registration, 0, 0, name.constData(), "_lwkrc1._tcp", nullptr,
        nullptr, htons(server.serverPort()), 0, nullptr, registered, nullptr);
    std::unique_ptr<QSocketNotifier> registrationNotifier;
    if (error != kDNSServiceErr_NoError) {
        print(QStringLiteral("# cannot publish the service (error %1): is avahi-daemon running?").arg(error));
        // Kept null so that the end of main() releases nothing.
        registration = nullptr;
    } else {
        registrationNotifier
            = std::make_unique<QSocketNotifier>(DNSServiceRefSockFD(registration), QSocketNotifier::Read);
        // The library does no work on its own: its replies wait on this socket until
        // DNSServiceProcessResult() reads them and calls registered(). That call blocks when there
        // is nothing to read, so it is made only when the notifier fires.
        QObject::connect(registrationNotifier.get(), &QSocketNotifier::activated,
            [registration] { DNSServiceProcessResult(registration); });
    }

    // Null while no phone is connected. The lambdas below hold it by reference, so they all see
    // the current connection, and all of them run on this thread's event loop.
    QTcpSocket* peer = nullptr;
    LineFramer framer;
    const auto sendLine = [&peer](const QByteArray& line) {
        if (!peer) {
            print(QStringLiteral("# not connected"));
            return;
        }
        peer->write(line + "\r\n");
    };
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        // One signal can stand for several waiting connections, so they are taken until none is
        // left. While a phone is connected, further ones are dropped at once.
        while (QTcpSocket* incoming = server.nextPendingConnection()) {
            if (peer) {
                incoming->abort();
                incoming->deleteLater();
                continue;
            }
            peer = incoming;
            // Discards half a line left by the previous connection. Without this, a leftover "lhe"
            // and a new "n" would come out as "lhen".
            framer.clear();
            print(QStringLiteral("# connected from %1").arg(peer->peerAddress().toString()));
            QObject::connect(peer, &QTcpSocket::readyRead, [&] {
                const bool ok = framer.append(peer->readAll(), [](const LineFramer::Line& line) {
                    print(line.isValidText ? QStringLiteral("< ") + line.text
                                           : QStringLiteral("# a line that is not UTF-8"));
                    return true;
                });
                if (!ok) {
                    print(QStringLiteral("# line too long, closing"));
                    // abort() emits disconnected, whose handler below sets peer to null, so peer
                    // must not be used after this call.
                    peer->abort();
                }
            });
            QObject::connect(peer, &QTcpSocket::disconnected, [&] {
                print(QStringLiteral("# disconnected"));
                // Deleted later because the socket is still emitting this signal. Setting peer to
                // null is what lets the next phone in.
                peer->deleteLater();
                peer = nullptr;
            });
        }
    });

    QTimer ping;
    ping.setInterval(2000);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        // Writes directly and not through sendLine(), which would print "# not connected" every
        // two seconds while no phone is there.
        if (peer)
            peer->write("Ping\r\n");
    });
    if (!parser.isSet(QStringLiteral("no-ping")))
        ping.start();

    QByteArray typed;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At the end of input the descriptor stays readable, so the notifier would fire without
        // pause. Only typing ends here; the connection and the pings go on.
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        typed.append(buffer, count);
        qsizetype end;
        // A read may hold several lines or part of one. From "n\ne\nlhe" the lines "n" and "e" are
        // sent, and "lhe" stays in typed until its line end arrives.
        while ((end = typed.indexOf('\n')) >= 0) {
            QByteArray line = typed.left(end);
            typed.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            sendLine(line);
        }
    });

    const int result = app.exec();
    // The notifier watches a socket that belongs to the registration, so it has to go before the
    // registration is released.
    registrationNotifier.reset();
    if (registration)
        DNSServiceRefDeallocate(registration);
    return result;
}
