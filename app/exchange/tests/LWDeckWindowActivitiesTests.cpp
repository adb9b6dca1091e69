// The deck window's activities: one import or upload at a time, the commands that need another part of
// the exchange layer, the PDF export's panel and cover, printing, and the error sheet.

#include "LWDeckWindowMenuValidation.h"
#include "LWDocumentModalActivity.h"
#include "LWExchangeServices.h"
#include "LWDeckWindowExchangeFixture.h"

#include <QFileInfo>
#include <QImage>

namespace {

// An activity that records its start and ends when the test says so.
class HeldActivity : public LWDocumentModalActivity {
public:
    // Keeps the completion instead of calling it, so the window counts the activity as running
    // until the test calls end().
    void performActivityFor(LWDeckWindowServices* controller, std::function<void()> completion) override
    {
        startedFor = controller;
        end = std::move(completion);
    }
    // Stays null for an activity that was made but never started, which is how the tests recognise
    // a refused one.
    LWDeckWindowServices* startedFor = nullptr;
    // Empty until the activity has started, so it may be called only after that.
    std::function<void()> end;
};

class DeckWindowActivitiesTest : public DeckWindowImportTest {
protected:
    void TearDown() override
    {
        // The services are shared by the whole process, and the tests put lambdas in them that
        // refer to their own locals. Clearing them here keeps later tests from calling into
        // variables that are gone.
        LWExchangeServices::shared() = {};
        DeckWindowImportTest::TearDown();
    }
};

} // namespace

TEST_F(DeckWindowActivitiesTest, OneActivityAtATimeAndTheServicesItNeeds)
{
    QList<std::optional<QString>> asked;
    std::shared_ptr<HeldActivity> last;
    // Records each id asked for and keeps the newest activity in last; the assignment also serves
    // as the return value.
    LWExchangeServices::shared().makeSharedDeckImportActivity = [&](const std::optional<QString>& shortId) {
        asked << shortId;
        return last = std::make_shared<HeldActivity>();
    };
    EXPECT_TRUE(controller->validateMenuItem(LWDeckWindowAction::kImportCardsFromSharedDeck).enabled);

    controller->beginImportingCardsFromSharedDeck(std::nullopt);
    // Without an id no activity is even made.
    EXPECT_TRUE(asked.isEmpty());
    controller->beginImportingCardsFromSharedDeck(QStringLiteral("ABC123"));
    ASSERT_EQ(asked, QList<std::optional<QString>>({ QStringLiteral("ABC123") }));
    // Kept separately, because the next request overwrites last.
    const std::shared_ptr<HeldActivity> first = last;
    EXPECT_EQ(first->startedFor, controller.get());
    EXPECT_EQ(controller->modalActivity(), first);

    // A second one is refused (a beep); an export still queues behind the running activity.
    controller->importCardsFromSharedDeck();
    EXPECT_EQ(controller->modalActivity(), first);
    // By now last is a second activity: the factory was asked again, but the window did not start
    // what it returned.
    EXPECT_FALSE(last->startedFor);
    chosenPath.reset();
    bool exportRan = false;
    LWExchangePanels::shared().chooseSavePath
        = [&](QWidget*, const QString&, const QString&, const QString&, LWExchangePanels::PathChosen chosen) {
              exportRan = true;
              // No path means the panel was cancelled, so nothing is written.
              chosen(std::nullopt);
          };
    controller->exportAllCardsAsTSV();
    // The export waits while the import runs, and its panel has not been shown.
    EXPECT_FALSE(exportRan);

    first->end();
    // Ending the import starts the waiting export within the same call, so no wait is needed here.
    EXPECT_TRUE(exportRan);
    // The export in turn needs the event loop to finish, and a new import would be refused until
    // then.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller->modalActivity(); }, 20000));
    controller->importCardsFromSharedDeck();
    // The menu command passes no id, unlike the call with ABC123 above, and still makes an
    // activity.
    EXPECT_EQ(asked.last(), std::nullopt);
    EXPECT_EQ(controller->modalActivity(), last);
    last->end();
}

TEST_F(DeckWindowActivitiesTest, ThePdfExportProposesTheDeckNameAndMakesACover)
{
    struct Job {
        bool lectureNotes = false;
        QString path;
        std::optional<QString> cover;
        std::function<void(bool)> done;
    };
    QList<Job> jobs;
    // Stands in for the PDF writer: it stores the arguments and the done callback, so each export
    // stays open until the test finishes it.
    LWExchangeServices::shared().saveDeckAsPDF = [&](LWFlashcardsDocument*, bool lectureNotes, const QString& path,
                                                     const std::optional<QString>& cover, std::function<void(bool)> done) {
        jobs.append({ lectureNotes, path, cover, std::move(done) });
    };
    // Cancelled: nothing written, the export free again.
    chosenPath.reset();
    controller->exportCardsAsPDF();
    EXPECT_EQ(offeredSuffixes, QStringList({ "pdf" }));
    EXPECT_EQ(proposedSaveName, document->derivedFileBaseName() + QStringLiteral(".pdf"));
    // With the panel cancelled the writer is never asked, and the running flag must not stay set.
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_FALSE(controller->isExportingPDF());

    chosenPath = folder.filePath(QStringLiteral("cards.pdf"));
    controller->exportCardsAsLectureNotesPDF();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(jobs[0].lectureNotes);
    EXPECT_EQ(jobs[0].path, *chosenPath);
    // Without a session folder (no application here) there is no cover; the export goes on.
    EXPECT_TRUE(controller->isExportingPDF());
    controller->exportCardsAsPDF(); // ignored while one runs
    EXPECT_EQ(jobs.size(), 1);
    // Only this callback frees the export; the writer's call returning is not enough.
    jobs[0].done(true);
    EXPECT_FALSE(controller->isExportingPDF());
    controller->exportCardsAsPDF();
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_FALSE(jobs[1].lectureNotes);
    // Also ends the second export, this time with failure as the result.
    jobs[1].done(false);
}

