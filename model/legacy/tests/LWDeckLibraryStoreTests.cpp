// The deck library of the first version as a store: saving decks, deleting and restoring them, their
// images, and the deck cache over it (changes, notifications, importing from another library).

#include "LWDeckStoreContext.h"
#include "LWDeckStoreV1.h"
#include "LWLegacyTestSupport.h"
#include "LWStudyCard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray minimalDeckInfo(const QString& identifier, const QString& title)
{
    return QJsonDocument(
        QJsonObject { { QStringLiteral("identifier"), identifier }, { QStringLiteral("title"), title } })
        .toJson();
}

const QByteArray kCards
    = R"([{"type":"studycard","identifier":"c1","top":"<img src=\"card-attachment://img1.png\">","bottom":"b"}])";

// Gives each test its own temporary parent folder holding a library with one deck, "d1", and a
// store opened on it. Members are destroyed in reverse order, so the store is released before
// m_parent removes the folder from disk.
class LibraryStore : public ::testing::Test {
protected:
    // The framework runs this before each test, and the pruning test also calls it by hand to get
    // its images back. It therefore has to work over a library that already exists. The deck is
    // written before the store is opened, because openExistingDeckStoreInDirectory is asked for a
    // library that is already there.
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.isValid());
        m_library = LWDeckStoreV1::storePathForParentPath(m_parent.path());
        // Each image holds a different byte, so a test can tell from the content alone whether a
        // file was replaced: img2.png must still read "2" after a refused move.
        lwWriteV1Deck(m_library, QStringLiteral("d1"), minimalDeckInfo(QStringLiteral("d1"), QStringLiteral("One")), kCards,
            { { QStringLiteral("img1.png"), "1" }, { QStringLiteral("img2.png"), "2" },
                { QStringLiteral("img3.jpg"), "3" } });
        m_store = LWDeckStoreV1::openExistingDeckStoreInDirectory(m_parent.path());
        ASSERT_TRUE(m_store);
    }

    QString deckFolder(const QString& identifier) const
    {
        return m_library + QLatin1Char('/') + identifier + QStringLiteral(".deck");
    }
    // Sorted by name, so the result can be compared directly with a literal list. A deck without a
    // "files" folder gives an empty list.
    QStringList images(const QString& identifier) const
    {
        return QDir(deckFolder(identifier) + QStringLiteral("/files")).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir m_parent;
    QString m_library;
    std::shared_ptr<LWDeckStoreV1> m_store;
};

// A store of another version, for the import's version check.
class OtherVersionStore : public LWDeckStore {
public:
    // Any number but the supported one would do; the import test expects this 7 again in the error
    // text.
    qint64 storeVersion() const override { return 7; }
    bool deckExistsWithIdentifier(const std::optional<QString>&) const override { return false; }
    // Reaching this fails the test, which pins the order inside the import: the version is
    // compared before a single deck is visited.
    void enumerateDecks(const DeckVisitor&) const override
    {
        ADD_FAILURE() << "a store of another version is not read";
    }
};

} // namespace

TEST_F(LibraryStore, SavedDecksReadBackAndUnsafeOrIncompleteOnesAreRefused)
{
    // The card has neither an identifier nor any text. Saving must not fill these in, since the
    // deck read back is compared as a whole object and an added or dropped key would break the
    // equality.
    const QJsonObject deck { { QStringLiteral("identifier"), QStringLiteral("new") },
        { QStringLiteral("title"), QStringLiteral("New") },
        { QStringLiteral("cards"),
            QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("studycard") } } } } };
    Error error;
    ASSERT_TRUE(m_store->saveSerializedDeck(deck, &error)) << error.toString().toStdString();
    EXPECT_EQ(m_store->serializedDeckWithIdentifier(QStringLiteral("new")), deck);
    EXPECT_EQ(m_store->serializedCardsForDeckIdentifier(QStringLiteral("new")),
        deck.value(QStringLiteral("cards")).toArray());

    struct Case {
        const char* what;
        QJsonObject deck;
        qint64 code;
    };
    // The first two rows carry an empty but present "cards" array, so their identifier is the sole
    // reason for refusal and gives code -1. The last has a usable identifier and lacks "cards",
    // which gives code 0.
    const Case refused[] = {
        { "empty identifier",
            QJsonObject { { QStringLiteral("identifier"), QString() }, { QStringLiteral("cards"), QJsonArray() } },
            -1 },
        { "identifier that climbs out",
            QJsonObject {
                { QStringLiteral("identifier"), QStringLiteral("../out") }, { QStringLiteral("cards"), QJsonArray() } },
            -1 },
        { "no cards", QJsonObject { { QStringLiteral("identifier"), QStringLiteral("nocards") } }, 0 },
    };
    for (const Case& c : refused) {
        Error refusal;
        EXPECT_FALSE(m_store->saveSerializedDeck(c.deck, &refusal)) << c.what;
        EXPECT_EQ(refusal.code(), c.code) << c.what;
    }
    // Joined to the library path, "../out" plus ".deck" would land beside the library in the
    // parent folder, so that is where a stray folder is looked for.
    EXPECT_FALSE(QFileInfo::exists(m_parent.path() + QStringLiteral("/out.deck")));
    EXPECT_FALSE(m_store->saveSerializedDeck(std::nullopt));
}

