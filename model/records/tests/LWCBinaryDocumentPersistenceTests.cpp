/*
 * Checks how a deck is saved to a package tree and read back, mostly by building small trees in
 * memory with package() and comparing what LWCBinaryDocumentPersistence makes of them. The "All
 * cards.lwick" entry holds metadata, then settings, then a compressed card section, and many tests
 * join these parts by hand to damage just one of them. Big card lists exercise threaded reading,
 * reading in two steps and the record slices kept between saves. A persistence object remembers
 * its tree and slices, so tests use a fresh one wherever that memory would blur the result.
 */
#include "LWCBinaryDocumentPersistence.h"
#include "LWDeckDocumentTestSupport.h"
#include "LWFileWrapperAdditions.h"
#include "LWRecordTestSupport.h"
#include "LWReversedStudyCard.h"
#include "LWTestLogCapture.h"
#include "RVSnappy.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kNoSettings = QByteArray::fromHex("0A 00 00");
// Kept uncompressed: tests compress it when they build an entry and decompress an entry before
// comparing. fromHex skips the spaces between the byte pairs.
const QByteArray kNewDeckCardStream = QByteArray::fromHex("0A 0B 51 75 65 73 74 69 6F 6E E2 80 A6 0B 09 41 6E 73 77"
                                                          " 65 72 E2 80 A6 0C 11 00 00 0D 11 00 00 00");

QString howToName()
{
    return LWPersistenceLocalizedString(QStringLiteral("HowToFileName"));
}

// Follows a path such as "Data/Version" one name at a time. Once a step is missing the node stays
// null through the remaining names, so the result is null and not a crash.
std::shared_ptr<FileWrapper> child(const std::shared_ptr<FileWrapper>& folder, const QString& path)
{
    std::shared_ptr<FileWrapper> node = folder;
    for (const QString& name : path.split(QLatin1Char('/')))
        node = node ? node->fileWrappers().value(name) : nullptr;
    return node;
}

// A package tree: optional version text, optional "All cards.lwick" contents.
std::shared_ptr<FileWrapper> package(std::optional<QByteArray> version, std::optional<QByteArray> allCards)
{
    auto root = FileWrapper::initDirectoryWithFileWrappers();
    if (version) {
        auto data = FileWrapper::initDirectoryWithFileWrappers();
        data->setPreferredFilename(QStringLiteral("Data"));
        data->addRegularFileWithContents(*version, QStringLiteral("Version"));
        root->addFileWrapper(data);
    }
    if (allCards)
        root->addRegularFileWithContents(*allCards, LWCBinaryDocumentPersistence::kAllCardsFileName);
    return root;
}

// A failed save or a missing entry gives empty bytes, so the caller's comparison fails with a
// readable difference where a null pointer would end the test program.
QByteArray allCardsOfTree(const std::shared_ptr<FileWrapper>& tree)
{
    const std::shared_ptr<FileWrapper> entry
        = tree ? tree->fileWrappers().value(LWCBinaryDocumentPersistence::kAllCardsFileName) : nullptr;
    return entry ? entry->regularFileContents().value_or(QByteArray()) : QByteArray();
}

// Enough cards and bytes for a read to decode runs of them on several threads (where the machine
// has them).
LWCardList cardsForThreadedReading()
{
    // The shortest card has 27 + 8 = 35 bytes of text, so 12000 cards come to more than 420000
    // bytes. That is well above the 256 KiB the threaded test demands; keep this margin when
    // changing the texts or the count.
    LWCardList many;
    for (int i = 0; i < 12000; ++i)
        many.append(LWStudyCard::studyCardWithTop(
            QStringLiteral("question %1 with a few words").arg(i), QStringLiteral("answer %1").arg(i), 0));
    return many;
}

QByteArray allCardsOf(const std::shared_ptr<LWDeck>& deck, const LWCUserDocumentSettings* settings = nullptr)
{
    // Each call saves with a new persistence object, so no slices or files from an earlier save
    // can shape the bytes. Without settings the entry carries an empty settings record.
    LWCBinaryDocumentPersistence writer;
    const auto tree = writer.updateFileWrapperForDeck(deck, settings);
    return tree ? child(tree, LWCBinaryDocumentPersistence::kAllCardsFileName)->regularFileContents().value()
                : QByteArray();
}

} // namespace

