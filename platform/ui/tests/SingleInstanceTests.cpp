/*
 * Exercises the handover between a first process and later ones over a local socket, with a
 * temporary runtime folder so that real instances are never met. The first instance listens on the
 * test's thread, while a later one runs start() on a thread of its own and returns an outcome.
 * Messages that arrive are counted with a signal spy. Raw sockets stand in for a crashed instance
 * and for senders of malformed data.
 */
#include "SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 10000;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtimeFolder.isValid());
        savedRuntimeFolder = qgetenv("XDG_RUNTIME_DIR");
        // Has to be set before an instance is made or a server name is asked for, since the
        // socket's path lies in this folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", savedRuntimeFolder); }

    // A later process: start() runs on a thread of its own while this thread serves the first.
    SingleInstance::Outcome startElsewhere(const QStringList& arguments)
    {
        // The -1 means that start() has not returned yet; the wait below ends on a value of zero
        // or more.
        std::atomic<int> outcome { -1 };
        std::thread later([&] {
            SingleInstance second(name);
            outcome = int(second.start(arguments));
        });
        // Runs this thread's event loop, so the first instance can accept and answer. Calling
        // join() straight away would block the thread that the later instance is waiting for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome >= 0; }, kWaitMs));
        later.join();
        return SingleInstance::Outcome(outcome.load());
    }

    QTemporaryDir runtimeFolder;
    QByteArray savedRuntimeFolder;
    // A fresh name for each test, so sockets of different tests cannot collide.
    const QString name = QStringLiteral("lernwick-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

// Builds a message as the server reads it: a length of four bytes, high byte first, then the
// payload. Three bytes of payload give 00 00 00 03 in front. A claimed length replaces the real
// one, to announce more than is sent.
QByteArray framed(const QByteArray& payload, std::optional<quint32> claimedLength = std::nullopt)
{
    QByteArray message(4, Qt::Uninitialized);
    qToBigEndian(claimedLength.value_or(quint32(payload.size())), message.data());
    return message + payload;
}

} // namespace

TEST_F(SingleInstanceTest, LaterInstanceHandsOverPathsAndRawURLs)
{
    SingleInstance first(name);
    EXPECT_TRUE(first.serverName().startsWith(runtimeFolder.path()));
    EXPECT_TRUE(first.serverName().endsWith(QStringLiteral("-%1").arg(geteuid())));
    ASSERT_EQ(first.start({}), SingleInstance::Outcome::Listening);
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    const QFile::Permissions othersAccess = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // The socket file must give no access to the group or to others, so that other users cannot
    // send to it.
    EXPECT_EQ(QFileInfo(first.serverName()).permissions() & othersAccess, QFile::Permissions());

    // Relative paths are joined to the working folder and cleaned, so ../other/x.flashcards from
    // /home/u/work becomes /home/u/other/x.flashcards. The empty argument disappears, while URLs
    // and absolute paths pass through with their upper and lower case intact.
    const QStringList prepared = SingleInstance::argumentsForHandOver(
        { QStringLiteral("deck.flashcards"), QStringLiteral("lernwick://downloaddeck/AbC"),
            QStringLiteral("Lernwick://Settings.HOST/Name/Value"), QStringLiteral("../other/x.flashcards"), QString(),
            QStringLiteral("/abs/y.flashcards") },
        QStringLiteral("/home/u/work"));
    const QStringList expected { QStringLiteral("/home/u/work/deck.flashcards"),
        QStringLiteral("lernwick://downloaddeck/AbC"), QStringLiteral("Lernwick://Settings.HOST/Name/Value"),
        QStringLiteral("/home/u/other/x.flashcards"), QStringLiteral("/abs/y.flashcards") };
    EXPECT_EQ(prepared, expected);

    EXPECT_EQ(startElsewhere(prepared), SingleInstance::Outcome::HandedOver);
    // The later instance can finish before the signal has been delivered here, so the count is
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, kWaitMs));
    EXPECT_EQ(received.at(0).at(0).toStringList(), expected);

    // Started again with nothing to open: still a message, so the running one can come forward.
    EXPECT_EQ(startElsewhere({}), SingleInstance::Outcome::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, kWaitMs));
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedInstanceIsReplaced)
{
    // A socket file nobody accepts on, as a killed instance leaves it.
    const QByteArray path = QFile::encodeName(SingleInstance::serverNameFor(name));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Strictly less, which leaves room for the terminating zero that the cleared structure already
    // holds.
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Binding creates the socket file, and closing the descriptor does not remove it. What remains
    // is a path that exists but refuses connections.
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));

    SingleInstance first(name);
    Error error;
    ASSERT_EQ(first.start({}, &error), SingleInstance::Outcome::Listening) << error.toString().toStdString();
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    EXPECT_EQ(startElsewhere({ QStringLiteral("/a.flashcards") }), SingleInstance::Outcome::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, kWaitMs));
}

TEST_F(SingleInstanceTest, OversizedAndMalformedMessagesAreDropped)
{
    SingleInstance first(name);
    ASSERT_EQ(first.start({}), SingleInstance::Outcome::Listening);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    // The first two announce a length that is too large and send no payload; the other three have
    // a correct length but contents that are not an array of strings.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "longer than the bound (no payload needed to refuse it)",
            framed({}, quint32(SingleInstance::kMaximumMessageSize + 1)) },
        { "length near 4 GiB", framed({}, 0xFFFFFFFFu) },
        { "not JSON", framed("[\"a\", ") },
        { "not an array", framed("{\"a\": 1}") },
        { "an array with a number", framed("[\"a\", 2]") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLocalSocket client;
        client.connectToServer(first.serverName());
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QLocalSocket::ConnectedState; }, kWaitMs));
        client.write(c.bytes);
        // The client keeps its side open, so reaching this state means that the server ended the
        // connection.
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, kWaitMs))
            << "dropped without waiting for more";
        EXPECT_TRUE(client.readAll().isEmpty()) << "no acknowledgement";
    }
    // A sender with too much to say fails at once instead of being dropped.
    EXPECT_EQ(startElsewhere({ QString(int(SingleInstance::kMaximumMessageSize), QLatin1Char('a')) }),
        SingleInstance::Outcome::Failed);
    // Gives a wrongly accepted message time to arrive before the count is compared with zero.
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 0);

    // The server goes on serving.
    EXPECT_EQ(startElsewhere({ QStringLiteral("/a.flashcards") }), SingleInstance::Outcome::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, kWaitMs));
}
