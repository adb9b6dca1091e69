// The study-deck document beyond what the upgrades use: its queue with asynchronous open, save and
// close, change recording, moves, copies of cards, the presenter bookkeeping, and the preview sidecar
// and recovery operations of the package format.

#include "LWCDeckDocumentPersistence.h"
#include "LWCoverStyle.h"
#include "LWDeckDocument.h"
#include "LWLegacyJSON.h"
#include "LWLegacyTestSupport.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Three cards, two of them study cards: "a" at top level and "b" inside the topic. The tests rely
// on these numbers, and on the image link of "a" matching the attachment a.png.
std::shared_ptr<LWDeck> smallDeck()
{
    auto a = LWStudyCard::studyCardWithTop(
        QStringLiteral("<img src=\"card-attachment://a.png\">"), QStringLiteral("A"), 0);
    // Fixed identifiers make the file names in the package predictable, such as cards/a.card, and
    // let the copy test tell fresh identifiers from these.
    a->setLegacyIdentifier(QStringLiteral("a"));
    a->setStudyStats(std::make_shared<LWStudyStats>(QList<qint64> { 1, 1 }));
    auto b = LWStudyCard::studyCardWithTop(QStringLiteral("two"), QStringLiteral("B"), 0);
    b->setLegacyIdentifier(QStringLiteral("b"));
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("Topic"), 0);
    topic->setLegacyIdentifier(QStringLiteral("t"));
    topic->setCards({ b });
    auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Small"), QStringLiteral("small"));
    deck->setCards({ a, topic });
    auto cover = LWCoverStyle::defaultStyle();
    cover->setStartHexColor(QStringLiteral("#102030"));
    deck->setCoverStyle(cover);
    return deck;
}

// Runs the main thread's events until `done` holds (completions arrive there).
void processEventsUntil(const std::function<bool()>& done)
{
    // The condition is tested first, so nothing is processed if it already holds. Otherwise the
    // thread sleeps until an event arrives. There is no time limit: a completion that never comes
    // makes the test hang and not fail.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Turns each callback into a line of text, so that one list comparison checks which messages came,
// in what order, and that there were no others.
class RecordingDelegate : public LWDeckDocumentDelegate {
public:
    void deckDocumentDeletedBySomebodyElse(LWDeckDocument*) override { messages << QStringLiteral("deleted"); }
    void deckDocumentChangedBySomebodyElse(LWDeckDocument*) override { messages << QStringLiteral("changed"); }
    void deckDocumentGainedConflictVersion(LWDeckDocument*, const LWDeckFileVersion& version, bool stale) override
    {
        messages << QStringLiteral("conflict from %1, %2")
                        .arg(version.savingComputerName, stale ? QStringLiteral("stale") : QStringLiteral("current"));
    }
    QStringList messages;
};

// Gives each test a real package on disk, written by the document class itself, with its preview
// sidecar beside it in the same temporary folder.
class StudyDeckDocument : public ::testing::Test {
protected:
    // Also called directly by the move test, to put the package back after a case has moved it
    // away.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_package = m_folder.filePath(QStringLiteral("small.studydeck"));
        LWDeckDocument document { QUrl::fromLocalFile(m_package) };
        document.openNewDocumentWithDeck(smallDeck());
        document.addNewAttachmentWithData("png a", QStringLiteral("a.png"));
        // No card refers to this image, so the copy test can show that just the requested
        // attachments are taken along.
        document.addNewAttachmentWithData("png z", QStringLiteral("z.png"));
        ASSERT_TRUE(document.saveAndClose());
    }

    QTemporaryDir m_folder;
    QString m_package;
};

} // namespace

