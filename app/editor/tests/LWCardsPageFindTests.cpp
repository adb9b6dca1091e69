// Find next and previous on the real card page (offscreen) with a deck far bigger than the window
// of cards the page holds: every match of the deck is stepped through in deck order, both ways,
// whether its card is in the window or not.

#include "LWCardsPageFeed.h"
#include "LWCardsPageWebView.h"
#include "LWEditorTestSupport.h"
#include "LWWebPage.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineFindTextResult>

namespace {

class LWCardsPageFindTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        view.reset();
        controller.reset();
        if (document)
            document->close();
        QCoreApplication::processEvents();
    }

    bool openAndLoad(const LWCardList& cards)
    {
        auto deck = std::make_shared<LWDeck>();
        deck->setCards(cards);
        document = std::make_unique<LWFlashcardsDocument>();
        document->setUserDefaults(&defaults);
        if (!document->initWithLegacyDeck(deck))
            return false;
        delegate.document = document.get();
        controller = std::make_unique<LWDeckTreeController>();
        view = std::make_unique<LWCardsPageWebView>(*controller, document.get());
        controller->setCardsPage(view.get());
        controller->setEditorDelegate(&delegate);
        view->resize(800, 600);
        view->show();
        QObject::connect(view->webPage(), &QWebEnginePage::findTextFinished, view.get(),
            [this](const QWebEngineFindTextResult& result) { lastResult = result; });
        controller->setContent(document->deck());
        // Without pauses: the page's transfer from our scheme handler is slow with them.
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer elapsed;
        elapsed.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (controller->isDoneLoadingCards() || elapsed.hasExpired(30000))
                loop.quit();
        });
        poll.start(2);
        loop.exec();
        return controller->isDoneLoadingCards();
    }

    // One step of the search: whether it found something, the card that must be in the page then,
    // and the active match among the page's matches as Chromium counts them.
    // What the search answered for the deck: its match and the deck's count ("2 of 5").
    struct Found {
        bool found = false;
        int active = 0;
        int count = 0;
        std::optional<qint64> deckNumber;
        std::optional<qint64> deckCount;
        std::optional<QString> cardId;
    };
    Found find(const QString& text, bool forward)
    {
        std::optional<LWFindResult> found;
        view->findText(text, forward, [&found](const LWFindResult& value) { found = value; });
        if (!QTest::qWaitFor([&found] { return found.has_value(); }, 30000))
            return {};
        return { found->found, lastResult.activeMatch(), lastResult.numberOfMatches(), found->matchNumber,
            found->matchCount, found->cardId };
    }

    QString idAt(int index) const { return controller->model()->topLevelCards().at(index)->primaryKeyAsString(); }

    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWFakeDeckEditorDelegate delegate;
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<LWDeckTreeController> controller;
    std::unique_ptr<LWCardsPageWebView> view;
    QWebEngineFindTextResult lastResult;
};

} // namespace

