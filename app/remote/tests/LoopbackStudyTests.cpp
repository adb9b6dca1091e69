// The whole chain on 127.0.0.1: a phone paired through the sheet drives a real study screen over
// TCP, word by word, and its going away stops the receiver.
#include "LWBetterStudyViewController.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWJSProxy.h"
#include "LWTopicCard.h"
#include "LWWebPage.h"
#include "RCReceiverConnectionWindowController.h"
#include "RemoteControlNetworkReceiver.h"
#include "RemoteTestSupport.h"

#include <QAction>
#include <QElapsedTimer>
#include <cstdio>
#include <QLabel>
#include <QWebEngineScript>
#include <gtest/gtest.h>

namespace {

// Joins a phone on a loopback port, a receiver whose browser is faked to find that phone, and a
// study screen on a three-card document. Only the discovery is faked; the commands travel through
// a real socket. Tests choose the study method, call setCards() and pair by themselves.
class LoopbackStudyTest : public LWDocumentTestFolder {
protected:
    void SetUp() override
    {
        LWDocumentTestFolder::SetUp();
        ASSERT_TRUE(phone.server.isListening());
        log->servicesAtSearch = { loopbackService(QStringLiteral("Test Phone"), phone.port()) };
        receiver = std::make_unique<RemoteControlNetworkReceiver>(FakeBrowser::factory(log), defaults);
        // Held as a plain pointer while the fixture owns the receiver, so TearDown() clears it
        // before the receiver goes.
        RemoteControlReceiver::setSharedInstance(receiver.get());

        auto deck = std::make_shared<LWDeck>();
        LWCardList cards;
        for (const char* top : { "first", "second", "third" })
            cards << LWStudyCard::studyCardWithTop(
                QLatin1String(top), QLatin1String(top) + QStringLiteral(" answer"), 0);
        deck->setCards(cards);
        deck->finishInitialization();
        // The deck is written out and opened again, so the screen and studyCard() work on the
        // document's own deck, not on the one built here.
        ASSERT_TRUE(writeDeckFile(path, deck));
        document = openDocument(path);
        screen = std::make_unique<LWBetterStudyViewController>();
        screen->setFlashcardsDocument(document.get());
        screen->setDeck(document->deck());
        // Counts progress reports of the page. Tests compare the count with an earlier value to
        // tell that a card was shown since then.
        QObject::connect(screen.get(), &LWBetterStudyViewController::pageDidReportProgress, [this] { ++cardsShown; });
        screen->resize(800, 600);
        screen->show();
    }

    // The order matters: the screen was given a plain pointer to the document and goes first, then
    // the document, then the receiver. The base class comes last, after everything that used its
    // folder.
    void TearDown() override
    {
        screen->documentWindowWillClose();
        screen.reset();
        document->close();
        document.reset();
        RemoteControlReceiver::setSharedInstance(nullptr);
        receiver.reset();
        LWDocumentTestFolder::TearDown();
    }

    // The page answers through a callback, so the call waits for it and hands the value back as an
    // ordinary result.
    QVariant pageValue(const QString& objectName, const QVariantList& call)
    {
        std::optional<QVariant> result;
        LWJSProxy_callJavaScriptFunction(
            screen->webPage(), objectName, call, [&](const QVariant& value) { result = value; });
        waitFor([&] { return result.has_value(); });
        return result.value_or(QVariant());
    }
    // Counts from 0, so the card "first" has index 0 and "second" index 1.
    int cardIndex()
    {
        return pageValue(QStringLiteral("StudyMethod"), { QStringLiteral("indexOfCurrentlyPresentedCard") }).toInt();
    }
    QString typedAnswer()
    {
        std::optional<QVariant> result;
        screen->webPage()->runJavaScript(QStringLiteral("document.getElementById('typed-answer').value"),
            QWebEngineScript::MainWorld, [&](const QVariant& value) { result = value; });
        waitFor([&] { return result.has_value(); });
        return result.value_or(QVariant()).toString();
    }
    // Asks the controller and not the page, so a switch can be checked without waiting for
    // JavaScript.
    QString methodType() const
    {
        return LWBetterStudyViewController::typeForStudyMethod(screen->studyMethodController().get());
    }
    // Writes the line as the phone does and waits until the screen has had it.
    void send(const QByteArray& bytes)
    {
        // Returns as soon as one more command has been counted. When the bytes hold several lines,
        // the later ones may still be on their way, and the test has to wait for their effect. It
        // needs the test to have connected didReceiveCommand to the counter. A failed ASSERT here
        // leaves only send(), not the test.
        const int before = commands;
        phone.write(bytes);
        ASSERT_TRUE(waitFor([&] { return commands > before; })) << bytes.constData();
    }
    // Gathers the study cards anew at each call; an index past the end gives a null pointer.
    std::shared_ptr<LWStudyCard> studyCard(int index) const
    {
        LWStudyCardList cards;
        LWTopicCard::findAllStudyCardsIn(document->deck()->cards(), cards);
        return cards.value(index);
    }

