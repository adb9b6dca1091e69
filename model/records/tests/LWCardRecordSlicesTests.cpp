#include "LWCardRecordBlock.h"
#include "LWCardRecordSlices.h"
#include "LWCardWalk.h"
#include "LWDeckDocumentTestSupport.h"
#include "LWRecordTestSupport.h"
#include "LWTestThread.h"
#include "RVSnappy.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <snappy.h>
#include <string>
#include <thread>

namespace {

QByteArray joined(const LWCardRecordSlices& slices)
{
    QByteArray out;
    slices.appendCompressedRecords(out);
    EXPECT_EQ(out.size(), slices.compressedSize());
    return out;
}

// Checks the stream with snappy itself, then that it holds exactly the records of a whole encoding.
void expectStreamOfWholeEncoding(const QByteArray& stream, const LWCardList& cards)
{
    static const LWCCardsDocumentSchema schema;
    const QByteArray whole = *schema.serializeDelimited(objectsOf(cards));
    if (cards.isEmpty()) {
        EXPECT_TRUE(stream.isEmpty());
        return;
    }
    ASSERT_TRUE(snappy::IsValidCompressedBuffer(stream.constData(), size_t(stream.size())));
    std::string uncompressed;
    ASSERT_TRUE(snappy::Uncompress(stream.constData(), size_t(stream.size()), &uncompressed));
    EXPECT_EQ(QByteArray::fromStdString(uncompressed), whole);
}

std::shared_ptr<LWStudyCard> studyCard(const QString& top)
{
    auto card = LWStudyCard::studyCardWithTop(top, QStringLiteral("answer to ") + top, 0);
    card->setStudyStats(statsWith({ 1, 2 }, 1600000000));
    return card;
}

// Topics, ratings and plain cards mixed, so slice borders fall between records of every kind.
LWCardList mixedCards(int rounds)
{
    LWCardList cards;
    for (int i = 0; i < rounds; ++i) {
        cards += richDeck()->cards();
        cards.append(studyCard(QStringLiteral("Q %1 ü").arg(i)));
    }
    return cards;
}

// Storage for one card that every allocation through SameStorage gets: a card made with it lies
// where the one before it lay, once that one is gone.
alignas(64) std::byte g_sameStorage[4096];

template <class T>
struct SameStorage {
    using value_type = T;
    SameStorage() = default;
    template <class U>
    SameStorage(const SameStorage<U>&)
    {
    }
    T* allocate(size_t count)
    {
        if (count * sizeof(T) > sizeof(g_sameStorage))
            throw std::bad_alloc();
        return reinterpret_cast<T*>(g_sameStorage);
    }
    void deallocate(T*, size_t) { }
    template <class U>
    bool operator==(const SameStorage<U>&) const
    {
        return true;
    }
};

std::shared_ptr<LWStudyCard> studyCardInSameStorage(const QString& top)
{
    auto card = std::allocate_shared<LWStudyCard>(SameStorage<LWStudyCard>());
    card->setTop(top);
    card->setStudyStats(statsWith({ 2 }, 1600000000));
    return card;
}

} // namespace

TEST(LWCardRecordSlices, JoinedSlicesFormOneSnappyStreamOfTheWholeEncoding)
{
    const LWCardList mixed = mixedCards(12);
    LWCardList many;
    for (int i = 0; i < 10000; ++i)
        many.append(LWStudyCard::studyCardWithTop(QStringLiteral("top %1").arg(i), QStringLiteral("bottom"), 0));
    const LWCardList none;
    const struct {
        const char* name;
        const LWCardList& cards;
        qsizetype cardsPerSlice;
        int threads;
    } cases[] = {
        { "one card per slice", mixed, 1, 3 },
        { "uneven slices", mixed, 5, 2 },
        { "one slice", mixed, 1024, 0 },
        { "threads chosen for the machine", many, 1024, 0 },
        { "many slices on many threads", many, 300, 7 },
        { "no cards", none, 4, 4 },
    };
    const LWCCardsDocumentSchema schema;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LWCardRecordSlices slices(test.cardsPerSlice);
        Error error;
        ASSERT_TRUE(slices.update(test.cards, schema, test.threads, &error)) << error.toString().toStdString();
        const QByteArray stream = joined(slices);
        expectStreamOfWholeEncoding(stream, test.cards);
        EXPECT_EQ(RVSnappy::uncompressData(stream), schema.serializeDelimited(objectsOf(test.cards)));
        // A list within one slice gives exactly the bytes of compressing it in one piece.
        if (slices.sliceCount() <= 1)
            EXPECT_EQ(stream, schema.serializeDelimitedAndCompress(objectsOf(test.cards)));
        else
            EXPECT_EQ(slices.sliceCount(), (test.cards.size() + test.cardsPerSlice - 1) / test.cardsPerSlice);
    }
}

