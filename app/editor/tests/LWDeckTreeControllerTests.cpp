// The deck tree controller mirrors the tree into the card page: places of inserted cards, batches,
// removals, moves, the selection, and the calls held back while the page loads.

#include "LWCardsPageHTML.h"
#include "LWCoverStyle.h"
#include "LWEditorTestSupport.h"

#include <QAbstractItemModelTester>
#include <algorithm>

using LWDeckTreeControllerTest = LWEditorFixture;

namespace {

std::shared_ptr<LWCard> keyed(std::shared_ptr<LWCard> card, qint64 key)
{
    card->setPrimaryKey(key);
    return card;
}

} // namespace

TEST_F(LWDeckTreeControllerTest, InsertedCardsGetTheirPlacesAmongThePageCards)
{
    {
        QAbstractItemModelTester tester(controller->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

        // A topic with two cards at the top: the topic, then each of its cards, each with its own place.
        auto topic
            = keyed(lwTestTopic("New", { keyed(lwTestStudyCard("x"), 11), keyed(lwTestStudyCard("y"), 12) }), 10);
        ASSERT_TRUE(controller->insertObject(topic, { 0 }));
        EXPECT_EQ(page.takeCalls(),
            QStringList({ "insertCard(c10, 1, true)", "insertCard(c11, 2, true)", "insertCard(c12, 3, true)",
                "selectCardWithId(c10, true)" }));

        // Into a topic further down: behind every node before it (cover 0, New x y T1 a b).
        ASSERT_TRUE(controller->insertObject(keyed(lwTestStudyCard("z"), 13), { 1, 2 }));
        EXPECT_EQ(page.takeCalls().first(), "insertCard(c13, 7, true)");
        EXPECT_EQ(tree(), "New[x y] T1[a b z] c");

        // A place the tree does not have, and a card that is already in it, are refused.
        EXPECT_FALSE(controller->insertObject(keyed(lwTestStudyCard("w"), 14), { 9 }));
        EXPECT_FALSE(controller->insertObject(keyed(lwTestStudyCard("w"), 14), { 3, 0 }));
        EXPECT_FALSE(controller->insertObject(topic, { 0 }));
        EXPECT_TRUE(page.calls.isEmpty());
    }

    // The first card of an empty deck is the first card after the cover.
    openDeck({});
    ASSERT_TRUE(controller->insertObject(keyed(lwTestStudyCard("first"), 20), { 0 }));
    EXPECT_EQ(page.takeCalls().first(), "insertCard(c20, 1, true)");
}

TEST_F(LWDeckTreeControllerTest, ABatchRenumbersThePageOnceAtItsEnd)
{
    controller->setDisableUpdatingSequenceNumbers(true);
    controller->insertObjects(
        { keyed(lwTestStudyCard("x"), 10), keyed(lwTestStudyCard("y"), 11), keyed(lwTestStudyCard("z"), 12) },
        { { 2 }, { 3 }, { 4 } });
    controller->setDisableUpdatingSequenceNumbers(false);
    controller->updateCardSequenceNumbersInWebViewSelectCard("c12");

    EXPECT_EQ(page.takeCalls(),
        QStringList({ "insertCard(c10, 5, false)", "insertCard(c11, 6, false)", "insertCard(c12, 7, false)",
            "selectCardWithId(c10, true)", "updateCardSequenceNumbers()", "selectCardWithId(c12, true)" }));
    EXPECT_EQ(controller->selectionIndexPaths(), QList<PMIndexPath>({ { 2 }, { 3 }, { 4 } }));
}

TEST_F(LWDeckTreeControllerTest, ARunOfSiblingsIsAnnouncedOnceAndARefusedCardStaysOut)
{
    QAbstractItemModelTester tester(controller->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<std::pair<int, int>> announced;
    QObject::connect(controller->model(), &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { announced << std::pair(first, last); });

    // Three siblings in one announcement, then a card into the topic that the first of them is.
    controller->insertObjects({ keyed(lwTestTopic("New", {}), 10), keyed(lwTestStudyCard("x"), 11),
                                  keyed(lwTestStudyCard("y"), 12), keyed(lwTestStudyCard("z"), 13) },
        { { 0 }, { 1 }, { 2 }, { 0, 0 } });
    EXPECT_EQ(tree(), "New[z] x y T1[a b] c");
    EXPECT_EQ(announced, (QList<std::pair<int, int>> { { 0, 2 }, { 0, 0 } }));
    EXPECT_EQ(page.takeCalls().mid(0, 4),
        QStringList({ "insertCard(c10, 1, true)", "insertCard(c11, 2, true)", "insertCard(c12, 3, true)",
            "insertCard(c13, 2, true)" }));

    // A card already in the tree refuses its run, whose other cards then go in one by one.
    announced.clear();
    const std::shared_ptr<LWCard> x = controller->model()->cardAtIndexPath({ 1 });
    controller->insertObjects(
        { keyed(lwTestStudyCard("w"), 14), x, keyed(lwTestStudyCard("v"), 15) }, { { 3 }, { 4 }, { 5 } });
    EXPECT_EQ(tree(), "New[z] x y w T1[a b] v c");
    EXPECT_EQ(announced, (QList<std::pair<int, int>> { { 3, 3 }, { 5, 5 } }));
}

TEST_F(LWDeckTreeControllerTest, RemovingATopicDeletesItAndItsCardsInOnePageCall)
{
    controller->removeObjectsAtArrangedObjectIndexPaths({ { 0 } });
    EXPECT_EQ(page.takeCalls(), QStringList({ "deleteCardsWithIds([c1,c2,c3], true)" }));
    EXPECT_EQ(tree(), "c");

    // A topic together with one of its own cards: every card named once.
    openDeck({ lwTestTopic("T1", { lwTestStudyCard("a"), lwTestStudyCard("b") }), lwTestStudyCard("c") });
    controller->setDisableUpdatingSequenceNumbers(true);
    controller->removeObjectsAtArrangedObjectIndexPaths({ { 0 }, { 0, 1 } });
    EXPECT_EQ(page.takeCalls(), QStringList({ "deleteCardsWithIds([c1,c2,c3], false)" }));
    EXPECT_EQ(tree(), "c");

    // Nothing to remove: nothing is sent.
    controller->removeObjectAtArrangedObjectIndexPath(std::nullopt);
    controller->removeObjectsAtArrangedObjectIndexPaths({ { 5 } });
    EXPECT_TRUE(page.calls.isEmpty());
}

TEST_F(LWDeckTreeControllerTest, AMoveNamesTheCardItLandsBeforeOrAfter)
{
    struct Case {
        const char* name;
        qint64 movedKey;
        PMIndexPath destination;
        QString call; // empty: refused
        QString tree;
    };
    // T1[a b] c E[], keys T1 1, a 2, b 3, c 4, E 5.
    const QList<Case> cases {
        { "before the card at the destination", 4, { 0 }, "moveCardsBeforeCardWithId([c4], c1)", "c T1[a b] E[]" },
        { "end of the top level", 2, { 3 }, "moveCardsBeforeCardWithId([c2], null)", "T1[b] c E[] a" },
        { "into an empty topic", 4, { 2, 0 }, "moveCardsAfterCardWithId([c4], c5)", "T1[a b] E[c]" },
        { "end of a topic", 2, { 0, 2 }, "moveCardsAfterCardWithId([c2], c3)", "T1[b a] c E[]" },
        { "a topic with its cards", 1, { 3 }, "moveCardsBeforeCardWithId([c1,c2,c3], null)", "c E[] T1[a b]" },
        { "into itself", 1, { 0, 0 }, "", "T1[a b] c E[]" },
        { "behind the end of a topic", 4, { 0, 5 }, "", "T1[a b] c E[]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openDeck({ lwTestTopic("T1", { lwTestStudyCard("a"), lwTestStudyCard("b") }), lwTestStudyCard("c"),
            lwTestTopic("E") });
        const bool moved = controller->moveNodes({ cardWithKey(c.movedKey) }, c.destination);
        EXPECT_EQ(moved, !c.call.isEmpty());
        EXPECT_EQ(page.takeCalls(), c.call.isEmpty() ? QStringList() : QStringList { c.call });
        EXPECT_EQ(tree(), c.tree);
    }
}

TEST_F(LWDeckTreeControllerTest, CardsMovedAfterATopicGoBehindItsCardsOnThePage)
{
    // P[x T[t]] m: keys P 1, x 2, T 3, t 4, m 5. The end of P follows T, whose card t the flat page
    // lists right after it.
    openDeck({ lwTestTopic("P", { lwTestStudyCard("x"), lwTestTopic("T", { lwTestStudyCard("t") }) }),
        lwTestStudyCard("m") });
    ASSERT_TRUE(controller->moveNodes({ cardWithKey(5) }, { 0, 2 }));
    EXPECT_EQ(page.takeCalls(), QStringList({ "moveCardsAfterCardWithId([c5], c4)" }));
    EXPECT_EQ(tree(), "P[x T[t] m]");

    // Into the emptied topic T's place behind t: its own moved cards do not count.
    ASSERT_TRUE(controller->moveNodes({ cardWithKey(4) }, { 1 }));
    page.takeCalls();
    ASSERT_TRUE(controller->moveNodes({ cardWithKey(4) }, { 0, 1, 0 }));
    EXPECT_EQ(page.takeCalls(), QStringList({ "moveCardsAfterCardWithId([c4], c3)" }));
    EXPECT_EQ(tree(), "P[x T[t] m]");
}

TEST_F(LWDeckTreeControllerTest, SelectionChangesAreMirroredUnlessIgnored)
{
    EXPECT_TRUE(controller->setSelectionIndexPaths({ { 1 }, { 0, 0 }, { 7 } }));
    EXPECT_EQ(page.takeCalls(), QStringList({ "selectCardWithId(c2, true)" }));
    EXPECT_EQ(controller->selectedObjects(), LWCardList({ cardWithKey(2), cardWithKey(4) }));

    // The same selection again is no change.
    EXPECT_FALSE(controller->setSelectionIndexPaths({ { 0, 0 }, { 1 } }));
    EXPECT_TRUE(page.calls.isEmpty());

    controller->setSelectedObjects({ cardWithKey(1), lwTestStudyCard("not in the tree") }, false);
    EXPECT_EQ(page.takeCalls(), QStringList({ "selectCardWithId(c1, false)" }));

    controller->setIgnoreSelectionUpdates(true);
    controller->setSelectedObject(cardWithKey(3));
    controller->selectionModel()->select(
        controller->model()->indexForCard(cardWithKey(4).get()), QItemSelectionModel::ClearAndSelect);
    controller->setIgnoreSelectionUpdates(false);
    EXPECT_TRUE(page.calls.isEmpty());

    // A selection made in the outline view itself reaches the page too.
    controller->selectionModel()->select(
        controller->model()->indexForCard(cardWithKey(3).get()), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(page.takeCalls(), QStringList({ "selectCardWithId(c3, true)" }));
}

TEST_F(LWDeckTreeControllerTest, TheSelectionIsInOutlineOrderWhateverTheOrderOfItsRanges)
{
    // T1[a b] c: ranges of one parent each, made in the order given; the page shows the first card in
    // outline order, and the lists hold every selected row once, in that order.
    LWDeckTreeModel& model = *controller->model();
    const QModelIndex topic = model.index(0, 0);
    struct Case {
        QList<std::pair<QModelIndex, QModelIndex>> ranges;
        QList<PMIndexPath> paths;
        QString shown;
    };
    const Case cases[] = {
        { { { model.index(1, 0), model.index(1, 0) }, { model.index(1, 0, topic), model.index(1, 0, topic) } },
            { { 0, 1 }, { 1 } }, "c3" },
        { { { model.index(0, 0, topic), model.index(1, 0, topic) }, { model.index(0, 0), model.index(1, 0) } },
            { { 0 }, { 0, 0 }, { 0, 1 }, { 1 } }, "c1" },
        // Overlapping ranges count each row once.
        { { { model.index(0, 0, topic), model.index(1, 0, topic) }, { model.index(1, 0, topic), model.index(1, 0, topic) } },
            { { 0, 0 }, { 0, 1 } }, "c2" },
    };
    for (const Case& selected : cases) {
        QItemSelection selection;
        for (const auto& [top, bottom] : selected.ranges)
            selection.append(QItemSelectionRange(top, bottom));
        page.takeCalls();
        controller->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EXPECT_EQ(page.takeCalls(), QStringList({ QStringLiteral("selectCardWithId(%1, true)").arg(selected.shown) }));
        EXPECT_EQ(controller->selectionIndexPaths(), selected.paths);
        LWCardList cards;
        for (const PMIndexPath& path : selected.paths)
            cards << model.cardAtIndexPath(path);
        EXPECT_EQ(controller->selectedObjects(), cards);
    }
}

TEST_F(LWDeckTreeControllerTest, TheSelectionFollowsRowsThatMoveUnderItAndIsMadeOnceForABigDeck)
{
    // T1[a b] c, keys T1 1, a 2, b 3, c 4: b and c selected.
    ASSERT_TRUE(controller->setSelectionIndexPaths({ { 0, 1 }, { 1 } }));
    EXPECT_EQ(controller->selectionIndexPaths(), QList<PMIndexPath>({ { 0, 1 }, { 1 } }));
    // Rows inserted, removed and moved before the selected ones move their paths, not their cards.
    controller->setSelectsInsertedObjects(false);
    ASSERT_TRUE(controller->insertObject(keyed(lwTestStudyCard("new"), 9), { 0 }));
    EXPECT_EQ(controller->selectionIndexPaths(), QList<PMIndexPath>({ { 1, 1 }, { 2 } }));
    ASSERT_TRUE(controller->insertObject(keyed(lwTestStudyCard("first"), 10), { 0 }));
    EXPECT_EQ(controller->selectionIndexPaths(), QList<PMIndexPath>({ { 2, 1 }, { 3 } }));
    EXPECT_EQ(controller->selectedObjects(), LWCardList({ cardWithKey(3), cardWithKey(4) }));
    controller->removeObjectAtArrangedObjectIndexPath(PMIndexPath { 2, 0 });
    EXPECT_EQ(controller->selectionIndexPaths(), QList<PMIndexPath>({ { 2, 0 }, { 3 } }));
    ASSERT_TRUE(controller->moveNodes({ cardWithKey(4) }, { 0 }));
    EXPECT_EQ(controller->selectionIndexPaths(), QList<PMIndexPath>({ { 0 }, { 3, 0 } }));
    EXPECT_EQ(controller->selectedObjects(), LWCardList({ cardWithKey(4), cardWithKey(3) }));

    // Select all in a deck of 60,000 cards (as Ctrl+A in the outline selects: one range), asked for
    // as often as the menus ask: each answer is the whole selection in outline order. Made once per
    // change of the selection, not per question and not by comparing each path with all the others.
    constexpr int kCount = 60000;
    LWCardList cards;
    for (int i = 0; i < kCount; ++i)
        cards.append(lwTestStudyCard(QString::number(i)));
    openDeck(cards);
    LWDeckTreeModel& model = *controller->model();
    controller->selectionModel()->select(QItemSelection(model.index(0, 0), model.index(kCount - 1, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (int question = 0; question < 20; ++question) {
        const QList<PMIndexPath> paths = controller->selectionIndexPaths();
        ASSERT_EQ(paths.size(), kCount);
        EXPECT_EQ(paths.front(), PMIndexPath { 0 });
        EXPECT_EQ(paths.back(), PMIndexPath { quint64(kCount - 1) });
        ASSERT_EQ(controller->selectedObjects().size(), kCount);
    }
    EXPECT_TRUE(std::is_sorted(controller->selectionIndexPaths().cbegin(), controller->selectionIndexPaths().cend()));
    // Setting the same selection again, path by path, is no change.
    EXPECT_FALSE(controller->setSelectionIndexPaths(controller->selectionIndexPaths()));
    // Every other card of the first thousands: ranges of one row each (runs of rows make one).
    QList<PMIndexPath> everyOther;
    for (int i = 0; i < 4000; i += 2)
        everyOther << PMIndexPath { quint64(i) };
    EXPECT_TRUE(controller->setSelectionIndexPaths(everyOther));
    EXPECT_EQ(controller->selectionIndexPaths(), everyOther);
}

TEST_F(LWDeckTreeControllerTest, CallsMadeWhileThePageLoadsArriveAfterItsLoadReport)
{
    controller->setContent(document->deck());
    EXPECT_EQ(page.takeCalls(), QStringList({ "setPageVisible(false)", "loadCards()" }));
    EXPECT_FALSE(controller->isDoneLoadingCards());

    // Edits and the progress keep only their latest request; everything else waits in order.
    controller->beginEditingCardWithIdentifier("c2", false, true);
    controller->beginEditingCardWithIdentifier("c3", false, true);
    controller->beginEditingCardWithIdentifier("c4", false, true);
    controller->beginEditingCardWithIdentifier(std::nullopt, true);
    controller->setDeckProgress(30);
    controller->setDeckProgress(0);
    controller->insertObject(keyed(lwTestStudyCard("x"), 10), { 2 });
    controller->clearFocus();
    controller->updateCoverStyle(*LWCoverStyle::defaultStyle());
    EXPECT_TRUE(page.calls.isEmpty());
    EXPECT_EQ(controller->identifierOfCardEditedInitially(), "c4");
    EXPECT_EQ(controller->deckProgressToSetOnceDoneLoadingCards(), 0);

    controller->didLoadCards();
    EXPECT_EQ(page.takeCalls(),
        QStringList({ "insertCard(c10, 5, true)", "selectCardWithId(c10, true)", "clearFocus()",
            "setCoverStyle(color-3996f9, icon-Leaf, null)", "setDeckProgressInPercent(0)" }));
    EXPECT_EQ(controller->deckProgressToSetOnceDoneLoadingCards(), -1);
    // The kept edit comes a moment later, on the question side without scrolling, then the page shows.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !page.calls.isEmpty(); }, 1000));
    EXPECT_EQ(page.takeCalls(), QStringList({ "beginEditingCardWithId(c4, true, false)", "setPageVisible(true)" }));

    // Loaded: requests go straight through.
    controller->beginEditingCardWithIdentifier("c2", false, true);
    controller->setDeckProgress(50);
    EXPECT_EQ(
        page.takeCalls(), QStringList({ "beginEditingCardWithId(c2, false, true)", "setDeckProgressInPercent(50)" }));

    // A new content starts from a page that already holds the earlier changes; without a kept edit
    // the page shows at once.
    controller->prepareForReloadingContent();
    controller->beginEditingCoverCard();
    controller->setContent(document->deck());
    controller->didLoadCards();
    EXPECT_EQ(page.takeCalls(), QStringList({ "setPageVisible(false)", "loadCards()", "setPageVisible(true)" }));
}

TEST_F(LWDeckTreeControllerTest, ThePageIsLoadedWithTheCoverOnly)
{
    // The cards come to the page later, as a window around its viewport, whatever the deck's size.
    controller->setContent(document->deck());
    const QString& html = page.loadedCardsHtml;
    EXPECT_TRUE(html.contains(QLatin1String("id='c0'")));
    for (const char* id : { "id='c1'", "id='c2'", "id='c3'", "id='c4'" })
        EXPECT_FALSE(html.contains(QLatin1String(id))) << id;
    EXPECT_EQ(html.count(QLatin1String("contenteditable")), 0);

    EXPECT_EQ(LWCardsPageHTML::pageTextWithCardsBox("<a>@@CARDS_BOX@@</a>@@CARDS_BOX@@", "@@CARDS_BOX@@!"),
        "<a>@@CARDS_BOX@@!</a>@@CARDS_BOX@@!");
}

TEST_F(LWDeckTreeControllerTest, PendingImageSizesArriveAsWholePixels)
{
    controller->updatePendingImageWithId("0123", "card-attachment://x.png", QSizeF(10.9, 20.2), 300.99);
    controller->updatePendingImageWithId("0123", "card-attachment://x.png", QSizeF(qQNaN(), 1e300), -4.5);
    EXPECT_EQ(page.takeCalls(),
        QStringList({ "updatePendingImage(0123, card-attachment://x.png, 10, 20, 300)",
            "updatePendingImage(0123, card-attachment://x.png, 0, 2147483647, -4)" }));
}

TEST_F(LWDeckTreeControllerTest, CardsAreFoundByKeyAndPlaceThroughInsertionsRemovalsMovesAndNewKeys)
{
    // Keys and rows are remembered, not walked for: each step checks that nothing stale answers.
    const auto pathText = [this](qint64 key) {
        const std::shared_ptr<LWCard> card = cardWithKey(key);
        const std::optional<PMIndexPath> path = card ? controller->model()->indexPathForCard(card.get()) : std::nullopt;
        if (!path)
            return QStringLiteral("-");
        QStringList parts;
        for (quint64 index : *path)
            parts << QString::number(index);
        return parts.join('.');
    };
    const auto paths = [&] {
        QStringList all;
        for (qint64 key : { 1, 2, 3, 4, 9, 77 })
            all << pathText(key);
        return all.join(' ');
    };
    EXPECT_EQ(paths(), "0 0.0 0.1 1 - -");

    ASSERT_TRUE(controller->insertObject(keyed(lwTestStudyCard("new"), 9), { 0 }));
    EXPECT_EQ(paths(), "1 1.0 1.1 2 0 -");
    controller->removeObjectAtArrangedObjectIndexPath(PMIndexPath { 1, 0 });
    EXPECT_EQ(paths(), "1 - 1.0 2 0 -");
    ASSERT_TRUE(controller->moveNodes({ cardWithKey(4) }, { 0 }));
    EXPECT_EQ(paths(), "2 - 2.0 0 1 -");
    // A key given after the card joined the tree is still found, and its old key no longer is.
    cardWithKey(9)->setPrimaryKey(77);
    EXPECT_EQ(paths(), "2 - 2.0 0 - 1");
    EXPECT_EQ(cardWithKey(77)->primaryKey(), 77);
}

TEST_F(LWDeckTreeControllerTest, AKeySharedByCardsFindsTheFirstInDeckOrderWhileAnyHasIt)
{
    // Three cards share key 5, one inside a topic: the first in depth-first order answers, and as
    // cards leave or take other keys the next one that still has the key does.
    openDeck({ lwTestTopic("T", { lwTestStudyCard("inner") }), lwTestStudyCard("first"), lwTestStudyCard("last"),
        lwTestStudyCard("other") });
    const auto at = [this](const PMIndexPath& path) { return controller->model()->cardAtIndexPath(path); };
    const std::shared_ptr<LWCard> inner = keyed(at({ 0, 0 }), 5);
    const std::shared_ptr<LWCard> first = keyed(at({ 1 }), 5);
    const std::shared_ptr<LWCard> last = keyed(at({ 2 }), 5);
    const std::shared_ptr<LWCard> other = keyed(at({ 3 }), 6);
    EXPECT_EQ(cardWithKey(5), inner);
    controller->removeObjectAtArrangedObjectIndexPath(PMIndexPath { 0, 0 });
    EXPECT_EQ(cardWithKey(5), first);
    first->setPrimaryKey(7);
    EXPECT_EQ(cardWithKey(5), last);
    EXPECT_EQ(cardWithKey(7), first);
    controller->removeObjectAtArrangedObjectIndexPath(PMIndexPath { 2 });
    EXPECT_EQ(cardWithKey(5), nullptr);
    // A card inserted with a key another card has is found after that one.
    ASSERT_TRUE(controller->insertObject(keyed(lwTestStudyCard("again"), 6), { 3 }));
    EXPECT_EQ(cardWithKey(6), other);
}

TEST_F(LWDeckTreeControllerTest, ADeckWhoseCardsStillLoadFillsTheOutlineAndThePageAsTheyCome)
{
    LWCardList cards;
    for (int i = 0; i < 1000; ++i)
        cards << lwTestStudyCard(QStringLiteral("q%1").arg(i));
    openDeck(cards);
    const QString path = folder.filePath(QStringLiteral("Loading.flashcards"));
    bool saved = false;
    document->saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(),
        [&saved](const std::optional<Error>& error) { saved = !error; });
    ASSERT_TRUE(QTest::qWaitFor([&saved] { return saved; }, 20000));
    const QString written = tree();
    closeDocument();

    // As the deck window hands it over: the deck while its cards are still decoding.
    document = std::make_unique<LWFlashcardsDocument>();
    document->setUserDefaults(&defaults);
    ASSERT_TRUE(document->initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI()));
    delegate.document = document.get();
    controller = std::make_unique<LWDeckTreeController>();
    controller->setCardsPage(&page);
    controller->setEditorDelegate(&delegate);
    controller->setContent(document->deckWhileCardsLoad());
    controller->didLoadCards();
    page.calls.clear();
    QAbstractItemModelTester tester(controller->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<std::pair<int, int>> announced;
    QObject::connect(controller->model(), &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { announced << std::pair(first, last); });
    ASSERT_EQ(controller->model()->rowCount(), 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isLoadingCards(); }, 20000));
    // The first cards in one row insertion, the rest in another; the page reads the order anew each time.
    EXPECT_EQ(announced, (QList<std::pair<int, int>> { { 0, 255 }, { 256, 999 } }));
    EXPECT_EQ(page.takeCalls(), QStringList({ "updateCardSequenceNumbers()", "updateCardSequenceNumbers()" }));
    EXPECT_EQ(controller->model()->rowCount(), 1000);
    EXPECT_EQ(tree(), written);
    const std::shared_ptr<LWCard> last = document->deck()->cards().last();
    EXPECT_EQ(controller->model()->findCardWithPrimaryKey(last->primaryKey()), last);
    EXPECT_EQ(controller->model()->indexPathForCard(last.get()), PMIndexPath({ 999 }));
}
