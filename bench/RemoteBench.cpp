// The remote control from a phone's line to the study page, on 127.0.0.1, against a baseline
// measured in the same run on the same page:
//
//   remote_command_ratio = median over 40 commands of (the phone writes "r\r\n" (reveal the answer) on
//                          its socket, until the study page has acted on it: the moment the answer of
//                          an empty page call, made as soon as the command reached native code and so
//                          run by the page after the reveal, is back in native code)
//                        / median over 40 calls of (an empty call native -> page -> native)
//   remote_rating_ratio  = the same for "e\r\n" (rate easy, after a reveal), until the page reports
//                          the next card shown: the rating's own work in the page (the study method
//                          and its statistics) is most of it; rating from the menu costs the same.
//
// The whole chain runs as in the application: the TCP connection, the line channel, the consumer,
// the receiver's signal, the study screen's dispatch and the page call. Only discovery is skipped
// (the service is handed to the consumer as a browser would). The ratio is the median of 5 rounds.
#include "BenchMetrics.h"
#include "BenchStudyPage.h"
#include "BenchSupport.h"
#include "LWBetterStudyViewController.h"
#include "LWDeckViewRegistry.h"
#include "LWJSProxy.h"
#include "LWStudyScreenRegistration.h"
#include "LWWebPage.h"
#include "RemoteControlNetworkReceiver.h"
#include "TcpStreamPair.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDeckSize = 500;
constexpr int kRounds = 5;
constexpr int kCalls = 40;
constexpr int kSettleMs = 15;

// Reports one phone on the loopback interface as soon as it is asked to search.
class LoopbackBrowser : public RemoteServiceBrowser {
public:
    explicit LoopbackBrowser(quint16 port)
        : m_port(port)
    {
    }
    void setIncludesPeerToPeer(bool) override { }
    bool includesPeerToPeer() const override { return false; }
    void searchForServices(const QString& type, const QString& domain) override
    {
        auto service = std::make_shared<RemoteNetService>();
        service->name = QStringLiteral("Bench Phone");
        service->type = type;
        service->domain = domain;
        const quint16 port = m_port;
        service->streamFactory = [port]() -> std::unique_ptr<ByteStreamPair> {
            return std::make_unique<TcpStreamPair>(QStringLiteral("127.0.0.1"), port);
        };
        QMetaObject::invokeMethod(
            this,
            [this, service] {
                if (delegate())
                    delegate()->netServiceBrowserDidFindService(this, service, false);
            },
            Qt::QueuedConnection);
    }
    void stop() override { }

private:
    quint16 m_port;
};

struct RemoteSession {
    QTcpServer phoneServer;
    QTcpSocket* phone = nullptr;
    std::unique_ptr<RemoteControlNetworkReceiver> receiver;
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<LWBetterStudyViewController> screen;
    int cardsShown = 0;

    ~RemoteSession()
    {
        if (screen)
            screen->documentWindowWillClose();
        screen.reset();
        if (document)
            document->close();
        RemoteControlReceiver::setSharedInstance(nullptr);
        receiver.reset();
        QCoreApplication::processEvents();
    }
};

