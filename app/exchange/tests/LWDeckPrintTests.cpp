/*
 * Tests how a flashcard deck becomes HTML pages, PDF files and printouts. Some tests compare
 * generated strings, paper sizes and printer options directly; the fixture tests run a real print
 * controller over an open document and then inspect the file it wrote. Those jobs are
 * asynchronous: run() builds a controller, applies a set-up callback, starts the job and keeps the
 * event loop turning until the completion reports success or failure. File contents are read back
 * with poppler's command line tools, and where these are missing a test ends as skipped after the
 * checks that do not need them.
 */
#include "DocumentController.h"
#include "LWDeckPrintController.h"
#include "LWDeckPrintHTML.h"
#include "LWDeckPrintPaper.h"
#include "LWExchangeTestSupport.h"
#include "LWFlashcardsDocument.h"
#include "LWHostileDeckTestSupport.h"
#include "LWMainBundleStrings.h"
#include "LWPrinterOutput.h"
#include "LWTopicCard.h"
#include "UserDefaults.h"
#include "LWWebPage.h"
#include "LWWebSchemes.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <iostream>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The key ends up in the slot names of a page: key 11 gives "frontc11" and "backc11". Tests that
// do not look at slots pass 0.
std::shared_ptr<LWStudyCard> card(const QString& top, const QString& bottom, qint64 key)
{
    return LWStudyCard::studyCardWithTop(top, bottom, key);
}

// These go before the card number in the headers of the page, so card 3 is headed "Q3" in front
// and "A3" behind.
const LWDeckPrintHTML::Prefixes kPrefixes { QStringLiteral("Q"), QStringLiteral("A") };

// The slots of one page: the "data-card" values in page order.
QStringList slotsOf(const QString& page)
{
    QStringList result;
    // The pattern also accepts a bare side name such as "front", so empty slots stay in the list
    // and a value's index is its position on the page.
    static const QRegularExpression dataCard(QStringLiteral("data-card='([a-z0-9]*)'"));
    for (const QRegularExpressionMatch& match : dataCard.globalMatch(page))
        result.append(match.captured(1));
    return result;
}

