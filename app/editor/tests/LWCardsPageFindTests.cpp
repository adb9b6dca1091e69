// Find next and previous on the real card page (offscreen) with a deck far bigger than the window
// of cards the page holds: every match of the deck is stepped through in deck order, both ways,
// whether its card is in the window or not; the page selects each match in its card's side, and the
// count is the deck's, whatever the page holds besides the cards' texts.

#include "LWCardsPageFeed.h"
#include "LWCardsPageWebView.h"
#include "LWEditorTestSupport.h"
#include "LWFindPanelController.h"
#include "LWSearchFieldWithFeedback.h"
#include "LWWebPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEngineScript>

namespace {

class LWCardsPageFindTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (LWFindPanelController::isSharedFindPanelVisible())
            LWFindPanelController::sharedFindPanelController()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LWFindPanelController::setCurrentDeckSearch({});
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

    // What the search answered for the deck: its match and the deck's count ("2 of 5"), its card.
    struct Found {
        bool found = false;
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
        return { found->found, found->matchNumber, found->matchCount, found->cardId };
    }

    // The page's selection: the card and the side that hold it, and its text.
    struct Selection {
        QString card;
        QString side;
        QString text;
    };
    Selection pageSelection()
    {
        std::optional<QString> json;
        view->webPage()->runJavaScript(QStringLiteral(R"((function () {
                var s = window.getSelection();
                if (!s.rangeCount)
                    return '{}';
                var node = s.anchorNode;
                var element = node && (node.nodeType === 1 ? node : node.parentNode);
                var editor = element && element.closest('.editor');
                var card = element && element.closest('.card');
                var side = editor ? ['top', 'bottom', 'title'].filter(function (key) {
                    return editor.classList.contains(key);
                })[0] : '';
                return JSON.stringify({ card: card ? card.id : '', side: side || '', text: s.toString() });
            })())"),
            QWebEngineScript::ApplicationWorld, [&json](const QVariant& value) { json = value.toString(); });
        if (!QTest::qWaitFor([&json] { return json.has_value(); }, 30000))
            return {};
        const QJsonObject object = QJsonDocument::fromJson(json->toUtf8()).object();
        return { object.value(QStringLiteral("card")).toString(), object.value(QStringLiteral("side")).toString(),
            object.value(QStringLiteral("text")).toString() };
    }

    QString idAt(int index) const { return controller->model()->topLevelCards().at(index)->primaryKeyAsString(); }

    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWFakeDeckEditorDelegate delegate;
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<LWDeckTreeController> controller;
    std::unique_ptr<LWCardsPageWebView> view;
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
        const char* side; // the side the page selects it in
        int number; // the match among the deck's four
    };
    const Step steps[] = {
        { true, 10, "top", 1 },
        { true, 1200, "bottom", 2 },
        { true, 2500, "top", 3 },
        { true, 2500, "bottom", 4 },
        // Around the end of the deck to its first match.
        { true, 10, "top", 1 },
        // Back around the start of the deck to its last match.
        { false, 2500, "bottom", 4 },
        { false, 2500, "top", 3 },
        { false, 1200, "bottom", 2 },
        { false, 10, "top", 1 },
    };
    int number = 0;
    for (const Step& step : steps) {
        ++number;
        const Found found = find(QStringLiteral("NEEDLE"), step.forward);
        ASSERT_TRUE(found.found) << "step " << number;
        EXPECT_TRUE(view->feed().shownCardIds().contains(idAt(step.card))) << "step " << number;
        const Selection selection = pageSelection();
        EXPECT_EQ(selection.card, idAt(step.card)) << "step " << number;
        EXPECT_EQ(selection.side, QLatin1String(step.side)) << "step " << number;
        EXPECT_EQ(selection.text.toLower(), QStringLiteral("needle")) << "step " << number;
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

// A deck as big as the one where Find said "1 of 9" for eight occurrences and Shift+F3 stopped: the
// page's own search counted what it read as the word where the cards' texts have none (a soft hyphen
// in it, the sequence badges, text the page shows besides the cards), and stepped by its own count.
// The keys are pressed in the find panel, as the user does.
TEST_F(LWCardsPageFindTest, F3AndShiftF3VisitEachOfTheDecksMatchesOnceWithTheDecksCount)
{
    constexpr int kCount = 144000;
    LWCardList cards;
    cards.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        cards.append(lwTestStudyCard(QStringLiteral("Frage %1").arg(i + 1), QStringLiteral("Antwort %1").arg(i + 1)));
    const auto set = [&](int index, const QString& top, const QString& bottom) {
        auto card = std::static_pointer_cast<LWStudyCard>(cards[index]);
        card->setTop(top);
        card->setBottom(bottom);
    };
    // Eight occurrences of "Katze": formatted whole and in part, split by tags inside the word, after
    // a no-break space, next to line breaks; three cards in the first window, two far outside it.
    // Besides them, words that only look alike: split by a soft hyphen, a no-break space, a line
    // break and a block.
    set(5, QStringLiteral("die <b>Katze</b> schläft"), QStringLiteral("Ka<b>tz</b>e"));
    set(6, QStringLiteral("<i>Kat</i>ze und <u>K</u>atze"), QStringLiteral("Kat&shy;ze, Kat&nbsp;ze, Kat<br>ze"));
    set(7, QStringLiteral("die&nbsp;<i>Katze</i><br>"), QStringLiteral("<div>Kat</div><div>ze</div>"));
    set(70000, QStringLiteral("eine Ka<sub>t</sub>ze"),
        QStringLiteral("keine Kat ze,<br>aber <span style=\"color: red\">Katz</span>e"));
    set(143990, QStringLiteral("<b><i>KATZE</i></b>"), QStringLiteral("Kat\nze"));
    ASSERT_TRUE(openAndLoad(cards));
    ASSERT_TRUE(view->feed().shownCardIds().contains(idAt(7)));
    ASSERT_FALSE(view->feed().shownCardIds().contains(idAt(70000)));
    ASSERT_FALSE(view->feed().shownCardIds().contains(idAt(143990)));

    struct Match {
        int card;
        const char* side;
    };
    const Match matches[] = { { 5, "top" }, { 5, "bottom" }, { 6, "top" }, { 6, "top" }, { 7, "top" },
        { 70000, "top" }, { 70000, "bottom" }, { 143990, "top" } };

    // The find panel searches this deck, as the application's current deck window does.
    int answers = 0;
    LWFindPanelController::setCurrentDeckSearch([this, &answers]() -> LWFindPanelController::DeckSearch {
        return [this, &answers](const QString& text, bool forward, LWFindCompletion completion) {
            controller->findAndHighlightNextText(text, forward, [&answers, completion](const LWFindResult& result) {
                if (completion)
                    completion(result);
                ++answers;
            });
        };
    });
    LWSharedFindPanel sharedPanel;
    sharedPanel.showWindow();
    LWFindPanelController* panel = LWFindPanelController::sharedFindPanelController();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    LWSearchFieldWithFeedback* field = panel->searchField();
    QTest::keyClicks(field, QStringLiteral("katze"));

    // Return, then F3 through all eight and around; then Shift+F3 back through them and around.
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        int number;
    };
    QList<Key> keys { { Qt::Key_Return, Qt::NoModifier, 1 } };
    for (const int number : { 2, 3, 4, 5, 6, 7, 8, 1 })
        keys.append({ Qt::Key_F3, Qt::NoModifier, number });
    for (const int number : { 8, 7, 6, 5, 4, 3, 2, 1, 8, 7 })
        keys.append({ Qt::Key_F3, Qt::ShiftModifier, number });
    int step = 0;
    for (const Key& key : keys) {
        ++step;
        QTest::keyClick(field, Qt::Key(key.key), key.modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers == step; }, 30000)) << "step " << step;
        EXPECT_EQ(panel->matchCountText(), QStringLiteral("%1 of 8").arg(key.number)) << "step " << step;
        const Match& match = matches[key.number - 1];
        const Selection selection = pageSelection();
        EXPECT_EQ(selection.card, idAt(match.card)) << "step " << step;
        EXPECT_EQ(selection.side, QLatin1String(match.side)) << "step " << step;
        EXPECT_EQ(selection.text.toLower(), QStringLiteral("katze")) << "step " << step;
        // The outline's selection follows the match.
        const LWCardList selected = controller->selectedObjects();
        ASSERT_EQ(selected.size(), 1) << "step " << step;
        EXPECT_EQ(selected.first()->primaryKeyAsString(), idAt(match.card)) << "step " << step;
    }
    // The keys went to the panel's field all along: the page took no keyboard focus from it.
    EXPECT_EQ(QApplication::focusWidget(), field);
}
