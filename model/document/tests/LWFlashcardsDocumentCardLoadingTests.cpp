// Deck documents whose cards are decoded after the open: the first cards, then the rest, the same
// deck as a read in one piece; saves that never miss a card, edits made meanwhile kept at their
// places, and a damaged card section found late leaving the document as a failed open does.
#include "LWDeckDocumentTestSupport.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWTestLogCapture.h"
#include "RVSnappy.h"
#include "ZipTestSupport.h"

#include <QFile>

namespace {

using LWFlashcardsDocumentCardLoadingTest = LWDocumentTestFolder;
// Builds a flat deck with texts numbered from 1 while list indexes start at 0, so Wort 257 is at
// index 256. The number in the text lets a test check a card's place after insertions.
std::shared_ptr<LWDeck> dictionaryDeck(int count)
{
    LWCardList cards;
    for (int i = 1; i <= count; ++i)
        cards.append(
            LWStudyCard::studyCardWithTop(QStringLiteral("Wort %1").arg(i), QStringLiteral("word %1").arg(i), 0));
    auto deck = std::make_shared<LWDeck>();
    deck->setCards(std::move(cards));
    // Comes after setCards, so that it works on the complete list.
    deck->finishInitialization();
    return deck;
}

// Each append of the open, as [first, count], and whether the load said it finished.
struct AppendRecorder {
    // The slots capture this recorder, so it must not be copied or moved, and it has to be
    // connected before the first cards are delivered.
    explicit AppendRecorder(LWFlashcardsDocument& document)
    {
        QObject::connect(&document, &LWFlashcardsDocument::cardsAboutToBeAppendedByLoading,
            [this, &document](qsizetype first, qsizetype) {
                // True when the deck holds exactly `first` cards just before the append, meaning
                // the new ones go on the end with no gap or overlap. deckWhileCardsLoad() is used
                // because deck() would wait for the whole load.
                sizesBefore.append(document.deckWhileCardsLoad()->cards().size() == first);
            });
        QObject::connect(
            &document, &LWFlashcardsDocument::cardsAppendedByLoading, [this](qsizetype first, qsizetype count) {
                appends.append({ first, count });
            });
        // Counted rather than flagged, so that a second finish would show.
        QObject::connect(&document, &LWFlashcardsDocument::cardLoadingFinished, [this] { ++finished; });
    }
    QList<std::pair<qsizetype, qsizetype>> appends;
    QList<bool> sizesBefore;
    int finished = 0;
};

struct KeyedCard {
    qint64 key;
    qint64 sequenceNumber;
    std::optional<QString> top;
    // The defaulted comparison covers all three fields, which lets whole vectors be compared at
    // once.
    bool operator==(const KeyedCard&) const = default;
};

// What the editor and the page see of each card: its key, its number and its question.
std::vector<KeyedCard> keyedCards(const LWDeck& deck)
{
    std::vector<KeyedCard> cards;
    LWStudyCardList studyCards;
    // Collects study cards from the tree into one flat list; topic cards have no entry of their
    // own.
    LWTopicCard::findAllStudyCardsIn(deck.cards(), studyCards);
    for (const auto& card : studyCards)
        cards.push_back({ card->primaryKey(), card->sequenceNumber(), card->top() });
    return cards;
}

// The deck file at `path` with its card records replaced by `damage(records)`.
bool damageCardRecords(const QString& path, const std::function<QByteArray(const QByteArray&)>& damage)
{
    // Unpacks all entries, alters the one with the cards and writes the archive again. It returns
    // false when a step fails, so callers assert the result before they rely on the damage.
    QList<TestZipEntry> entries;
    {
        // The inner block closes the archive before the file is removed and rewritten below.
        const auto archive = LWZipReadArchive::open(path);
        if (!archive)
            return false;
        for (const LWZipEntryInfo& entry : archive->entries())
            entries.append(TestZipEntry { entry.rawName, archive->contentsOfEntry(entry).value() });
    }
    for (TestZipEntry& entry : entries) {
        if (entry.name != LWCBinaryDocumentPersistence::kAllCardsFileName.toUtf8())
            continue;
        const LWCBinaryDocumentPersistence persistence;
        // Both parse calls move the cursor on. They are run for that alone: once metadata and
        // settings are passed, it stands at the start of the compressed card records.
        quint64 cursor = 0;
        const std::optional<QByteArray> contents = entry.data;
        if (!persistence.metadataSchema().parseNextObjectIn(contents, cursor)
            || !persistence.userSettingsSchema().parseSettingsAsNextObjectIn(contents, cursor))
            return false;
        const std::optional<QByteArray> records = RVSnappy::uncompressData(contents, cursor);
        if (!records)
            return false;
        // The bytes before the cursor are kept as they were and the altered records are compressed
        // afresh. The compression is therefore valid, and the damage shows only when the records
        // themselves are decoded.
        entry.data = entry.data.left(qsizetype(cursor)) + *RVSnappy::compressData(damage(*records));
    }
    return QFile::remove(path) && writeTestZip(path, entries);
}

// The delimited records of the first `count` cards of the deck, for finding places in the stream.
qsizetype recordsLength(const std::shared_ptr<LWDeck>& deck, qsizetype count)
{
    // Serializes the leading cards in the file's delimited form, so the length is also the offset
    // at which the next record starts: for a count of 10, that of the eleventh card. The offset
    // fits a file written from this same deck.
    static const LWCCardsDocumentSchema schema;
    rv::Array values;
    for (const auto& card : deck->cards().first(count))
        values.emplace_back(rv::ObjectPtr(card));
    return schema.serializeDelimited(values)->size();
}

// Returns while the cards are still to come, which lets the caller connect a recorder or a slot
// before they arrive. The document keeps a pointer to the defaults, which must outlive it.
std::unique_ptr<LWFlashcardsDocument> startOpening(const QString& path, UserDefaults& defaults)
{
    auto document = std::make_unique<LWFlashcardsDocument>();
    document->setUserDefaults(&defaults);
    EXPECT_TRUE(document->initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI()));
    return document;
}

} // namespace