TEST(LWCBinaryDocumentPersistence, NewDeckPackageHasTheGoldenBytesAndLayout)
{
    LWCBinaryDocumentPersistence persistence;
    EXPECT_EQ(persistence.mainFileWrapper(), nullptr);
    Error error;
    const auto tree = persistence.updateFileWrapperForDeck(newUntitledDeck(), nullptr, &error);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree, persistence.mainFileWrapper());

    // The names are compared as an ordered list, so this checks both that nothing else is in the
    // package and that the keys come sorted.
    EXPECT_EQ(tree->fileWrappers().keys(),
        QStringList({ QStringLiteral("All cards.lwick"), QStringLiteral("Data"), howToName() }));
    EXPECT_EQ(child(tree, QStringLiteral("Data"))->fileWrappers().keys(), QStringList({ QStringLiteral("Version") }));
    EXPECT_EQ(child(tree, QStringLiteral("Data/Version"))->regularFileContents(), QByteArray("1"));
    EXPECT_EQ(child(tree, howToName())->regularFileContents(),
        LWPersistenceLocalizedString(QStringLiteral("HowToFileContents")).toUtf8());
    // The other checks call howToName() on both sides and would pass with any text, even an
    // untranslated key. This one pins the actual file name.
    EXPECT_EQ(howToName(), QStringLiteral("How to open these cards.txt"));

    const QByteArray entry = child(tree, QStringLiteral("All cards.lwick"))->regularFileContents().value();
    const QByteArray head = kNewDeckMetadata + kNoSettings;
    ASSERT_GT(entry.size(), head.size());
    EXPECT_EQ(entry.left(head.size()).toHex(' '), head.toHex(' '));
    // Metadata and settings are compared byte for byte, but the cards only after decompression
    // from the offset where the head ends. The check therefore holds for any valid compressed form
    // of the same records.
    EXPECT_EQ(RVSnappy::uncompressData(entry, quint64(head.size()))->toHex(' '), kNewDeckCardStream.toHex(' '));

    // And the other way: the golden entry reads as the new deck.
    LWCBinaryDocumentPersistence reader;
    std::shared_ptr<LWCUserDocumentSettings> settings;
    const auto deck = reader.readFromFileWrapper(
        package("1", head + *RVSnappy::compressData(kNewDeckCardStream)), &settings, &error);
    ASSERT_TRUE(deck) << error.toString().toStdString();
    ASSERT_EQ(deck->cards().size(), 1);
    // Earlier versions stored the new card's placeholders as its text: the untouched card reads as empty.
    EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(deck->cards().first())->top(), QString());
    EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(deck->cards().first())->bottom(), QString());
    EXPECT_EQ(deck->studyCardsCount(), 1);
    EXPECT_EQ(deck->cards().first()->primaryKey(), 1);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->settings().isEmpty());
}

// Saves with one persistence object and reads with another, so whatever comes back has passed
// through the entry's bytes and not through state left in the writer.
TEST(LWCBinaryDocumentPersistence, FullReadRestoresDeckAndSettings)
{
    const auto deck = richDeck();
    const LWCUserDocumentSettings settings = richSettings();
    LWCBinaryDocumentPersistence reader;
    std::shared_ptr<LWCUserDocumentSettings> readSettings;
    Error error;
    const auto read = reader.readFromFileWrapper(package("1", allCardsOf(deck, &settings)), &readSettings, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    EXPECT_EQ(storedCards(read->cards()), storedCards(deck->cards()));
    EXPECT_EQ(read->studyCardsCount(), 4);
    EXPECT_EQ(read->lastUsedCardPrimaryKey(), deck->lastUsedCardPrimaryKey());
    EXPECT_EQ(read->coverStyle()->customImageName(), QStringLiteral("cover.png"));
    EXPECT_EQ(read->bottomPreferredLocaleIdentifier(), QStringLiteral("ja"));
    ASSERT_TRUE(readSettings);
    EXPECT_EQ(readSettings->settings().size(), 3);
    EXPECT_EQ(readSettings->integerSettingForKey(QStringLiteral("LWTestDocumentInteger")), -42);
}

TEST(LWCBinaryDocumentPersistence, VersionFileDecidesWhetherThePackageIsRead)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> version;
        const char* errorKey; // nullptr: reads
    };
    // The integer at the start of the text decides: "01", "1\n" and " 1abc" all count as 1 and are
    // read, while 2 and -1 are numbers that are refused as unsupported. Text without digits gives
    // the same error as a package without a version.
    const Case cases[] = {
        { "no Data folder", std::nullopt, "ErrorDocumentVersionCouldNotBeDetermined" },
        { "2", "2", "ErrorUnsupportedDocumentFormatDownloadLatest" },
        { "-1", "-1", "ErrorUnsupportedDocumentFormatDownloadLatest" },
        { "1 with line end", "1\n", nullptr },
        { "leading zero", "01", nullptr },
        { "1 and text", " 1abc", nullptr },
        { "no digits", "abc", "ErrorDocumentVersionCouldNotBeDetermined" },
        { "empty", "", "ErrorDocumentVersionCouldNotBeDetermined" },
    };
    const QByteArray allCards = allCardsOf(newUntitledDeck());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LWCBinaryDocumentPersistence persistence;
        const auto tree = package(c.version, allCards);
        Error error;
        const auto deck = persistence.readFromFileWrapper(tree, nullptr, &error);
        if (c.errorKey) {
            EXPECT_FALSE(deck);
            expectPersistenceError(error, c.errorKey);
            // A refused package must not become the persistence's tree, or a later save would
            // write into a package it could not read. After a good read the very tree that was
            // passed in is kept.
            EXPECT_EQ(persistence.mainFileWrapper(), nullptr);
        } else {
            ASSERT_TRUE(deck);
            EXPECT_EQ(persistence.mainFileWrapper(), tree);
        }
    }
    // A folder "Data" without "Version" counts as no version.
    auto noVersion = package("1", allCards);
    // package() adds the folder and its file together or not at all, so this state cannot come
    // from the table above and is made by removing the file afterwards.
    lwRemoveFileWrapperWithName(*child(noVersion, QStringLiteral("Data")), QStringLiteral("Version"));
    Error error;
    EXPECT_FALSE(LWCBinaryDocumentPersistence().readFromFileWrapper(noVersion, nullptr, &error));
    expectPersistenceError(error, "ErrorDocumentVersionCouldNotBeDetermined");
}