// Walks one deck through both ends of a deletion: marking moves its folder to a ".pendingDelete"
// name, from which it can be restored, and pruning removes that folder, after which restoring
// fails.
TEST_F(LibraryStore, DeletionIsRestorableUntilPrunedAndNeedsAnIdentifier)
{
    Error error;
    EXPECT_TRUE(m_store->markDeckAsDeleted(QStringLiteral("d1"), &error));
    EXPECT_FALSE(m_store->deckExistsWithIdentifier(QStringLiteral("d1")));
    EXPECT_TRUE(QFileInfo(deckFolder(QStringLiteral("d1")) + QStringLiteral(".pendingDelete")).isDir());
    EXPECT_TRUE(m_store->markDeckAsDeleted(QStringLiteral("gone"))) << "a deck that is not there counts as deleted";
    // No identifier is a failure, not a success.
    EXPECT_FALSE(m_store->markDeckAsDeleted(std::nullopt, &error));
    EXPECT_EQ(error.code(), -1);
    EXPECT_FALSE(m_store->restoreDeckPendingDeletion(std::nullopt));

    EXPECT_TRUE(m_store->restoreDeckPendingDeletion(QStringLiteral("d1")));
    EXPECT_TRUE(m_store->deckExistsWithIdentifier(QStringLiteral("d1")));
    // The first restore used up the pending folder, so there is nothing left to bring back,
    // although the deck itself exists.
    EXPECT_FALSE(m_store->restoreDeckPendingDeletion(QStringLiteral("d1"), &error)) << "restoring twice";

    EXPECT_TRUE(m_store->markDeckAsDeleted(QStringLiteral("d1")));
    m_store->pruneDeletedDecks();
    EXPECT_FALSE(QFileInfo::exists(deckFolder(QStringLiteral("d1")) + QStringLiteral(".pendingDelete")));
    EXPECT_FALSE(m_store->restoreDeckPendingDeletion(QStringLiteral("d1")));
}