// The text of a PDF (pdftotext), or nothing when poppler-utils are missing.
std::optional<QString> runTool(const QString& tool, const QStringList& arguments)
{
    // Looking the tool up first lets callers tell a missing tool, where the test is skipped, from
    // one that ran and printed nothing, which gives an empty string.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, arguments);
    // This is also false when the process could not start. After a timeout the QProcess destructor
    // kills the tool, so it does not outlive the test.
    if (!process.waitForFinished(60000))
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Front and back of a sheet are compared as printed on two sides: each answer must lie behind its
// question once the sheet is turned over.
TEST(LWDeckPrintHTML, FourCardsAPageAnswersMirrored)
{
    // Five cards with keys 11 to 15: one more than a page holds, so the second sheet is mostly
    // empty.
    LWStudyCardList cards;
    for (qint64 i = 1; i <= 5; ++i)
        cards.append(card(QStringLiteral("q%1").arg(i), QStringLiteral("a%1").arg(i), 10 + i));
    cards[2]->setBottom(QString()); // an empty answer has no header

    // The second argument is the index of the page's first card, and true asks for the front. The
    // whole string is compared because the order matters: a row of headers, then the row of the
    // two cards below them, twice.
    EXPECT_EQ(LWDeckPrintHTML::_renderPageWithCards(cards, 0, true, kPrefixes),
        QStringLiteral("<table class='front'><tbody><tr><th class='frontc11'>Q1</th><th class='frontc12'>Q2</th></tr>"
                       "<tr><td class='card'><div class='editor top' data-card='frontc11'>q1</div></td>"
                       "<td class='card'><div class='editor top' data-card='frontc12'>q2</div></td></tr>"
                       "<tr><th class='frontc13'>Q3</th><th class='frontc14'>Q4</th></tr>"
                       "<tr><td class='card'><div class='editor top' data-card='frontc13'>q3</div></td>"
                       "<td class='card'><div class='editor top' data-card='frontc14'>q4</div></td></tr></tbody></table>"));
    const QString back = LWDeckPrintHTML::_renderPageWithCards(cards, 0, false, kPrefixes);
    // The two cards of a row swap places on the back: c11, c12 in front becomes c12, c11 behind.
    // The rows themselves keep their order.
    EXPECT_EQ(slotsOf(back), QStringList({ "backc12", "backc11", "backc14", "backc13" }));
    // The third card has no answer, so its header stays empty, yet its number is still used up:
    // the fourth card is A4, not A3.
    EXPECT_TRUE(back.contains(QStringLiteral("<th class='backc14'>A4</th><th class='backc13'></th>")));

    const QString pages = LWDeckPrintHTML::cardPages(cards, kPrefixes);
    // Five cards at four a page need two sheets, and each sheet has one front and one back, so
    // even the nearly empty last sheet has both.
    EXPECT_EQ(pages.count(QStringLiteral("<table class='front'>")), 2);
    EXPECT_EQ(pages.count(QStringLiteral("<table class='back'>")), 2);
    // The last sheet: card 5 top left in front, top right behind; empty slots have the side alone.
    const QString lastFront = LWDeckPrintHTML::_renderPageWithCards(cards, 4, true, kPrefixes);
    EXPECT_EQ(slotsOf(lastFront), QStringList({ "frontc15", "front", "front", "front" }));
    EXPECT_TRUE(lastFront.contains(QStringLiteral("<th class='front'></th>")));
    EXPECT_EQ(slotsOf(LWDeckPrintHTML::_renderPageWithCards(cards, 4, false, kPrefixes)),
        QStringList({ "back", "backc15", "back", "back" }));
    // A deck without cards gives no pages at all, not one sheet of empty slots.
    EXPECT_TRUE(LWDeckPrintHTML::cardPages({}, kPrefixes).isEmpty());
}

// Topics become headings one level deeper for each nesting, while the card numbers run on through
// all levels as one sequence.
TEST(LWDeckPrintHTML, LectureNotesNestHeadingsAndNumberOnAcrossTopics)
{
    // Seven topics deep, an untitled topic, cards before and after.
    LWCardList cards { card(QStringLiteral("one"), QStringLiteral("1"), 1) };
    std::shared_ptr<LWTopicCard> outer = LWTopicCard::topicCardWithTitle(QStringLiteral("T1"), 2);
    cards.append(outer);
    std::shared_ptr<LWTopicCard> current = outer;
    // Each round puts a new topic inside the previous one and then steps into it. The topic at
    // level 3 has no title, which must still give a heading so that the levels below it stay
    // right.
    for (int level = 2; level <= 7; ++level) {
        auto inner = LWTopicCard::topicCardWithTitle(
            level == 3 ? std::nullopt : std::optional<QString>(QStringLiteral("T%1").arg(level)), 10 + level);
        current->setCards({ inner });
        current = inner;
    }
    current->setCards({ card(QStringLiteral("deep"), QStringLiteral("d"), 30) });
    cards.append(card(QStringLiteral("last"), QString(), 31));

    QString notes;
    // Both counters start at 1. The result is the number the next card would get: three study
    // cards take 1, 2 and 3, the topics take none, so 4 comes back. That is how the count gets out
    // of a nested topic to the cards after it.
    EXPECT_EQ(LWDeckPrintHTML::_appendLectureNotesForCards(cards, notes, 1, 1), 4);
    EXPECT_TRUE(notes.startsWith(QStringLiteral(
        "<div class='study card'><table><tr><td><div class='top editor'>one</div></td><td class='card-sequence'>1</td>"
        "</tr><tr><td colspan='2'><div class='bottom editor'>1</div></td></tr></table></div>\n<h1>T1</h1>\n\n<h2>T2</h2>\n\n"
        "<h3></h3>\n\n")));
    // HTML defines headings down to h6, but the level is not capped there: the seventh topic gives
    // an h7 element.
    EXPECT_TRUE(notes.contains(QStringLiteral("<h7>T7</h7>\n\n<div class='study card'>")));
    // The card seven topics deep is the second in reading order, and the card after the outermost
    // topic is the third. A count restarted in each topic would give 1 for the deep card.
    EXPECT_TRUE(notes.contains(QStringLiteral("<td class='card-sequence'>2</td>")));
    EXPECT_TRUE(notes.contains(QStringLiteral("last</div></td><td class='card-sequence'>3</td>")));
}

TEST(LWDeckPrintHTML, CoverFillsEveryPlaceholderEscaped)
{
    const QString coverTemplate = QStringLiteral(
        "<img src=\"@@COVER_IMAGE_PATH@@\"><h1>@@DECK_TITLE@@</h1><p>@@NUMBER_OF_CARDS_TEXT@@</p><p>@@SAVED_DATE@@</p>");
    // The singular is used for exactly one card; zero takes the plural, as two does.
    const std::pair<qint64, const char*> counts[] = { { 0, "0 cards" }, { 1, "1 card" }, { 2, "2 cards" } };
    for (const auto& [count, expected] : counts) {
        // The values are, in order, the image address, title, saved date, number of cards, and the
        // singular and plural words for a card.
        const QString page = LWDeckPrintHTML::coverPage(coverTemplate,
            { std::nullopt, QStringLiteral("Verbs & <Nouns>"), QStringLiteral("17 Dec 2026"), count,
                QStringLiteral("card"), QStringLiteral("cards") });
        // Without an image the placeholder becomes an empty string, so it does not stay visible in
        // the page. The title is text and not markup, so its ampersand and angle brackets must
        // come out as entities.
        EXPECT_EQ(page,
            QStringLiteral("<img src=\"\"><h1>Verbs &amp; &lt;Nouns&gt;</h1><p>%1</p><p>17 Dec 2026</p>")
                .arg(QString::fromUtf8(expected)));
    }
    const QString withImage = LWDeckPrintHTML::coverPage(coverTemplate,
        { QStringLiteral("data:image/png;base64,a\"b"), QString(), QString(), 1, QString(), QString() });
    // The quote inside the image address is escaped too; left as it is, it would end the src
    // attribute early and the rest would be read as further attributes.
    EXPECT_TRUE(withImage.startsWith(QStringLiteral("<img src=\"data:image/png;base64,a&quot;b\">")));
}

TEST(LWDeckPrintPaper, NamesAndLocaleFallback)
{
    const QLocale metric(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Each name is asked for together with a locale whose own paper is the other one. A4 under the
    // US locale and Letter under the German one can therefore not come from the fallback.
    EXPECT_EQ(LWDeckPrintPaper::pageSizeForPaperName(QStringLiteral("A4"), us).id(), QPageSize::A4);
    EXPECT_EQ(LWDeckPrintPaper::pageSizeForPaperName(QStringLiteral("iso-a4"), us).id(), QPageSize::A4);
    EXPECT_EQ(LWDeckPrintPaper::pageSizeForPaperName(QStringLiteral("na-letter"), metric).id(), QPageSize::Letter);
    EXPECT_EQ(LWDeckPrintPaper::pageSizeForPaperName(QStringLiteral("Letter"), metric).id(), QPageSize::Letter);
    // An empty name and an unknown one both fall back to the locale's paper: Letter for the United
    // States, A4 for Germany.
    EXPECT_EQ(LWDeckPrintPaper::pageSizeForPaperName(QString(), us).id(), QPageSize::Letter);
    EXPECT_EQ(LWDeckPrintPaper::pageSizeForPaperName(QStringLiteral("no such paper"), metric).id(), QPageSize::A4);
}

// Each test gets a fresh document with three study cards, two of them inside a topic, and a
// picture that one card shows.
class LWDeckPrintControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto owned = std::make_unique<LWFlashcardsDocument>();
        ASSERT_TRUE(owned->initWithType(LWFlashcardsDocument::flashcardsDocumentUTI()));
        // The attachment's name must equal the one in the card's card-attachment address below, as
        // the picture is found by it.
        owned->addNewAttachmentWithData(imageBytes(120, 80, "PNG", Qt::blue), QStringLiteral("Pic.png"));
        auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("Irregular verbs"), 0);
        topic->setCards({ card(QStringLiteral("to go <img src=\"card-attachment://Pic.png\">"), QStringLiteral("went"), 0),
            card(QStringLiteral("to see"), QStringLiteral("saw"), 0) });
        // Read in order, the topic's cards come first, so the sequence on the pages is "to go",
        // "to see", "to be".
        owned->deck()->setCards({ topic, card(QStringLiteral("to be"), QStringLiteral("was"), 0) });
        owned->deck()->finishInitialization();
        // The plain pointer is taken before the move, because owned is null afterwards. The
        // controller holds the document from then on, and the pointer is valid as long as it does.
        document = owned.get();
        controller.addDocument(std::move(owned));
    }

    // Runs a job to its end; nothing when it did not end in time.
    std::optional<bool> run(const std::function<void(LWDeckPrintController&, LWDeckPrintController::Completion)>& job,
        const std::function<void(LWDeckPrintController&)>& setUp = {})
    {
        // Each job has a controller of its own, which is destroyed when run() returns. Whatever a
        // test checks after that must not depend on the controller still existing.
        LWDeckPrintController printer(document, &controller);
        printer.setTemporaryFolder(dir.path());
        // The set-up comes before the job starts, so that time limits, dialog runners and URL
        // handlers are in place before the first page loads.
        if (setUp)
            setUp(printer);
        // Three outcomes are kept apart: true, false, and no value when the completion never came.
        // A test comparing this with true or false fails in the third case too.
        std::optional<bool> result;
        int calls = 0;
        job(printer, [&](bool success) {
            calls++;
            result = success;
        });
        // The wait keeps handling events, which the web page and the dialogs need in order to get
        // on. A job that finished inside the call above passes at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000)) << "the print job did not finish";
        // A completion must not be called twice. Zero calls are let through here, since the wait
        // above has reported that already.
        EXPECT_LE(calls, 1);
        return result;
    }

    // Members are destroyed in reverse order: the controller with its document goes first, then
    // the defaults it was built from, and last the folder that holds their file. Keep this order
    // when adding members.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
    LWFlashcardsDocument* document = nullptr;
};

