// The receiver over a scripted browser: its states, its signals and its answer to search errors.
#include "AvahiServiceBrowser.h"
#include "RCReceiverConnectionWindowController.h"
#include "RemoteControlNetworkReceiver.h"
#include "RemoteTestSupport.h"
#include "UserDefaults.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The receiver gets its browsers from a factory that writes to a shared log, and that log also
// scripts what each search reports. The receiver's signals all go into one list of strings, so a
// test can compare their order across different signals and not just their number.
class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiver = std::make_unique<RemoteControlNetworkReceiver>(FakeBrowser::factory(log), defaults);
        // Restarts after a search error would otherwise wait for the normal delay. One millisecond
        // lets the whole series of tries finish within the time qWaitFor allows.
        receiver->setFirstSearchRestartDelayMs(1);
        // Builds a slot that adds a fixed word to the events. It keeps just the pointer, which is
        // sound because the names passed are string literals that live as long as the program.
        const auto record = [this](const char* name) { return [this, name] { events << QLatin1String(name); }; };
        QObject::connect(receiver.get(), &RemoteControlReceiver::didBeginPairing, record("pairing"));
        QObject::connect(receiver.get(), &RemoteControlReceiver::didStop, record("stop"));
        QObject::connect(receiver.get(), &RemoteControlReceiver::didPairWithDevice,
            [this](const QString& name) { events << QStringLiteral("paired ") + name; });
        // One list of services makes one event, its names joined by commas: A and B together would
        // read "found A,B".
        QObject::connect(receiver.get(), &RemoteControlReceiver::didDiscoverServices,
            [this](const QStringList& names) { events << QStringLiteral("found ") + names.join(QLatin1Char(',')); });
        QObject::connect(receiver.get(), &RemoteControlReceiver::didReceiveCommand,
            [this](const QString& command) { events << QStringLiteral("command ") + command; });
    }
    // Off, pairing and paired exclude one another, so the sum must be 1. A 0 or a 2 would mean a
    // state lost or two held at once.
    int statesTrue() const
    {
        return int(receiver->isOff()) + int(receiver->isPairing()) + int(receiver->isPairedWithDevice());
    }

    QTemporaryDir dir;
    // Settings go to a temporary file, not the user's own. Members are initialised in the order
    // they are declared, so dir has to stay above this line.
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    std::shared_ptr<FakeBrowser::Log> log = std::make_shared<FakeBrowser::Log>();
    std::unique_ptr<RemoteControlNetworkReceiver> receiver;
    QStringList events;
};

TEST_F(ReceiverTest, StatesAndSignalsFollowTheDeviceFromPairingToGone)
{
    auto streams = std::make_shared<FakeStreamPair::Shared>();
    log->servicesAtSearch = { fakeService(QStringLiteral("Phone"), streams) };
    // Cleared first, so that the identifier found below must have been set by on().
    LineBasedCommandHandler::setIdentifier(QString());
    EXPECT_TRUE(receiver->isOff());
    receiver->on();
    // A second on() while pairing changes nothing: the list at the end holds a single "pairing".
    receiver->on();
    EXPECT_EQ(LineBasedCommandHandler::Identifier(), "LWK_Mac");
    EXPECT_TRUE(receiver->isPairing());
    EXPECT_EQ(receiver->pairedDeviceName(), std::nullopt);
    // The fake browser queues its reports, so the name arrives only once the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains("found Phone"); }));
    // Sent while no device is connected, and dropped rather than kept for later: the streams have
    // still received nothing when the connection ends.
    receiver->sendCommand(QStringLiteral("m"));

    receiver->connectToService(QStringLiteral("Phone"));
    streams->pair->fire(StreamSide::Input, StreamEvent::OpenCompleted);
    streams->pair->fire(StreamSide::Output, StreamEvent::OpenCompleted);
    EXPECT_TRUE(receiver->isPairedWithDevice());
    EXPECT_EQ(receiver->pairedDeviceName(), "Phone");
    // Switching on while a device is paired must not start pairing again; a second "pairing" in
    // the list would show it.
    receiver->on();
    // Two lines arrive in one piece, and each line ending closes a command, which gives the events
    // "command E" and "command zz".
    streams->incoming = "E\r\nzz\r\n";
    streams->pair->drain();
    EXPECT_EQ(statesTrue(), 1);

    streams->pair->fire(StreamSide::Input, StreamEvent::EndEncountered);
    EXPECT_TRUE(receiver->isOff());
    EXPECT_TRUE(streams->written.isEmpty()) << "nothing went out while no device was connected";
    // The receiver is off already, yet this call signals a stop again. That is why the list ends
    // with two: the first from the end of the stream, the second from here.
    receiver->off();
    EXPECT_EQ(
        events, (QStringList { "pairing", "found Phone", "paired Phone", "command E", "command zz", "stop", "stop" }));
    // Objects given to deleteLater go only when their deferred delete event is handled. Without
    // this line a released browser would still count as living.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(log->living.size(), 0) << "the consumer browses only after a new on";
}