TEST_F(LibraryStore, ImagesAreAddedUnderSafeNamesAndNeverMovedOverOthers)
{
    struct Case {
        const char* extension;
        const char* baseName;
        std::optional<QString> expected;
    };
    // The extension is trimmed before use, so " png \n" with base "abc" becomes "abc.png", while
    // three spaces leave nothing and are refused. A path separator in either part is refused too.
    const Case cases[] = {
        { " png \n", "abc", QStringLiteral("abc.png") },
        { "   ", "abc", std::nullopt },
        { "png", "../abc", std::nullopt },
        { "png/x", "abc", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_store->attachImageData(QByteArray("data"), QString::fromUtf8(c.extension), QStringLiteral("d1"),
                      QString::fromUtf8(c.baseName)),
            c.expected)
            << c.extension << " " << c.baseName;
    EXPECT_EQ(
        m_store->attachImageData(QByteArray("x"), QStringLiteral("png"), QStringLiteral("nodeck"), QStringLiteral("a")),
        std::nullopt);
    EXPECT_EQ(
        lwFixtureFileBytes(deckFolder(QStringLiteral("d1")) + QStringLiteral("/files/abc.png")), QByteArray("data"));

    EXPECT_TRUE(m_store->hasAttachmentWithName(QStringLiteral("abc.png"), QStringLiteral("d1")));
    // The deck folder does hold a "deckinfo" file one level above "files", so the path would lead
    // to a real file. The refusal must come from the form of the name, not from a missing file.
    EXPECT_FALSE(m_store->pathForExistingAttachment(QStringLiteral("../deckinfo"), QStringLiteral("d1")));
    // This identifier leads out of the library and back into the same "d1", where img1.png exists.
    // It is refused all the same, because an identifier may not contain a path.
    EXPECT_FALSE(
        m_store->pathForExistingAttachment(QStringLiteral("img1.png"), QStringLiteral("../DeckLibrary_v1/d1")));

    const QString outside = m_parent.path() + QStringLiteral("/img2.png");
    lwWriteFixtureFile(outside, "other");
    EXPECT_FALSE(m_store->moveImageAtPath(outside, QStringLiteral("d1"))) << "a file of that name is there";
    EXPECT_EQ(
        lwFixtureFileBytes(deckFolder(QStringLiteral("d1")) + QStringLiteral("/files/img2.png")), QByteArray("2"));
    // The same file is offered again under a free name, so the name alone explains the different
    // outcome. It also shows that the refused move left the source where it was.
    QFile::rename(outside, m_parent.path() + QStringLiteral("/img9.png"));
    EXPECT_TRUE(m_store->moveImageAtPath(m_parent.path() + QStringLiteral("/img9.png"), QStringLiteral("d1")));
    EXPECT_EQ(m_store->_listDeckImageFileNames(QStringLiteral("d1")),
        QStringList({ "abc.png", "img1.png", "img2.png", "img3.jpg", "img9.png" }));
}

// An image survives when the caller's list or the card text names it. With keep list "img3",
// img1.png stays through the cards, img3.jpg through the list, and img2.png goes. List entries
// carry no file extension.
TEST_F(LibraryStore, PruningKeepsEveryImageTheCardsStillMention)
{
    struct Case {
        const char* what;
        QStringList keep;
        QStringList left;
    };
    const Case cases[] = {
        // The caller's list names only img3, but the cards mention img1: it stays.
        { "a keep list", { QStringLiteral("img3") }, { "img1.png", "img3.jpg" } },
        { "no keep list", {}, { "img1.png" } },
    };
    for (const Case& c : cases) {
        // The previous row deleted images, so the fixture is written again; otherwise the second
        // row would start from what the first one left.
        SetUp();
        m_store->pruneImagesKeepingImagesWithIdentifiers(c.keep, QStringLiteral("d1"));
        EXPECT_EQ(images(QStringLiteral("d1")), c.left) << c.what;
    }
    // Here SetUp is not repeated: img1.png is the one image left from the last row. With "cards"
    // gone, the store can't know what is still mentioned and must keep it despite the empty list.
    QFile::remove(deckFolder(QStringLiteral("d1")) + QStringLiteral("/cards"));
    m_store->pruneImagesKeepingImagesWithIdentifiers(QStringList(), QStringLiteral("d1"));
    EXPECT_EQ(images(QStringLiteral("d1")), QStringList({ "img1.png" })) << "without the card text nothing goes";
}

TEST_F(LibraryStore, CacheFollowsAddedDeletedAndRestoredDecks)
{
    LWDeckStoreContext context(m_store);
    // The spies record signals from here on, so they have to exist before the first change. The
    // counts below are running totals over the whole test.
    QSignalSpy changes(&context, &LWDeckStoreContext::hasChangesChanged);
    QSignalSpy added(&context, &LWDeckStoreContext::deckAdded);
    QSignalSpy deleted(&context, &LWDeckStoreContext::deckDeleted);

    // Making a deck gives it an identifier of 16 lowercase hex digits but does not register it:
    // hasChanges stays false until didAddDeck.
    const std::shared_ptr<LWDeck> made = context.makeNewDeckWithTitle(QStringLiteral("Made"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$"))
                    .match(made->legacyIdentifier().value_or(QString()))
                    .hasMatch());
    EXPECT_FALSE(context.hasChanges());
    context.didAddDeck(made);
    EXPECT_TRUE(context.hasChanges());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(context.deckForIdentifier(*made->legacyIdentifier()), made);

    const std::shared_ptr<LWDeck> d1 = context.deckForIdentifier(QStringLiteral("d1"));
    ASSERT_TRUE(d1);
    context.didModifyDeck(d1);
    // An added deck counts as modified as well, so both identifiers appear although didModifyDeck
    // was called for "d1" alone.
    EXPECT_EQ(context.modifiedDeckIdentifiers(), QSet<QString>({ *made->legacyIdentifier(), QStringLiteral("d1") }));
    EXPECT_EQ(context._cacheStats(), QStringLiteral("Deck Cache: 2 decks, 2 modified"));

    const std::optional<QString> image = context.attachImageData("png bytes", QStringLiteral("png"), d1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(context.pathForExistingAttachment(*image, QStringLiteral("d1")));

    EXPECT_TRUE(context.markDeckAsDeleted(QStringLiteral("d1")));
    EXPECT_EQ(deleted.count(), 1);
    // Deleting drops the deck from the modified set, so no pending change is left for a deck that
    // is gone.
    EXPECT_EQ(context.modifiedDeckIdentifiers(), QSet<QString>({ *made->legacyIdentifier() }));
    EXPECT_TRUE(context.restoreDeckPendingDeletion(QStringLiteral("d1")));
    EXPECT_EQ(added.count(), 2);
    const std::shared_ptr<LWDeck> restored = context.deckForIdentifier(QStringLiteral("d1"));
    ASSERT_TRUE(restored);
    // The old pointer is still held here, so its address cannot be reused and a different pointer
    // proves a new object. A deck held across deletion and restoring is no longer the cached one.
    EXPECT_NE(restored, d1) << "read again from the restored folder";
    EXPECT_EQ(restored->legacyTitle(), QStringLiteral("One"));

    const std::optional<LWCardList> cards = context.cardsForDeckWithIdentifier(QStringLiteral("d1"));
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->size(), 1);
    Error error;
    EXPECT_FALSE(context.cardsForDeckWithIdentifier(QStringLiteral("missing"), &error));
}

TEST_F(LibraryStore, ImportTakesOverNewDecksOfTheSameVersionOnly)
{
    QTemporaryDir otherParent;
    const QString otherLibrary = LWDeckStoreV1::storePathForParentPath(otherParent.path());
    lwWriteV1Deck(otherLibrary, QStringLiteral("d1"), minimalDeckInfo(QStringLiteral("d1"), QStringLiteral("Same folder")),
        QByteArray("[]"));
    lwWriteV1Deck(
        otherLibrary, QStringLiteral("d2"), minimalDeckInfo(QStringLiteral("d2"), QStringLiteral("Two")), QByteArray("[]"));
    lwWriteV1Deck(otherLibrary, QStringLiteral("broken"), minimalDeckInfo(QStringLiteral("broken"), QStringLiteral("Broken")),
        std::nullopt);
    const std::shared_ptr<LWDeckStoreV1> other = LWDeckStoreV1::openExistingDeckStoreInDirectory(otherParent.path());

    LWDeckStoreContext context(m_store);
    QSignalSpy added(&context, &LWDeckStoreContext::deckAdded);
    Error error;
    EXPECT_EQ(context.importDecksFromExternalDeckStore(OtherVersionStore(), &error), -1);
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("The store version (7) is unsupported."));
    EXPECT_EQ(context.cachedDecksCount(), 0);

    // Of the three decks offered, "d1" has an identifier the own library already holds and
    // "broken" has no "cards" file. That leaves "d2", hence 1.
    EXPECT_EQ(context.importDecksFromExternalDeckStore(*other, &error), 1);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).value<std::shared_ptr<LWDeck>>()->legacyTitle(), QStringLiteral("Two"));
    EXPECT_TRUE(context.hasChanges());
    EXPECT_FALSE(QFileInfo::exists(deckFolder(QStringLiteral("d2")))) << "nothing is written";
    // "d2" has no folder in the own library yet, so the cache alone must recognise it as known.
    EXPECT_EQ(context.importDecksFromExternalDeckStore(*other), 0) << "already taken over";
}