    LoopbackPhone phone;
    std::shared_ptr<FakeBrowser::Log> log = std::make_shared<FakeBrowser::Log>();
    std::unique_ptr<RemoteControlNetworkReceiver> receiver;
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<LWBetterStudyViewController> screen;
    int cardsShown = 0;
    // Stays 0 until a test connects didReceiveCommand to it.
    int commands = 0;
};

TEST_F(LoopbackStudyTest, APairedPhoneDrivesTheStudyScreenUntilItGoesAway)
{
    // The value comes first and the key second. It is set before setCards(), so that the screen
    // begins with this method.
    document->userDocumentSettings()->setStringSetting(
        QStringLiteral("memorize"), QStringLiteral("LWPreferredStudyMethod"));
    screen->setCards(document->deck()->cards());
    ASSERT_TRUE(waitFor([&] { return screen->isWebViewReady() && cardsShown > 0; }));
    screen->activateWindow();
    ASSERT_TRUE(waitFor([&] { return screen->isMainDocumentWindow(); }));
    QObject::connect(receiver.get(), &RemoteControlReceiver::didReceiveCommand, [this] { ++commands; });

    // Pairing from the study screen's menu: the phone is found and offered; the user connects.
    screen->menuAction(QStringLiteral("pairWithiOSRemote:"))->trigger();
    RCReceiverConnectionWindowController* found = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // Looked up again at each poll, since the sheet appears only as a result of the menu
        // action.
        found = screen->window()->findChild<RCReceiverConnectionWindowController*>();
        return found && found->isVisible();
    }));
    EXPECT_TRUE(receiver->isPairing());
    RCReceiverConnectionWindowController& sheet = *found;
    ASSERT_TRUE(
        waitFor([&] { return sheet.selectedTab() == RCReceiverConnectionWindowController::TabIdentifier::Pick; }));
    // Finding the phone is not enough: the receiver counts as paired only after the user's choice
    // below.
    EXPECT_FALSE(receiver->isPairedWithDevice());
    sheet.connectToSelectedDevice();
    ASSERT_TRUE(waitFor([&] { return receiver->isPairedWithDevice(); }));
    EXPECT_EQ(sheet.selectedTab(), RCReceiverConnectionWindowController::TabIdentifier::Paired);
    EXPECT_EQ(sheet.pairedStatusTextField()->text(), "Connected to Test Phone");

    send("s\r\n");
    // "s" asks for the running method, and "m" stands for memorize. The answer travels back over
    // the socket, hence the wait.
    ASSERT_TRUE(waitFor([&] { return phone.lines() == QStringList { "m" }; }));
    send("n\r\nPing\r\n");
    EXPECT_TRUE(waitFor([&] { return cardIndex() == 1; }));
    send("p\r\n");
    EXPECT_TRUE(waitFor([&] { return cardIndex() == 0; }));
    // Reveal, then rate: each rating is kept and the next card shows.
    for (const char* word : { "e", "u", "h" }) {
        // Each round sends two lines, the reveal and the rating: "e" rates card 0, "u" card 1 and
        // "h" card 2.
        send(QByteArray("r\r\n") + word + "\r\n");
    }
    // Waits for the last card's rating. The cards are rated in order, so the first two must have
    // theirs by then and can be checked directly.
    ASSERT_TRUE(waitFor([&] { return studyCard(2)->studyStats()->numberOfRatings() == 1; }));
    EXPECT_EQ(studyCard(0)->studyStats()->numberOfRatings(), 1);
    EXPECT_EQ(studyCard(1)->studyStats()->numberOfRatings(), 1);

    // Words of other methods change nothing here; a mode word switches and is answered.
    send("A\r\nd\r\nlx\r\nnot a word\r\n");
    EXPECT_EQ(methodType(), "memorize");
    send("m\r\n");
    EXPECT_EQ(phone.lines(), QStringList { "m" }) << "the running method: no answer";
    // Taken before the switch, so that the wait below needs a card shown after it and is not met
    // by the earlier ones.
    const int shown = cardsShown;
    send("t\r\n");
    EXPECT_EQ(methodType(), "blurred");
    ASSERT_TRUE(waitFor([&] {
        return phone.lines() == QStringList({ "m", "t" }) && screen->isWebViewReady() && cardsShown > shown;
    }));
    // Typing, with a character cut between two writes.
    phone.write("lfirst \xC3");
    // Gives the first half time to arrive by itself, so that the character really is split between
    // two reads.
    QTest::qWait(20);
    send("\xA1nsw\r\n");
    send("d\r\n");
    // The two writes make the line "lfirst ánsw", which types "first ánsw"; "d" then deletes the
    // "w".
    ASSERT_TRUE(waitFor([&] { return typedAnswer() == "first áns"; })) << typedAnswer().toStdString();
    send("mc\r\n");
    EXPECT_EQ(methodType(), "multiplechoice");
    ASSERT_TRUE(waitFor([&] { return phone.lines().size() == 3 && screen->isWebViewReady(); }));
    EXPECT_EQ(phone.lines().last(), "mc");
    // The letters bring no answer, so the "s" at the end makes the fourth line after "m", "t" and
    // "mc". It also shows that the method is still multiple choice.
    for (const char* word : { "A\r\n", "B\r\n", "C\r\n", "D\r\n", "E\r\n", "F\r\n", "s\r\n" })
        send(word);
    ASSERT_TRUE(waitFor([&] { return phone.lines().size() == 4; }));
    EXPECT_EQ(phone.lines().last(), "mc");

    // The phone goes away: the receiver stops and the sheet waits for a device again.
    bool stopped = false;
    QObject::connect(receiver.get(), &RemoteControlReceiver::didStop, [&] { stopped = true; });
    // abort() cuts the connection without waiting for unsent data, as a phone that vanishes would.
    phone.socket->abort();
    ASSERT_TRUE(waitFor([&] { return stopped; }));
    EXPECT_FALSE(receiver->isPairedWithDevice());
    EXPECT_EQ(sheet.selectedTab(), RCReceiverConnectionWindowController::TabIdentifier::Waiting);
}

