// Search attributes through the real loader, from many threads at once, and the extract command.

#include "LWPluginTestSupport.h"

#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWZipBackedFileWrapper.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <thread>

namespace {

// Writes deck files into a temporary folder, passes them to the importer through its interface
// table and checks the attributes that come back. The folder and the plug-in instance are made
// anew for each test, and import() turns one call into a map, or into nullopt when the importer
// returns false. Expected values come from literal tables, from a second, simpler extraction or,
// for the command, from its JSON output. Loading can fail and leave plugin null, so a test must
// assert it before it calls import().
class ExtractTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<LWPluginInterface> plugin
        = loadTestPlugin("SpotlightImporter", kMDImporterTypeID, kMDImporterInterfaceID);

    QString path(const QString& name) const { return dir.filePath(name); }

    std::optional<QVariantMap> import(const QString& file) const
    {
        LWAttributes attributes;
        // The temporary from toUtf8() lives until the call returns, so the pointer stays valid
        // throughout. A damaged deck still counts as success here; only a false return becomes
        // nullopt.
        if (!plugin->table<MDImporterInterfaceStruct>()->ImporterImportData(
                plugin->interface(), &attributes, kTestDeckContentType, file.toUtf8().constData()))
            return std::nullopt;
        return attributes.values;
    }
};

} // namespace

TEST_F(ExtractTest, TextOfTitleAndNestedCardsWithoutMarkup)
{
    ASSERT_TRUE(plugin);
    // The expected text starts with the file's base name, which is Deck in every case, followed by
    // the texts in tree order: topic T holding A and B gives "Deck T A B".
    const struct {
        const char* name;
        LWCardList cards;
        QString text;
        qint64 cards_;
        // A study card without ratings is unstudied. In the last case these are cards 2 and 5, so
        // 2 of 5; the topic itself is not counted, and a rating list of { 0, 1 } counts as
        // studied.
        qint64 unstudied;
    } cases[] = {
        { "topic holding a card",
            { testTopic(QStringLiteral("T"), { testStudyCard(QStringLiteral("A"), QStringLiteral("B")) }) },
            QStringLiteral("Deck T A B"), 1, 1 },
        { "markup and entities",
            { testStudyCard(
                QStringLiteral("<b>bold</b>&nbsp;words"), QStringLiteral("salt &amp; pepper<br>&lt;tag&gt;")) },
            QStringLiteral("Deck bold\u00a0words salt & pepper <tag>"), 1, 1 },
        // Inline formatting parts no letters; an untouched new card of an earlier version is empty.
        { "inline formatting",
            { testStudyCard(QStringLiteral("Wasser H<sub>2</sub>O"), QStringLiteral("<b>Katze</b> normal")) },
            QStringLiteral("Deck Wasser H2O Katze normal"), 1, 1 },
        { "untouched new card", { testStudyCard(QStringLiteral("Question…"), QStringLiteral("Answer…")) },
            QStringLiteral("Deck "), 1, 1 },
        { "no cards", {}, QStringLiteral("Deck"), 0, 0 },
        { "five cards, two unstudied",
            { testStudyCard(QStringLiteral("1"), QStringLiteral("a"), { 1 }),
                testStudyCard(QStringLiteral("2"), QStringLiteral("b")),
                testTopic(QStringLiteral("T"),
                    { testStudyCard(QStringLiteral("3"), QStringLiteral("c"), { 0, 1 }),
                        testStudyCard(QStringLiteral("4"), QStringLiteral("d"), { 1 }),
                        testStudyCard(QStringLiteral("5"), QStringLiteral("e")) }) },
            QStringLiteral("Deck 1 a 2 b T 3 c 4 d 5 e"), 5, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One folder per case lets every file have the same base name, which is part of the text,
        // without overwriting the one before.
        QDir(dir.path()).mkdir(QString::fromLatin1(c.name));
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral("/Deck.flashcards"));
        ASSERT_TRUE(writeDeckFile(file, testDeck(c.cards)));
        const std::optional<QVariantMap> attributes = import(file);
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->value(QStringLiteral("kMDItemTextContent")).toString(), c.text);
        EXPECT_EQ(attributes->value(QStringLiteral("com_lernwick_cards")).toLongLong(), c.cards_);
        EXPECT_EQ(attributes->value(QStringLiteral("com_lernwick_unstudied_cards")).toLongLong(), c.unstudied);
        // Compared as a whole map, so a missing or an additional language fails too.
        EXPECT_EQ(attributes->value(QStringLiteral("kMDItemKind")).toMap(),
            (QVariantMap { { QStringLiteral("en"), QStringLiteral("flashcards") },
                { QStringLiteral("de"), QStringLiteral("karteikarten") } }));
        EXPECT_EQ(attributes->value(QStringLiteral("com_lernwick_readable")).toLongLong(), 1);
    }
}