bool openPairedSession(RemoteSession& session, const QString& path, UserDefaults& defaults)
{
    session.phoneServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&session.phoneServer, &QTcpServer::newConnection,
        [&session] { session.phone = session.phoneServer.nextPendingConnection(); });
    const quint16 port = session.phoneServer.serverPort();
    session.receiver
        = std::make_unique<RemoteControlNetworkReceiver>([port] { return new LoopbackBrowser(port); }, defaults);
    RemoteControlReceiver::setSharedInstance(session.receiver.get());

    session.document = std::make_unique<LWFlashcardsDocument>();
    session.document->setUserDefaults(&defaults);
    if (!session.document->initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI()))
        return false;
    session.screen = std::make_unique<LWBetterStudyViewController>();
    QObject::connect(session.screen.get(), &LWBetterStudyViewController::pageDidReportProgress,
        [&session](double) { ++session.cardsShown; });
    session.screen->setFlashcardsDocument(session.document.get());
    session.screen->setDeck(session.document->deck());
    session.screen->resize(1000, 800);
    session.screen->show();
    session.screen->setCards(session.document->deck()->cards());
    if (!benchSpinUntil([&] { return session.screen->isWebViewReady() && session.cardsShown > 0; }, 120000))
        return false;
    session.screen->activateWindow();
    if (!benchSpinUntil([&] { return session.screen->isMainDocumentWindow(); }, 10000))
        return false;

    bool found = false;
    QObject::connect(session.receiver.get(), &RemoteControlReceiver::didDiscoverServices, [&found] { found = true; });
    session.receiver->on();
    if (!benchSpinUntil([&] { return found; }, 10000))
        return false;
    session.receiver->connectToService(QStringLiteral("Bench Phone"));
    return benchSpinUntil([&] { return session.receiver->isPairedWithDevice() && session.phone; }, 10000);
}

void phoneWrites(RemoteSession& session, const QByteArray& line)
{
    session.phone->write(line);
    session.phone->flush();
}

// Calls the page as soon as a command from the phone arrived: its answer comes back after the page
// ran whatever the command asked of it (the study screen's calls were made first, in order).
double revealLatency(RemoteSession& session)
{
    bool probing = false;
    bool answered = false;
    const QMetaObject::Connection probe = QObject::connect(
        session.receiver.get(), &RemoteControlReceiver::didReceiveCommand, [&](const QString&) {
            if (!probing)
                return;
            probing = false;
            LWJSProxy_callJavaScriptFunction(session.screen->webPage(), QStringLiteral("StudyMethod"),
                { QStringLiteral("indexOfCurrentlyPresentedCard") }, [&answered](const QVariant&) { answered = true; });
        });
    const double latency = benchStudyPageLatency(
        kCalls, kSettleMs,
        [&]() -> std::function<bool()> {
            probing = true;
            answered = false;
            phoneWrites(session, "r\r\n");
            return [&answered] { return answered; };
        },
        // The next card first, so that every reveal shows a hidden answer.
        [&session] { phoneWrites(session, "n\r\n"); });
    QObject::disconnect(probe);
    return latency;
}

double ratingLatency(RemoteSession& session)
{
    return benchStudyPageLatency(
        kCalls, kSettleMs,
        [&session]() -> std::function<bool()> {
            const int before = session.cardsShown;
            phoneWrites(session, "e\r\n");
            return [&session, before] { return session.cardsShown > before; };
        },
        [&session] { phoneWrites(session, "r\r\n"); });
}

void RemoteCommandToStudyPage(benchmark::State& state)
{
    LWDeckViewRegistry registry;
    LWRegisterStudyScreen(registry);
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    const QString path = benchWriteDictionaryDeck(folder.path(), kDeckSize, defaults);
    if (path.isEmpty()) {
        state.SkipWithError("deck not written");
        return;
    }
    for (auto _ : state) {
        std::vector<double> ratios, ratings;
        for (int round = 0; round < kRounds; ++round) {
            RemoteSession session;
            if (!openPairedSession(session, path, defaults)) {
                state.SkipWithError("no paired study session");
                return;
            }
            const double empty = benchEmptyStudyPageCallLatency(session.screen->webPage(), kCalls, kSettleMs);
            const double reveal = revealLatency(session);
            const double rating = ratingLatency(session);
            ratios.push_back(reveal > 0 && empty > 0 ? reveal / empty : -1);
            ratings.push_back(rating > 0 && empty > 0 ? rating / empty : -1);
        }
        benchReportRounds("remote_command_ratio", ratios);
        benchReportRounds("remote_rating_ratio", ratings);
    }
}

} // namespace

BENCHMARK(RemoteCommandToStudyPage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