TEST(LWCardRecordSlices, OnlySlicesHoldingAChangeAreEncodedAgain)
{
    // Six slices of four top-level cards: 0-3, 4-7, ... Card 5 is a topic over [a, topic [b]].
    struct Deck {
        LWCardList cards;
        std::shared_ptr<LWTopicCard> topic;
        std::shared_ptr<LWTopicCard> innerTopic;
        std::shared_ptr<LWStudyStats> heldStats;
    };
    auto makeDeck = [] {
        Deck deck;
        for (int i = 0; i < 24; ++i)
            deck.cards.append(studyCard(QString::number(i)));
        deck.innerTopic = LWTopicCard::topicCardWithTitle(QStringLiteral("inner"), 0);
        deck.innerTopic->setCards({ studyCard(QStringLiteral("b")) });
        deck.topic = LWTopicCard::topicCardWithTitle(QStringLiteral("topic"), 0);
        deck.topic->setCards({ studyCard(QStringLiteral("a")), deck.innerTopic });
        deck.cards[5] = deck.topic;
        deck.heldStats = statsWith({ 3 }, 1700000000);
        std::static_pointer_cast<LWStudyCard>(deck.cards[9])->setReverseStudyStats(deck.heldStats);
        return deck;
    };
    auto card = [](Deck& deck, int index) { return std::static_pointer_cast<LWStudyCard>(deck.cards[index]); };
    const struct {
        const char* name;
        std::function<void(Deck&)> change;
        qsizetype encoded;
    } cases[] = {
        { "nothing", [](Deck&) {}, 0 },
        { "a side", [&](Deck& d) { card(d, 2)->setBottom(QStringLiteral("new")); }, 1 },
        { "a rating", [&](Deck& d) { card(d, 23)->rate(2); }, 1 },
        { "statistics changed through a pointer held elsewhere", [](Deck& d) { d.heldStats->addRating(1); }, 1 },
        { "statistics replaced by older ones", [&](Deck& d) { card(d, 1)->setStudyStats(d.heldStats); }, 1 },
        { "statistics assigned over", [&](Deck& d) { *d.heldStats = *statsWith({}, 0); }, 1 },
        { "a card deep in a topic",
            [](Deck& d) { std::static_pointer_cast<LWStudyCard>(d.innerTopic->cards()->at(0))->setTop(QString()); },
            1 },
        { "a topic's list edited in place", [](Deck& d) { d.topic->mutableCards().removeFirst(); }, 1 },
        { "the same cards nested differently",
            [](Deck& d) {
                // topic [a, inner [b]] becomes topic [a, inner [], b]: the same cards in the same order.
                d.topic->mutableCards().append(d.innerTopic->mutableCards().takeFirst());
            },
            1 },
        { "a card replaced by an equal new one", [](Deck& d) { d.cards[13] = studyCard(QStringLiteral("13")); }, 1 },
        // Five cards are too many for one slice: two slices take them.
        { "a card inserted inside a slice", [](Deck& d) { d.cards.insert(10, studyCard(QStringLiteral("new"))); }, 2 },
        { "a card inserted between slices", [](Deck& d) { d.cards.insert(8, studyCard(QStringLiteral("new"))); },
            1 },
        { "the first card of a slice removed", [](Deck& d) { d.cards.removeAt(12); }, 1 },
        { "cards of two slices swapped", [](Deck& d) { d.cards.swapItemsAt(0, 20); }, 2 },
        { "the whole list reversed", [](Deck& d) { std::reverse(d.cards.begin(), d.cards.end()); }, 6 },
        { "a null card", [](Deck& d) { d.cards[17] = nullptr; }, 1 },
    };
    const LWCCardsDocumentSchema schema;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Deck deck = makeDeck();
        LWCardRecordSlices slices(4);
        ASSERT_TRUE(slices.update(deck.cards, schema, 2));
        ASSERT_EQ(slices.sliceCount(), 6);
        test.change(deck);
        Error error;
        const bool updated = slices.update(deck.cards, schema, 2, &error);
        // A null top-level card cannot be encoded: the update fails and forgets every slice.
        if (std::find(deck.cards.cbegin(), deck.cards.cend(), nullptr) != deck.cards.cend()) {
            EXPECT_FALSE(updated);
            EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
            EXPECT_EQ(slices.sliceCount(), 0);
            continue;
        }
        ASSERT_TRUE(updated) << error.toString().toStdString();
        EXPECT_EQ(slices.lastEncodedSliceCount(), test.encoded);
        expectStreamOfWholeEncoding(joined(slices), deck.cards);
        // Settled: nothing is encoded again until something changes.
        ASSERT_TRUE(slices.update(deck.cards, schema, 2));
        EXPECT_EQ(slices.lastEncodedSliceCount(), 0);
    }
}