TEST_F(ExtractTest, DamagedDecksAreImportedAsUnreadableAndEmpty)
{
    ASSERT_TRUE(plugin);
    // Taken before the hostile decks are written, so the growth measured below includes the memory
    // used to build them as well as to import them.
    const qint64 peakBefore = testPeakResidentKiB();
    for (const LWHostileDeck& hostile : writeHostileDecks(dir.path())) {
        SCOPED_TRACE(hostile.name);
        if (hostile.cardsIntact)
            continue; // its cards are sound: only a picture lies, which the index never reads
        // The list ends with a path that was never written. The importer must return false for it,
        // unlike a damaged file, which gives attributes with a readable value of 0.
        if (!QFileInfo::exists(hostile.path)) {
            EXPECT_FALSE(import(hostile.path)); // no file: nothing to index
            continue;
        }
        const std::optional<QVariantMap> attributes = import(hostile.path);
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->value(QStringLiteral("kMDItemTextContent")).toString(), QString());
        EXPECT_EQ(attributes->value(QStringLiteral("com_lernwick_cards")).toLongLong(), 0);
        EXPECT_EQ(attributes->value(QStringLiteral("com_lernwick_readable")).toLongLong(), 0);
    }
    // The peak is -1 where it cannot be read, and the check is then skipped. The limit is 262,144
    // KiB, while filling a buffer for an entry that claims 1 GiB would add 1,048,576 KiB.
    if (peakBefore > 0) {
        EXPECT_LT(testPeakResidentKiB() - peakBefore, qint64(256) * 1024);
    }
    // A null QString reaches the importer as an empty C string, not as a null pointer.
    EXPECT_FALSE(import(QString()));
}

namespace {

// The attributes of a deck file worked out the plain way: the deck read in full, every card's texts
// joined in one walk of the tree, the whole converted at once.
QVariantMap plainlyExtractedAttributes(const QString& file)
{
    Error error;
    std::shared_ptr<LWDeck> deck;
    // If the archive or the deck cannot be read, deck stays null and the result is the one
    // expected for damaged files: empty text, zero counts and a readable value of 0.
    if (const auto tree = LWZipBackedFileWrapper::initWithZipFileURL(QUrl::fromLocalFile(file), &error))
        deck = LWCBinaryDocumentPersistence().readFromFileWrapper(tree, nullptr, &error);
    QString text;
    if (deck) {
        QString html;
        // Every card adds a space before its text, topics included: topic T with the card A and
        // <b>B gives " T A <b>B". An absent title or side adds nothing but keeps its space.
        LWDeck::traverseAllCards(deck->cards(), [&html](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool&) {
            html += QLatin1Char(' ');
            if (isTopicCard) {
                // The static cast relies on isTopicCard. The other branch checks the type, so a
                // card of neither kind adds only the leading space.
                html += static_cast<const LWTopicCard&>(*card).title().value_or(QString());
            } else if (const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get())) {
                html += studyCard->top().value_or(QString()) + QLatin1Char(' ') + studyCard->bottom().value_or(QString());
            }
        });
        // Converting after the walk lets a tag left open in one card run on into the next, which
        // an extraction in parts must reproduce. The base name passed along is "many" for
        // many.flashcards.
        text = LWHtmlToPlainTextValueTransformer()
                   .htmlToPlainTextForIndexing(std::move(html), QFileInfo(file).completeBaseName())
                   .value_or(QString());
    }
    return {
        { QStringLiteral("kMDItemTextContent"), text },
        { QStringLiteral("com_lernwick_cards"), deck ? deck->studyCardsCount() : 0 },
        { QStringLiteral("com_lernwick_unstudied_cards"), deck ? deck->unstudiedStudyCardsCount() : 0 },
        { QStringLiteral("com_lernwick_readable"), deck ? 1 : 0 },
    };
}