TEST_F(LWCardsPageFindTest, StepsThroughEveryMatchOfTheDeckInOrderBothWays)
{
    // Matches in cards 11, 1201 and 2501 (twice: question and answer), far apart: no two of those
    // cards fit into one window.
    constexpr int kCount = 3000;
    LWCardList cards;
    for (int i = 0; i < kCount; ++i)
        cards.append(lwTestStudyCard(QStringLiteral("Question %1").arg(i + 1), QStringLiteral("Answer %1").arg(i + 1)));
    std::static_pointer_cast<LWStudyCard>(cards[10])->setTop(QStringLiteral("the <b>Needle</b> in a haystack"));
    std::static_pointer_cast<LWStudyCard>(cards[1200])->setBottom(QStringLiteral("needle"));
    std::static_pointer_cast<LWStudyCard>(cards[2500])->setTop(QStringLiteral("a needle"));
    std::static_pointer_cast<LWStudyCard>(cards[2500])->setBottom(QStringLiteral("another needle"));
    ASSERT_TRUE(openAndLoad(cards));
    ASSERT_TRUE(view->feed().shownCardIds().contains(idAt(10)));
    ASSERT_FALSE(view->feed().shownCardIds().contains(idAt(1200)));

    struct Step {
        bool forward;
        int card; // the card of the match, by index in the deck
        int active; // the match among those of the cards held (1: the first)
        int number; // the match among the deck's four
    };
    const Step steps[] = {
        { true, 10, 1, 1 },
        { true, 1200, 1, 2 },
        { true, 2500, 1, 3 },
        { true, 2500, 2, 4 },
        // Around the end of the deck to its first match.
        { true, 10, 1, 1 },
        // Back around the start of the deck to its last match.
        { false, 2500, 2, 4 },
        { false, 2500, 1, 3 },
        { false, 1200, 1, 2 },
        { false, 10, 1, 1 },
    };
    int number = 0;
    for (const Step& step : steps) {
        ++number;
        const Found found = find(QStringLiteral("NEEDLE"), step.forward);
        ASSERT_TRUE(found.found) << "step " << number;
        EXPECT_TRUE(view->feed().shownCardIds().contains(idAt(step.card))) << "step " << number;
        // The matches the page holds are those of that card alone.
        EXPECT_EQ(found.count, step.card == 2500 ? 2 : 1) << "step " << number;
        EXPECT_EQ(found.active, step.active) << "step " << number;
        EXPECT_EQ(found.deckNumber, step.number) << "step " << number;
        EXPECT_EQ(found.deckCount, 4) << "step " << number;
        EXPECT_EQ(found.cardId, idAt(step.card)) << "step " << number;
    }

    // Through the editor's search the outline's selection follows the card of the match: the next
    // match after card 11's is card 1201's.
    std::optional<LWFindResult> answer;
    controller->findAndHighlightNextText(
        QStringLiteral("NEEDLE"), true, [&answer](const LWFindResult& result) { answer = result; });
    ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 30000));
    ASSERT_TRUE(answer->found);
    const LWCardList selected = controller->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->primaryKeyAsString(), *answer->cardId);
    EXPECT_EQ(*answer->cardId, idAt(1200));

    // A text in no card is not found, in the window or outside it, and has no count.
    const Found nothing = find(QStringLiteral("no such text"), true);
    EXPECT_FALSE(nothing.found);
    EXPECT_EQ(nothing.deckCount, std::nullopt);
}

TEST_F(LWCardsPageFindTest, TheDeckCountIsThatOfTheCardsTextsWithMatchesInsideAndAcrossFormatting)
{
    // Eight occurrences of "Katze" in the cards' texts: some formatted whole, some formatted in part
    // (inside a word), two cards next to each other (one window holds both) and two far away.
    constexpr int kCount = 6000;
    LWCardList cards;
    for (int i = 0; i < kCount; ++i)
        cards.append(lwTestStudyCard(QStringLiteral("Frage %1").arg(i + 1), QStringLiteral("Antwort %1").arg(i + 1)));
    const auto set = [&](int index, const QString& top, const QString& bottom) {
        auto card = std::static_pointer_cast<LWStudyCard>(cards[index]);
        card->setTop(top);
        card->setBottom(bottom);
    };
    set(20, QStringLiteral("die <b>Katze</b> schläft"), QStringLiteral("Ka<b>tz</b>e"));
    set(21, QStringLiteral("<i>Kat</i>ze und <u>K</u>atze"), QStringLiteral("Antwort"));
    set(3000, QStringLiteral("eine Ka<sub>t</sub>ze"), QStringLiteral("keine Kat ze, aber eine Katze"));
    set(5990, QStringLiteral("<span style=\"color: red\">Katz</span>e"), QStringLiteral("<b><i>KATZE</i></b>"));
    ASSERT_TRUE(openAndLoad(cards));
    ASSERT_FALSE(view->feed().shownCardIds().contains(idAt(3000)));

    // Forward through all eight and around, then back: each step names its place among the eight.
    const int forward[] = { 1, 2, 3, 4, 5, 6, 7, 8, 1 };
    const int backward[] = { 8, 7, 6, 5, 4, 3, 2, 1, 8 };
    int step = 0;
    for (const int number : forward) {
        ++step;
        const Found found = find(QStringLiteral("katze"), true);
        ASSERT_TRUE(found.found) << "step " << step;
        EXPECT_EQ(found.deckNumber, number) << "step " << step;
        EXPECT_EQ(found.deckCount, 8) << "step " << step;
    }
    for (const int number : backward) {
        ++step;
        const Found found = find(QStringLiteral("katze"), false);
        ASSERT_TRUE(found.found) << "step " << step;
        EXPECT_EQ(found.deckNumber, number) << "step " << step;
        EXPECT_EQ(found.deckCount, 8) << "step " << step;
    }
}