// A slice remembers the newest change stamp of its cards. A thread draws stamps from a block it
// reserved earlier, which may lie below stamps other threads handed out since: a change after a save
// or a read, on whatever thread, must still move its slice's newest stamp and be encoded.
TEST(LWCardRecordSlices, ChangesOnAnyThreadAfterASaveOrAReadAreEncoded)
{
    // Four slices of four cards. The deck is made on a thread of its own after the other threads drew
    // stamps, so its stamps lie above theirs; each change leaves the newest stamp of its slice where
    // it was unless the save made every later stamp larger.
    struct Deck {
        LWCardList cards;
        std::shared_ptr<LWStudyStats> heldStats;
    };
    auto card = [](Deck& deck, int index) { return std::static_pointer_cast<LWStudyCard>(deck.cards[index]); };
    auto makeDeck = [&card] {
        Deck deck;
        for (int i = 0; i < 16; ++i)
            deck.cards.append(i == 13 ? studyCardInSameStorage(QStringLiteral("13")) : studyCard(QString::number(i)));
        deck.heldStats = statsWith({ 3 }, 1700000000);
        card(deck, 9)->setReverseStudyStats(deck.heldStats);
        return deck;
    };
    const struct {
        const char* name;
        std::function<void(Deck&)> change;
    } changes[] = {
        { "a side", [&](Deck& d) { card(d, 2)->setBottom(QStringLiteral("new")); } },
        { "a rating", [&](Deck& d) { card(d, 1)->rate(2); } },
        { "statistics replaced", [&](Deck& d) { card(d, 5)->setStudyStats(statsWith({ 1 }, 0)); } },
        { "statistics changed through a pointer held elsewhere", [](Deck& d) { d.heldStats->addRating(1); } },
        { "statistics assigned over", [](Deck& d) { *d.heldStats = *statsWith({}, 0); } },
        { "a new card made at a remembered address",
            [](Deck& d) {
                const LWCard* remembered = d.cards[13].get();
                d.cards[13].reset();
                d.cards[13] = studyCardInSameStorage(QStringLiteral("new"));
                ASSERT_EQ(d.cards[13].get(), remembered);
            } },
    };
    const struct {
        const char* name;
        bool savingThread;
    } changers[] = {
        { "on a thread that drew stamps before the deck was made", false },
        { "on the saving thread", true },
    };
    const LWCCardsDocumentSchema schema;
    LWTestThread early;
    LWTestThread maker;
    for (const auto& changer : changers) {
        for (const auto& test : changes) {
            SCOPED_TRACE(std::string(test.name) + " " + changer.name);
            early.run([] { lwNextChangeStamp(); });
            lwNextChangeStamp();
            Deck deck;
            maker.run([&] { deck = makeDeck(); });
            LWCardRecordSlices slices(4);
            ASSERT_TRUE(slices.update(deck.cards, schema, 2));
            if (changer.savingThread)
                test.change(deck);
            else
                early.run([&] { test.change(deck); });
            ASSERT_TRUE(slices.update(deck.cards, schema, 2));
            EXPECT_EQ(slices.lastEncodedSliceCount(), 1);
            expectStreamOfWholeEncoding(joined(slices), deck.cards);
        }
    }

    // Slices made from the records the cards were read from: the cards are read on their own thread,
    // and a card rated afterwards shares its slice with the card read last.
    early.run([] { lwNextChangeStamp(); });
    const QByteArray stream = *schema.serializeDelimited(objectsOf(mixedCards(8)));
    LWCardList cards;
    std::vector<quint64> boundaries;
    maker.run([&] {
        const std::optional<rv::Array> records = schema.parseDelimited(stream, nullptr, &boundaries);
        ASSERT_TRUE(records);
        for (const rv::Value& record : *records)
            cards.append(rv::objectAs<LWCard>(record));
    });
    LWCardRecordSlices slices(16);
    ASSERT_TRUE(slices.adoptRecords(cards, stream, boundaries, 2));
    early.run([&] { std::static_pointer_cast<LWStudyCard>(cards.at(cards.size() - 2))->rate(3); });
    ASSERT_TRUE(slices.update(cards, schema, 2));
    EXPECT_EQ(slices.lastEncodedSliceCount(), 1);
    expectStreamOfWholeEncoding(joined(slices), cards);
}

