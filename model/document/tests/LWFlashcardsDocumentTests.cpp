/*
 * Exercises a flashcards document against deck files on disk: opening, editing, autosaving,
 * reverting, closing and lookup through a controller. A typical test writes a package, opens it,
 * makes a change, waits for a completion or signal, and then reads the package back through a
 * separate reader to check what was stored. Small subclasses and a counting delegate expose
 * moments that are otherwise hidden, such as the start of an archive rebuild. Two tests compare
 * raw file bytes to show that a file the document could not read stays as it was.
 */
#include "DocumentController.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWPersistenceErrors.h"
#include "LWZipReadArchive.h"
#include "ZipTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <thread>

using namespace std::chrono_literals;

namespace {

using LWFlashcardsDocumentTest = LWDocumentTestFolder;

// Counts reload notifications. The tests rely on the difference between opening, which leaves the
// count at 0, and reverting, which raises it to 1 even when the reread fails.
class CountingDelegate : public LWFlashcardsDocumentDelegate {
public:
    void documentContentsReloadedFromDisk(LWFlashcardsDocument*) override { ++calls; }
    int calls = 0;
};

// Lets the archive rebuild of a save start only when the gate opens.
class GatedDocument : public LWFlashcardsDocument {
public:
    // Runs on a thread other than the test's, because the test keeps polling while this call is
    // blocked. The flag is set before the wait; set after it, the test could not tell that the
    // save had got this far.
    void isReadyToUnblockUserInteractionNow() override
    {
        LWFlashcardsDocument::isReadyToUnblockUserInteractionNow();
        reachedRebuild = true;
        gate.wait();
    }
    // A test that uses this class must open the gate on each way out, or the save stays blocked in
    // the hook.
    LWTestGate gate;
    // Atomic because the saving thread writes it while the test thread polls it.
    std::atomic<bool> reachedRebuild { false };
};

// Makes writeToURL public, so a test can call the write step directly and look at its error
// without going through a whole save.
class WritableDocument : public LWFlashcardsDocument {
public:
    using LWFlashcardsDocument::writeToURL;
};

} // namespace

// Follows two kinds of change through to the file: a text edit that becomes an edit through its
// undo step, and a rating that records itself. No save is requested here, so each finished save is
// an autosave.
TEST_F(LWFlashcardsDocumentTest, RecordedChangesAutosaveAndTheFileHoldsThem)
{
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck(), { { QStringLiteral("a.png"), "A" } }));
    auto doc = openDocument(path);
    EXPECT_FALSE(doc->isErrorState());
    EXPECT_EQ(doc->lastAvailableFileSize(), QFileInfo(path).size());
    // Connected after opening, so the recorded names start with the first edit and hold nothing
    // from the load.
    LWDocumentSignalRecorder recorder(*doc);
    QList<std::optional<Error>> saves;
    QObject::connect(doc.get(), &Document::saveFinished,
        [&saves](const QString&, const std::optional<Error>& error) { saves.append(error); });

    // A card edit with an undo step marks the document through the undo manager.
    const std::shared_ptr<LWStudyCard> card = firstStudyCard(*doc);
    // Copied before the edit and captured by value below, so the undo step can restore the old
    // text after this scope has changed.
    const std::optional<QString> previousTop = card->top();
    card->setTop(QStringLiteral("changed"));
    doc->undoManagerAfterUpdatingCard(card)->registerUndo([card, previousTop] { card->setTop(previousTop); });
    // A text edit announces the cards alone; the counts signal belongs to changes that affect
    // study progress or the number of cards.
    EXPECT_EQ(recorder.names, QStringList { QStringLiteral("cardsChanged") });
    EXPECT_EQ(recorder.changedCards, LWCardList { card });
    EXPECT_TRUE(doc->isDocumentEdited());
    // The list collects every finished save, so its size tells the first autosave from the second
    // one awaited further down.
    ASSERT_TRUE(waitFor([&] { return saves.size() == 1; }));
    EXPECT_FALSE(saves[0].has_value());
    EXPECT_FALSE(doc->isDocumentEdited());
    {
        // The inner block ends this reader's life before the next autosave writes to the same
        // path.
        LWStoredDeck stored(path);
        ASSERT_TRUE(stored.deck);
        EXPECT_EQ(stored.studyCard(0)->top(), QStringLiteral("changed"));
        // The edit did not touch the attachment, so finding it shows that the rebuilt package
        // carries over unchanged entries.
        EXPECT_TRUE(stored.hasAttachment(QStringLiteral("a.png")));
    }
    // The remembered size has to follow the save, not stay at the value taken when the file was
    // opened.
    EXPECT_EQ(doc->lastAvailableFileSize(), QFileInfo(path).size());

    // A rating records the change itself and recounts.
    recorder.names.clear();
    card->rate(1);
    doc->didUpdateStudyStatsForMultipleCards_recordChange({ card });
    EXPECT_EQ(recorder.names, (QStringList { QStringLiteral("studyStatsChanged"), QStringLiteral("countsChanged") }));
    EXPECT_EQ(recorder.changedCards, LWCardList { card });
    // One of the deck's two study cards is now rated 1, which gives 1 / 2 = 50 percent.
    EXPECT_DOUBLE_EQ(doc->deck()->studyProgress(), 50.0);
    ASSERT_TRUE(waitFor([&] { return saves.size() == 2; }));
    EXPECT_FALSE(saves[1].has_value());
    LWStoredDeck stored(path);
    ASSERT_TRUE(stored.deck);
    EXPECT_DOUBLE_EQ(stored.deck->studyProgress(), 50.0);
    EXPECT_EQ(stored.studyCard(0)->studyStats()->mostRecentResult(), 1);
    EXPECT_TRUE(doc->close());
}

