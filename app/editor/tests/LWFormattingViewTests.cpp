// The card editor view's image insertion from a file, the download of pasted images into their
// pending places, and the repair of broken lists behind its sheet.

#include "LWInvalidListExcerpt.h"
#include "LWEditorTestSupport.h"
#include "LWFormattingBar.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsViewController.h"
#include "TestImages.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>

namespace {

// The editor view shown as its own window over a deck with one card (key 1), its page the recording
// page, loaded; the page reports that the card's answer is being edited.
class LWFormattingViewTest : public ::testing::Test {
protected:
    // The recording page is put in place before the view is built, so the view works with it and
    // not with a real page. The steps then follow the order of use: document, view, deck, show,
    // page reports.
    void SetUp() override
    {
        lwUseRecordingCardsPage(page);
        auto deck = std::make_shared<LWDeck>();
        deck->setCards({ lwTestStudyCard("a") });
        document.setUserDefaults(&defaults);
        ASSERT_TRUE(document.initWithLegacyDeck(deck));
        view = std::make_unique<LWTableOfContentsViewController>();
        view->setFlashcardsDocument(&document);
        view->setDeck(deck);
        view->resize(900, 600);
        view->show();
        // The test speaks for the page here: it reports the cards as loaded, then the focus in
        // card c1. The last argument, true, places the focus in the bottom editor, the answer.
        view->deckTreeController()->didLoadCards();
        view->deckTreeController()->cardDidReceiveFocusIsInBottomEditor(QStringLiteral("c1"), true);
        // Drops the calls recorded during set-up, so that each test finds just those it causes
        // itself.
        page.takeCalls();
    }
    // The view goes before the document is closed, because it was given a plain pointer to it.
    // Clearing the factory keeps later tests from getting a page tied to this fixture, which ends
    // with the test.
    void TearDown() override
    {
        view.reset();
        document.close();
        LWTableOfContentsViewController::setDefaultCardsPageFactory({});
    }

    // Waits for the sheet and clicks its button with that text; answers the sheet's informative text.
    QString answerSheet(const QString& button)
    {
        QMessageBox* sheet = nullptr;
        // The sheet is looked for among the view's children while events run, since it stays open
        // after the call that raised it has returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (sheet = view->findChild<QMessageBox*>()) != nullptr; }, 5000));
        if (!sheet)
            return QString();
        // The text is read before the click, because the click closes the sheet. The bar between
        // the two parts lets a test compare title and details as one string.
        const QString text = sheet->text() + QLatin1Char('|') + sheet->informativeText();
        for (QAbstractButton* candidate : sheet->buttons()) {
            if (candidate->text() == button)
                candidate->click();
        }
        // Waits until the sheet is gone, so that a second call in the same test cannot pick up the
        // old one. If no button had the given text, nothing was clicked and this wait fails.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view->findChild<QMessageBox*>(); }, 5000));
        return text;
    }

    // The file is closed when it goes out of scope on return, so the bytes are on disk before a
    // caller uses the path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Declared first because the path of the defaults below is built from it; members are
    // initialised in this order and destroyed in reverse.
    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWRecordingCardsPage page;
    LWFlashcardsDocument document;
    std::unique_ptr<LWTableOfContentsViewController> view;
};

} // namespace