TEST_F(LWFlashcardsDocumentCardLoadingTest, TheFirstCardsComeFirstThenTheRestAndTheDeckIsTheOneReadInOnePiece)
{
    // The two cards of the fixture deck fit into one append. Of 20,000 cards the first 256 come
    // alone and the remaining 19,744 follow in a second append starting at index 256.
    const struct {
        const char* name;
        std::shared_ptr<LWDeck> deck;
        QList<std::pair<qsizetype, qsizetype>> appends;
    } cases[] = {
        { "the fixture deck", documentTestDeck(), { { 0, 2 } } },
        { "20,000 cards", dictionaryDeck(20000), { { 0, 256 }, { 256, 20000 - 256 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeDeckFile(path, c.deck, { { QStringLiteral("a.png"), "A" } }));
        // The same file read in one piece is the reference for everything compared below.
        const LWStoredDeck stored(path);
        ASSERT_TRUE(stored.deck);

        auto doc = startOpening(path, defaults);
        AppendRecorder recorder(*doc);
        // The open has returned with the deck's metadata and settings, and no card yet.
        EXPECT_FALSE(doc->isErrorState());
        EXPECT_TRUE(doc->isLoadingCards());
        ASSERT_TRUE(doc->deckWhileCardsLoad());
        EXPECT_TRUE(doc->deckWhileCardsLoad()->cards().isEmpty());
        // The count is already right with no card in the list, because it comes with the metadata.
        EXPECT_EQ(doc->deckWhileCardsLoad()->studyCardsCount(), stored.deck->studyCardsCount());

        ASSERT_TRUE(waitFor([&] { return recorder.finished == 1; }));
        EXPECT_FALSE(doc->isLoadingCards());
        EXPECT_EQ(recorder.appends, c.appends);
        // One entry per append, all of them true.
        EXPECT_EQ(recorder.sizesBefore, QList<bool>(c.appends.size(), true));
        EXPECT_EQ(storedCards(doc->deck()->cards()), storedCards(stored.deck->cards()));
        // Beyond the contents, keys and sequence numbers must not depend on the cards having come
        // in two parts.
        EXPECT_EQ(keyedCards(*doc->deck()), keyedCards(*stored.deck));
        EXPECT_EQ(doc->deck()->lastUsedCardPrimaryKey(), stored.deck->lastUsedCardPrimaryKey());
        EXPECT_EQ(doc->deck()->studyProgress(), stored.deck->studyProgress());
        // Appending loaded cards is not an edit and must leave the document unmarked.
        EXPECT_FALSE(doc->isDocumentEdited());
        EXPECT_TRUE(doc->close());
    }
}

TEST_F(LWFlashcardsDocumentCardLoadingTest, ASaveWhileTheCardsDecodeWaitsAndWritesThemAll)
{
    ASSERT_TRUE(writeDeckFile(path, dictionaryDeck(20000)));
    // Asking for the deck waits, as every caller that needs the whole deck does...
    {
        auto doc = startOpening(path, defaults);
        // No event loop is run in between: deck() itself returns only after the load is over, as
        // the next line confirms.
        ASSERT_TRUE(doc->deck());
        EXPECT_FALSE(doc->isLoadingCards());
        EXPECT_EQ(doc->deck()->cards().size(), 20000);
        EXPECT_TRUE(doc->close());
    }
    // ... and so does a save begun before any card is there, here to another file.
    auto doc = startOpening(path, defaults);
    // Without this the save could start with the cards already there, and the test would prove
    // nothing.
    ASSERT_TRUE(doc->deckWhileCardsLoad()->cards().isEmpty());
    const QString copy = dir.filePath(QStringLiteral("Copy.flashcards"));
    // An optional around an optional error: the outer one is filled when the save has ended, the
    // inner one only if it failed. Success is therefore a filled result with no value inside.
    SaveResult result;
    doc->saveToURL(copy, LWFlashcardsDocument::flashcardsDocumentUTI(), storeResult(result));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << (*result)->toString().toStdString();
    const LWStoredDeck saved(copy);
    ASSERT_TRUE(saved.deck);
    EXPECT_EQ(storedCards(saved.deck->cards()), storedCards(LWStoredDeck(path).deck->cards()));
    EXPECT_TRUE(doc->close());
}

TEST_F(LWFlashcardsDocumentCardLoadingTest, EditsAndInsertionsWhileTheRestDecodesAreSavedInPlace)
{
    ASSERT_TRUE(writeDeckFile(path, dictionaryDeck(20000)));
    auto doc = startOpening(path, defaults);
    // Keeps an autosave from coming in between, so the explicit save below is the one tested.
    doc->setAutosavingDelay(std::chrono::hours(1));
    std::shared_ptr<LWStudyCard> inserted;
    bool editedBeforeTheRest = false;
    // Right when the first cards are there, before the rest can be: the editor edits the third card
    // and inserts one before the second.
    QObject::connect(doc.get(), &LWFlashcardsDocument::cardsAppendedByLoading, [&](qsizetype first, qsizetype count) {
        // The signal comes again for the rest of the cards; without this check the edit and the
        // insertion would be repeated.
        if (first != 0)
            return;
        // Recorded and asserted later, as proof that the edits really fell between the two
        // appends.
        editedBeforeTheRest = count < 20000 && doc->isLoadingCards();
        LWDeck& deck = *doc->deckWhileCardsLoad();
        auto third = std::static_pointer_cast<LWStudyCard>(deck.cards().at(2));
        const std::optional<QString> previous = third->top();
        third->setTop(QStringLiteral("edited while loading"));
        // The text is changed before this call, which tells the views about the card and then
        // hands out the manager for the undo step.
        doc->undoManagerAfterUpdatingCard(third)->registerUndo([third, previous] { third->setTop(previous); });
        inserted = LWStudyCard::studyCardWithTop(QStringLiteral("inserted while loading"), QStringLiteral("new"), 0);
        // At index 1 the new card pushes the edited one from index 2 to index 3.
        deck.mutableCards().insert(1, inserted);
        // An empty step is enough here: it stands for the undo an editor would register before
        // reporting the new card.
        doc->undoManager()->registerUndo([] {});
        // This recount sees 257 cards, the first 256 and the new one. The total of 20,001 checked
        // below shows that the later append brings the count up to date.
        doc->didAddCards_usedUndoManager();
    });
    ASSERT_TRUE(waitFor([&] { return !doc->isLoadingCards(); }));
    ASSERT_TRUE(editedBeforeTheRest);
    EXPECT_EQ(doc->deck()->cards().size(), 20001);

    SaveResult result;
    doc->saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), storeResult(result));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << (*result)->toString().toStdString();
    const LWStoredDeck saved(path);
    ASSERT_TRUE(saved.deck);
    ASSERT_EQ(saved.deck->cards().size(), 20001);
    EXPECT_EQ(saved.studyCard(0)->top(), QStringLiteral("Wort 1"));
    EXPECT_EQ(saved.studyCard(1)->top(), QStringLiteral("inserted while loading"));
    EXPECT_EQ(saved.studyCard(2)->top(), QStringLiteral("Wort 2"));
    EXPECT_EQ(saved.studyCard(3)->top(), QStringLiteral("edited while loading"));
    // Originally index 256 and thus the first card of the second append. It moved up by one, so
    // the rest went in after the inserted card without losing or repeating any.
    EXPECT_EQ(saved.studyCard(257)->top(), QStringLiteral("Wort 257"));
    EXPECT_EQ(saved.studyCard(20000)->top(), QStringLiteral("Wort 20000"));
    EXPECT_EQ(saved.deck->studyCardsCount(), 20001);
    // The numbers run on over the inserted card.
    EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(doc->deck()->cards().last())->sequenceNumber(), 20001);
    EXPECT_TRUE(doc->close());
}