// Runs a table of operations, each on a fresh untitled document, and compares the edited flag, the
// undo count and the signals. Operations ending in _usedUndoManager leave the document unedited,
// since they expect the caller's undo step to mark it; those ending in _recordChange mark it
// themselves and add no undo step.
TEST_F(LWFlashcardsDocumentTest, ChangeRecordingOperationsMarkRegisterAndSignal)
{
    struct Case {
        const char* name;
        std::function<void(LWFlashcardsDocument&)> change;
        // Expected right after the change, before the row's own check runs.
        bool edited;
        // Just setCoverStyle registers a step of its own; the other rows expect 0.
        int undoSteps;
        QStringList signalNames;
        // May be empty for rows whose signals say enough, so the loop tests it before calling.
        std::function<void(LWFlashcardsDocument&)> check;
    };
    // Shared by the lambdas through reference capture, so it has to outlive the table. The icon
    // differs from the default to make the undone state recognisable.
    const auto cover = LWCoverStyle::defaultStyle();
    cover->setIconName(QStringLiteral("Star"));
    const std::vector<Case> cases {
        { "setCoverStyle", [&](LWFlashcardsDocument& d) { d.setCoverStyle(cover); }, true, 1,
            { QStringLiteral("coverStyleChanged") },
            [&](LWFlashcardsDocument& d) {
                // Compares pointers: the document holds this very object, and redo must bring the
                // same one back.
                EXPECT_EQ(d.coverStyle(), cover);
                d.undoManager()->undo();
                EXPECT_NE(d.coverStyle(), cover);
                EXPECT_EQ(d.coverStyle()->iconName(), LWCoverStyle::defaultIconName());
                d.undoManager()->redo();
                EXPECT_EQ(d.coverStyle(), cover);
            } },
        { "addNewAttachmentWithData",
            [](LWFlashcardsDocument& d) { d.addNewAttachmentWithData("png", QStringLiteral("p.png")); }, true, 0, {},
            [](LWFlashcardsDocument& d) { EXPECT_EQ(d.dataForAttachmentWithName(QStringLiteral("p.png")), "png"); } },
        { "addNewCoverImageWithData",
            [](LWFlashcardsDocument& d) { d.addNewCoverImageWithData("png", QStringLiteral("c.png")); }, false, 0, {},
            [](LWFlashcardsDocument& d) { EXPECT_TRUE(d.hasCardAttachmentWithName(QStringLiteral("c.png"))); } },
        { "setTop", [](LWFlashcardsDocument& d) { d.setTop(QStringLiteral("typed"), firstStudyCard(d)); }, false, 0,
            { QStringLiteral("cardsChanged") },
            [](LWFlashcardsDocument& d) { EXPECT_EQ(firstStudyCard(d)->top(), QStringLiteral("typed")); } },
        { "setBottom", [](LWFlashcardsDocument& d) { d.setBottom(std::nullopt, firstStudyCard(d)); }, false, 0,
            { QStringLiteral("cardsChanged") },
            [](LWFlashcardsDocument& d) { EXPECT_EQ(firstStudyCard(d)->bottom(), std::nullopt); } },
        { "didReorderCards_usedUndoManager",
            [](LWFlashcardsDocument& d) {
                // The new card comes in with the number 9 and is expected to have 1 afterwards,
                // which shows that the reorder call renumbers the deck from the front.
                d.deck()->mutableCards().prepend(LWStudyCard::studyCardWithTop(QStringLiteral("new"), {}, 9));
                d.didReorderCards_usedUndoManager();
            },
            false, 0, { QStringLiteral("cardTreeChanged") },
            [](LWFlashcardsDocument& d) { EXPECT_EQ(firstStudyCard(d)->sequenceNumber(), 1); } },
        { "didAddCards_usedUndoManager",
            [](LWFlashcardsDocument& d) {
                // An untitled deck starts with one card, so the appended one must go from its
                // made-up number 9 to 2.
                d.deck()->mutableCards().append(LWStudyCard::studyCardWithTop(QStringLiteral("new"), {}, 9));
                d.didAddCards_usedUndoManager();
            },
            false, 0, { QStringLiteral("cardTreeChanged"), QStringLiteral("countsChanged") },
            [](LWFlashcardsDocument& d) {
                EXPECT_EQ(d.deck()->studyCardsCount(), 2);
                EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(d.deck()->cards().last())->sequenceNumber(), 2);
            } },
        { "didRemoveCards_usedUndoManager",
            [](LWFlashcardsDocument& d) {
                // The deck is emptied directly; the call after it has to bring the cached card
                // count down to 0.
                d.deck()->mutableCards().clear();
                d.didRemoveCards_usedUndoManager();
            },
            false, 0, { QStringLiteral("cardTreeChanged"), QStringLiteral("countsChanged") },
            [](LWFlashcardsDocument& d) { EXPECT_EQ(d.deck()->studyCardsCount(), 0); } },
        { "didUpdateStudyStatsForMultipleCards_recordChange",
            [](LWFlashcardsDocument& d) {
                // The single card of an untitled deck is rated 1, so progress is 1 / 1 = 100
                // percent, unlike the two-card deck used elsewhere.
                firstStudyCard(d)->rate(1);
                d.didUpdateStudyStatsForMultipleCards_recordChange();
            },
            true, 0, { QStringLiteral("studyStatsChanged"), QStringLiteral("countsChanged") },
            [](LWFlashcardsDocument& d) { EXPECT_DOUBLE_EQ(d.deck()->studyProgress(), 100.0); } },
        { "didUpdatePreferredLanguages_recordChange",
            [](LWFlashcardsDocument& d) { d.didUpdatePreferredLanguages_recordChange(); }, true, 0,
            { QStringLiteral("preferredLanguagesChanged") }, {} },
        { "didUpdateUserDocumentSettings_recordChange",
            [](LWFlashcardsDocument& d) { d.didUpdateUserDocumentSettings_recordChange(); }, true, 0,
            { QStringLiteral("settingsChanged") }, {} },
        { "updatePreferredStudyDirection", [](LWFlashcardsDocument& d) { d.updatePreferredStudyDirection(2); }, true, 0,
            { QStringLiteral("preferredStudyDirectionChanged") },
            [](LWFlashcardsDocument& d) { EXPECT_EQ(d.deck()->preferredStudyDirection(), 2); } },
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        LWFlashcardsDocument doc;
        ASSERT_TRUE(doc.initWithType(LWFlashcardsDocument::flashcardsDocumentUTI()));
        // Created after initialisation, so signals sent while the untitled deck is set up do not
        // count against the row.
        LWDocumentSignalRecorder recorder(doc);
        c.change(doc);
        EXPECT_EQ(doc.isDocumentEdited(), c.edited);
        // Has to come before the row's check, because the cover style check runs undo and redo
        // itself.
        EXPECT_EQ(doc.undoManager()->undoStack()->count(), c.undoSteps);
        EXPECT_EQ(recorder.names, c.signalNames);
        if (c.check)
            c.check(doc);
        doc.close();
    }
}