TEST_F(LWDeckPrintControllerTest, PDFCardsHoldTheirTextsAndImages)
{
    // The folder "new folder" does not exist yet, so the export has to create it.
    const QString output = dir.filePath(QStringLiteral("new folder/Cards.pdf"));
    const std::optional<bool> done = run([&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
        printer.saveAsPDFtoURL(output, std::nullopt, std::move(completion));
    });
    ASSERT_EQ(done, true);
    const std::optional<QString> text = runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), output, QStringLiteral("-") });
    if (!text)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The cover's count takes in the cards inside the topic but not the topic itself, hence 3 and
    // not 2 or 4.
    for (const char* expected : { "3 flash cards", "Question 1", "to go", "to see", "to be", "Answer 2", "went", "saw", "was" })
        EXPECT_TRUE(text->contains(QString::fromUtf8(expected))) << expected << "\n" << text->toStdString();
    // A placeholder left unfilled on the cover would show up in the text with its @@ marks.
    EXPECT_FALSE(text->contains(QStringLiteral("@@")));
    // A cover page, then a front and a back page for the three cards, landscape.
    const QString info = *runTool(QStringLiteral("pdfinfo"), { output });
    // The word boundary keeps 30 or more pages from passing as 3.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << info.toStdString();
    const QRegularExpressionMatch size
        = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
    ASSERT_TRUE(size.hasMatch());
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());
    // The card's picture, loaded from the open document.
    const QString images = *runTool(QStringLiteral("pdfimages"), { QStringLiteral("-list"), output });
    // The list starts with two heading lines, so three lines mean at least one picture in the
    // file.
    EXPECT_GE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3) << images.toStdString();
}

