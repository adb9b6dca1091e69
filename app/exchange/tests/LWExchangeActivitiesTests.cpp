// The activities of the web imports in a deck window: the prompt, the progress sheet, the cards
// inserted through the window controller's editor, and the completion.

#include "LWDeckEditorOperations.h"
#include "LWDeckRepresentationViewController.h"
#include "LWDeckViewRegistry.h"
#include "LWExchangeActivities.h"
#include "LWExchangeTestSupport.h"
#include "LWFlashcardsDocument.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWLoopbackHttpStub.h"
#include "LWMainBundleStrings.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The editor of the window: records the cards handed to it.
class RecordingEditor : public LWDeckRepresentationViewController, public LWDeckEditorOperations {
public:
    void beginEditingTopOfCard(const std::shared_ptr<LWCard>&) override { }
    void beginEditingBottomOfCard(const std::shared_ptr<LWCard>&) override { }
    void beginEditingCoverCard() override { }
    void copyCardsToPasteboard(const LWCardList&) override { }
    void toggleRightSidebar() override { }
    // Collects over several calls instead of replacing, so cards inserted twice show up as a
    // larger count. An image name given twice keeps the later bytes.
    void addExternalCards(const LWCardList& cards, const QMap<QString, QByteArray>& images) override
    {
        added.append(cards);
        addedImages.insert(images);
    }
    void findAndHighlightNextText(const QString&, bool, const LWFindCompletion&) override { }

    LWCardList added;
    QMap<QString, QByteArray> addedImages;
};

// Runs the activities against a real window controller whose editor is the recorder, with the
// service requests going to a local stub server.
class LWExchangeActivitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer kept in `editor` is not owned here and follows the latest view made from
        // this registry, which a second window can share.
        registry.registerViewClass(LWDeckViewRegistry::kTableOfContentsViewControllerClassName,
            [this] { return editor = new RecordingEditor; });
        registry.registerViewClass(LWDeckViewRegistry::kErrorStateViewControllerClassName, [] {
            class ErrorView : public LWDeckRepresentationViewController {
                bool isErrorState() const override { return true; }
            };
            return new ErrorView;
        });
        ASSERT_TRUE(document.initWithType(LWFlashcardsDocument::flashcardsDocumentUTI()));
        controller = std::make_unique<LWFlashcardsDocumentWindowController>(&document, registry);
        // The returned pointer is not needed; the call makes sure that the window exists before an
        // activity runs on it.
        controller->window();
        // The API bases and the sharing site all lead to the stub, while the Cram and Quizlet
        // sites keep .test names that are only compared as addresses.
        endpoints = stubEndpoints(stub.base());
    }

    // The controller was given the document and the registry, so it is released while both are
    // still there.
    void TearDown() override { controller.reset(); }

    // Keeps the event loop running while it waits, which the stub server needs to answer. The
    // 30000 ms are an upper bound; a condition that is met returns sooner.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }

    LWLoopbackHttpStub stub;
    LWServiceEndpoints endpoints;
    LWDeckViewRegistry registry;
    RecordingEditor* editor = nullptr;
    LWFlashcardsDocument document;
    std::unique_ptr<LWFlashcardsDocumentWindowController> controller;
};

} // namespace