TEST_F(StudyDeckDocument, AsynchronousOpenChangesAndCloseGoThroughTheQueueInOrder)
{
    LWDeckDocument document { QUrl::fromLocalFile(m_package) };
    QList<bool> unsavedChanges;
    document.setUnsavedChangesObserver([&](bool unsaved) { unsavedChanges << unsaved; });
    // The outer optional says whether the handler has run, the inner one whether it got an error.
    // So has_value() ends the wait, and a false *opened means success.
    std::optional<std::optional<Error>> opened;
    document.openExistingDocumentWithCompletionHandler([&](const std::optional<Error>& error) { opened = error; });
    processEventsUntil([&] { return opened.has_value(); });
    ASSERT_FALSE(*opened);
    ASSERT_TRUE(document.isOpen());
    // Kept to show after the save that a card nobody changed still has the same bytes.
    const QByteArray cardBefore = lwFixtureFileBytes(m_package + QStringLiteral("/cards/a.card"));

    document.updateTitle(QStringLiteral("Renamed"));
    document.updatePreferredStudyDirection(1);
    // Keeps the topic alive past its removal from the deck: the document is told about the
    // deletion afterwards and needs the card for that.
    const std::shared_ptr<LWCard> topic = document.deck()->cards().at(1);
    document.deck()->mutableCards().removeAt(1);
    // The deck is edited directly, so this call is what lets the document record the deletion.
    // Just the topic is passed; its nested card has to be found through it.
    document.didDeleteCards({ topic });
    EXPECT_TRUE(document.hasUnsavedChanges());
    std::optional<std::optional<Error>> saved;
    document.autosaveWithCompletionHandler([&](const std::optional<Error>& error) { saved = error; });
    std::optional<std::optional<Error>> closed;
    // Queued without waiting for the save, so the close must not overtake it. The wait that
    // follows covers both handlers.
    document.closeWithCompletionHandler([&](const std::optional<Error>& error) { closed = error; });
    processEventsUntil([&] { return saved.has_value() && closed.has_value(); });
    EXPECT_FALSE(*saved);
    EXPECT_FALSE(*closed);
    EXPECT_FALSE(document.isOpen());
    // The title, the direction and the deletion are three changes but give one notification,
    // because the observer hears of a switch of state and not of each change. The close adds none.
    EXPECT_EQ(unsavedChanges, QList<bool>({ true, false })) << "set by the first change, cleared by the save";

    EXPECT_EQ(lwFixtureFileBytes(m_package + QStringLiteral("/title")), QByteArray("Renamed"));
    EXPECT_EQ(lwFixtureFileBytes(m_package + QStringLiteral("/studydirection")), QByteArray("1"));
    EXPECT_EQ(namesIn(m_package + QStringLiteral("/cards")), QStringList({ "a.card" }))
        << "the topic and its card are gone";
    EXPECT_EQ(lwFixtureFileBytes(m_package + QStringLiteral("/cards/a.card")), cardBefore);
    const std::shared_ptr<LWCDeckPreview> sidecar = LWCDeckDocumentPersistence::_loadPreviewFromURL(
        LWCDeckDocumentPersistence::previewFileURLforDeckURL(QUrl::fromLocalFile(m_package)));
    ASSERT_TRUE(sidecar);
    EXPECT_EQ(sidecar->title(), QStringLiteral("Renamed"));
    // One study card is left, since the other went with its topic; the sidecar was therefore
    // rewritten by the save.
    EXPECT_EQ(sidecar->studyCardsCount(), 1);
}

TEST_F(StudyDeckDocument, AFailedWriteKeepsSaveAndCloseOpenButCloseWithCompletionCloses)
{
    // A package whose folder is a file cannot be written, even by root.
    lwWriteFixtureFile(m_folder.filePath(QStringLiteral("blocked")), "a file");
    // The path goes through "blocked", which is a regular file, so the package's parent folder can
    // neither be found nor created.
    const QUrl url = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("blocked/new.studydeck")));
    LWDeckDocument document { url };
    document.openNewDocumentWithDeck(smallDeck());
    Error error;
    // On failure the document stays open and keeps its changes, so the caller can still try again
    // or save elsewhere.
    EXPECT_FALSE(document.saveAndClose(&error));
    EXPECT_TRUE(document.isOpen());
    EXPECT_FALSE(document.synchronousSave());
    EXPECT_TRUE(document.hasUnsavedChanges()) << "a later save tries again";

    std::optional<std::optional<Error>> closed;
    // Unlike saveAndClose, this reports the error and closes all the same. A caller who wants to
    // keep unsaved changes has to save first and look at the result.
    document.closeWithCompletionHandler([&](const std::optional<Error>& closeError) { closed = closeError; });
    processEventsUntil([&] { return closed.has_value(); });
    EXPECT_TRUE(closed->has_value());
    EXPECT_FALSE(document.isOpen());
}