TEST_F(LWFlashcardsDocumentCardLoadingTest, ACardSectionFoundDamagedLateLeavesTheDocumentAsAFailedOpen)
{
    const std::shared_ptr<LWDeck> deck = dictionaryDeck(20000);
    // Past the first 256 cards, so the first append succeeds and the damage turns up later.
    const qsizetype middle = recordsLength(deck, 10000);
    // Inside the first 256 cards, so decoding fails before anything can be appended.
    const qsizetype early = recordsLength(deck, 10);
    const struct {
        const char* name;
        // Two of the lambdas take the records by value because replace() changes the array in
        // place. The zero byte lands exactly on the start of a record.
        std::function<QByteArray(const QByteArray&)> damage;
        bool firstCardsShown;
    } cases[] = {
        { "lone end byte after the first cards",
            [&](QByteArray r) { return r.replace(middle, 1, QByteArray(1, '\0')); }, true },
        { "cut off", [](const QByteArray& r) { return r.left(r.size() - 3); }, true },
        { "lone end byte among the first cards", [&](QByteArray r) { return r.replace(early, 1, QByteArray(1, '\0')); },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, since the previous round left a damaged file at this path.
        ASSERT_TRUE(writeDeckFile(path, deck));
        ASSERT_TRUE(damageCardRecords(path, c.damage));
        // Kept to show at the end that neither the refused save nor the close touched the file.
        const QByteArray damaged = fileBytes(path);
        ASSERT_FALSE(LWStoredDeck(path).deck) << "a read in one piece fails";

        LWTestLogCapture log;
        // Declared before the document that points to it, so it is destroyed after it.
        ReloadCountingDelegate delegate;
        auto created = std::make_unique<LWFlashcardsDocument>();
        created->setDelegate(&delegate);
        created->setUserDefaults(&defaults);
        ASSERT_TRUE(created->initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI()));
        auto doc = std::move(created);
        AppendRecorder recorder(*doc);
        EXPECT_FALSE(doc->isErrorState()) << "known only once the cards are decoded";

        ASSERT_TRUE(waitFor([&] { return delegate.calls == 1; }));
        EXPECT_EQ(!recorder.appends.isEmpty(), c.firstCardsShown);
        // The finish is reported after a failure as well, so a view waiting for it does not wait
        // forever.
        EXPECT_EQ(recorder.finished, 1);
        EXPECT_TRUE(doc->isErrorState());
        // Both ways to the deck give null, even in the cases where cards had already been shown.
        EXPECT_EQ(doc->deck(), nullptr);
        EXPECT_EQ(doc->deckWhileCardsLoad(), nullptr);
        // Reverting stays possible because it reads the file again, while copying needs a deck.
        EXPECT_TRUE(doc->validateMenuItem(LWFlashcardsDocument::kRevertDocumentToSavedAction));
        EXPECT_FALSE(doc->validateMenuItem(QStringLiteral("copy:")));
        EXPECT_EQ(log.linesContaining(QStringLiteral("Error reading document: ")).size(), 1);

        SaveResult result;
        doc->saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), storeResult(result));
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        // Here a value inside the result is what is wanted: the save must report an error, since
        // writing would replace the unreadable file.
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ((*result)->localizedDescription(),
            LWPersistenceLocalizedString(QStringLiteral("ErrorUnreadableDocumentNotSaved")));
        doc->close();
        EXPECT_EQ(fileBytes(path), damaged);
    }
}