TEST_F(LoopbackStudyTest, APhoneThatFloodsTheTypingScreenLeavesMemoryAndThePageAlone)
{
    document->userDocumentSettings()->setStringSetting(
        QStringLiteral("blurred"), QStringLiteral("LWPreferredStudyMethod"));
    screen->setCards(document->deck()->cards());
    ASSERT_TRUE(waitFor([&] { return screen->isWebViewReady() && cardsShown > 0; }));
    screen->activateWindow();
    ASSERT_TRUE(waitFor([&] { return screen->isMainDocumentWindow(); }));
    ASSERT_EQ(methodType(), "blurred");

    // A phone that types 60 KB lines as fast as the loopback takes them.
    FloodingPhone flood("l" + QByteArray(60000, 'x') + "\r\n");
    // Replaces the phone of SetUp() before the pairing starts a search, so the sheet offers the
    // flooding one.
    log->servicesAtSearch = { loopbackService(QStringLiteral("Flood Phone"), flood.port()) };
    screen->menuAction(QStringLiteral("pairWithiOSRemote:"))->trigger();
    RCReceiverConnectionWindowController* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        sheet = screen->window()->findChild<RCReceiverConnectionWindowController*>();
        return sheet && sheet->selectedTab() == RCReceiverConnectionWindowController::TabIdentifier::Pick;
    }));
    qint64 commandsSeen = 0;
    QObject::connect(receiver.get(), &RemoteControlReceiver::didReceiveCommand, [&] { ++commandsSeen; });
    // Measured once the page is loaded and before the phone connects, so that only growth during
    // the flood counts.
    const double start = residentMegabytes();
    sheet->connectToSelectedDevice();
    ASSERT_TRUE(waitFor([&] { return receiver->isPairedWithDevice(); }));

    QElapsedTimer clock;
    clock.start();
    double peak = start;
    qint64 longestStall = 0;
    // Ends early if the receiver drops the phone, which the check after the loop then reports as a
    // failure.
    while (clock.elapsed() < floodMilliseconds() && receiver->isPairedWithDevice()) {
        QElapsedTimer turn;
        turn.start();
        // The 20 ms limit is looked at between events, so a single slow handler shows up as a
        // longer turn. That figure is printed, not checked.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        longestStall = std::max(longestStall, turn.elapsed());
        peak = std::max(peak, residentMegabytes());
    }
    EXPECT_TRUE(receiver->isPairedWithDevice());
    EXPECT_GT(commandsSeen, 0);
    // The page still answers, and its answer field holds no more than it may.
    const QString typed = typedAnswer();
    EXPECT_GT(typed.size(), 0);
    // A single line carries 60000 letters, so the very first one already goes beyond this limit.
    EXPECT_LE(typed.size(), 2000);
    std::printf("flood of %d ms against the typing screen: %lld lines, %.1f MB sent, resident memory %.1f MB -> "
                "peak %.1f MB, longest event-loop turn %lld ms\n",
        floodMilliseconds(), qlonglong(commandsSeen), flood.bytesSent() / 1e6, start, peak, qlonglong(longestStall));
    // The limit is on growth, not on the total: from 300 MB a peak of 380 passes and one of 410
    // fails.
    EXPECT_LT(peak - start, 100.0) << "resident memory grew by " << peak - start << " MB";
    // The flooding phone is local to this test and is gone before TearDown() runs, so the receiver
    // is switched off while it still exists.
    receiver->off();
}

} // namespace