TEST_F(StudyDeckDocument, MovesTakeTheSidecarAlongAndNeverReplaceATarget)
{
    // The last field is the expected outcome; the two before it set the scene. A missing sidecar
    // must not make a move fail, an existing target must.
    struct Case {
        const char* what;
        bool removeSidecar;
        bool targetExists;
        bool moved;
    };
    const Case cases[] = {
        { "with sidecar", false, false, true },
        { "without sidecar", true, false, true },
        { "onto an existing package", false, true, false },
    };
    for (const Case& c : cases) {
        // A successful move has taken the package away, so each case starts by writing it again.
        SetUp();
        const QUrl sidecar = LWCDeckDocumentPersistence::previewFileURLforDeckURL(QUrl::fromLocalFile(m_package));
        if (c.removeSidecar)
            QFile::remove(sidecar.toLocalFile());
        // Neither "moved" nor "sub" exists in the first two cases, so the move has to create the
        // folders above its target.
        const QString target = m_folder.filePath(QStringLiteral("moved/sub/small.studydeck"));
        // One file is enough to make the target an existing package folder.
        if (c.targetExists)
            lwWriteFixtureFile(target + QStringLiteral("/version"), "1");
        std::optional<std::optional<Error>> done;
        LWDeckDocument::moveDocumentAtURL(QUrl::fromLocalFile(m_package), QUrl::fromLocalFile(target),
            [&](const std::optional<Error>& error) { done = error; });
        processEventsUntil([&] { return done.has_value(); });
        EXPECT_EQ(!done->has_value(), c.moved) << c.what;
        EXPECT_EQ(QFileInfo(m_package).isDir(), !c.moved) << c.what;
        // The sidecar's name is the package name plus ".deckpreview". It may be at the target just
        // when the move succeeded and there was one to take.
        EXPECT_EQ(QFileInfo::exists(target + QStringLiteral(".deckpreview")), c.moved && !c.removeSidecar) << c.what;
        // Clears the target; otherwise the next case would find it occupied.
        QDir(m_folder.filePath(QStringLiteral("moved"))).removeRecursively();
    }
}

TEST_F(StudyDeckDocument, CopiedCardsGetFreshIdentifiersAndTheirImages)
{
    LWDeckDocument document { QUrl::fromLocalFile(m_package) };
    ASSERT_TRUE(document.synchronousOpenExistingDocument());
    std::shared_ptr<LWCDeckPreview> preview;
    Error error;
    // Passes both top-level cards but a single image name, so z.png has to stay behind.
    const std::optional<QUrl> copy
        = document.copyCardsIntoNewDocument(document.deck()->cards(), { QStringLiteral("a.png") }, &preview, &error);
    ASSERT_TRUE(copy) << error.toString().toStdString();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title(), QStringLiteral("New deck"));
    EXPECT_EQ(preview->studyCardsCount(), 2);

    LWDeckDocument copied { *copy };
    ASSERT_TRUE(copied.synchronousOpenExistingDocument(&error)) << error.toString().toStdString();
    QStringList identifiers;
    // The traversal goes into topics, which gives three cards: "a", the topic and "b". A card
    // without identifier adds an empty string and fails the length check below.
    LWDeck::traverseAllCards(copied.deck()->cards(), [&](const std::shared_ptr<LWCard>& card, bool, bool&) {
        identifiers << card->legacyIdentifier().value_or(QString());
    });
    EXPECT_EQ(identifiers.size(), 3);
    // The source identifiers are one character long, so a length of 32 shows that the copies did
    // not keep them.
    for (const QString& identifier : identifiers)
        EXPECT_EQ(identifier.size(), 32) << identifier.toStdString();
    EXPECT_EQ(namesIn(copy->toLocalFile() + QStringLiteral("/files")), QStringList({ "a.png" }));
    copied.discardChangesAndClose();
    // The document chose where the copy goes, so the test removes the package and its sidecar
    // itself.
    QDir(copy->toLocalFile()).removeRecursively();
    QFile::remove(LWCDeckDocumentPersistence::previewFileURLforDeckURL(*copy).toLocalFile());

    // Seen from the package folder, the first name leads out to the sidecar beside it; the second
    // belongs to no attachment. One such name makes the whole copy fail.
    for (const QString& unsafe : { QStringLiteral("../small.studydeck.deckpreview"), QStringLiteral("missing.png") })
        EXPECT_FALSE(document.copyCardsIntoNewDocument(document.deck()->cards(), { unsafe }, &preview, &error))
            << unsafe.toStdString();
    document.discardChangesAndClose();
}