TEST(LWCardRecordSlices, TreesTooDeepToStoreFailWithoutHarm)
{
    auto root = LWTopicCard::topicCardWithTitle(QStringLiteral("root"), 0);
    std::shared_ptr<LWTopicCard> leaf = root;
    for (int depth = 0; depth < RVDocumentSchema::kMaxNestingDepth + 5; ++depth) {
        auto child = LWTopicCard::topicCardWithTitle(std::nullopt, 0);
        leaf->setCards({ child });
        leaf = child;
    }
    const LWCardList cards { studyCard(QStringLiteral("before")), root };
    const LWCCardsDocumentSchema schema;
    LWCardRecordSlices slices(1);
    Error error;
    EXPECT_FALSE(slices.update(cards, schema, 1, &error));
    EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));

    root->setCards({});
    ASSERT_TRUE(slices.update(cards, schema, 1, &error));
    expectStreamOfWholeEncoding(joined(slices), cards);
}

// Slices are encoded apart but read back as one stream: together they may not hold more records than
// reading takes, even when each slice alone stays below that.
TEST(LWCardRecordSlices, JoinedSlicesStayWithinTheRecordsReadingTakes)
{
    // Each new study card is three records (the card and both statistics), each topic 2,101.
    auto topic = LWTopicCard::topicCardWithTitle(std::nullopt, 0);
    topic->setCards(LWCardList(700, std::make_shared<LWStudyCard>()));
    const LWCardList cards(2000, topic);
    const LWCCardsDocumentSchema schema;
    LWCardRecordSlices slices(1000);
    Error error;
    EXPECT_FALSE(slices.update(cards, schema, 2, &error));
    EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Objects to serialize exceed 4000000 records"));
    EXPECT_EQ(slices.compressedSize(), 0);

    ASSERT_TRUE(slices.update(cards.first(1900), schema, 2, &error)) << error.toString().toStdString();
    EXPECT_EQ(slices.sliceCount(), 2);
}

TEST(LWCardRecordSlices, RecordsOfAReadStandForTheirCardsUntilTheyChange)
{
    const LWCCardsDocumentSchema schema;
    const QByteArray stream = *schema.serializeDelimited(objectsOf(mixedCards(40)));
    std::vector<quint64> boundaries;
    const std::optional<rv::Array> records = schema.parseDelimited(stream, nullptr, &boundaries);
    ASSERT_TRUE(records);
    LWCardList cards;
    for (const rv::Value& record : *records)
        cards.append(rv::objectAs<LWCard>(record));
    ASSERT_EQ(boundaries.size(), size_t(cards.size()) + 1);

    LWCardRecordSlices slices(16);
    ASSERT_TRUE(slices.adoptRecords(cards, stream, boundaries));
    EXPECT_GT(slices.sliceCount(), 1);
    expectStreamOfWholeEncoding(joined(slices), cards);
    ASSERT_TRUE(slices.update(cards, schema));
    EXPECT_EQ(slices.lastEncodedSliceCount(), 0);

    // A card changed after the read is encoded again, with its slice only.
    std::dynamic_pointer_cast<LWStudyCard>(cards.last())->rate(3);
    ASSERT_TRUE(slices.update(cards, schema));
    EXPECT_EQ(slices.lastEncodedSliceCount(), 1);
    expectStreamOfWholeEncoding(joined(slices), cards);

    // Boundaries that do not fit the cards adopt nothing.
    boundaries.pop_back();
    EXPECT_FALSE(slices.adoptRecords(cards, stream, boundaries));
    EXPECT_EQ(slices.sliceCount(), 0);
}