TEST_F(LWFormattingViewTest, AnImageFileIsStoredAndInsertedAtTheCaretOrTheErrorSheetShows)
{
    // Enabled because SetUp reported the focus in the answer; the end of this test takes that
    // focus away again.
    EXPECT_TRUE(view->actionFor(QStringLiteral("letUserInsertImage:"))->isEnabled());
    ASSERT_TRUE(view->insertImageFromFile(writeFile(QStringLiteral("wide.png"),
        lwTestPngOfSolidColor(2000, 1000, QColor(0, 0, 255, 100)))));
    const QStringList calls = page.takeCalls();
    ASSERT_EQ(calls.size(), 1);
    // The 2000 x 1000 image is stored at 850 x 425 and shown at half that size: 425 wide, and
    // 212.5 high rounded up to 213. The captured group is the stored file's name, looked up in the
    // document below.
    const QRegularExpressionMatch inserted
        = QRegularExpression(QStringLiteral("^insertHtmlAtCaret\\(<img width=\"425\" height=\"213\" "
                                            "data-lw-native-width=\"850\" data-lw-native-height=\"425\" "
                                            "src=\"card-attachment://([0-9a-f]{32}\\.png)\">\\)$"))
              .match(calls[0]);
    ASSERT_TRUE(inserted.hasMatch()) << calls[0].toStdString();
    EXPECT_TRUE(document.hasCardAttachmentWithName(inserted.captured(1)));
    EXPECT_TRUE(document.isDocumentEdited());

    // A file that is no image of its type, and one that is missing: the sheet, nothing inserted.
    for (const QString& path :
        { writeFile(QStringLiteral("fake.jpg"), "text"), folder.filePath(QStringLiteral("gone.png")) }) {
        // The call answers false at once and leaves the sheet open, so each round has to dismiss
        // its own sheet before the next path is tried.
        EXPECT_FALSE(view->insertImageFromFile(path));
        EXPECT_EQ(answerSheet(QStringLiteral("OK")),
            "Error inserting image.|The image could not be inserted, because it could not be copied into the deck.");
        EXPECT_TRUE(page.takeCalls().isEmpty());
    }

    // Losing the focus takes away the caret an image would go to. The action's state is read after
    // an explicit refresh.
    view->deckTreeController()->cardEditorLostFocus();
    view->refreshActionStates();
    EXPECT_FALSE(view->actionFor(QStringLiteral("letUserInsertImage:"))->isEnabled());
}

TEST_F(LWFormattingViewTest, DownloadedImagesReplaceTheirPendingPlacesAndOthersStay)
{
    const QByteArray png = lwTestPngOfSolidColor(20, 10, Qt::green);
    // Pending images may come from local files in this folder. That is why b, inside it, is taken
    // and c, in another temporary folder, is left alone although its bytes are the same.
    view->setTemporaryImageFolder(folder.path());
    const QString ownCopy = writeFile(QStringLiteral("copy.png"), png);
    QTemporaryDir elsewhere;
    const QString foreign = elsewhere.filePath(QStringLiteral("foreign.png"));
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    // Closed by hand because the file object lives until the end of the test. With bytes still in
    // its buffer, c could be passed over for being incomplete and not for its place.
    file.close();

    view->downloadRemoteImagesInBackgroundAndUpdateDeck({
        { QStringLiteral("a"), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()) },
        { QStringLiteral("b"), QUrl::fromLocalFile(ownCopy).toString() },
        { QStringLiteral("c"), QUrl::fromLocalFile(foreign).toString() },
        { QStringLiteral("d"), QStringLiteral("data:image/svg+xml;base64,PHN2Zy8+") },
    });
    // Looks at the recorded calls without taking them, so they are still there for the loop below.
    ASSERT_TRUE(QTest::qWaitFor([this] { return page.calls.size() >= 2; }, 20000));
    // Two updates are already in; the extra time gives a wrong update for c or d the chance to
    // show up.
    QTest::qWait(200);
    // Only a and b can match, so an update for c or d fails in the loop. At 20 x 10 the image is
    // small enough to keep its size.
    const QRegularExpression update(
        QStringLiteral("^updatePendingImage\\((a|b), card-attachment://([0-9a-f]{32}\\.png), 20, 10, 425\\)$"));
    QStringList ids;
    for (const QString& call : page.takeCalls()) {
        const QRegularExpressionMatch match = update.match(call);
        ASSERT_TRUE(match.hasMatch()) << call.toStdString();
        ids << match.captured(1);
        EXPECT_TRUE(document.hasCardAttachmentWithName(match.captured(2)));
    }
    EXPECT_EQ(ids, QStringList({ "a", "b" }));
}