TEST_F(StudyDeckDocument, WhatHappenedWhileAnotherWriterHeldThePackageDecidesTheMessage)
{
    // Each case acts between handing the package over and taking it back, and lists the messages
    // expected afterwards.
    struct Case {
        const char* what;
        std::function<void(LWDeckDocument&)> meanwhile;
        QStringList messages;
    };
    const LWDeckFileVersion conflict { QUrl(), QStringLiteral("laptop"), true };
    const QUrl package = QUrl::fromLocalFile(m_package);
    const Case cases[] = {
        { "nothing", [](LWDeckDocument&) {}, {} },
        { "the cards folder itself",
            [&](LWDeckDocument& d) {
                // A change reported for the folder alone gives no message, whereas one for a card
                // file inside it counts as a change of the deck.
                d.presentedSubitemDidChangeAtURL(QUrl::fromLocalFile(m_package + QStringLiteral("/cards")));
            },
            {} },
        { "a card file",
            [&](LWDeckDocument& d) {
                d.presentedSubitemDidChangeAtURL(QUrl::fromLocalFile(m_package + QStringLiteral("/cards/a.card")));
            },
            { QStringLiteral("changed") } },
        { "a conflict version", [&](LWDeckDocument& d) { d.presentedItemDidGainVersion(conflict); },
            { QStringLiteral("conflict from laptop, current") } },
        { "a conflict version and a change",
            [&](LWDeckDocument& d) {
                // Together these give one message, not two: the conflict is reported, and the
                // change just turns it from current to stale.
                d.presentedItemDidGainVersion(conflict);
                d.presentedItemDidChange();
            },
            { QStringLiteral("conflict from laptop, stale") } },
    };
    for (const Case& c : cases) {
        // Declared before the document and therefore destroyed after it, so the document's pointer
        // to it stays valid.
        RecordingDelegate delegate;
        LWDeckDocument document { package, &delegate };
        ASSERT_TRUE(document.synchronousOpenExistingDocument());
        document.presentedItemDidChange(); // before the hand-over: forgotten
        std::function<void()> reacquire;
        // The writer's callback just keeps the function that ends the hand-over. That leaves the
        // package handed over until reacquire is called, with room for the case's events in
        // between.
        document.relinquishPresentedItemToWriter(
            [&](std::function<void()> reacquirer) { reacquire = std::move(reacquirer); });
        c.meanwhile(document);
        reacquire();
        // One round without waiting, because the first two cases expect no message and a wait for
        // one would not end.
        QCoreApplication::processEvents();
        EXPECT_EQ(delegate.messages, c.messages) << c.what;
        document.discardChangesAndClose();
    }
}

TEST(LWStudyDeckPreview, SidecarsAndPackagesReadBackAndHostileSidecarsFailCleanly)
{
    QTemporaryDir folder;
    const QUrl package = QUrl::fromLocalFile(folder.filePath(QStringLiteral("small.studydeck")));
    LWDeckDocument document { package };
    document.openNewDocumentWithDeck(smallDeck());
    ASSERT_TRUE(document.saveAndClose());

    // Asks for the preview by package address; the values must match those of smallDeck, with the
    // nested card included in the count of 2.
    const std::shared_ptr<LWCDeckPreview> rebuilt = LWCDeckDocumentPersistence::previewForDeckAtURL(package);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->identifier(), QStringLiteral("small"));
    EXPECT_EQ(rebuilt->title(), QStringLiteral("Small"));
    EXPECT_EQ(rebuilt->studyCardsCount(), 2);
    EXPECT_EQ(rebuilt->coverStyle()->startHexColor(), QStringLiteral("#102030"));
    // Round trip through the sidecar's JSON form. The identifier is passed separately when reading
    // back.
    const QByteArray again = lwCompactJSON(LWCDeckDocumentPersistence::_previewJSONDictionaryForDeckPreview(*rebuilt));
    const std::shared_ptr<LWCDeckPreview> reread
        = LWCDeckDocumentPersistence::previewFromJSONData(again, QStringLiteral("small"));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->title(), rebuilt->title());
    EXPECT_EQ(reread->studyProgress(), rebuilt->studyProgress());
    Error error;
    EXPECT_FALSE(LWCDeckDocumentPersistence::previewForDeckAtURL(
        QUrl::fromLocalFile(folder.filePath(QStringLiteral("none.studydeck"))), &error));

    // Empty data, an array, a cut-off object, a bare string and a byte that cannot occur in UTF-8.
    // A preview needs a well-formed JSON object, so these give none.
    const QList<QByteArray> refused = { "", "[]", "{", "\"title\"", "{\"title\":\"\xff\"}" };
    for (const QByteArray& data : refused)
        EXPECT_FALSE(LWCDeckDocumentPersistence::previewFromJSONData(data, QStringLiteral("x"))) << data.toStdString();
    // A readable object with wrong value types is accepted, field by field. Numbers are taken from
    // the start of a string, so "12abc" gives 12 and "7.5x" gives 7.5; a numeric title becomes
    // empty and an array as cover gives the default style.
    const std::shared_ptr<LWCDeckPreview> odd = LWCDeckDocumentPersistence::previewFromJSONData(
        R"({"title":5,"studyCards":"12abc","progress":"7.5x","cover":[]})", std::nullopt);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->title(), QString());
    EXPECT_EQ(odd->identifier(), QString());
    EXPECT_EQ(odd->studyCardsCount(), 12);
    EXPECT_EQ(odd->studyProgress(), 7.5);
    EXPECT_TRUE(odd->coverStyle()->isEqual(LWCoverStyle::defaultStyle().get()));

    const QString large = folder.filePath(QStringLiteral("large.studydeck.deckpreview"));
    QFile file(large);
    // resize() brings the file to one byte above the limit without building that much data in
    // memory, which tests the exact boundary.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(LWCDeckDocumentPersistence::kMaximumPreviewBytes + 1));
    file.close();
    EXPECT_FALSE(LWCDeckDocumentPersistence::_loadPreviewFromURL(QUrl::fromLocalFile(large), &error))
        << "larger than a sidecar can be";
}

