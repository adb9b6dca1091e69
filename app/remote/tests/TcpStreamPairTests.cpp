// The channel over a real TCP connection on 127.0.0.1: everything the phone sent before closing
// arrives, then the close; hosts outside the local network are never connected to.
#include "LineBasedCommandHandler.h"
#include "RemoteTestSupport.h"

#include <gtest/gtest.h>

namespace {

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
    LineBasedCommandHandler handler(
        std::make_unique<TcpStreamPair>(QStringLiteral("127.0.0.1"), phone.port()), &recorder);
    handler.openStreams();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.accepting && phone.socket; }));
    handler.sendCommand(QStringLiteral("m"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return phone.lines() == QStringList { "m" }; }));

    phone.write("n\r\np\r\nlsome text longer than ten bytes\r\n");
    phone.socket->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.closed; }));
    EXPECT_EQ(recorder.commands, (QStringList { "n", "p", "lsome text longer than ten bytes" }));
}

TEST(TcpStreamPair, AHostOutsideTheLocalNetworkIsNotConnectedTo)
{
    Recorder recorder;
    auto streams = std::make_unique<TcpStreamPair>(QStringLiteral("192.0.2.1"), 9);
    streams->setLocalSubnets({ { QHostAddress(QStringLiteral("10.1.0.2")), 16 } });
    LineBasedCommandHandler handler(std::move(streams), &recorder);
    handler.openStreams();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.closed; }));
    EXPECT_FALSE(recorder.accepting);
}

} // namespace
