// The consumer over a scripted browser and scripted streams: browsing, the list of services,
// connecting, and what happens when connections fail or end.
#include "RemoteServiceConsumer.h"
#include "RemoteTestSupport.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lists of services are kept apart from the other events, so tests of connecting can compare their
// events without the lists that browsing produces along the way.
struct RecordingConsumerDelegate : RemoteServiceConsumerDelegate {
    QStringList events;
    QList<QStringList> lists;
    RemoteServiceConsumer* consumer = nullptr;

    void remoteServiceConsumerDidConnectToPublisher(RemoteServiceConsumer*, const QString& name) override
    {
        events << QStringLiteral("connected ") + name;
    }
    void remoteServiceConsumerDidReceiveCommandFromPublisher(RemoteServiceConsumer*, const QString& command) override
    {
        events << QStringLiteral("command ") + command;
    }
    void remoteServiceConsumerDidNotSearch(RemoteServiceConsumer*, const QVariantMap&) override
    {
        events << QStringLiteral("not searched");
    }
    void remoteServiceConsumerDidDisconnectFromPublisher(RemoteServiceConsumer* from) override
    {
        // The state is read during the callback and cut at the first bracket, leaving just its
        // name. The expected "disconnected while Stopped" thus proves that the consumer changes
        // its state before it tells the delegate.
        events << QStringLiteral("disconnected while ")
                + RemoteServiceConsumer::describe(from->state()).section(QLatin1Char('('), 0, 0);
    }
    void remoteServiceConsumerDiscoveredServices(RemoteServiceConsumer*, const RemoteNetServiceList& services) override
    {
        QStringList names;
        for (const RemoteNetServicePtr& service : services)
            names << service->name;
        lists << names;
    }
};

class ConsumerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        consumer = std::make_unique<RemoteServiceConsumer>(
            QStringLiteral("_lwkrc1._tcp."), FakeBrowser::factory(log), defaults);
        consumer->setDelegate(&delegate);
    }
    // The browser made last is taken as the consumer's current one. One that a test creates on the
    // same log would take that place, so ask before making another.
    FakeBrowser* browser() const { return log->living.isEmpty() ? nullptr : log->living.last(); }
    bool isSearching() const { return std::holds_alternative<RemoteServiceConsumer::Searching>(consumer->state()); }
    bool isConnected() const { return std::holds_alternative<RemoteServiceConsumer::Connected>(consumer->state()); }

    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    std::shared_ptr<FakeBrowser::Log> log = std::make_shared<FakeBrowser::Log>();
    // Declared above the consumer and therefore destroyed after it, so the consumer's pointer to
    // the delegate stays valid for its whole life.
    RecordingConsumerDelegate delegate;
    std::unique_ptr<RemoteServiceConsumer> consumer;
};

TEST_F(ConsumerTest, BrowsingListsServicesInOrderAndTellsOfThemWhenNoMoreAreComing)
{
    EXPECT_FALSE(defaults.boolForKey(RemoteServiceConsumer::kIncludePeerToPeerKey)) << "registered as false";
    // Has to come before start(), which is when the setting is read and handed to the browser.
    defaults.setBool(RemoteServiceConsumer::kIncludePeerToPeerKey, true);
    consumer->start();
    consumer->start();
    ASSERT_EQ(log->made, 1) << "a second start changes nothing";
    EXPECT_TRUE(browser()->includesPeerToPeer()) << "read from the setting at the start";
    EXPECT_EQ(log->type, "_lwkrc1._tcp.");
    EXPECT_EQ(log->domain, "local");

    const auto a = fakeService(QStringLiteral("A")), b = fakeService(QStringLiteral("B")),
               c = fakeService(QStringLiteral("C"));
    // While more services are announced the consumer gathers them silently. A and B give no list;
    // C, reported as the last, brings all three at once.
    browser()->find(a, true);
    browser()->find(b, true);
    EXPECT_TRUE(delegate.lists.isEmpty());
    browser()->find(c, false);
    // A removal shows in the next list only; a service reported twice is listed twice.
    browser()->remove(fakeService(QStringLiteral("B")));
    browser()->remove(fakeService(QStringLiteral("unknown")));
    // This find sends the second list. B was removed without notice and the repeated A is added at
    // the end, which gives A, C, A.
    browser()->find(a, false);
    EXPECT_EQ(delegate.lists, (QList<QStringList> { { "A", "B", "C" }, { "A", "C", "A" } }));

    // Reports of a browser that is not the current one count for nothing.
    RemoteServiceBrowserDelegate* consumerAsDelegate = browser()->delegate();
    // Shares the log and so becomes its last living browser, which is why the consumer's delegate
    // pointer was fetched first. Its find reaches the consumer but must not add a third list.
    FakeBrowser stranger(log);
    stranger.setDelegate(consumerAsDelegate);
    stranger.find(b, false);
    EXPECT_EQ(delegate.lists.size(), 2);
}