TEST(LWStudyDeckPreview, LostCardsAndTablesOfContentsCanBeRebuilt)
{
    // The package is built in memory, so rebuilding and reading are tested without touching the
    // disk.
    auto root = FileWrapper::initDirectoryWithFileWrappers();
    root->addRegularFileWithContents("1", QStringLiteral("version"));
    root->addRegularFileWithContents("Rescued", QStringLiteral("title"));
    auto cards = FileWrapper::initDirectoryWithFileWrappers();
    cards->setPreferredFilename(QStringLiteral("cards"));
    // This card's JSON has neither identifier nor type, so the rebuilt entry can take them just
    // from the file name: "b" from the name, "s" from the ending. It is also added before "a",
    // which shows that the result does not follow the order of adding.
    cards->addRegularFileWithContents(
        R"({"top":"kept","bottom":"b","versionhistory":["v1","v2"]})", QStringLiteral("b.card"));
    cards->addRegularFileWithContents(
        LWCDeckDocumentPersistence::_placeholderDataForMissingCardOfType(QStringLiteral("s"), QStringLiteral("a")),
        QStringLiteral("a.card"));
    // A topic is told apart by its ".topic" ending and becomes type "t" in the table of contents.
    cards->addRegularFileWithContents(
        LWCDeckDocumentPersistence::_placeholderDataForMissingCardOfType(QStringLiteral("t"), QStringLiteral("c")),
        QStringLiteral("c.topic"));
    root->addFileWrapper(cards);

    const QJsonArray toc = LWCDeckDocumentPersistence::_rebuildTableOfContentsFromCardsFolderWrapper(*cards);
    EXPECT_EQ(lwCompactJSON(toc),
        QByteArray(R"([{"identifier":"a","type":"s"},{"identifier":"b","type":"s"},{"identifier":"c","type":"t"}])"));
    // A rebuilt topic entry has no children list, so it is given one before the package is read.
    QJsonArray readable = toc;
    QJsonObject topic = readable.at(2).toObject();
    topic.insert(QStringLiteral("cards"), QJsonArray());
    // at() returned a copy, so the changed entry has to be put back into the array.
    readable.replace(2, topic);
    root->addRegularFileWithContents(lwCompactJSON(readable), QStringLiteral("toc.json"));

    LWCDeckDocumentPersistence persistence;
    Error error;
    const std::shared_ptr<LWDeck> deck = persistence.readFromFileWrapper(root, QStringLiteral("rescued"), &error);
    ASSERT_TRUE(deck) << error.toString().toStdString();
    // Checked before the casts below, which do no type check of their own: they rely on the order
    // a, b, c, with study cards first and the topic at index 2.
    ASSERT_EQ(deck->cards().size(), 3);
    EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(deck->cards().at(0))->top(), QStringLiteral("???"));
    EXPECT_EQ(std::static_pointer_cast<LWTopicCard>(deck->cards().at(2))->title(), QStringLiteral("???"));

    // An entry that is not a string is skipped and the rest kept in order; data that is not JSON
    // gives an empty list, not an error.
    EXPECT_EQ(LWCDeckDocumentPersistence::_versionHistoryFromCardData(R"({"versionhistory":["v1",3,"v2"]})"),
        QStringList({ "v1", "v2" }));
    EXPECT_EQ(LWCDeckDocumentPersistence::_versionHistoryFromCardData("not json"), QStringList());
}