TEST_F(DeckWindowActivitiesTest, PrintingOnceAtATimeAndTheGeneralErrorSheet)
{
    QList<std::function<void(bool)>> prints;
    // No print function is set yet, so the command is disabled. It is enabled as soon as one is
    // there, so the menu looks at the services each time it is validated.
    EXPECT_FALSE(controller->validateMenuItem(LWDeckWindowAction::kPrintDocument).enabled);
    LWExchangeServices::shared().printDeck
        = [&](LWFlashcardsDocument*, QWidget*, std::function<void(bool)> done) { prints << std::move(done); };
    EXPECT_TRUE(controller->validateMenuItem(LWDeckWindowAction::kPrintDocument).enabled);
    controller->printDocument();
    controller->printDocument();
    // The second request is dropped, not queued: the count is still 1 here and reaches only 2
    // after the next call below.
    ASSERT_EQ(prints.size(), 1);
    EXPECT_TRUE(controller->isPrinting());
    prints[0](true);
    EXPECT_FALSE(controller->isPrinting());
    controller->printDocument();
    EXPECT_EQ(prints.size(), 2);
    prints[1](false);

    QStringList suggestions;
    LWExchangePanels::shared().presentError = [&](QWidget*, const Error& error, std::function<void()> dismissed) {
        // The title travels as the error's description and the message as its recovery suggestion,
        // so they are collected in separate lists.
        presentedErrors << error.localizedDescription().value_or(QString());
        suggestions << error.localizedRecoverySuggestion().value_or(QString());
        EXPECT_EQ(error.domain(), QStringLiteral("LWFlashcardsDocument"));
        EXPECT_EQ(error.code(), -1);
        // The replacement for the panel has to report that it was closed, as a real sheet would.
        dismissed();
    };
    controller->presentGeneralErrorAsActivity(QStringLiteral("Title"), QStringLiteral("Message"));
    EXPECT_EQ(presentedErrors, QStringList({ "Title" }));
    EXPECT_EQ(suggestions, QStringList({ "Message" }));
}

TEST_F(DeckWindowActivitiesTest, SharingANeverSavedDeckShowsTheSavePanelBeforeTheUpload)
{
    std::shared_ptr<HeldActivity> upload;
    int uploadsMade = 0;
    LWExchangeServices::shared().makeUploadActivity = [&](const QSet<QString>&) {
        ++uploadsMade;
        return upload = std::make_shared<HeldActivity>();
    };
    const QString path = files.folder() + QStringLiteral("/Shared.flashcards");
    bool panelSaves = true;
    int panels = 0;
    LWFlashcardsDocumentWindowController::setUntitledSaveHook(
        [&](LWFlashcardsDocument& saved, std::function<void(bool)> completion) {
            ++panels;
            // Fails if the upload activity is made before the deck has been saved.
            EXPECT_EQ(uploadsMade, 0) << "the save panel comes first";
            if (!panelSaves) {
                completion(false); // cancelled
                return;
            }
            // Saves for real, and passes true on only when there is no error.
            saved.saveToURL(path, saved.fileType(),
                [completion](const std::optional<Error>& error) { completion(!error.has_value()); });
        });

    ASSERT_FALSE(document->filePath());
    controller->uploadDeckAndCopyLink();
    // Saving finishes through the event loop, so the upload is not there yet when the command
    // returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploadsMade == 1; }, 20000));
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(document->filePath(), path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(upload->startedFor, controller.get());
    upload->end();
    // The window takes one activity at a time, so the second upload has to wait until the first is
    // gone.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller->modalActivity(); }, 20000));

    // Now the deck has a file: it is saved in place, with no panel.
    controller->uploadDeckAndCopyLink();
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploadsMade == 2; }, 20000));
    // Still 1, so the second save did not go through the hook.
    EXPECT_EQ(panels, 1);
    upload->end();
    // The hook is static and refers to locals of this test, so it must be removed before they go
    // out of scope.
    LWFlashcardsDocumentWindowController::setUntitledSaveHook({});
}

TEST_F(DeckWindowActivitiesTest, ACancelledSavePanelStillLetsTheUploadSayWhy)
{
    std::shared_ptr<HeldActivity> upload;
    LWExchangeServices::shared().makeUploadActivity = [&](const QSet<QString>&) {
        return upload = std::make_shared<HeldActivity>();
    };
    int panels = 0;
    LWFlashcardsDocumentWindowController::setUntitledSaveHook([&](LWFlashcardsDocument&, std::function<void(bool)> completion) {
        ++panels;
        // Answers as a cancelled panel would, without saving anything.
        completion(false);
    });
    controller->uploadDeckAndCopyLink();
    // The upload is started although the deck has no file. The upload operation itself then
    // reports that the deck must be saved once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return upload != nullptr; }, 20000));
    EXPECT_EQ(panels, 1);
    // The cancel left the document without a path, so the upload really starts from an unsaved
    // deck.
    EXPECT_FALSE(document->filePath());
    upload->end();
    LWFlashcardsDocumentWindowController::setUntitledSaveHook({});
}