namespace {

// Sides of a few hundred bytes, so that a slice of 256 cards spans several blocks and some cards
// straddle a block's end; a few cards have absent or empty sides.
LWCardList cardsWithLongSides(int count)
{
    LWCardList cards;
    for (int i = 0; i < count; ++i) {
        const QString top = QStringLiteral("<p>Frage %1 – Wörterbuch</p>").arg(i).repeated(3 + i % 9);
        const QString bottom = QStringLiteral("answer %1 字 ").arg(i * 7919).repeated(4 + i % 5);
        if (i % 50 == 7)
            cards.append(LWStudyCard::studyCardWithTop(std::nullopt, QString(), 0));
        else if (i % 50 == 8)
            cards.append(LWStudyCard::studyCardWithTop(QString(), std::nullopt, 0));
        else
            cards.append(i % 3 == 0 ? studyCard(top) : LWStudyCard::studyCardWithTop(top, bottom, 0));
    }
    // Cards below a topic read their text from the blocks too.
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("Kapitel"), 0);
    topic->setCards(cards.mid(0, 40));
    cards.insert(100, topic);
    return cards;
}

std::vector<std::pair<std::optional<QString>, std::optional<QString>>> sidesOf(const LWCardList& cards)
{
    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> sides;
    lwWalkCards(cards, [&sides](const std::shared_ptr<LWCard>& card) {
        if (const auto study = std::dynamic_pointer_cast<LWStudyCard>(card))
            sides.emplace_back(study->top(), study->bottom());
        return true;
    });
    return sides;
}

} // namespace

// The cards of a read keep their text in the compressed records that the slices hold, read it back
// as it was on any number of threads at once, and keep nothing of the decoded stream; a card changed
// before it was ever read is saved with its other side intact.
TEST(LWCardRecordSlices, CardsReadTheirTextFromTheAdoptedRecords)
{
    const LWCCardsDocumentSchema schema;
    const LWCardList original = cardsWithLongSides(1000);
    const auto expected = sidesOf(original);
    QByteArray stream = *schema.serializeDelimited(objectsOf(original));
    LWCardList cards;
    std::vector<quint64> boundaries;
    {
        const std::optional<rv::Array> records = schema.parseDelimited(stream, nullptr, &boundaries);
        ASSERT_TRUE(records);
        for (const rv::Value& record : *records)
            cards.append(rv::objectAs<LWCard>(record));
    }
    LWCardRecordSlices slices;
    ASSERT_TRUE(slices.adoptRecords(cards, stream, boundaries, 3));
    // The slices span more than one block each.
    ASSERT_GT(stream.size(), slices.sliceCount() * LWCardRecordBlock::kBlockBytes);
    const quint64 decodesBefore = LWCardRecordBlock::decodeCount();
    ASSERT_TRUE(slices.moveCardTextIntoBlocks(cards, stream, boundaries, 3));
    EXPECT_EQ(LWCardRecordBlock::decodeCount(), decodesBefore);
    EXPECT_TRUE(stream.isDetached());

    int inBlocks = 0;
    int ownCopies = 0;
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        if (const auto study = std::dynamic_pointer_cast<LWStudyCard>(card)) {
            const LWCardTextStore* store = study->sidesAsHeld().store();
            inBlocks += store && store->kind() == LWCardTextStore::Kind::Block;
            ownCopies += store && store->kind() == LWCardTextStore::Kind::Joined;
        }
        return true;
    });
    EXPECT_GT(inBlocks, 950);
    EXPECT_GT(ownCopies, 0); // sides across a block's end

    // Changed before anything was read: the other side comes from the block, and the save encodes it.
    const auto changed = std::static_pointer_cast<LWStudyCard>(cards.at(500));
    changed->setTop(QStringLiteral("geändert"));
    std::static_pointer_cast<LWStudyCard>(original.at(500))->setTop(QStringLiteral("geändert"));
    ASSERT_TRUE(slices.update(cards, schema, 2));
    EXPECT_EQ(slices.lastEncodedSliceCount(), 1);
    expectStreamOfWholeEncoding(joined(slices), original);

    // Readers on several threads, each in its own order, while blocks come and go from the cache.
    const auto expectedNow = sidesOf(original);
    std::vector<std::shared_ptr<LWStudyCard>> studyCards;
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        if (auto study = std::dynamic_pointer_cast<LWStudyCard>(card))
            studyCards.push_back(std::move(study));
        return true;
    });
    ASSERT_EQ(studyCards.size(), expectedNow.size());
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader) {
        readers.emplace_back([&, reader] {
            for (int round = 0; round < 3; ++round) {
                for (size_t step = 0; step < studyCards.size(); ++step) {
                    const size_t index = (step * (reader * 2 + 1) * 7919 + size_t(round)) % studyCards.size();
                    const LWStudyCard& card = *studyCards[index];
                    if (card.top() != expectedNow[index].first || card.bottom() != expectedNow[index].second)
                        ++mismatches;
                }
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_NE(expected, expectedNow);
}