// PDF cards of a deck that tries to replace the print page (refreshes, links, frames, objects and
// "pictures" that are HTML or script): the page stays the print page, nothing opens outside, the
// PDF holds the cards and not the attacker's page, and the deck is unchanged.
TEST_F(LWDeckPrintControllerTest, PDFCardsOfAHostileDeckHoldTheCardsAndNothingElse)
{
    for (const auto& [name, bytes] : LWHostileDeck::attachments())
        document->addNewAttachmentWithData(bytes, name);
    LWCardList cards;
    // The texts are noted before the job and compared with the deck's cards after it, to show that
    // printing does not write back into the deck.
    QStringList before;
    for (const auto& hostile : LWHostileDeck::studyCards()) {
        cards << hostile;
        before << hostile->top().value_or(QString()) << hostile->bottom().value_or(QString());
    }
    document->deck()->setCards(cards);
    const QString output = dir.filePath(QStringLiteral("Hostile.pdf"));
    QList<QUrl> pageURLs;
    QList<QUrl> opened;
    const std::optional<bool> done = run(
        [&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
            printer.saveAsPDFtoURL(output, std::nullopt, std::move(completion));
        },
        [&](LWDeckPrintController& printer) {
            // The page exists as soon as the controller does. The handler and the signal are
            // connected before the job starts, so that the first address is recorded as well.
            auto* page = printer.findChild<LWWebPage*>();
            ASSERT_NE(page, nullptr);
            // Addresses meant for outside are collected here and not opened, so the test can
            // require that there were none.
            page->setExternalURLHandler([&opened](const QUrl& url) { opened << url; });
            QObject::connect(page, &QWebEnginePage::urlChanged, [&pageURLs](const QUrl& url) { pageURLs << url; });
            // An object of a card whose answer fails holds the page's load back: the page is then
            // used as it stands after the time limit.
            printer.setTimeLimit(std::chrono::milliseconds(3000));
        });
    ASSERT_EQ(done, true);
    ASSERT_FALSE(pageURLs.isEmpty());
    // The first address is the print page itself. Another one, even of the application's own
    // scheme, would mean that the page had been navigated away.
    for (const QUrl& url : pageURLs)
        EXPECT_TRUE(LWIsOwnPageURL(url) && url == pageURLs.first()) << url.toString().toStdString();
    EXPECT_TRUE(opened.isEmpty()) << opened.value(0).toString().toStdString();
    QStringList after;
    for (const auto& shown : document->deck()->cards()) {
        // The cast relies on the deck holding study cards alone, as it was filled above; a topic
        // card in the list would make it invalid.
        const auto& study = static_cast<const LWStudyCard&>(*shown);
        after << study.top().value_or(QString()) << study.bottom().value_or(QString());
    }
    EXPECT_EQ(after, before);
    const std::optional<QString> text = runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), output, QStringLiteral("-") });
    if (!text)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (const char* expected : { "Capital of France", "Capital of Spain", "Rome", "Lisbon" })
        EXPECT_TRUE(text->contains(QString::fromUtf8(expected))) << expected << "\n" << text->toStdString();
    EXPECT_FALSE(text->contains(LWHostileDeck::kAttackerText)) << text->toStdString();
}