TEST(LWCBinaryDocumentPersistence, CutOffEntriesFailWithNoData)
{
    // Only the count is set and no cards are added, which gives metadata that promises four cards.
    // That promise is what makes a missing card section an error.
    auto counted = std::make_shared<LWDeck>();
    counted->setStudyCardsCount(4);
    const LWDeckMetadataSchema metadataSchema;
    const QByteArray countedMetadata = *metadataSchema.serialize(rv::Value(rv::ObjectPtr(counted)));

    struct Case {
        const char* name;
        std::optional<QByteArray> allCards;
    };
    // The first three entries lack usable metadata. The last two have complete metadata and
    // settings, and only the count of 4 tells them from an empty deck. A zero-byte entry is a
    // present file, unlike the missing one.
    const Case cases[] = {
        { "missing entry", std::nullopt },
        { "zero bytes", QByteArray() },
        { "lone end byte", QByteArray(1, '\0') },
        { "card section cut off, cards counted", countedMetadata + kNoSettings },
        { "empty snappy block, cards counted", countedMetadata + kNoSettings + QByteArray(1, '\0') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_FALSE(LWCBinaryDocumentPersistence().readFromFileWrapper(package("1", c.allCards), nullptr, &error));
        expectPersistenceError(error, "ErrorNoDataInDocument");
    }

    // Without counted cards an empty section is an empty deck.
    auto empty = std::make_shared<LWDeck>();
    const QByteArray emptyEntry = allCardsOf(empty);
    // kNewDeckMetadata counts one card and this deck none, yet both metadata records are expected
    // to have the same length. Any extra size would therefore be card bytes.
    EXPECT_EQ(emptyEntry.size(), kNewDeckMetadata.size() + kNoSettings.size()); // no card bytes at all
    const auto read = LWCBinaryDocumentPersistence().readFromFileWrapper(package("1", emptyEntry), nullptr);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->cards().isEmpty());
}

TEST(LWCBinaryDocumentPersistence, ForeignRecordsInTheCardStreamFailTheRead)
{
    const LWCCardsDocumentSchema cardsSchema;
    const QByteArray head = kNewDeckMetadata + kNoSettings;
    const rv::Value card = rv::ObjectPtr(LWStudyCard::studyCardWithTop(QStringLiteral("Q"), QStringLiteral("A"), 0));
    // The card schema can encode both of these, so the stream itself is well formed. The read has
    // to refuse them because a deck's list may hold only cards.
    const std::pair<const char*, rv::Value> foreign[] = {
        { "statistics record", rv::ObjectPtr(statsWith({ 1 }, 100)) },
        { "string record", QStringLiteral("just text") },
    };
    for (const auto& [name, value] : foreign) {
        SCOPED_TRACE(name);
        // A good card comes first, so the failure must come from the second record and the whole
        // read is given up, with no partial deck returned.
        const auto stream = cardsSchema.serializeDelimitedAndCompress(rv::Array { card, value });
        ASSERT_TRUE(stream);
        Error error;
        EXPECT_FALSE(LWCBinaryDocumentPersistence().readFromFileWrapper(package("1", head + *stream), nullptr, &error));
        EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
        EXPECT_EQ(error.code(), -1);
    }
    // A metadata record of the wrong class is refused as well.
    const QByteArray coverOnly
        = *LWDeckMetadataSchema().serialize(rv::Value(rv::ObjectPtr(LWCoverStyle::defaultStyle())));
    Error error;
    // The metadata schema maps the cover class for the nested record, so these bytes decode as a
    // cover. The refusal rests on the class of the decoded object not being the deck's.
    EXPECT_FALSE(LWCBinaryDocumentPersistence().readDeckMetadataFromFileWrapper(package("1", coverOnly), &error));
    EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
}