// A package from a newer version leaves the document open without a deck. Saving must then fail
// and leave the bytes alone, and a revert to a readable file must bring the document back to
// normal.
TEST_F(LWFlashcardsDocumentTest, UnreadableFileOpensInTheErrorStateAndNeverSavesUntilARevertSucceeds)
{
    ASSERT_TRUE(writeNewerVersionFile(path));
    const QByteArray newer = fileBytes(path);
    CountingDelegate delegate;
    auto created = std::make_unique<LWFlashcardsDocument>();
    // Set before opening, so a notification sent during the first load would be counted too.
    created->setDelegate(&delegate);
    auto doc = openDocument(path, std::move(created));
    EXPECT_TRUE(doc->isErrorState());
    EXPECT_EQ(doc->deck(), nullptr);
    EXPECT_EQ(delegate.calls, 0);
    // Reverting stays available because it is the way out of the error state; copying needs a deck
    // and is off until one is loaded.
    EXPECT_TRUE(doc->validateMenuItem(LWFlashcardsDocument::kRevertDocumentToSavedAction));
    EXPECT_FALSE(doc->validateMenuItem(QStringLiteral("copy:")));

    // Has two layers: the outer optional says that the operation has finished, the inner one holds
    // its error. A finished success is therefore an outer value with an empty inner one.
    SaveResult result;
    doc->saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), storeResult(result));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->domain(), kLWPersistenceErrorDomain);
    EXPECT_TRUE((*result)->localizedDescription().value_or(QString()).startsWith(QStringLiteral("The document could")));
    EXPECT_EQ(fileBytes(path), newer);

    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    // Without the reset the next wait would end at once on the result of the refused save.
    result.reset();
    doc->revertToContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), storeResult(result));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    EXPECT_FALSE(doc->isErrorState());
    ASSERT_NE(doc->deck(), nullptr);
    EXPECT_EQ(doc->deck()->studyCardsCount(), 2);
    // The successful revert is the single notification; the failed open before it sent none.
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_TRUE(doc->validateMenuItem(QStringLiteral("copy:")));
    EXPECT_TRUE(doc->close());
}