TEST_F(LWDeckPrintControllerTest, LectureNotesArePortraitWithHeadings)
{
    const QString output = dir.filePath(QStringLiteral("Notes.pdf"));
    const std::optional<bool> done = run([&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
        printer.saveAsLectureNotesPDFtoURL(output, std::nullopt, std::move(completion));
    });
    ASSERT_EQ(done, true);
    const std::optional<QString> text = runTool(QStringLiteral("pdftotext"), { output, QStringLiteral("-") });
    if (!text)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    EXPECT_TRUE(text->contains(QStringLiteral("Irregular verbs")));
    // The card inside the topic must come before the card that follows the topic in the deck.
    EXPECT_LT(text->indexOf(QStringLiteral("to go")), text->indexOf(QStringLiteral("to be")));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"))
                                             .match(*runTool(QStringLiteral("pdfinfo"), { output }));
    ASSERT_TRUE(size.hasMatch());
    // A width below the height means portrait, unlike the card pages, which are landscape.
    EXPECT_LT(size.captured(1).toDouble(), size.captured(2).toDouble());
}

TEST_F(LWDeckPrintControllerTest, APageThatNeverAnswersStillEndsTheJob)
{
    // Without the page's script nothing answers the request to fit the cards: the PDF is saved as it
    // is once the time limit has passed, and the job ends.
    const QString output = dir.filePath(QStringLiteral("Silent.pdf"));
    const std::optional<bool> done = run(
        [&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
            printer.saveAsPDFtoURL(output, std::nullopt, std::move(completion));
        },
        [](LWDeckPrintController& printer) {
            // An empty list of scripts makes the page load without the code that would answer.
            printer.setPageScriptResourcePaths({});
            printer.setTimeLimit(std::chrono::milliseconds(500));
        });
    // Running into the time limit is not a failure: the job still reports success.
    EXPECT_EQ(done, true);
    EXPECT_TRUE(QFileInfo(output).size() > 0);
}

TEST_F(LWDeckPrintControllerTest, APrintoutWhosePageNeverAnswersIsAskedAboutAndPreviewed)
{
    // The page never reports whether the cards fit: after the time limit the user is asked as for
    // cards that do not fit, and Preview opens the printout as a PDF.
    QWidget window;
    QList<QUrl> opened;
    const std::optional<bool> done = run(
        [&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
            // This call returns before the question is shown. The rest of the job function plays
            // the user, and the completion may come while it runs or later in run()'s own wait.
            printer.printWhenReadyRunModalIn(&window, std::move(completion));
            QMessageBox* question = nullptr;
            // The question is looked for among the window's children, since it is made with the
            // window passed above as its parent.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
                question = boxes.isEmpty() ? nullptr : boxes.first();
                return question != nullptr;
            }, 60000));
            // The button is recognised by its localized text, so the test works in whatever
            // language the bundle's strings are in.
            const QString preview = LWMainBundleLocalizedString(QStringLiteral("PrintCardsDidNotFitPreviewButton"));
            for (QAbstractButton* button : question->buttons()) {
                if (button->text() == preview) {
                    button->click();
                    break;
                }
            }
        },
        [&](LWDeckPrintController& printer) {
            printer.setPageScriptResourcePaths({});
            printer.setTimeLimit(std::chrono::milliseconds(500));
            // The opener is replaced so that no viewer starts and the address of the preview can
            // be checked.
            printer.setURLOpener([&](const QUrl& url) { opened.append(url); });
        });
    EXPECT_EQ(done, true);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().isLocalFile());
    // By now the controller that made the preview has been destroyed, so the file has to outlive
    // it; a viewer would still be reading it.
    EXPECT_GT(QFileInfo(opened.first().toLocalFile()).size(), 0);
}

TEST_F(LWDeckPrintControllerTest, PrintsWhatTheUserChoseAndNothingWhenCancelled)
{
    // The user's choice in the print dialog: a PDF file as the printer, or Cancel. Every card fits its
    // box, the one with a picture too, so the dialog comes without the question about cards that do not.
    for (const bool accept : { true, false }) {
        const QString output = dir.filePath(accept ? QStringLiteral("Printed.pdf") : QStringLiteral("Cancelled.pdf"));
        QWidget window;
        int asked = 0;
        const std::optional<bool> done = run(
            [&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
                printer.printWhenReadyRunModalIn(&window, std::move(completion));
            },
            [&](LWDeckPrintController& printer) {
                // The runner stands in for the print dialog: it gets the printer to set up and
                // reports the choice through answer.
                printer.setPrintDialogRunner([&](QPrinter* chosen, QWidget* parent, std::function<void(bool)> answer) {
                    asked++;
                    EXPECT_EQ(parent, &window);
                    // The printer arrives already set to landscape, so that is what the dialog
                    // would offer at first.
                    EXPECT_EQ(chosen->pageLayout().orientation(), QPageLayout::Landscape);
                    chosen->setOutputFormat(QPrinter::PdfFormat);
                    // The file is set for Cancel as well. If the job went on printing after a
                    // cancel, the file would exist and the check below would see it.
                    chosen->setOutputFileName(output);
                    answer(accept);
                });
            });
        EXPECT_EQ(asked, 1);
        // Cancel ends the job with false and not without an answer, so the expected result equals
        // the choice made.
        ASSERT_EQ(done, accept);
        if (!accept) {
            EXPECT_FALSE(QFileInfo::exists(output));
            continue;
        }
        const std::optional<QString> info = runTool(QStringLiteral("pdfinfo"), { output });
        if (!info)
            GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
        // The three cards: one page of questions, one of answers.
        EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info->toStdString();
    }
}