TEST_F(LibraryStore, FirstAvailableDeckAndStatistics)
{
    lwWriteV1Deck(
        m_library, QStringLiteral("d0"), minimalDeckInfo(QStringLiteral("d0"), QStringLiteral("Alpha")), QByteArray("[]"));
    lwWriteV1Deck(
        m_library, QStringLiteral("bad"), minimalDeckInfo(QStringLiteral("bad"), QStringLiteral("Bad")), std::nullopt);
    LWDeckStoreContext context(m_store);
    const std::shared_ptr<LWDeck> first = context.firstAvailableDeckSortedWith(
        [](const LWDeck& a, const LWDeck& b) { return a.legacyTitle() < b.legacyTitle(); });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->legacyTitle(), QStringLiteral("Alpha"));
    const QString statistics = context._deckStatistics();
    EXPECT_TRUE(statistics.startsWith(QStringLiteral("Store version: 1\n"))) << statistics.toStdString();
    // "bad" lacks its "cards" file and is left out of the total, so "d0" and "d1" make 2. Only the
    // start and end of the text are compared, leaving the lines between free to change.
    EXPECT_TRUE(statistics.endsWith(QStringLiteral("2 decks total\n"))) << statistics.toStdString();

    QTemporaryDir empty;
    // Unlike the fixture, this opens a store in a folder without a library. Having no decks must
    // give a null pointer, also when no comparison is passed.
    LWDeckStoreContext emptyContext(LWDeckStoreV1::openDeckStoreInDirectory(empty.path()));
    EXPECT_EQ(emptyContext.firstAvailableDeckSortedWith(), nullptr);
}