// An entry whose name climbs out of the package must not stop the deck from opening. It is
// reported by signal and by a take-once list, and the next save writes a package without it.
TEST_F(LWFlashcardsDocumentTest, UnusableEntriesAreReportedOnceAndLeftOutOfTheNextSave)
{
    // The deck file with an entry that would unpack outside the copy added.
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck(), { { QStringLiteral("a.png"), "A" } }));
    // Taken from a package the normal writer made, so the rebuilt archive differs from a valid one
    // by the added entry alone.
    QList<TestZipEntry> entries;
    {
        const auto archive = LWZipReadArchive::open(path);
        ASSERT_TRUE(archive);
        for (const LWZipEntryInfo& entry : archive->entries())
            entries.append(TestZipEntry { entry.rawName, archive->contentsOfEntry(entry).value() });
    }
    entries.append(TestZipEntry { "../outside.txt", "x" });
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(writeTestZip(path, entries));

    auto created = std::make_unique<LWFlashcardsDocument>();
    QStringList found;
    // Connected before opening, because the signal is sent during the load. The handler appends,
    // so a second emission would show up as a repeated name.
    QObject::connect(created.get(), &LWFlashcardsDocument::skippedEntriesFound,
        [&found](const QStringList& names) { found += names; });
    auto doc = openDocument(path, std::move(created));
    ASSERT_FALSE(doc->isErrorState());
    const QStringList expected { QStringLiteral("../outside.txt") };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(doc->skippedEntryNames(), expected);
    EXPECT_EQ(doc->takeSkippedEntryNamesToReport(), expected);
    // The first take hands the names over and empties the list, so a caller that asks again does
    // not report them twice.
    EXPECT_EQ(doc->takeSkippedEntryNamesToReport(), QStringList());

    // An edit saves, without the entry, and everything else stays.
    SaveResult result;
    QObject::connect(doc.get(), &Document::saveFinished,
        [&result](const QString&, const std::optional<Error>& error) { result = error; });
    // Any recorded change would do to start the autosave; this one can also be read back from the
    // stored deck.
    doc->updatePreferredStudyDirection(1);
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << (*result)->toString().toStdString();
    {
        LWStoredDeck stored(path);
        ASSERT_TRUE(stored.deck);
        EXPECT_EQ(stored.deck->preferredStudyDirection(), 1);
        EXPECT_TRUE(stored.hasAttachment(QStringLiteral("a.png")));
        // Reading the saved package finds nothing to skip, so the entry is gone from the file and
        // not just hidden by the open document.
        EXPECT_EQ(stored.storage->skippedEntryNames(), QStringList());
    }
    // The unpacked copy lies in the cache folder: "../outside.txt" would have landed beside it.
    EXPECT_FALSE(QFileInfo::exists(
        LWZipBackedBinaryDocumentPersistence::cachedFilePackagesFolder() + QStringLiteral("/outside.txt")));
    EXPECT_TRUE(doc->close());
}