TEST(LWInvalidListExcerpt, TheQuestionIsCutBetweenCharacters)
{
    // Holds 29 letters, one less than the cut at 30, so whatever follows begins at the last place
    // that still fits.
    const QString thirty = QString(29, QLatin1Char('x'));
    // An empty question gives an empty excerpt; others get quotes, an ellipsis even when nothing
    // was cut, and a trailing space so that the sentence can go on. Lengths 30 and 31 give the
    // same excerpt. The emoji takes two UTF-16 units, the 30th and 31st, so it is dropped whole
    // and 29 letters remain.
    const QList<std::pair<QString, QString>> cases {
        { QString(), QString() },
        { QStringLiteral("Short"), QStringLiteral("“Short…” ") },
        { QString(30, QLatin1Char('q')), QStringLiteral("“%1…” ").arg(QString(30, QLatin1Char('q'))) },
        { QString(31, QLatin1Char('q')), QStringLiteral("“%1…” ").arg(QString(30, QLatin1Char('q'))) },
        // A character outside the basic plane across the cut stays whole or goes whole.
        { thirty + QStringLiteral("😀 and more"), QStringLiteral("“%1…” ").arg(thirty) },
        // So does a letter with its combining accent.
        { thirty + QStringLiteral("e\u0301") + QStringLiteral("tc"),
            QStringLiteral("“%1…” ").arg(thirty) },
    };
    for (const auto& [question, excerpt] : cases)
        EXPECT_EQ(lwInvalidListExcerpt(question), excerpt) << question.toStdString();
}

TEST_F(LWFormattingViewTest, ABrokenListIsRepairedOnThePageOnlyWhenTheUserAgrees)
{
    // Starts from an unedited document, so that the last check speaks for the repair alone.
    document.updateChangeCount(DocumentChangeType::ChangeCleared);
    // The blanks and the line break around the question do not reach the sheet, which quotes it
    // trimmed.
    view->handleInvalidListOnCard(7, QStringLiteral("  What is it?\n"));
    EXPECT_EQ(answerSheet(QStringLiteral("Cancel")),
        "Automatically resolve problem with invalid list formatting?|Card #7 “What is it?…” contains a list with "
        "invalid formatting. This could result in problems editing other cards.");
    EXPECT_TRUE(page.takeCalls().isEmpty());

    // Without a question the sheet names the card by its number alone, with no empty quotes and no
    // doubled space.
    view->handleInvalidListOnCard(8, QString());
    EXPECT_EQ(answerSheet(QStringLiteral("Resolve")),
        "Automatically resolve problem with invalid list formatting?|Card #8 contains a list with invalid formatting. "
        "This could result in problems editing other cards.");
    EXPECT_EQ(page.takeCalls(), QStringList({ "fixInvalidListDivTags()" }));
    // The page's reports of the repaired sides change the cards, not the sheet.
    EXPECT_FALSE(document.isDocumentEdited());
}

TEST_F(LWFormattingViewTest, ADoubleClickOnARowEditsItsQuestionAndBelowTheRowsNothing)
{
    LWTOCOutlineView* outline = view->outlineView();
    const QRect row = outline->visualRect(outline->model()->index(0, 0));
    ASSERT_TRUE(row.isValid());
    // A double-click is a press and release, then a second press that is a double-click.
    const auto doubleClick = [outline](const QPoint& point) {
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(outline->viewport(), Qt::LeftButton, {}, point);
    };
    // The deck has one card, so 40 pixels below its row there is no other row to hit.
    doubleClick(QPoint(row.center().x(), row.bottom() + 40));
    EXPECT_TRUE(page.takeCalls().filter(QStringLiteral("beginEditing")).isEmpty());
    doubleClick(row.center());
    // Other calls may be recorded along with the edit, so the test looks for this one among them
    // and does not compare the whole list.
    const QStringList calls = page.takeCalls();
    EXPECT_TRUE(calls.contains(QStringLiteral("beginEditingCardWithId(c1, true, true)"))) << calls.join(' ').toStdString();
}