// The words of a PDF's first page with their boxes in points (pdftotext -bbox), or nothing when
// poppler-utils are missing.
struct PDFWord {
    QString text;
    // The origin is the top left corner of the page and y grows downwards, so a smaller bottom
    // value is higher on the page.
    QRectF box;
};
std::optional<QList<PDFWord>> wordsOfPage(const QString& pdf, int page)
{
    // The same number as first and last page limits the output to that page. Pages count from 1.
    const std::optional<QString> html = runTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
            pdf, QStringLiteral("-") });
    if (!html)
        return std::nullopt;
    // The text is taken as it stands in the output, with entities not decoded, which is enough for
    // the plain words searched for here. A page without words gives an empty list, not a missing
    // one.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<PDFWord> result;
    for (const QRegularExpressionMatch& match : word.globalMatch(*html)) {
        const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
        result.append({ match.captured(5), QRectF(topLeft, bottomRight) });
    }
    return result;
}

// The columns of page `page` rendered at 36 pixels an inch that hold anything darker than white,
// as a fraction of the page's width: first and last.
std::optional<std::pair<double, double>> inkedColumns(const QString& pdf, int page, const QString& folder)
{
    // With -singlefile the tool adds just ".png" to this prefix and no page number. A second call
    // with the same folder therefore overwrites the first picture.
    const QString prefix = QDir(folder).filePath(QStringLiteral("page"));
    if (!runTool(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
            QString::number(page), pdf, prefix }))
        return std::nullopt;
    const QImage image(prefix + QStringLiteral(".png"));
    if (image.isNull())
        return std::nullopt;
    // Start values outside the picture let the first dark pixel replace both. On a blank page they
    // stay, and the result is 1.0 and 0.0, with first behind last.
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The limit of 240 out of 255 leaves out the faintest shades, such as light edge
            // smoothing, which would widen the range.
            if (qGray(image.pixel(x, y)) < 240) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    // Adding one gives the right edge of the last column and not its left one. A Letter page is
    // 306 pixels wide at this resolution, so ink in column 305 gives 306/306, which is 1.0.
    return std::pair(double(first) / image.width(), double(last + 1) / image.width());
}

TEST_F(LWDeckPrintControllerTest, PrintingToAFileWritesTheCardsAsTextFittedToThePage)
{
    // Seventeen cards printed into a PDF file through the print dialog, on Letter paper in
    // portrait: the file holds the cards as text (no page pictures), is small, and the grid fills the
    // printable width of the chosen paper without running over its edge.
    LWCardList cards;
    for (int i = 1; i <= 17; ++i)
        cards.append(card(QStringLiteral("question%1").arg(i), QStringLiteral("answer%1").arg(i), 0));
    document->deck()->setCards(cards);
    const QString output = dir.filePath(QStringLiteral("Seventeen.pdf"));
    QWidget window;
    bool progressShown = false;
    QElapsedTimer clock;
    clock.start();
    const std::optional<bool> done = run(
        [&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
            printer.printWhenReadyRunModalIn(&window, [&, completion](bool success) {
                completion(success);
            });
        },
        [&](LWDeckPrintController& printer) {
            printer.setPrintDialogRunner([&](QPrinter* chosen, QWidget*, std::function<void(bool)> answer) {
                chosen->setOutputFormat(QPrinter::PdfFormat);
                chosen->setOutputFileName(output);
                // Paper and orientation are changed after the printer was handed over, so the job
                // has to lay out the cards from the printer as it is once the dialog is answered.
                chosen->setPageSize(QPageSize(QPageSize::Letter));
                chosen->setPageOrientation(QPageLayout::Portrait);
                answer(true);
                // The look at the progress window waits for the next turn of the event loop, after
                // answer has returned. With the window as context, the call is dropped if the
                // window is gone by then.
                QTimer::singleShot(0, &window, [&] {
                    for (QProgressDialog* progress : window.findChildren<QProgressDialog*>())
                        progressShown = progressShown || progress->isVisible();
                });
            });
        });
    // The time is printed for information and not checked, as it depends on the machine.
    std::cout << "Printed 17 cards to a PDF file in " << clock.elapsed() << " ms\n";
    ASSERT_EQ(done, true);
    EXPECT_TRUE(progressShown);
    EXPECT_LT(QFileInfo(output).size(), 300 * 1024);
    const std::optional<QString> text = runTool(QStringLiteral("pdftotext"), { output, QStringLiteral("-") });
    if (!text)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (int i = 1; i <= 17; ++i) {
        // The line end after the number matters: without it "question1" would also be found in
        // "question10" to "question17".
        EXPECT_TRUE(text->contains(QStringLiteral("question%1\n").arg(i))) << i;
        EXPECT_TRUE(text->contains(QStringLiteral("answer%1\n").arg(i))) << i;
    }
    const QString info = *runTool(QStringLiteral("pdfinfo"), { output });
    // Seventeen cards at four a page need five sheets, each with a front and a back, and no cover:
    // 10 pages.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+10\\b")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792")))) << info.toStdString();
    // Two lines are just the headings of the list, so this means no pictures at all.
    EXPECT_TRUE(runTool(QStringLiteral("pdfimages"), { QStringLiteral("-list"), output })
                    ->split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                    .size()
        <= 2);
    // The dashed card borders run from the left margin to the right one (32 points of 612).
    const std::optional<std::pair<double, double>> inked = inkedColumns(output, 1, dir.path());
    ASSERT_TRUE(inked);
    const double margin = 32.0 / 612.0;
    // The margin is about 0.052 of the width. The tolerance of 0.015 is about 9 points, or between
    // four and five pixels of the rendered page.
    EXPECT_NEAR(inked->first, margin, 0.015);
    EXPECT_NEAR(inked->second, 1.0 - margin, 0.015);
}

