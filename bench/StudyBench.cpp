// The study screen with a big deck: the real study page offscreen, against baselines measured in
// the same run, on a saved deck of 20,000 dictionary-like study cards.
//
//   study_next_card_ratio     = median over 100 ratings of (a rating sent to the page as the menu
//                                sends it, until the page reports the next card shown; the page
//                                settles for a moment between ratings, as while a card is read)
//                              / median over 100 calls of (an empty call native -> page -> native on
//                                the same page: a page function's result coming back)
//   study_session_start_ratio = (hand every card of the open deck to the study screen, until the page
//                                reports its first card shown)
//                              / (open the same file headless)
//                                The screen is made with the deck and its page loads first, as in the
//                                application, where the deck window makes the screen when it shows,
//                                long before the user asks to study.
//   study_session_cold_start_ratio = the same, handed to a screen in the turn that made it, so that
//                                loading the study page is part of the time
//                              / (open the same file headless)
//   study_session_restart_ratio = the same for the next session on the same screen, whose study page
//                                stays loaded (what starting again, or studying once more after
//                                the page loaded with the deck window, costs)
//                              / (open the same file headless)
// Each ratio is the median of 5 rounds; the screen is made anew in every round.
#include "BenchMetrics.h"
#include "BenchStudyPage.h"
#include "BenchSupport.h"
#include "LWBetterStudyViewController.h"
#include "LWDeckViewRegistry.h"
#include "LWJSProxy.h"
#include "LWStudyScreenRegistration.h"
#include "LWWebPage.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kDeckSize = 20000;
constexpr int kRounds = 5;
constexpr int kCalls = 100;
// Between two measured calls the page settles, as it does while someone looks at a card (the page
// fetches the card after the shown one then).
constexpr int kSettleMs = 15;

struct StudySession {
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<LWBetterStudyViewController> screen;
    int cardsShown = 0;

    ~StudySession()
    {
        if (screen)
            screen->documentWindowWillClose();
        screen.reset();
        if (document)
            document->close();
        QCoreApplication::processEvents();
    }
};

bool openDeck(StudySession& session, const QString& path, UserDefaults& defaults)
{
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
    return true;
}

// Seconds from handing the cards to the screen to the first card shown.
double startSession(StudySession& session)
{
    const int shown = session.cardsShown;
    QElapsedTimer timer;
    timer.start();
    session.screen->setCards(session.document->deck()->cards());
    if (!benchSpinUntil([&] { return session.cardsShown > shown; }, 120000))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

double nextCardLatency(StudySession& session)
{
    return benchStudyPageLatency(kCalls, kSettleMs, [&session]() -> std::function<bool()> {
        const int before = session.cardsShown;
        session.screen->rateShownCard(QStringLiteral("easy"));
        return [&session, before] { return session.cardsShown > before; };
    });
}

void StudyScreenAtScale(benchmark::State& state)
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
        std::vector<double> nextCard, start, coldStart, restart;
        for (int round = 0; round < kRounds; ++round) {
            const double headless = benchOpenHeadless(path, defaults);
            double coldStarted = -1;
            {
                StudySession cold;
                if (!openDeck(cold, path, defaults)) {
                    state.SkipWithError("deck not opened");
                    return;
                }
                coldStarted = startSession(cold);
            }
            StudySession session;
            if (!openDeck(session, path, defaults)
                || !benchSpinUntil([&] { return session.screen->isWebViewReady(); }, 120000)) {
                state.SkipWithError("deck not opened");
                return;
            }
            const double started = startSession(session);
            const double empty = benchEmptyStudyPageCallLatency(session.screen->webPage(), kCalls, kSettleMs);
            const double next = nextCardLatency(session);
            const double restarted = startSession(session);
            start.push_back(started > 0 && headless > 0 ? started / headless : -1);
            coldStart.push_back(coldStarted > 0 && headless > 0 ? coldStarted / headless : -1);
            nextCard.push_back(next > 0 && empty > 0 ? next / empty : -1);
            restart.push_back(restarted > 0 && headless > 0 ? restarted / headless : -1);
        }
        benchReportRounds("study_next_card_ratio", nextCard);
        benchReportRounds("study_session_start_ratio", start);
        benchReportRounds("study_session_cold_start_ratio", coldStart);
        benchReportRounds("study_session_restart_ratio", restart);
    }
}

} // namespace

BENCHMARK(StudyScreenAtScale)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