TEST(LWCBinaryDocumentPersistence, CardSectionDecompressesToTheWholeEncodingAndIsKeptBetweenSaves)
{
    LWCardList many;
    for (int i = 0; i < 10000; ++i)
        many.append(LWStudyCard::studyCardWithTop(QStringLiteral("top %1").arg(i), QStringLiteral("bottom"), 0));
    auto deck = std::make_shared<LWDeck>();
    deck->setCards(many);
    deck->finishInitialization();

    LWCBinaryDocumentPersistence persistence;
    // Saves the deck as it is at the moment of the call and returns its decompressed cards. The
    // two parse calls move the cursor past metadata and settings, since the card section has no
    // fixed offset. Broken compression gives a marker text, so the comparison shows the cause.
    auto cardSection = [&] {
        const QByteArray entry = allCardsOfTree(persistence.updateFileWrapperForDeck(deck, nullptr));
        quint64 cursor = 0;
        EXPECT_TRUE(persistence.metadataSchema().parseNextObjectIn(entry, cursor));
        EXPECT_TRUE(persistence.userSettingsSchema().parseSettingsAsNextObjectIn(entry, cursor));
        return RVSnappy::uncompressData(entry, cursor).value_or(QByteArray("not a snappy stream"));
    };
    EXPECT_EQ(cardSection(), *persistence.cardsSchema().serializeDelimited(objectsOf(many)));
    // More than one slice is needed for the next step to mean anything: with a single slice,
    // encoding just one would be the same as encoding everything.
    EXPECT_GT(persistence._cardRecordSlices().sliceCount(), 1);

    // A later save encodes only the slice of the card that changed, and reads back the same way.
    std::dynamic_pointer_cast<LWStudyCard>(many.at(5000))->rate(1);
    // The list and the deck share the card objects, so the rating given through `many` is also in
    // the deck, and the expected bytes come from the same changed card.
    EXPECT_EQ(cardSection(), *persistence.cardsSchema().serializeDelimited(objectsOf(many)));
    // The count describes the latest save, and cardSection() is what saves. It has to be called
    // before the count is read, here and at the end of this test.
    EXPECT_EQ(persistence._cardRecordSlices().lastEncodedSliceCount(), 1);
    const auto read = LWCBinaryDocumentPersistence().readFromFileWrapper(persistence.mainFileWrapper(), nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(storedCards(read->cards()), storedCards(many));

    // A card that cannot be encoded fails the save; the next save encodes everything again.
    many.append(std::make_shared<LWReversedStudyCard>(LWStudyCard::studyCardWithTop(QString(), QString(), 0)));
    deck->setCards(many);
    Error error;
    // The card schema has no record for a reversed card, so one such element at the end of 10000
    // good ones makes the whole save fail.
    EXPECT_FALSE(persistence.updateFileWrapperForDeck(deck, nullptr, &error));
    EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
    many.removeLast();
    deck->setCards(many);
    EXPECT_EQ(cardSection(), *persistence.cardsSchema().serializeDelimited(objectsOf(many)));
    // Had any slice survived the failed save, fewer would be encoded than exist. Equality shows
    // that the retry relied on nothing from before the failure.
    EXPECT_EQ(persistence._cardRecordSlices().lastEncodedSliceCount(), persistence._cardRecordSlices().sliceCount());
}

TEST(LWCBinaryDocumentPersistence, MetadataReadNeverDecodesTheCards)
{
    const QByteArray entry = allCardsOf(richDeck());
    // richDeck() is called again only to measure its metadata, so both calls must give metadata of
    // the same length. Otherwise the cut below would not fall exactly where the settings begin.
    const qsizetype metadataLength = LWDeckMetadataSchema().serialize(rv::Value(rv::ObjectPtr(richDeck())))->size();
    // Garbage in place of the settings and the cards.
    const QByteArray damaged = entry.left(metadataLength) + QByteArray::fromHex("FF FF FF 05 00 07 09");
    Error error;
    // The full read must fail first. This proves that the bytes after the metadata are really
    // unreadable, so the metadata read succeeding below means that it did not look at them.
    EXPECT_FALSE(LWCBinaryDocumentPersistence().readFromFileWrapper(package("1", damaged), nullptr, &error));

    LWCBinaryDocumentPersistence persistence;
    const auto deck = persistence.readDeckMetadataFromFileWrapper(package("1", damaged), &error);
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->studyCardsCount(), 4);
    EXPECT_EQ(deck->preferredStudyDirection(), 2);
    EXPECT_EQ(deck->topPreferredLocaleIdentifier(), QStringLiteral("de_DE"));
    EXPECT_EQ(deck->coverStyle()->startHexColor(), QStringLiteral("#cb9801"));
    // The count of 4 comes from the metadata while the list stays empty. Code holding such a deck
    // must not take the size of the list for the number of cards.
    EXPECT_TRUE(deck->cards().isEmpty());
    EXPECT_TRUE(persistence.mainFileWrapper());
}