TEST_F(LWExchangeActivitiesTest, CardSetImportInsertsTheCardsThroughTheWindow)
{
    stub.setRoute("GET", "/img/a.png", { 200, "image/png", imageBytes(20, 20, "PNG") });
    // The set number 42 comes from the address typed below and the client id from stubEndpoints.
    // The image address is filled in with the stub's base, so that download stays local too. The
    // second term has no definition and still makes a card, hence two cards and one image at the
    // end.
    stub.setRoute("GET", "/2.0/sets/42?client_id=quizlet-test-id",
        { 200, "application/json",
            QStringLiteral(R"({"terms":[{"term":"t1","definition":"d1","image":{"url":"%1/img/a.png"}},{"term":"t2"}]})")
                .arg(stub.base())
                .toUtf8() });
    QList<QUrl> opened;
    // The Cram prompt, given a Quizlet address: the Quizlet download runs.
    LWImportCardsFromCramOrQuizletActivity activity(true, endpoints, [&](const QUrl& url) { opened.append(url); });
    int completions = 0;
    activity.performActivityFor(controller.get(), [&] { completions++; });
    ASSERT_TRUE(activity.prompt());
    EXPECT_EQ(activity.prompt()->textField()->placeholderText(), QStringLiteral("https://cram.test/flashcards/example-12345"));
    // The blanks around the address and the words behind the number belong to the case: the
    // request must still be for set 42.
    activity.prompt()->textField()->setText(QStringLiteral("  https://quizlet.test/42/words/ "));
    activity.prompt()->buttons().at(0)->click();

    ASSERT_TRUE(activity.progressWindowController());
    ASSERT_TRUE(waitFor([&] { return activity.progressWindowController()->openButton()->isEnabled(); }));
    // A finished download does not complete the activity; that takes the click on the open button.
    EXPECT_EQ(completions, 0);
    activity.progressWindowController()->openButton()->click();
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));

    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->added.size(), 2);
    EXPECT_EQ(editor->addedImages.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LWExchangeActivitiesTest, PromptsThatAreDeclinedCompleteAtOnce)
{
    QList<QUrl> opened;
    LWImportCardsFromCramOrQuizletActivity cram(true, endpoints, [&](const QUrl& url) { opened.append(url); });
    int completions = 0;
    cram.performActivityFor(controller.get(), [&] { completions++; });
    cram.prompt()->buttons().at(1)->click(); // the site button
    // Checked straight after the click, without a wait: choosing the site completes the activity
    // at once.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(opened, QList<QUrl>({ QUrl(QStringLiteral("https://cram.test")) }));

    // A link from outside only fills the prompt in: nothing is requested until the user agrees.
    LWImportCardsFromSharedDeckActivity shared(endpoints, QStringLiteral("ABC123"));
    shared.performActivityFor(controller.get(), [&] { completions++; });
    ASSERT_TRUE(shared.prompt());
    EXPECT_EQ(shared.prompt()->textField()->text(), stub.base() + QStringLiteral("/c/ABC123"));
    shared.prompt()->buttons().at(1)->click(); // Cancel
    // Both activities count into the same variable: one from the site button and one from Cancel
    // make 2.
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(shared.progressWindowController());
    // The stub has served the whole test, so this covers the Cram prompt as well as the shared
    // deck.
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(LWExchangeActivitiesTest, UploadAsksAboutTheAccountNameThenCopiesAndOpensTheLink)
{
    // A saved deck in a window of its own.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Verbs.flashcards"));
    // The deck is saved with the picture a.png, the same name that is handed to the upload
    // activity below.
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck(), { { QStringLiteral("a.png"), imageBytes(8, 8, "PNG") } }));
    LWFlashcardsDocument saved;
    Error error;
    ASSERT_TRUE(saved.initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), &error));
    LWFlashcardsDocumentWindowController window(&saved, registry);
    window.window();
    // The reply ends in a line feed, which the link compared at the end does not have, so the
    // activity has to strip it.
    stub.setRoute("POST", "/cards/upload.php", { 200, "text/plain", stub.base().toUtf8() + "/c/XYZ789\n" });

    QList<QUrl> opened;
    LWUploadAndCopyLinkActivity activity(endpoints, { QStringLiteral("a.png") }, [&](const QUrl& url) { opened.append(url); });
    int completions = 0;
    activity.performActivityFor(&window, [&] { completions++; });
    // The question is awaited only when there is an account name to ask about; with an empty one
    // the upload goes ahead without it.
    if (!LWUploadAndCopyLinkActivity::accountName().isEmpty()) {
        QMessageBox* question = nullptr;
        ASSERT_TRUE(waitFor([&] {
            const QList<QMessageBox*> boxes = window.window()->findChildren<QMessageBox*>();
            // Looked up again on each poll, since the box appears only while the event loop runs;
            // one that exists but is not visible yet is not accepted.
            question = boxes.isEmpty() ? nullptr : boxes.first();
            return question && question->isVisible();
        }));
        EXPECT_TRUE(question->text().contains(LWUploadAndCopyLinkActivity::accountName()));
        const QString omit = LWMainBundleLocalizedString(QStringLiteral("UploadDeckAuthorNameOmitButton"));
        // The button is found by its localized text, so the order of the buttons does not matter.
        for (QAbstractButton* button : question->buttons()) {
            if (button->text() == omit) {
                button->click();
                break;
            }
        }
    }
    // The progress controller is tested for null first, as it need not exist yet when the wait
    // begins.
    ASSERT_TRUE(waitFor([&] {
        return activity.progressWindowController() && activity.progressWindowController()->openButton()->isEnabled();
    }));
    activity.progressWindowController()->openButton()->click();
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));

    const QString link = stub.base() + QStringLiteral("/c/XYZ789");
    EXPECT_EQ(opened, QList<QUrl>({ QUrl(link) }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    ASSERT_EQ(stub.requests().size(), 1);
    // The form must not contain the field at all; an empty author name would fail here too.
    EXPECT_FALSE(stub.requests().first().body.contains("name=\"authorName\""));
}