// Tens of thousands of top-level cards, so that they are gathered and freed in several parts: topics
// with nested topics now and then, and markup and references that run on from one card into the next.
LWCardList manyMixedCards()
{
    LWCardList cards;
    for (int i = 0; i < 20000; ++i) {
        // True for 0, 997 and so on up to 19,940, which makes 21 topics. With two study cards in
        // each, and 19,979 at the top level, the deck has 20,021 study cards.
        if (i % 997 == 0) {
            // The title leaves its h1 open, the nested topic has no title, and the deepest card
            // has trailing spaces and no bottom text.
            cards.append(testTopic(QStringLiteral("<h1>T%1").arg(i),
                { testStudyCard(QStringLiteral("in&amp;%1").arg(i), QStringLiteral("b>")),
                    testTopic(QString(), { testStudyCard(QStringLiteral("deep %1  "), QString(), { 1 }) }) }));
        } else {
            // The bottom ends inside a tag: after card 1 the joined text reads "<i <b>q2</b>", so
            // the closing bracket for <i comes from card 2. Every third card is rated, which keeps
            // both counts busy.
            cards.append(testStudyCard(QStringLiteral("<b>q%1</b> &l").arg(i), QStringLiteral("t; a%1 <i").arg(i),
                i % 3 == 0 ? QList<qint64> { 1 } : QList<qint64> {}));
        }
    }
    return cards;
}

} // namespace

TEST_F(ExtractTest, AttributesMatchThePlainWayOfExtractingThem)
{
    ASSERT_TRUE(plugin);
    const struct {
        const char* name;
        LWCardList cards;
    } decks[] = {
        { "nested", { testTopic(QStringLiteral("T"), { testStudyCard(QStringLiteral("A"), QStringLiteral("<b>B")) }),
                        testStudyCard(QStringLiteral("x>&amp;"), QStringLiteral("&nbsp;  y"), { 1 }) } },
        { "empty", {} },
        { "many", manyMixedCards() },
    };
    QStringList files;
    for (const auto& deck : decks) {
        files << path(QString::fromLatin1(deck.name) + QStringLiteral(".flashcards"));
        ASSERT_TRUE(writeDeckFile(files.last(), testDeck(deck.cards)));
    }
    for (const LWHostileDeck& hostile : writeHostileDecks(dir.path())) {
        // The missing file is left out because its import returns nothing, and the assertion in
        // the loop below would then end the test.
        if (QFileInfo::exists(hostile.path))
            files << hostile.path;
    }
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const std::optional<QVariantMap> attributes = import(file);
        ASSERT_TRUE(attributes);
        QVariantMap compared = *attributes;
        // The plain extraction does not produce the kind. All other keys are compared as one map,
        // so an unexpected or absent attribute fails as well.
        compared.remove(QStringLiteral("kMDItemKind"));
        EXPECT_EQ(compared, plainlyExtractedAttributes(file));
    }
}

// Eight threads share one plug-in instance, each importing its own file. Every card text carries
// the file's number, so text that strays from one import into another shows up in the comparison.
TEST_F(ExtractTest, ConcurrentImportsKeepTheirOwnTexts)
{
    ASSERT_TRUE(plugin);
    constexpr int kFiles = 8;
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        files << path(QStringLiteral("D%1.flashcards").arg(i));
        LWCardList cards;
        for (int c = 0; c < 200; ++c)
            cards.append(testStudyCard(QStringLiteral("<i>f%1</i>&amp;c%2").arg(i).arg(c), QStringLiteral("<p>x</p>")));
        ASSERT_TRUE(writeDeckFile(files.last(), testDeck(cards)));
    }
    // Sized before any thread starts: each thread writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<QString> texts(kFiles);
    std::vector<std::thread> threads;
    for (int round = 0; round < 3; ++round) {
        // All threads of the previous round have been joined. Destroying one that is still
        // joinable would terminate the process.
        threads.clear();
        for (int i = 0; i < kFiles; ++i) {
            // i is copied because the loop changes it while threads run; the rest is captured by
            // reference and outlives the joins. files.at() only reads, whereas the non-const
            // operator[] could detach the shared list.
            threads.emplace_back([&, i] {
                const std::optional<QVariantMap> attributes = import(files.at(i));
                texts[size_t(i)]
                    = attributes ? attributes->value(QStringLiteral("kMDItemTextContent")).toString() : QString();
            });
        }
        // The texts may be read only after these joins, which also make the threads' writes
        // visible here.
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < kFiles; ++i) {
            QString expected = QStringLiteral("D%1").arg(i);
            for (int c = 0; c < 200; ++c)
                expected += QStringLiteral(" f%1&c%2 x ").arg(i).arg(c);
            // simplified() on both sides ignores how much white space the paragraphs produce. For
            // file 0 the text starts "D0 f0&c0 x f0&c1 x".
            EXPECT_EQ(texts[size_t(i)].simplified(), expected.simplified()) << i;
        }
    }
}