TEST(LWCBinaryDocumentPersistence, HowToFileOnlyWithoutAnyTextFile)
{
    struct Case {
        const char* name;
        QString existing; // empty: none
        bool expectHowTo;
    };
    // Only a name ending in lower-case ".txt", dot included, stops the how-to file from being
    // added. "NOTES.TXT" and "readmetxt" do not count as text files.
    const Case cases[] = {
        { "none", QString(), true },
        { "other text file", QStringLiteral("notes.txt"), false },
        { "upper-case extension", QStringLiteral("NOTES.TXT"), true },
        { "txt without a dot", QStringLiteral("readmetxt"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LWCBinaryDocumentPersistence persistence;
        const auto tree = package("1", allCardsOf(newUntitledDeck()));
        if (!c.existing.isEmpty())
            tree->addRegularFileWithContents("x", c.existing);
        // Reading makes this tree the persistence's own, so the save that follows changes it in
        // place. That is why the checks look at `tree` and not at a returned value.
        ASSERT_TRUE(persistence.readFromFileWrapper(tree, nullptr));
        persistence.updateFileWrapperForDeck(newUntitledDeck(), nullptr);
        EXPECT_EQ(tree->fileWrappers().contains(howToName()), c.expectHowTo);
        // The version file is never rewritten.
        EXPECT_EQ(child(tree, QStringLiteral("Data/Version"))->regularFileContents(), QByteArray("1"));
    }
    // A deleted how-to file comes back at the next save, once.
    LWCBinaryDocumentPersistence persistence;
    const auto tree = persistence.updateFileWrapperForDeck(newUntitledDeck(), nullptr);
    lwRemoveFileWrapperWithName(*tree, howToName());
    persistence.updateFileWrapperForDeck(newUntitledDeck(), nullptr);
    // The second save finds the restored how-to file and adds no other. The three children are the
    // card entry, the "Data" folder and the one how-to file.
    persistence.updateFileWrapperForDeck(newUntitledDeck(), nullptr);
    EXPECT_EQ(tree->fileWrappers().size(), 3);
}

TEST(LWCBinaryDocumentPersistence, AttachmentsTakeOnlySafeNames)
{
    LWCBinaryDocumentPersistence persistence;
    // With the name or the data absent nothing is stored, and not even an empty package tree is
    // created as a side effect.
    persistence.addNewAttachmentWithData(QByteArray("png"), std::nullopt);
    persistence.addNewAttachmentWithData(std::nullopt, QStringLiteral("a.png"));
    EXPECT_EQ(persistence.mainFileWrapper(), nullptr);

    persistence.addNewAttachmentWithData(QByteArray("png"), QStringLiteral("a.png"));
    ASSERT_TRUE(persistence._filesFolderWrapper());
    EXPECT_TRUE(persistence.hasCardAttachmentWithName(QStringLiteral("a.png")));
    EXPECT_EQ(persistence.dataForAttachmentWithName(QStringLiteral("a.png")), QByteArray("png"));
    // Attachment names are compared with their case, so a card that refers to "A.PNG" does not
    // find "a.png".
    EXPECT_FALSE(persistence.hasCardAttachmentWithName(QStringLiteral("A.PNG")));
    EXPECT_EQ(persistence.dataForAttachmentWithName(std::nullopt), std::nullopt);

    // A taken name gets a unique one; the first file stays.
    persistence.addNewAttachmentWithData(QByteArray("second"), QStringLiteral("a.png"));
    EXPECT_EQ(persistence._filesFolderWrapper()->fileWrappers().size(), 2);
    EXPECT_EQ(persistence.dataForAttachmentWithName(QStringLiteral("a.png")), QByteArray("png"));

    // Covers parent and nested paths, the two dot names, the empty name and a name with a null
    // character inside. Adding, finding, reading and making a URL must each refuse all of them.
    const QString unsafe[] = { QStringLiteral("../a.png"), QStringLiteral("x/a.png"), QStringLiteral(".."),
        QStringLiteral("."), QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b") };
    for (const QString& name : unsafe) {
        SCOPED_TRACE(name.toStdString());
        persistence.addNewAttachmentWithData(QByteArray("evil"), name);
        EXPECT_FALSE(persistence.hasCardAttachmentWithName(name));
        EXPECT_EQ(persistence.dataForAttachmentWithName(name), std::nullopt);
        EXPECT_EQ(LWCBinaryDocumentPersistence::fileURLforSharingAttachmentWithFileName(
                      name, QUrl::fromLocalFile(QStringLiteral("/p/Deck.bundle"))),
            std::nullopt);
    }
    // Still the two files from before, so no refused name was stored under a changed one either.
    EXPECT_EQ(persistence._filesFolderWrapper()->fileWrappers().size(), 2);
    // "Data/Version" is not an attachment, however it is asked for.
    persistence.updateFileWrapperForDeck(newUntitledDeck(), nullptr);
    // The save above puts a real "Version" file into "Data", the parent of the attachments'
    // folder. Without that file the lookup would find nothing for a trivial reason.
    EXPECT_EQ(persistence.dataForAttachmentWithName(QStringLiteral("../Version")), std::nullopt);

    EXPECT_EQ(LWCBinaryDocumentPersistence::fileURLforSharingAttachmentWithFileName(
                  QStringLiteral("a b.png"), QUrl::fromLocalFile(QStringLiteral("/p/Deck.bundle"))),
        QUrl::fromLocalFile(QStringLiteral("/p/Deck.bundle/Data/Files/a b.png")));

    persistence.removeAttachmentWithName(QStringLiteral("a.png"));
    // Removing a name that is not there does nothing. The one file left is the second "a.png",
    // which was stored under its unique name.
    persistence.removeAttachmentWithName(QStringLiteral("missing.png"));
    EXPECT_FALSE(persistence.hasCardAttachmentWithName(QStringLiteral("a.png")));
    EXPECT_EQ(persistence._filesFolderWrapper()->fileWrappers().size(), 1);
}

TEST(LWCBinaryDocumentPersistence, PruningRemovesOnlyUnlistedAttachments)
{
    LWCBinaryDocumentPersistence persistence;
    // Before any attachment exists there is nothing to prune, even though the list of names to
    // keep is empty.
    EXPECT_FALSE(persistence.hasImagesToPruneBasedOnFileNamesToKeep({}));
    for (const char* name : { "keep.png", "drop.png", "cover.jpg" })
        persistence.addNewAttachmentWithData(QByteArray(name), QString::fromLatin1(name));

    const QStringList all = { QStringLiteral("keep.png"), QStringLiteral("drop.png"), QStringLiteral("cover.jpg") };
    EXPECT_FALSE(persistence.hasImagesToPruneBasedOnFileNamesToKeep(all));
    EXPECT_TRUE(persistence.hasImagesToPruneBasedOnFileNamesToKeep({ QStringLiteral("keep.png") }));

    {
        // The inner block ends this capture before the next one starts, so each capture sees only
        // the lines of its own pruning.
        LWTestLogCapture log;
        persistence.pruneAttachmentsOnlyKeepingFilesWithNames(all);
        EXPECT_EQ(log.linesContaining(QStringLiteral("Pruning 0 unused images (total: 3, still used: 3)")).size(), 1);
    }
    // An absent list means that the names in use are unknown, so every file stays.
    persistence.pruneAttachmentsOnlyKeepingFilesWithNames(std::nullopt);
    EXPECT_EQ(persistence._filesFolderWrapper()->fileWrappers().size(), 3);

    LWTestLogCapture log;
    // "gone.png" is listed but not stored, and it does not count as used: of 3 files the 2 that
    // are both listed and present stay, and 3 - 2 = 1 is removed.
    persistence.pruneAttachmentsOnlyKeepingFilesWithNames(
        QStringList { QStringLiteral("keep.png"), QStringLiteral("cover.jpg"), QStringLiteral("gone.png") });
    EXPECT_EQ(persistence._filesFolderWrapper()->fileWrappers().keys(),
        QStringList({ QStringLiteral("cover.jpg"), QStringLiteral("keep.png") }));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Pruning 1 unused images (total: 3, still used: 2)")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Removing unused card image: drop.png")).size(), 1);
}