TEST_F(ReceiverTest, SearchErrorsRestartAFewTimesThenSayDiscoveryIsUnavailable)
{
    // The error stays in the log, so each search fails with it until the test takes it out.
    log->errorAtSearch = QVariantMap { { QStringLiteral("NSNetServicesErrorCode"), -65537 } };
    QSignalSpy problems(receiver.get(), &RemoteControlReceiver::discoveryProblemChanged);
    receiver->on();
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver->discoveryProblem().has_value(); }));
    EXPECT_TRUE(receiver->isPairing()) << "stays waiting for a device";
    // Every restart shows as a stop followed by a new pairing, and the first start adds one more
    // pairing. A limit of 3 would give 3 stops and 4 pairings.
    EXPECT_EQ(events.count("stop"), RemoteControlNetworkReceiver::kMaxSearchRestarts);
    EXPECT_EQ(events.count("pairing"), RemoteControlNetworkReceiver::kMaxSearchRestarts + 1);
    EXPECT_EQ(problems.count(), 1);
    // Leaves time for a try too many to happen. Without the wait the count below could pass before
    // such a try had begun.
    QTest::qWait(50);
    EXPECT_EQ(log->searches, RemoteControlNetworkReceiver::kMaxSearchRestarts + 1) << "no further tries";

    // Switched off and on by the user: discovery gets its tries again.
    receiver->off();
    log->errorAtSearch.reset();
    receiver->on();
    // Checked before the event loop runs, so the message goes because the user switched the
    // receiver on again and not because a search has succeeded.
    EXPECT_FALSE(receiver->discoveryProblem().has_value());
}

} // namespace

TEST(AvahiDiscovery, WithoutTheDaemonTheReceiverSaysDiscoveryIsUnavailable)
{
    // Keeps Avahi's compatibility library from printing its warning into the test output.
    qputenv("AVAHI_COMPAT_NOWARN", "1");
    AvahiServiceBrowser probe;
    probe.searchForServices(QStringLiteral("_lwkrc1._tcp."), QStringLiteral("local"));
    // The probe tells whether a daemon answers on this machine. If one does, the missing daemon
    // cannot be tested, so the test is skipped rather than failed.
    if (probe.isSearching())
        GTEST_SKIP() << "avahi-daemon runs here: discovery is available";
    probe.stop();

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    RemoteControlNetworkReceiver receiver(AvahiServiceBrowser::factory(), defaults);
    receiver.setFirstSearchRestartDelayMs(1);
    receiver.on();
    // The pairing sheet, open meanwhile, tells the user (as the README promises).
    QWidget window;
    RCReceiverConnectionWindowController sheet(
        receiver, &window, [] { return std::nullopt; }, [] { return true; });
    sheet.open();
    // The wait runs the event loop, in which the receiver goes through its restarts before it
    // gives up and sets the problem.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.discoveryProblem().has_value(); }));
    EXPECT_TRUE(receiver.discoveryProblem()->contains(QStringLiteral("avahi-daemon")));
    EXPECT_TRUE(receiver.isPairing());
    EXPECT_TRUE(sheet.discoveryProblemTextField()->isVisible());
    EXPECT_TRUE(sheet.discoveryProblemTextField()->text().startsWith(QStringLiteral("Devices cannot be found")))
        << sheet.discoveryProblemTextField()->text().toStdString();
    sheet.cancelWaitingSheet();
}

// Writes the browser's reports as strings. A trailing " +" marks a find that was announced as
// having more to come.
struct BrowserRecorder : RemoteServiceBrowserDelegate {
    QStringList events;
    void netServiceBrowserDidFindService(
        RemoteServiceBrowser*, const RemoteNetServicePtr& service, bool moreComing) override
    {
        events << QStringLiteral("found ") + service->name + (moreComing ? QStringLiteral(" +") : QString());
    }
    void netServiceBrowserDidRemoveService(RemoteServiceBrowser*, const RemoteNetServicePtr& service, bool) override
    {
        events << QStringLiteral("removed ") + service->name;
    }
    void netServiceBrowserDidNotSearch(RemoteServiceBrowser*, const QVariantMap&) override
    {
        events << QStringLiteral("error");
    }
};

// Replies are handed to the browser directly, so this test needs no daemon.
TEST(AvahiDiscovery, ReportsOfOneServiceOnSeveralInterfacesMakeOneService)
{
    AvahiServiceBrowser browser;
    BrowserRecorder recorder;
    browser.setDelegate(&recorder);
    const QString type = QStringLiteral("_lwkrc1._tcp."), local = QStringLiteral("local.");
    // IPv4 and IPv6 on two interfaces: four reports of one phone.
    for (quint32 interface : { 2u, 2u, 3u, 3u })
        browser.handleReply(true, interface, 0, QStringLiteral("Phone"), type, local);
    browser.handleReply(true, 2, 0, QStringLiteral("Tablet"), type, local);
    // After these the phone is still known on interface 3, so no removal is reported. The single
    // removal on interface 3 further down brings "removed Phone".
    for (int i = 0; i < 3; ++i)
        browser.handleReply(false, 2, 0, QStringLiteral("Phone"), type, local);
    EXPECT_TRUE(recorder.events.isEmpty()) << "reported from the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events, (QStringList { "found Phone", "found Tablet" }));
    browser.handleReply(false, 3, 0, QStringLiteral("Phone"), type, local);
    // A removal for a name that was never found is passed over, so "removed Phone" stays the last
    // event.
    browser.handleReply(false, 3, 0, QStringLiteral("Unknown"), type, local);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events.last(), "removed Phone");

    // After a stop, reports still queued are dropped; a lost daemon is a search error.
    browser.handleReply(true, 2, 0, QStringLiteral("Late"), type, local);
    // The stop comes before the event loop has run, while the find of "Late" is still waiting to
    // be reported.
    browser.stop();
    browser.handleReply(true, 0, -65537, QString(), type, local);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events, (QStringList { "found Phone", "found Tablet", "removed Phone", "error" }));
}