TEST_F(LWDeckPrintControllerTest, CancelInTheProgressWindowStopsThePrintout)
{
    const QString output = dir.filePath(QStringLiteral("Stopped.pdf"));
    QWidget window;
    const std::optional<bool> done = run(
        [&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
            printer.printWhenReadyRunModalIn(&window, std::move(completion));
        },
        [&](LWDeckPrintController& printer) {
            printer.setPrintDialogRunner([&](QPrinter* chosen, QWidget*, std::function<void(bool)> answer) {
                chosen->setOutputFormat(QPrinter::PdfFormat);
                chosen->setOutputFileName(output);
                answer(true);
                // The progress window has to be visible by the time answer returns. The click then
                // comes from inside the dialog runner, before the event loop has turned again.
                auto* progress = window.findChild<QProgressDialog*>();
                ASSERT_TRUE(progress && progress->isVisible());
                auto* cancel = progress->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                cancel->click();
            });
        });
    EXPECT_EQ(done, false);
    // What the page was still writing never reaches the printer.
    QTest::qWait(3000);
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST_F(LWDeckPrintControllerTest, APrintoutThatCannotBeMadeIsSaidWithItsCause)
{
    // The chosen file lies in a folder that does not exist: the user is told, and the job ends after it.
    const QString output = dir.filePath(QStringLiteral("missing/folder/Printed.pdf"));
    QWidget window;
    QString shownText;
    const std::optional<bool> done = run(
        [&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
            printer.printWhenReadyRunModalIn(&window, std::move(completion));
            // The alert appears while the job is still open. It has to be found and closed here,
            // since nobody else answers it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<QMessageBox*>() != nullptr; }, 60000));
            auto* alert = window.findChild<QMessageBox*>();
            EXPECT_EQ(alert->objectName(), "LWDeckPrintFailedAlert");
            shownText = alert->text() + QLatin1Char('\n') + alert->informativeText();
            // The progress window may still exist as an object, but it must be hidden by the time
            // the alert is up.
            EXPECT_FALSE(window.findChild<QProgressDialog*>() && window.findChild<QProgressDialog*>()->isVisible());
            alert->buttons().first()->click();
        },
        [&](LWDeckPrintController& printer) {
            printer.setPrintDialogRunner([&](QPrinter* chosen, QWidget*, std::function<void(bool)> answer) {
                chosen->setOutputFormat(QPrinter::PdfFormat);
                chosen->setOutputFileName(output);
                answer(true);
            });
        });
    EXPECT_EQ(done, false);
    EXPECT_TRUE(shownText.contains(QStringLiteral("could not be printed"))) << shownText.toStdString();
    // The cause may be given as the file's name or as the system's message, so either one is
    // accepted.
    EXPECT_TRUE(shownText.contains(QStringLiteral("Printed.pdf")) || shownText.contains(QStringLiteral("No such file")))
        << "the cause is named: " << shownText.toStdString();
}

TEST_F(LWDeckPrintControllerTest, PDFCardTextsAreSizedToTheirCards)
{
    // A word alone fills its card with large text; a text too long for any readable size stays at
    // the smallest readable size and stays inside its card.
    QString longText;
    // Eight characters 400 times make 3200 characters, far more than a card can show at a readable
    // size.
    for (int i = 0; i < 400; ++i)
        longText += QStringLiteral("lengthy ");
    document->deck()->setCards({ card(QStringLiteral("Hund"), QStringLiteral("dog"), 0), card(longText, QStringLiteral("x"), 0) });
    const QString output = dir.filePath(QStringLiteral("Sized.pdf"));
    const std::optional<bool> done = run([&](LWDeckPrintController& printer, LWDeckPrintController::Completion completion) {
        printer.saveAsPDFtoURL(output, std::nullopt, std::move(completion));
    });
    ASSERT_EQ(done, true);
    const std::optional<QList<PDFWord>> words = wordsOfPage(output, 2); // after the cover
    if (!words)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    std::optional<QRectF> label;
    std::optional<QRectF> alone;
    QList<QRectF> lengthy;
    for (const PDFWord& word : *words) {
        // Both cards of the page have a "Question" label; the first is enough, as it serves as the
        // measure for the other heights.
        if (word.text == QLatin1String("Question") && !label)
            label = word.box;
        else if (word.text == QLatin1String("Hund"))
            alone = word.box;
        else if (word.text == QLatin1String("lengthy"))
            lengthy.append(word.box);
    }
    ASSERT_TRUE(label && alone && !lengthy.isEmpty());
    // Text heights in points: the label is 8 points; a word alone is large; the long text is at the
    // smallest readable size (9 points), not smaller.
    EXPECT_GT(alone->height(), 2.5 * label->height());
    for (const QRectF& box : lengthy) {
        // Nine points against eight is a ratio of 1.125, which lies between the two limits; these
        // correspond to about 8.4 and 12 points.
        EXPECT_GE(box.height(), 1.05 * label->height());
        EXPECT_LT(box.height(), 1.5 * label->height());
    }
    // Both cards are in the top row of an A4 landscape page (842 by 595 points): the word alone
    // in the left card, the long text in the right one, each inside its half of the page and above
    // the middle.
    const double middle = 842.0 / 2;
    EXPECT_LT(alone->right(), middle);
    EXPECT_GT(alone->left(), 32);
    for (const QRectF& box : lengthy) {
        EXPECT_GT(box.left(), middle);
        EXPECT_LT(box.right(), 842 - 32);
        // The middle of the height is 297.5 points. Text running out of its box downwards would
        // cross it into the lower row.
        EXPECT_LT(box.bottom(), 595.0 / 2);
    }
}

TEST(LWPrinterOutput, ThePrintDialogsChoicesBecomeCupsOptions)
{
    // The names and values CUPS knows (as its lp command takes them); the dialog's own options come
    // first and win, except its page ranges and orientation, which the PDF applied already.
    struct Case {
        // The values are the number of copies, collation, two-sided mode, printing without colour,
        // and the dialog's own options as a flat list of names and values in turn.
        LWPrinterOutput::Choices choices;
        QStringList expected;
    };
    // One copy yields neither "copies" nor "collate". In the third case the page range and
    // orientation go together with their values, and the dialog's "one-sided" stands against the
    // short-side mode, without a second "sides". Automatic two-sided mode adds nothing and leaves
    // the choice to the printer's own setting, so the last list is empty.
    const Case cases[] = {
        { { 1, true, QPrinter::DuplexNone, false, {} }, { "sides", "one-sided" } },
        { { 3, false, QPrinter::DuplexLongSide, true, {} },
            { "copies", "3", "collate", "false", "sides", "two-sided-long-edge", "print-color-mode", "monochrome" } },
        { { 2, true, QPrinter::DuplexShortSide, false, { "page-ranges", "3-4", "number-up", "2", "landscape", "true", "sides", "one-sided" } },
            { "number-up", "2", "sides", "one-sided", "copies", "2", "collate", "true" } },
        { { 1, true, QPrinter::DuplexAuto, false, {} }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LWPrinterOutput::cupsOptions(c.choices), c.expected) << c.expected.join(' ').toStdString();
}

// The input is judged by its contents and its existence, and a refused input must not leave an
// output file behind.
TEST(LWDeckPrintController, WritesOnlyPDFs)
{
    QTemporaryDir dir;
    const QString notPDF = dir.filePath(QStringLiteral("a.txt"));
    QFile file(notPDF);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closing writes the buffered text to disk, so that the call below reads the full file.
    file.close();
    EXPECT_FALSE(LWDeckPrintController::compressPDFatURL(notPDF, dir.filePath(QStringLiteral("b.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b.pdf"))));
    // Here the input is missing while the target already exists; the existing target must not make
    // the call count as a success.
    EXPECT_FALSE(LWDeckPrintController::compressPDFatURL(dir.filePath(QStringLiteral("missing.pdf")), notPDF));
}