// A revert that meets an unreadable file keeps the old deck in memory and puts the document in the
// error state. From then on, saving and closing must both fail, so that the old deck does not
// replace the newer file.
TEST_F(LWFlashcardsDocumentTest, FailedRereadKeepsTheDeckAndNeverWritesItOverTheNewFile)
{
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    CountingDelegate delegate;
    auto created = std::make_unique<LWFlashcardsDocument>();
    created->setDelegate(&delegate);
    auto doc = openDocument(path, std::move(created));
    // An hour keeps autosave from running during the test; otherwise it could store the rating
    // before the file is swapped.
    doc->setAutosavingDelay(1h);
    const std::shared_ptr<LWDeck> deck = doc->deck();
    firstStudyCard(*doc)->rate(1);
    // Leaves an unsaved change behind, which is what a later close would try to write.
    doc->didUpdateStudyStatsForMultipleCards_recordChange();

    // The file is replaced by one from a newer version (say, by a sync client).
    ASSERT_TRUE(writeNewerVersionFile(path));
    const QByteArray newer = fileBytes(path);
    SaveResult result;
    doc->revertToContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), storeResult(result));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(doc->isErrorState());
    // The same deck object, not an equal copy, so views that hold it stay valid after the failed
    // reread.
    EXPECT_EQ(doc->deck(), deck);
    // The delegate hears of the reread although it failed, since the state it shows has changed.
    EXPECT_EQ(delegate.calls, 1);

    // Neither a later change nor closing writes the old deck over it.
    doc->didUpdatePreferredLanguages_recordChange();
    result.reset();
    doc->saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), storeResult(result));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(result->has_value());
    // Closing reports failure because the pending changes could not be written.
    EXPECT_FALSE(doc->close());
    EXPECT_EQ(fileBytes(path), newer);
}