TEST_F(ConsumerTest, ConnectingStopsBrowsingAndTheChannelCarriesLinesBothWays)
{
    auto streams = std::make_shared<FakeStreamPair::Shared>();
    consumer->start();
    // Kept in a variable so that the check after connecting asks this same browser whether it has
    // stopped.
    FakeBrowser* searching = browser();
    searching->find(fakeService(QStringLiteral("Phone"), streams), false);
    // No connection exists yet, so the command is dropped. Only "t" appears among the bytes
    // written later.
    consumer->sendCommand(QStringLiteral("m"));
    // This service has working streams, so if they stay closed the reason can only be that the
    // browser never reported it.
    consumer->connectToService(fakeService(QStringLiteral("Other"), streams));
    EXPECT_FALSE(streams->opened) << "not listed: no connection";

    // An equal service object (a new report of the same phone) connects.
    consumer->connectToService(fakeService(QStringLiteral("Phone"), streams));
    ASSERT_TRUE(isConnected());
    EXPECT_FALSE(searching->isSearching());
    EXPECT_TRUE(streams->opened);
    // Connecting or starting again during a connection does nothing: no second browser is made and
    // the channel goes on working.
    consumer->connectToService(fakeService(QStringLiteral("Phone"), streams));
    consumer->start();
    EXPECT_EQ(log->made, 1);

    streams->pair->fire(StreamSide::Input, StreamEvent::OpenCompleted);
    streams->pair->fire(StreamSide::Output, StreamEvent::OpenCompleted);
    streams->pair->fire(StreamSide::Output, StreamEvent::HasSpaceAvailable);
    consumer->sendCommand(QStringLiteral("t"));
    // The channel adds the line ending, so the command "t" leaves as three bytes.
    EXPECT_EQ(streams->written, "t\r\n") << "nothing sent before the connection";
    streams->incoming = "e\r\n";
    streams->pair->drain();

    streams->pair->fire(StreamSide::Input, StreamEvent::EndEncountered);
    EXPECT_TRUE(std::holds_alternative<RemoteServiceConsumer::Stopped>(consumer->state()));
    EXPECT_EQ(delegate.events, (QStringList { "connected Phone", "command e", "disconnected while Stopped" }));
    // A connection that worked and then ended is not a failure, so no delay builds up for the next
    // search.
    EXPECT_EQ(consumer->retryDelayMs(), 0) << "the connection had worked";
}

TEST_F(ConsumerTest, FailedConnectionsRestartBrowsingLaterAndLater)
{
    consumer->start();
    // A service without streams: browsing again at once on the first failure's delay.
    browser()->find(fakeService(QStringLiteral("Broken")), false);
    // With no stream factory the connection fails inside this call, and the consumer is searching
    // again by the next line.
    consumer->connectToService(fakeService(QStringLiteral("Broken")));
    EXPECT_TRUE(isSearching());
    // The second browser exists already but has not been told to search, since that waits for the
    // delay. Hence two made and one search.
    EXPECT_EQ(log->made, 2);
    // The old list is gone with the old browser, so a service must be reported again before it can
    // be connected.
    EXPECT_EQ(std::get<RemoteServiceConsumer::Searching>(consumer->state()).services.size(), 0);
    EXPECT_EQ(consumer->retryDelayMs(), 1000);
    EXPECT_EQ(log->searches, 1) << "the new search waits";
    EXPECT_TRUE(delegate.events.isEmpty()) << "the delegate hears nothing of it";

    // Channels that close before they accept commands count as failures too.
    QList<int> delays;
    // Continues from the first failure's 1000 ms. The delay doubles to 2000, 4000, 8000 and 16000;
    // the next step would be 32000 but is held at 30000, where it stays.
    for (int i = 0; i < 6; ++i) {
        auto streams = std::make_shared<FakeStreamPair::Shared>();
        const auto flaky = fakeService(QStringLiteral("Flaky"), streams);
        browser()->find(flaky, false);
        consumer->connectToService(flaky);
        // The error comes before either side has opened, so the delegate would not have heard of a
        // connection and the try counts as failed.
        streams->pair->fire(StreamSide::Input, StreamEvent::ErrorOccurred);
        delays << consumer->retryDelayMs();
        // Starting again does not reset the delay. If it did, the figures would not go on doubling
        // from one pass to the next.
        consumer->start();
    }
    EXPECT_EQ(delays, (QList<int> { 2000, 4000, 8000, 16000, 30000, 30000 }));
}

} // namespace