TEST(LWCBinaryDocumentPersistence, BigCardSectionsReadOnSeveralThreadsAsOnOne)
{
    const LWCardList many = cardsForThreadedReading();
    LWCBinaryDocumentPersistence writer;
    const QByteArray head = kNewDeckMetadata + kNoSettings;
    const QByteArray records = *writer.cardsSchema().serializeDelimited(objectsOf(many));
    // Guards the purpose of the test: if the records shrank below this size, the checks below
    // could pass without exercising the reading of a big section.
    ASSERT_GT(records.size(), 256 * 1024);

    // Every card in order, and the records adopted: a save of the unchanged deck encodes nothing.
    LWCBinaryDocumentPersistence reader;
    // Adopting has to be switched on before the read, as the record bytes are taken over while the
    // cards are decoded. The zero encoded slices below depend on it.
    reader.setAdoptsReadCardRecords(true);
    const auto read = reader.readFromFileWrapper(package("1", head + *RVSnappy::compressData(records)), nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(storedCards(read->cards()), storedCards(many));
    ASSERT_TRUE(reader.updateFileWrapperForDeck(read, nullptr));
    EXPECT_EQ(reader._cardRecordSlices().lastEncodedSliceCount(), 0);

    // A damaged record in the middle fails the read with the error reading in one piece gives.
    const qsizetype middle = writer.cardsSchema().serializeDelimited(objectsOf(many.mid(0, 6000)))->size();
    // replace() changes the array it is called on, so each entry works on a copy and `records`
    // stays whole for the others.
    const struct {
        const char* name;
        QByteArray records;
    } damaged[] = {
        { "unmapped tag", QByteArray(records).replace(middle + 1, 1, "\xFE") },
        { "cut off", records.left(records.size() - 3) },
        { "lone end byte", QByteArray(records).replace(middle, 1, QByteArray(1, '\0')) },
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        Error expected;
        EXPECT_FALSE(writer.cardsSchema().parseDelimited(bytes, &expected));
        Error error;
        EXPECT_FALSE(LWCBinaryDocumentPersistence().readFromFileWrapper(
            package("1", head + *RVSnappy::compressData(bytes)), nullptr, &error));
        EXPECT_EQ(error.domain(), expected.domain());
        EXPECT_EQ(error.localizedDescription(), expected.localizedDescription());
    }
}

TEST(LWCBinaryDocumentPersistence, CardSectionsReadInTwoStepsGiveTheCardsAndErrorsOfOneRead)
{
    const LWCardList many = cardsForThreadedReading();
    LWCBinaryDocumentPersistence writer;
    const QByteArray head = kNewDeckMetadata + kNoSettings;
    const QByteArray records = *writer.cardsSchema().serializeDelimited(objectsOf(many));
    const qsizetype middle = writer.cardsSchema().serializeDelimited(objectsOf(many.mid(0, 6000)))->size();
    // Ten cards in, this offset lies inside a first run of 256, while `middle` at 6000 lies behind
    // it. The pair lets the same damage strike either step.
    const qsizetype early = writer.cardsSchema().serializeDelimited(objectsOf(many.mid(0, 10)))->size();
    const struct {
        const char* name;
        QByteArray records;
        qsizetype firstRunCount;
    } cases[] = {
        { "one card, a run of more", kNewDeckCardStream, 256 },
        { "many cards", records, 256 },
        { "a run of every card", records, 20000 },
        { "no run asked for", records, 0 },
        { "damaged after the run", QByteArray(records).replace(middle + 1, 1, "\xFE"), 256 },
        { "damaged in the run", QByteArray(records).replace(early + 1, 1, "\xFE"), 256 },
        { "cut off", records.left(records.size() - 3), 256 },
        { "cut off in the run", records.left(early + 3), 256 },
        { "lone end byte after the run", QByteArray(records).replace(middle, 1, QByteArray(1, '\0')), 256 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tree = package("1", head + *RVSnappy::compressData(c.records));
        Error expectedError;
        // A plain read of the same tree is the reference for both outcomes, so the table needs no
        // expected cards or errors of its own.
        const auto whole = LWCBinaryDocumentPersistence().readFromFileWrapper(tree, nullptr, &expectedError);

        LWCBinaryDocumentPersistence reader;
        reader.setAdoptsReadCardRecords(true);
        LWCBinaryDocumentPersistence::CardSection section;
        // This step succeeds for the damaged sections too, because the card records are not
        // decoded yet. Their errors can only come from decodeCardSection.
        const auto deck = reader.readDeckWithoutCardsFromFileWrapper(tree, nullptr, &section);
        ASSERT_TRUE(deck);
        EXPECT_TRUE(deck->cards().isEmpty());
        std::optional<LWCardList> firstRun;
        Error error;
        std::optional<LWCardList> rest = reader.decodeCardSection(
            section, c.firstRunCount, [&firstRun](LWCardList cards) { firstRun = std::move(cards); }, 0, &error);
        // When the damage lies behind the run, the callback may already have handed over good
        // cards before the failure. The test leaves that open and checks only that the rest is
        // refused with the right error.
        if (!whole) {
            EXPECT_FALSE(rest);
            EXPECT_EQ(error.domain(), expectedError.domain());
            EXPECT_EQ(error.localizedDescription(), expectedError.localizedDescription());
            EXPECT_EQ(error.localizedRecoverySuggestion(), expectedError.localizedRecoverySuggestion());
            continue;
        }
        ASSERT_TRUE(rest) << error.toString().toStdString();
        // The first run, when one was asked for, holds the first cards; together they are the deck.
        EXPECT_EQ(firstRun.has_value(), c.firstRunCount > 0);
        const LWCardList all = firstRun.value_or(LWCardList()) + *rest;
        // A run longer than the deck is cut to it: of 20000 asked for, 12000 come and the rest is
        // empty. With 0 the callback is not called and the rest is the whole deck.
        EXPECT_EQ(firstRun.value_or(LWCardList()).size(), std::min(c.firstRunCount, whole->cards().size()));
        EXPECT_EQ(storedCards(all), storedCards(whole->cards()));

        // Only the cards after the run were adopted: a save of the deck encodes the run's cards alone.
        deck->appendCardsReadLater(firstRun.value_or(LWCardList()), false);
        // The run goes in before the rest, since appending keeps the order of the calls. The key
        // and the count are compared only once both parts are in the deck.
        deck->appendCardsReadLater(*rest, true);
        EXPECT_EQ(deck->lastUsedCardPrimaryKey(), whole->lastUsedCardPrimaryKey());
        EXPECT_EQ(deck->studyCardsCount(), whole->studyCardsCount());
        ASSERT_TRUE(reader.updateFileWrapperForDeck(deck, nullptr));
        // Division rounded up. With N cards per slice, no run gives (0 + N - 1) / N = 0 slices and
        // a single card gives (1 + N - 1) / N = 1.
        const qsizetype runSlices
            = (std::min(c.firstRunCount, all.size()) + LWCardRecordSlices::kDefaultCardsPerSlice - 1)
            / LWCardRecordSlices::kDefaultCardsPerSlice;
        EXPECT_EQ(reader._cardRecordSlices().lastEncodedSliceCount(), runSlices);
        const auto saved = LWCBinaryDocumentPersistence().readFromFileWrapper(reader.mainFileWrapper(), nullptr);
        ASSERT_TRUE(saved);
        EXPECT_EQ(storedCards(saved->cards()), storedCards(whole->cards()));
    }
}

TEST(LWCBinaryDocumentPersistence, ReadCardsKeepTheirSidesInTheDecodedSectionWithoutCopies)
{
    // Read on several threads, as big decks are: every side of every card is a view into one block.
    const LWCardList many = cardsForThreadedReading();
    LWCBinaryDocumentPersistence writer;
    const QByteArray records = *writer.cardsSchema().serializeDelimited(objectsOf(many));
    LWCBinaryDocumentPersistence reader;
    const auto read = reader.readFromFileWrapper(
        package("1", kNewDeckMetadata + kNoSettings + *RVSnappy::compressData(records)), nullptr);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->cards().size(), many.size());
    // The temporary QByteArray shares the block of the bytes it is made from, so equal header
    // pointers mean that two texts live in the same allocation.
    const auto blockOf = [](const rv::Utf8Text& text) { return QByteArray(text.utf8()).data_ptr().d_ptr(); };
    const auto first = std::static_pointer_cast<LWStudyCard>(read->cards().first());
    const auto* block = blockOf(first->topText());
    // A byte array that does not own its data has no header. If all sides were such arrays, the
    // null pointers would compare equal and the loop would prove nothing.
    ASSERT_NE(block, nullptr);
    for (const std::shared_ptr<LWCard>& card : read->cards()) {
        // The cast holds because cardsForThreadedReading() makes only study cards. ASSERT ends the
        // test at the first side found elsewhere, where EXPECT could report 24000 failures.
        const auto& study = static_cast<const LWStudyCard&>(*card);
        ASSERT_EQ(blockOf(study.topText()), block);
        ASSERT_EQ(blockOf(study.bottomText()), block);
    }
    // The text reads as written, and a side set afterwards is the card's own.
    EXPECT_EQ(first->top(), QStringLiteral("question 0 with a few words"));
    first->setTop(QStringLiteral("changed"));
    EXPECT_NE(blockOf(first->topText()), block);
    EXPECT_EQ(first->top(), QStringLiteral("changed"));
    // The last of 12000 cards counted from 0 is 11999. It is read after the first card was
    // changed, so it also shows that setting one side left the shared block as it was.
    EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(read->cards().last())->bottom(), QStringLiteral("answer 11999"));
}