// Reading just the metadata gives count and progress without cards. Writing such a document would
// store an empty deck, so both the direct write and the full save must refuse.
TEST_F(LWFlashcardsDocumentTest, MetadataOnlyDocumentRefusesToWrite)
{
    auto deck = documentTestDeck();
    LWStudyCardList cards;
    LWTopicCard::findAllStudyCardsIn(deck->cards(), cards);
    cards[0]->rate(1);
    // The count and progress are cached values; without this call the file would not carry the 50
    // percent for one rated card out of two.
    deck->updateStudyCardsCountAndDeckProgress();
    ASSERT_TRUE(writeDeckFile(path, deck));
    WritableDocument doc;
    doc.setUserDefaults(&defaults);
    ASSERT_TRUE(doc.readDeckMetadataFromURL(path, LWFlashcardsDocument::flashcardsDocumentUTI()));
    EXPECT_TRUE(doc.isMetadataOnly());
    EXPECT_EQ(doc.deck()->studyCardsCount(), 2);
    EXPECT_DOUBLE_EQ(doc.deck()->studyProgress(), 50.0);
    // The count says 2 while the list is empty, so code must not take the list of a metadata-only
    // deck as its contents.
    EXPECT_TRUE(doc.deck()->cards().isEmpty());

    const QString target = dir.filePath(QStringLiteral("Copy.flashcards"));
    Error error;
    EXPECT_FALSE(doc.writeToURL(target, LWFlashcardsDocument::flashcardsDocumentUTI(), path, &error));
    EXPECT_EQ(error.domain(), kLWPersistenceErrorDomain);
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Attempt to write metadata-only document: ") + target);

    SaveResult result;
    doc.saveToURL(target, LWFlashcardsDocument::flashcardsDocumentUTI(), storeResult(result));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(result->has_value());
    // The refusal has to come before anything is created at the target.
    EXPECT_FALSE(QFileInfo::exists(target));

    WritableDocument missing;
    Error readError;
    EXPECT_FALSE(missing.readDeckMetadataFromURL(
        dir.filePath(QStringLiteral("none.flashcards")), LWFlashcardsDocument::flashcardsDocumentUTI(), &readError));
    EXPECT_EQ(readError.code(), kLWPersistenceNoSuchFileCode);
    // A failed metadata read still leaves the document marked, so it cannot be written by mistake
    // later.
    EXPECT_TRUE(missing.isMetadataOnly());
}

