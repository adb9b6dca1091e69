// The channel over a real TCP connection on 127.0.0.1: everything the phone sent before closing
// arrives, then the close; hosts outside the local network are never connected to.
#include "LineBasedCommandHandler.h"
#include "RemoteTestSupport.h"

#include <QElapsedTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Each flag is set once and never reset, so every connection under test gets a Recorder of its
// own. QTest::qWaitFor runs the event loop between looks at these fields, and that is when the
// callbacks arrive.
struct Recorder : LineBasedCommandHandlerDelegate {
    QStringList commands;
    bool accepting = false;
    bool closed = false;
    void lineBasedCommandHandlerDidCloseConnection(LineBasedCommandHandler*) override { closed = true; }
    void lineBasedCommandHandlerIsAcceptingCommands(LineBasedCommandHandler*) override { accepting = true; }
    void lineBasedCommandHandlerDidReceiveCommand(LineBasedCommandHandler*, const QString& command) override
    {
        commands << command;
    }
};

TEST(TcpStreamPair, LinesSentInOneSegmentBeforeTheCloseAllArriveThenTheClose)
{
    LoopbackPhone phone;
    Recorder recorder;
    // Built after the recorder and so destroyed before it, because the handler is handed its
    // delegate as a plain pointer.
    LineBasedCommandHandler handler(
        std::make_unique<TcpStreamPair>(QStringLiteral("127.0.0.1"), phone.port()), &recorder);
    handler.openStreams();
    // The two ends come up in either order. The second condition matters because phone.socket is
    // dereferenced below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.accepting && phone.socket; }));
    handler.sendCommand(QStringLiteral("m"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return phone.lines() == QStringList { "m" }; }));

    phone.write("n\r\np\r\nlsome text longer than ten bytes\r\n");
    // disconnectFromHost() sends what is still unwritten before it closes, so the close follows
    // directly behind the three lines.
    phone.socket->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.closed; }));
    // There is no further wait here: once the close has been reported, every line must already
    // have been handed over.
    EXPECT_EQ(recorder.commands, (QStringList { "n", "p", "lsome text longer than ten bytes" }));
}

TEST(TcpStreamPair, ARequiredAddressIsTheOnlyOneConnectedTo)
{
    LoopbackPhone phone;
    struct Case {
        QString required;
        bool connects;
    };
    // The whole of 127.0.0.0/8 is this machine, so 127.0.0.2 is another address of the same host.
    const Case cases[] = { { QStringLiteral("127.0.0.1"), true }, { QStringLiteral("127.0.0.2"), false },
        { QString(), true } };
    for (const Case& c : cases) {
        Recorder recorder;
        auto streams = std::make_unique<TcpStreamPair>(QStringLiteral("127.0.0.1"), phone.port());
        // Has to come before the move into the handler, which leaves this pointer empty.
        streams->setRequiredPeerAddress(c.required);
        LineBasedCommandHandler handler(std::move(streams), &recorder);
        handler.openStreams();
        // Waiting for either outcome lets a refused case finish at its close instead of using up
        // the whole timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.accepting || recorder.closed; })) << c.required.toStdString();
        EXPECT_EQ(recorder.accepting, c.connects) << c.required.toStdString();
        EXPECT_EQ(handler.peerAddress(), c.connects ? QStringLiteral("127.0.0.1") : QString());
        handler.closeStreams();
    }
}

TEST(TcpStreamPair, AHostOutsideTheLocalNetworkIsNotConnectedTo)
{
    Recorder recorder;
    auto streams = std::make_unique<TcpStreamPair>(QStringLiteral("192.0.2.1"), 9);
    // A 16-bit prefix covers hosts beginning with 10.1, and the target begins with 192.0, so it
    // lies outside the only subnet given.
    streams->setLocalSubnets({ { QHostAddress(QStringLiteral("10.1.0.2")), 16 } });
    LineBasedCommandHandler handler(std::move(streams), &recorder);
    handler.openStreams();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.closed; }));
    EXPECT_FALSE(recorder.accepting);
}

TEST(TcpStreamPair, APhoneThatFloodsTheConnectionIsHeldUpAndMemoryStaysFlat)
{
    // Counts the lines without keeping them. Stored, each line of 60,001 characters would take
    // about 120 KB as a QString and raise the very figure this test measures.
    struct Counter : LineBasedCommandHandlerDelegate {
        qint64 commands = 0;
        bool closed = false;
        void lineBasedCommandHandlerDidCloseConnection(LineBasedCommandHandler*) override { closed = true; }
        void lineBasedCommandHandlerIsAcceptingCommands(LineBasedCommandHandler*) override { }
        void lineBasedCommandHandlerDidReceiveCommand(LineBasedCommandHandler*, const QString&) override { ++commands; }
    };
    // Long lines of a word the screen does not know, as fast as the loopback takes them.
    FloodingPhone phone("l" + QByteArray(60000, 'x') + "\r\n");
    ASSERT_NE(phone.port(), 0);
    Counter counter;
    LineBasedCommandHandler handler(std::make_unique<TcpStreamPair>(QStringLiteral("127.0.0.1"), phone.port()), &counter);
    const double start = residentMegabytes();
    handler.openStreams();
    QElapsedTimer clock;
    clock.start();
    double peak = start;
    qsizetype mostBuffered = 0;
    while (clock.elapsed() < floodMilliseconds() && !counter.closed) {
        // The 20 ms limit returns control often, so the buffered size and the memory are sampled
        // throughout the flood and not just at its end.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        mostBuffered = std::max(mostBuffered, handler.bufferedInputSize());
        peak = std::max(peak, residentMegabytes());
    }
    EXPECT_FALSE(counter.closed);
    // Guards against an empty success: with no lines handed on, the two bounds below would hold
    // without proving anything.
    EXPECT_GT(counter.commands, 0);
    EXPECT_LE(mostBuffered, LineBasedCommandHandler::bufferedInputBound());
    std::printf("flood of %d ms: %lld lines handed on, %.1f MB sent, resident memory %.1f MB -> peak %.1f MB\n",
        floodMilliseconds(), qlonglong(counter.commands), phone.bytesSent() / 1e6, start, peak);
    EXPECT_LT(peak - start, 100.0) << "resident memory grew by " << peak - start << " MB";
    handler.closeStreams();
}

} // namespace