TEST_F(ExtractTest, CommandPrintsTheAttributesAsJson)
{
    const QString deck = path(QStringLiteral("Vocabulary.flashcards"));
    ASSERT_TRUE(writeDeckFile(deck, testDeck({ testStudyCard(QStringLiteral("Haus"), QStringLiteral("house")) })));
    LWCommandResult result = runCommand(QStringLiteral("lernwick-extract"), { deck });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Output that is not JSON gives an empty object, so the value checks below fail rather than
    // crash.
    QJsonObject json = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(json.value(QStringLiteral("kMDItemTextContent")).toString(), QStringLiteral("Vocabulary Haus house"));
    EXPECT_EQ(json.value(QStringLiteral("com_lernwick_cards")).toInteger(), 1);
    EXPECT_EQ(json.value(QStringLiteral("com_lernwick_unstudied_cards")).toInteger(), 1);
    EXPECT_EQ(json.value(QStringLiteral("kMDItemKind")).toObject().value(QStringLiteral("de")).toString(),
        QStringLiteral("karteikarten"));
    // The command prints this flag as a JSON boolean under a shorter key, in place of the
    // importer's number.
    EXPECT_EQ(json.value(QStringLiteral("readable")), QJsonValue(true));
    EXPECT_FALSE(json.contains(QStringLiteral("com_lernwick_readable")));

    const QString damaged = path(QStringLiteral("damaged.flashcards"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a deck");
    // Closing flushes the bytes to the file before another process reads it.
    file.close();
    result = runCommand(QStringLiteral("lernwick-extract"), { damaged });
    // An unreadable deck is a result, not a failure of the command: the exit code stays 0 and the
    // JSON tells the two apart.
    EXPECT_EQ(result.exitCode, 0);
    json = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(json.value(QStringLiteral("readable")), QJsonValue(false));
    EXPECT_EQ(json.value(QStringLiteral("com_lernwick_cards")).toInteger(), 0);

    // Exit code 2 stands for wrong arguments, here no file at all. A run that fails or reaches its
    // time limit gives 1.
    EXPECT_EQ(runCommand(QStringLiteral("lernwick-extract"), {}).exitCode, 2);
}

// Each command states its time and memory bounds and keeps the time bound whatever the file does:
// here a named pipe that nobody writes, which blocks a reader of it for good (the extractor reads
// only regular files, the thumbnailer opens what it is given).
TEST_F(ExtractTest, CommandsStateAndKeepTheirBounds)
{
    for (const QString& command : { QStringLiteral("lernwick-extract"), QStringLiteral("lernwick-thumbnailer") }) {
        SCOPED_TRACE(command.toStdString());
        const LWCommandResult help = runCommand(command, { QStringLiteral("--help") });
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.contains("seconds of wall-clock time")) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("RLIMIT_AS")) << help.out.toStdString();
    }
    const QString pipe = path(QStringLiteral("pipe.flashcards"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // One timer spans both runs. With a limit of one second each, 20 seconds leaves ample room for
    // starting the processes on a slow machine.
    QElapsedTimer timer;
    timer.start();
    // The 30,000 ms is the test's own limit. It is well above the command's one second, so
    // runCommand kills the process and reports it only if the command's own limit does not work.
    const LWCommandResult thumbnail = runCommand(QStringLiteral("lernwick-thumbnailer"),
        { QStringLiteral("--max-seconds"), QStringLiteral("1"), QStringLiteral("-s"), QStringLiteral("128"), pipe, path("t.png") },
        30000);
    EXPECT_EQ(thumbnail.exitCode, 1);
    EXPECT_TRUE(thumbnail.err.contains("time limit of 1 seconds reached")) << thumbnail.err.toStdString();
    EXPECT_EQ(runCommand(QStringLiteral("lernwick-extract"), { QStringLiteral("--max-seconds"), QStringLiteral("1"), pipe }, 30000).exitCode, 1);
    EXPECT_LT(timer.elapsed(), 20000);
    // A bound must be a number.
    EXPECT_EQ(runCommand(QStringLiteral("lernwick-extract"), { QStringLiteral("--max-seconds"), QStringLiteral("x"), pipe }).exitCode, 2);
}