// Holds a save inside the archive rebuild, closes the document meanwhile, and checks that the
// close waited, stored the rating and removed the unpacked copy.
TEST_F(LWFlashcardsDocumentTest, CloseWaitsForTheRunningArchiveRebuild)
{
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    auto created = std::make_unique<GatedDocument>();
    // Stays usable after the move below, because the document object itself does not move and doc
    // now owns it.
    GatedDocument* gated = created.get();
    auto doc = openDocument(path, std::move(created));
    // Declared after doc and so run before doc is destroyed: when an assertion returns early, the
    // gate is open before the destructor can meet the blocked save.
    const auto openGate = qScopeGuard([gated] { gated->gate.open(); });
    doc->addNewAttachmentWithData("x", QStringLiteral("x.png")); // unpacks the document

    const std::shared_ptr<LWStudyCard> card = firstStudyCard(*doc);
    card->rate(2);
    doc->didUpdateStudyStatsForMultipleCards_recordChange({ card });
    // Closing before this point could find no rebuild running and would prove nothing about the
    // wait.
    ASSERT_TRUE(waitFor([&] { return gated->reachedRebuild.load(); }));
    const std::optional<QUrl> cached = doc->zipBackedPersistence().cachedFilePackageURL();
    ASSERT_TRUE(cached);
    EXPECT_TRUE(QFileInfo::exists(cached->toLocalFile()));

    // Opens the gate from another thread, because the test thread is about to block in close. Up
    // to the join, use checks that do not return early: destroying a thread that was not joined
    // terminates the program.
    std::thread opener([gated] {
        std::this_thread::sleep_for(300ms);
        gated->gate.open();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(doc->close());
    // The gate opens after about 300 ms, but the timer starts a little later than the thread, so
    // 50 ms are allowed for that gap.
    EXPECT_GE(timer.elapsed(), 250);
    opener.join();
    EXPECT_FALSE(QFileInfo::exists(cached->toLocalFile()));
    LWStoredDeck stored(path);
    ASSERT_TRUE(stored.deck);
    // The rating 2 was set before the blocked save, so finding it shows that the rebuild ran to
    // its end before close returned.
    EXPECT_EQ(stored.studyCard(0)->studyStats()->mostRecentResult(), 2);
}

// Covers the identifier that leads back to an open document, the search for attachments across
// open documents, and the base name derived from a path or a display name.
TEST_F(LWFlashcardsDocumentTest, TransientIdentifiersFindOpenDocumentsOfTheController)
{
    const QString otherPath = dir.filePath(QStringLiteral("Other.deck.flashcards"));
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    ASSERT_TRUE(writeDeckFile(otherPath, documentTestDeck(), { { QStringLiteral("shared.png"), "shared" } }));
    UserDefaults controllerDefaults(dir.filePath(QStringLiteral("controller.json")));
    DocumentController controller(controllerDefaults);
    // Has to come before the opens, as the controller needs the type to create documents of this
    // class; the casts give null for anything else.
    LWFlashcardsDocument::registerFlashcardsDocumentType(controller);
    auto* first = qobject_cast<LWFlashcardsDocument*>(controller.openDocumentWithContentsOfURL(path));
    auto* second = qobject_cast<LWFlashcardsDocument*>(controller.openDocumentWithContentsOfURL(otherPath));
    ASSERT_TRUE(first && second);

    const QString identifier = first->transientIdentifier();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(identifier).hasMatch());
    // Asked twice, the identifier is the same: it is made once and then kept for this document.
    EXPECT_EQ(first->transientIdentifier(), identifier);
    EXPECT_NE(second->transientIdentifier(), identifier);
    EXPECT_EQ(LWFlashcardsDocument::documentForIdentifier(identifier, controller), first);
    EXPECT_EQ(first->searchOpenDocumentsForAttachmentWithName(QStringLiteral("shared.png"), controller), "shared");
    // The second document holds the image itself and still gets nothing, so the search covers the
    // other open documents and leaves out the one asking.
    EXPECT_EQ(second->searchOpenDocumentsForAttachmentWithName(QStringLiteral("shared.png"), controller), std::nullopt);
    EXPECT_EQ(first->derivedFileBaseName(), QStringLiteral("Deck"));
    // Just the last extension goes: "Other.deck.flashcards" becomes "Other.deck".
    EXPECT_EQ(second->derivedFileBaseName(), QStringLiteral("Other.deck"));

    EXPECT_TRUE(first->close());
    // Once closed, the document can no longer be found, so an identifier kept for longer leads to
    // null.
    EXPECT_EQ(LWFlashcardsDocument::documentForIdentifier(identifier, controller), nullptr);

    // An untitled deck: one empty card (the page shows its placeholders); the base name comes from the
    // display name.
    LWFlashcardsDocument untitled;
    ASSERT_TRUE(untitled.initWithType(LWFlashcardsDocument::flashcardsDocumentUTI()));
    ASSERT_EQ(untitled.deck()->studyCardsCount(), 1);
    EXPECT_EQ(firstStudyCard(untitled)->top(), QString());
    EXPECT_EQ(firstStudyCard(untitled)->bottom(), QString());
    untitled.setDisplayName(QStringLiteral("Vocab/Week 1.flashcards"));
    // The slash cannot be part of a file name and becomes a colon, and the document extension is
    // dropped.
    EXPECT_EQ(untitled.derivedFileBaseName(), QStringLiteral("Vocab:Week 1"));
    untitled.setDisplayName(QStringLiteral("Notes.txt"));
    // An extension that is not the document's own counts as part of the name and stays.
    EXPECT_EQ(untitled.derivedFileBaseName(), QStringLiteral("Notes.txt"));
    untitled.close();
}
