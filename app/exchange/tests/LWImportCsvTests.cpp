// The delimited-text import: the sheet's guesses and preview over files, the card sides it makes, and
// the whole import in a deck window (one undoable insertion after the selection, one activity at a
// time); the tab-separated export's bytes and their way back through the import.

#include "LWDeckWindowExchangeFixture.h"
#include "ImportCsvSheetController.h"
#include "LWDeckWindowMenuValidation.h"
#include "LWCsvParserWrapper.h"
#include "LWDelimitedTextReader.h"
#include "LWExchangePanels.h"
#include "LWExportCardsAsTSVFileActivity.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWImportCardsFromCSVActivity.h"
#include "LWSendCopyShareMenuDelegate.h"
#include "LWSharingServices.h"
#include "TestImages.h"
#include "LWTableOfContentsViewController.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QLabel>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <atomic>
#include <new>

namespace {

using Sheet = ImportCsvSheetController;

// Waits until the sheet has read its file (on its worker).
// The wait is for correctness, not speed: a 100 MiB file on a busy machine may take a while.
bool waitForReading(const ImportCsvSheetController& sheet, int timeoutMs = 20000)
{
    // Gives back false on a timeout instead of failing by itself, so each caller chooses between
    // EXPECT and ASSERT. A sheet that has already read its file returns at once.
    return QTest::qWaitFor([&sheet] { return !sheet.isLoading(); }, timeoutMs);
}

// A sheet over the file, started (as when it is shown) on a parent window, so that it can end, and
// its file read.
struct OpenSheet {
    explicit OpenSheet(const QString& path)
        : sheet(path)
    {
        // Setting the parent is what starts the reading. Qt::Dialog is passed along because
        // setParent without flags would turn the dialog into a plain child widget.
        sheet.window()->setParent(&parent, Qt::Dialog);
        EXPECT_TRUE(waitForReading(sheet));
    }
    // Declared before the sheet, so the sheet is destroyed first and the parent does not delete
    // the sheet's window under it.
    QWidget parent;
    Sheet sheet;
};

// Joins each row as number, question, answer and ignored text with bars, so that a whole preview
// compares as one list. A row without surplus fields ends in a bar.
QStringList rowTexts(const Sheet& sheet)
{
    QStringList rows;
    for (const ImportedCard& row : sheet.importedCards())
        rows << QStringList { row.number, row.question, row.answer, row.ignored }.join(QLatin1Char('|'));
    return rows;
}

// The last line ends in a line feed too, so `count` lines must give `count` records and no empty
// one behind them.
QString repeatedLines(const QString& line, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += line + QLatin1Char('\n');
    return text;
}

} // namespace

// The guess is checked through the opened sheet, so that the buttons are seen to follow it.
TEST(ImportCsvSheet, GuessesTheDelimiterByTheRowsWithQuestionAndAnswer)
{
    CsvFiles files;
    // The numbers beside the cases count the rows that split into a question and an answer by
    // comma, semicolon and tab, in that order. The comma loses a tie: (5, 5, 0) gives Semicolon
    // and (5, 0, 5) gives Tab. The fourth case has 3 + 1 + 1 = 5 rows for the comma against 3 and
    // 1, so Comma wins there. When nothing splits, or the file is empty, Tab remains.
    const struct {
        QString text;
        Sheet::Delimiter expected;
    } cases[] = {
        { QStringLiteral("just one field\nand another\n"), Sheet::Delimiter::Tab }, // (0, 0, 0)
        { repeatedLines(QStringLiteral("q,a;x"), 5), Sheet::Delimiter::Semicolon }, // (5, 5, 0)
        { repeatedLines(QStringLiteral("q,a\tx"), 5), Sheet::Delimiter::Tab }, // (5, 0, 5)
        { repeatedLines(QStringLiteral("q,a;x"), 3) + QStringLiteral("q,a\tx\nq,a\n"), Sheet::Delimiter::Comma },
        { repeatedLines(QStringLiteral("q; a ;x"), 2) + QStringLiteral("q,  \n"), Sheet::Delimiter::Semicolon },
        { QString(), Sheet::Delimiter::Tab },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        OpenSheet open(files.write(c.text));
        EXPECT_EQ(open.sheet.delimiter(), c.expected);
        // A semicolon case needs both of these buttons unchecked.
        EXPECT_TRUE(open.sheet.tabButton()->isChecked() == (c.expected == Sheet::Delimiter::Tab));
        EXPECT_TRUE(open.sheet.commaButton()->isChecked() == (c.expected == Sheet::Delimiter::Comma));
    }
}

TEST(ImportCsvSheet, PreviewRowsAndCardSides)
{
    CsvFiles files;
    // Four records on five lines: the quoted field of the second holds a line break, and its
    // doubled quotation marks each mean a single one.
    OpenSheet open(files.write(QStringLiteral("q1,a1,x,y\n\"two\nlines\",\"say \"\"hi\"\"\"\nonly\n<u>1 < 2</u>,a&b\n")));
    Sheet& sheet = open.sheet;
    // The closing u tag in the last record does not switch the removal on, whereas a closing b tag
    // does in the next test.
    EXPECT_FALSE(sheet.doRemoveHtmlFormatting());
    // Fields from the third on are joined with a blank in the ignored column, so x and y become "x
    // y"; a missing answer is left empty.
    EXPECT_EQ(rowTexts(sheet),
        QStringList({ "1.|q1|a1|x y", "2.|two\nlines|say \"hi\"|", "3.|only||", "4.|<u>1 < 2</u>|a&b|" }));
    EXPECT_EQ(sheet.importWarningTextField()->text(), QString());
    // The sides are HTML made from plain text: a line feed gets a br element in front of it, and
    // quotation marks, ampersands and angle brackets become entities, so markup typed in the file
    // shows as text. The ignored column is not imported.
    EXPECT_EQ(sheet.getCardsToImport(),
        QList<ImportedCardSides>({ { "q1", "a1" }, { "two<br />\nlines", "say &quot;hi&quot;" }, { "only", "" },
            { "&lt;u&gt;1 &lt; 2&lt;/u&gt;", "a&amp;b" } }));

    // The delimiter changed by the user: the preview follows (here: a closing quote followed by a
    // comma is no tab-separated text), the guess is not repeated.
    sheet.delimiterChanged(sheet.tabButton());
    // Checked without a wait: a new delimiter remakes the preview before the call returns, while a
    // new encoding has to be waited for.
    EXPECT_TRUE(sheet.importedCards().isEmpty());
    EXPECT_TRUE(sheet.importWarningTextField()->text().contains(QStringLiteral("record 2")));
    sheet.delimiterChanged(sheet.commaButton());
    EXPECT_EQ(sheet.importedCards().first().question, QStringLiteral("q1"));
}

TEST(ImportCsvSheet, HtmlIsRemovedWhenLowerCaseClosingTagsShowIt)
{
    CsvFiles files;
    // The line holds two ways of writing br, a list, and named as well as numeric entities.
    const QString html = QStringLiteral(
        "<div>one</div><div>two<br>three<BR />four</div>\t<ul><li>a</li></ul>&amp; &#x41;&lt;\n");
    OpenSheet on(files.write(html));
    EXPECT_TRUE(on.sheet.doRemoveHtmlFormatting());
    EXPECT_TRUE(on.sheet.removeHtmlButton()->isChecked());
    // Closing div and li tags and each br become a line feed, the other tags vanish, and the
    // entities are decoded: hexadecimal 41 is the letter A.
    EXPECT_EQ(rowTexts(on.sheet), QStringList({ "1.|one\ntwo\nthree\nfour\n|a\n& A<|" }));

    // Upper-case closing tags do not switch it on, but are removed when it is on.
    OpenSheet upper(files.write(QStringLiteral("<DIV>x</DIV>,\"y\r\nz\"\n")));
    EXPECT_FALSE(upper.sheet.doRemoveHtmlFormatting());
    EXPECT_EQ(upper.sheet.importedCards().first().question, QStringLiteral("<DIV>x</DIV>"));
    // setChecked emits no clicked signal, so the handler is called by hand afterwards.
    upper.sheet.removeHtmlButton()->setChecked(true);
    upper.sheet.removeHmtlChanged();
    // With the removal on, line breaks of the source text are dropped: y, carriage return, line
    // feed, z gives "yz". The closing div still adds a line feed after x.
    EXPECT_EQ(rowTexts(upper.sheet), QStringList({ "1.|x\n|yz|" }));

    // Only the first 10240 characters (as the user sees them) are looked at.
    const QString late = QString(10240, QLatin1Char('a')) + QStringLiteral(",</b>\n");
    // The letters alone fill the part that is looked at, so the closing tag behind them goes
    // unseen.
    EXPECT_FALSE(OpenSheet(files.write(late)).sheet.doRemoveHtmlFormatting());
    QString graphemes;
    // Each e with its combining accent is two UTF-16 units but one visible character. 10236 of
    // them plus the four characters of the closing b tag make exactly 10240, so the tag is just
    // inside; counted in units it would lie far outside.
    for (int i = 0; i < 10236; ++i)
        graphemes += QStringLiteral("e\u0301");
    EXPECT_TRUE(OpenSheet(files.write(graphemes + QStringLiteral("</b>,x\n"))).sheet.doRemoveHtmlFormatting());
}

TEST(ImportCsvSheet, TheRowLimitWarnsOnlyWhenRowsAreLeftOut)
{
    CsvFiles files;
    // Both sides of the limit: exactly 1000 lines fill it without a warning, the line feed at the
    // end not counting as one more row, while 1001 lines show the first 1000 and warn.
    const struct {
        int lines;
        bool warned;
    } cases[] = { { 999, false }, { 1000, false }, { 1001, true } };
    for (const auto& c : cases) {
        OpenSheet open(files.write(repeatedLines(QStringLiteral("q\ta"), c.lines)));
        EXPECT_EQ(open.sheet.importedCards().size(), std::min(c.lines, 1000));
        EXPECT_EQ(open.sheet.importWarningTextField()->text(),
            c.warned ? QStringLiteral("Only the first 1000 cards will be imported.") : QString())
            << c.lines;
    }
}

TEST(ImportCsvSheet, SaysWhatIsWrongInsteadOfAnEmptyPreview)
{
    CsvFiles files;
    // A quote out of place: the record is named; another quote character reads it.
    OpenSheet stray(files.write(QStringLiteral("a,b\nit's,\"x\"y\n")));
    // A record that cannot be read empties the whole preview; the good first record is not shown
    // alone.
    EXPECT_TRUE(stray.sheet.importedCards().isEmpty());
    EXPECT_TRUE(stray.sheet.importWarningTextField()->text().contains(QStringLiteral("record 2")));
    // With quoting off, quotation marks are ordinary characters and stay in the answer.
    stray.sheet.notQuotedButton()->setChecked(true);
    stray.sheet.quoteSymbolChanged(stray.sheet.notQuotedButton());
    // The comma is chosen explicitly, so that the expected rows do not depend on the guess made
    // for a file that could not be read.
    stray.sheet.delimiterChanged(stray.sheet.commaButton());
    EXPECT_EQ(rowTexts(stray.sheet), QStringList({ "1.|a|b|", "2.|it's|\"x\"y|" }));
    EXPECT_EQ(stray.sheet.importWarningTextField()->text(), QString());

    // A file that is not there.
    OpenSheet missing(files.folder() + QStringLiteral("/missing.csv"));
    // A file that cannot be opened ends the loading as well, otherwise the wait in OpenSheet would
    // time out.
    EXPECT_TRUE(missing.sheet.importedCards().isEmpty());
    EXPECT_TRUE(missing.sheet.importWarningTextField()->text().startsWith(QStringLiteral("The file cannot be read")));
}

// A preview that cannot read the file leaves nothing to import: Import is off while the message
// stands, and on again once a choice reads the file.
TEST(ImportCsvSheet, ImportIsOffWhileThePreviewHoldsAnError)
{
    CsvFiles files;
    OpenSheet stray(files.write(QStringLiteral("a,b\nit's,\"x\"y\n")));
    QList<int> ended;
    // Collects the end codes; as long as the list is empty, the sheet has not ended.
    QObject::connect(&stray.sheet, &Sheet::sheetEnded, [&ended](int code) { ended << code; });
    const QString message = stray.sheet.importWarningTextField()->text();
    EXPECT_TRUE(message.contains(QStringLiteral("record 2 has a quotation mark out of place"))) << message.toStdString();
    EXPECT_FALSE(stray.sheet.importButton()->isEnabled());
    // Called directly, past the disabled button, to show that the method itself refuses to end the
    // sheet without rows.
    stray.sheet.importCards();
    EXPECT_TRUE(ended.isEmpty()) << "nothing to import ends nothing";
    EXPECT_EQ(stray.sheet.importWarningTextField()->text(), message) << "the message stays";

    stray.sheet.notQuotedButton()->setChecked(true);
    stray.sheet.quoteSymbolChanged(stray.sheet.notQuotedButton());
    EXPECT_TRUE(stray.sheet.importButton()->isEnabled());
    // Going back to double quotes brings the error back, so the button has to follow each new
    // preview and not just the first success.
    stray.sheet.doubleQuoteButton()->setChecked(true);
    stray.sheet.quoteSymbolChanged(stray.sheet.doubleQuoteButton());
    EXPECT_FALSE(stray.sheet.importButton()->isEnabled());

    OpenSheet missing(files.folder() + QStringLiteral("/missing.csv"));
    EXPECT_FALSE(missing.sheet.importButton()->isEnabled());
    OpenSheet fine(files.write(QStringLiteral("q\ta\n")));
    EXPECT_TRUE(fine.sheet.importButton()->isEnabled());
}

// 100 MiB of tabs (under the size limit) was one record of 100 million fields: 5 GB, then the end
// of the application, all on the main thread. It is read on the worker and refused by its fields.
TEST(ImportCsvSheet, AFileOfTabsIsReadOnTheWorkerAndRefusedByItsFields)
{
    CsvFiles files;
    // The file has exactly the maximum size, so it is the number of fields and not the size that
    // gets it refused.
    const QString path = files.write(QByteArray(Sheet::kMaximumFileSize, '\t'));
    // Set up by hand, because OpenSheet waits in its constructor and the loading state could not
    // be seen.
    QWidget parent;
    Sheet sheet(path);
    sheet.window()->setParent(&parent, Qt::Dialog);
    EXPECT_TRUE(sheet.isLoading()) << "the window is back before the file is read";
    EXPECT_FALSE(sheet.importButton()->isEnabled());
    // The file is far larger than those of the other tests, so the limit is 120 seconds instead of
    // the usual 20.
    ASSERT_TRUE(waitForReading(sheet, 120000));
    EXPECT_TRUE(sheet.importedCards().isEmpty());
    // Without a line feed the whole file is record 1, and the reading gives up once that record
    // passes 1000 fields.
    EXPECT_TRUE(sheet.importWarningTextField()->text().contains(QStringLiteral("record 1 has more than 1000 fields")))
        << sheet.importWarningTextField()->text().toStdString();
    EXPECT_FALSE(sheet.importButton()->isEnabled());
}

// A hook on the worker first holds the reading open so that it can be cancelled, then makes it run
// out of memory.
TEST(ImportCsvSheet, CancelStopsTheReadingAndAFailedAllocationIsReported)
{
    CsvFiles files;
    const QString path = files.write(QStringLiteral("q\ta\n"));

    // Cancelled while the worker reads: the sheet ends at once, and the worker stops.
    std::atomic<bool> started = false;
    // Atomic like `started`, since the worker writes both flags while the test's thread polls
    // them.
    std::atomic<bool> sawCancel = false;
    Sheet::setReadingHookForTesting([&](const std::function<bool()>& isCancelled) {
        started = true;
        // Polls at most 2000 times with 5 ms between, about 10 seconds, so a cancel that never
        // arrives ends the loop and fails the test instead of blocking the worker for good.
        for (int i = 0; i < 2000 && !isCancelled(); ++i)
            QThread::msleep(5);
        // Asked once more after the loop, which can also end by its count.
        sawCancel = isCancelled();
    });
    {
        // The block ends the first sheet before another hook is installed.
        QWidget parent;
        Sheet sheet(path);
        QList<int> ended;
        QObject::connect(&sheet, &Sheet::sheetEnded, [&ended](int code) { ended << code; });
        sheet.window()->setParent(&parent, Qt::Dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 20000));
        EXPECT_TRUE(sheet.isLoading());
        EXPECT_FALSE(sheet.progressBar()->isHidden());
        sheet.cancelImporting();
        // The code 0 is there as soon as cancelImporting returns; the sheet does not wait for its
        // worker.
        EXPECT_EQ(ended, QList<int> { 0 });
        // The worker notices the cancel a little later, at its next poll, so this needs a wait of
        // its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sawCancel.load(); }, 20000));
    }

    // An allocation that fails on the worker is said in the sheet; the process goes on.
    Sheet::setReadingHookForTesting([](const std::function<bool()>&) { throw std::bad_alloc(); });
    {
        // The exception is thrown on the worker, and OpenSheet's wait still ends, so a failed
        // allocation also finishes the loading.
        OpenSheet failing(path);
        EXPECT_TRUE(failing.sheet.importWarningTextField()->text().contains(QStringLiteral("not enough memory")))
            << failing.sheet.importWarningTextField()->text().toStdString();
        EXPECT_FALSE(failing.sheet.importButton()->isEnabled());
    }
    // The hook is static and applies to each sheet opened later, so it is cleared here; the last
    // sheet then shows that reading works again after the failure.
    Sheet::setReadingHookForTesting({});
    OpenSheet after(path);
    EXPECT_EQ(rowTexts(after.sheet), QStringList { "1.|q|a|" });
}

TEST(ImportCsvSheet, TheEncodingIsGuessedAndCanBeChosen)
{
    CsvFiles files;
    const QString text = QStringLiteral("Café;crème brûlée – 5 €\nFrançois;Grüße\n");
    QStringEncoder windows("windows-1252");
    // In this encoding the accented e is the single byte E9. A semicolon follows it, which cannot
    // continue a UTF-8 sequence, so the bytes are not valid UTF-8.
    OpenSheet open(files.write(QByteArray(windows.encode(text))));
    Sheet& sheet = open.sheet;
    // Compared in lower case, as the sheet keeps its own spelling of the name; the popup shows it
    // in capitals.
    EXPECT_EQ(sheet.encoding().toLower(), QStringLiteral("windows-1252"));
    EXPECT_EQ(sheet.encodingPopup()->currentText(), QStringLiteral("WINDOWS-1252"));
    EXPECT_EQ(sheet.delimiter(), Sheet::Delimiter::Semicolon);
    EXPECT_EQ(rowTexts(sheet), QStringList({ "1.|Café|crème brûlée – 5 €|", "2.|François|Grüße|" }));

    // UTF-8 chosen by the user: kept, the undecodable bytes replaced and said so.
    sheet.encodingPopup()->setCurrentText(QStringLiteral("UTF-8"));
    // Changing the popup's text is not enough here: this call has the file read again on the
    // worker, hence the wait that follows.
    sheet.encodingChanged();
    ASSERT_TRUE(waitForReading(sheet));
    EXPECT_EQ(sheet.encoding(), QStringLiteral("UTF-8"));
    // The lone byte E9 turns into the replacement character, while the semicolon behind it
    // survives and still separates the fields.
    EXPECT_EQ(sheet.importedCards().first().question, QStringLiteral("Caf\uFFFD"));
    EXPECT_TRUE(sheet.importWarningTextField()->text().contains(QStringLiteral("UTF-8")));
    EXPECT_EQ(sheet.delimiter(), Sheet::Delimiter::Semicolon);

    // An accented UTF-8 file with a byte-order mark, in UTF-16 too.
    OpenSheet bom(files.write(QByteArray("\xEF\xBB\xBF") + text.toUtf8()));
    // An exact comparison, so a byte-order mark left in front of the first field would be noticed.
    EXPECT_EQ(bom.sheet.importedCards().first().question, QStringLiteral("Café"));
    QStringEncoder utf16("UTF-16LE");
    // The mark FF FE is written by hand, because QStringEncoder adds none unless it is asked to.
    OpenSheet wide(files.write(QByteArray("\xFF\xFE") + QByteArray(utf16.encode(text))));
    EXPECT_EQ(wide.sheet.encoding(), QStringLiteral("UTF-16LE"));
    EXPECT_EQ(wide.sheet.importedCards().last().answer, QStringLiteral("Grüße"));
}

TEST(ImportCsvSheet, CellsShowOnOneLine)
{
    // Each carriage return and each line feed becomes a blank of its own, so the pair between a
    // and b gives two blanks and the single line feed before c gives one. Values that are not text
    // pass through unchanged.
    EXPECT_EQ(ImportedCardValueTransformer::transformedValue(QStringLiteral("a\r\nb\nc")), QVariant("a  b c"));
    EXPECT_EQ(ImportedCardValueTransformer::transformedValue(QVariant(7)), QVariant(7));
    EXPECT_FALSE(ImportedCardValueTransformer::transformedValue(QVariant()).isValid());
}

// --- In a deck window ------------------------------------------------------------------------------


TEST_F(DeckWindowImportTest, ImportedRowsGoAfterTheSelectionAsOneUndoableChange)
{
    // Key 2 is the card a inside T1, so the new cards belong in the topic between a and b, not at
    // the end of the deck.
    editor->selectCards(LWCardList { card(2) }, false);
    // The second record has a line break in its question and markup in its answer, which checks
    // the conversion to HTML in the deck as well as the place.
    chosenPath = files.write(QStringLiteral("q1\ta1\n\"x\ny\"\t<b>\n"));
    controller->importCardsFromCSVFile();
    ASSERT_TRUE(QTest::qWaitFor([this] { return openSheet() != nullptr; }, 20000));
    EXPECT_EQ(offeredSuffixes, QStringList({ "csv", "tsv", "txt" }));
    ASSERT_TRUE(controller->modalActivity());

    // One import at a time: a second command only beeps.
    const auto running = controller->modalActivity();
    controller->importCardsFromCSVFile();
    EXPECT_EQ(controller->modalActivity(), running);

    auto* activity = dynamic_cast<LWImportCardsFromCSVActivity*>(running.get());
    ASSERT_NE(activity, nullptr);
    // There are no rows to import until the worker has read the file.
    ASSERT_TRUE(waitForReading(*activity->importSheetController()));
    activity->importSheetController()->importCards();
    // The cards are in the deck when importCards returns. Only the end of the activity needs the
    // event loop, which is why it is waited for further down.
    EXPECT_EQ(tree(), QStringLiteral("T1[a q1 x<br />\ny b] c"));
    const auto topic = std::static_pointer_cast<LWTopicCard>(document->deck()->cards().first());
    // Position 2 in the topic is the second imported card: a is at 0 and q1 at 1.
    const auto imported = std::dynamic_pointer_cast<LWStudyCard>(topic->cards()->at(2));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->bottom(), QStringLiteral("&lt;b&gt;"));
    EXPECT_EQ(window->actionForCommand(LWDeckWindowAction::kUndo)->text(), QStringLiteral("Undo Importing Cards"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller->modalActivity(); }, 20000));
    EXPECT_EQ(openSheet(), nullptr);

    // A single undo takes both cards out again, so the two rows were one step.
    document->undoManager()->undo();
    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c"));

    // Cancelled in the sheet, or in the panel: nothing changes, and the window is free again.
    controller->importCardsFromCSVFile();
    ASSERT_TRUE(QTest::qWaitFor([this] { return openSheet() != nullptr; }, 20000));
    // The sheet can be cancelled whether or not its file has been read, so there is no wait for
    // the reading here.
    dynamic_cast<LWImportCardsFromCSVActivity*>(controller->modalActivity().get())->importSheetController()->cancelImporting();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller->modalActivity(); }, 20000));
    // An empty path makes the panel answer as cancelled, so no sheet opens this time.
    chosenPath.reset();
    controller->importCardsFromCSVFile();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller->modalActivity(); }, 20000));
    EXPECT_EQ(tree(), QStringLiteral("T1[a b] c"));
    // A new change to the deck would have discarded the redo of the first import, so neither
    // cancelled import has touched it.
    EXPECT_TRUE(document->undoManager()->canRedo());
}

TEST_F(DeckWindowImportTest, CommandsOfPartsNotPresentAreOff)
{
    // Both loops ask the same window, which has cards and no activity running, so the difference
    // cannot come from an empty deck or a running import.
    for (const QString& name : { LWDeckWindowAction::kImportCardsFromCram, LWDeckWindowAction::kImportCardsFromQuizlet,
             LWDeckWindowAction::kImportCardsFromSharedDeck, LWDeckWindowAction::kUploadDeckAndCopyLink,
             LWDeckWindowAction::kPrintDocument, LWDeckWindowAction::kExportCardsAsPDF }) {
        EXPECT_FALSE(controller->validateMenuItem(name).enabled) << name.toStdString();
    }
    for (const QString& name : { LWDeckWindowAction::kImportCardsFromCSVFile, LWDeckWindowAction::kExportAllCardsAsTSV })
        EXPECT_TRUE(controller->validateMenuItem(name).enabled) << name.toStdString();
}

TEST(TabSeparatedExport, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    // Each case gives the two sides as HTML and the exact line expected. A comma or a leading
    // equals sign needs no quotation; a tab, a quotation mark, a line feed or the separator U+2028
    // does, and quotation marks inside are doubled. List items become lines with a hyphen, and a
    // side with nothing but a bold blank comes out empty.
    const struct {
        const char* top;
        const char* bottom;
        const char* line;
    } cases[] = {
        { "plain", "text, with comma", "plain\ttext, with comma\n" },
        { "say \"hi\"", "b", "\"say \"\"hi\"\"\"\tb\n" },
        { "a&#9;b", "x", "\"a\tb\"\tx\n" },
        { "<p>one</p><p>two</p>", "u\u2028v", "\"one\ntwo\"\t\"u\u2028v\"\n" },
        { "<ul><li>a</li><li>b</li></ul>", "<b> </b>", "\"- a\n- b\"\t\n" },
        { "", "=1+2", "\t=1+2\n" },
    };
    LWCardList cards;
    QString expected;
    for (const auto& c : cases) {
        cards.append(LWStudyCard::studyCardWithTop(QString::fromUtf8(c.top), QString::fromUtf8(c.bottom), 0));
        expected += QString::fromUtf8(c.line);
    }
    // Topics are walked at their place and not written themselves.
    auto topic = lwTestTopic(QStringLiteral("Topic"), { LWStudyCard::studyCardWithTop(QStringLiteral("in"), QStringLiteral("topic"), 0) });
    // The topic goes between the first and the second card, so that a writer leaving topics for
    // the end would be noticed.
    cards.insert(1, topic);
    // The line of the card in the topic goes behind the first line feed. This works because the
    // first case has no line break inside a field.
    expected.insert(expected.indexOf(QLatin1Char('\n')) + 1, QStringLiteral("in\ttopic\n"));
    EXPECT_EQ(LWExportCardsAsTSVFileActivity::tabSeparatedTextForCards(cards), expected);
    // A topic without cards gives no text at all, not even an empty line.
    EXPECT_EQ(LWExportCardsAsTSVFileActivity::tabSeparatedTextForCards({ lwTestTopic(QStringLiteral("empty")) }),
        QString());

    // Read back by the import with the tab: the plain texts again.
    const std::optional<QList<QStringList>> records = LWCsvParserWrapper::parse(expected, true, QStringLiteral("\t"), 0);
    ASSERT_TRUE(records);
    // Six cards from the table and one from the topic, although the text has more lines than that
    // because of the quoted breaks.
    ASSERT_EQ(records->size(), 7);
    // Record 1 is the card from the topic, so from there on the cases are shifted by one: the
    // second case is record 2.
    EXPECT_EQ(records->at(0), QStringList({ "plain", "text, with comma" }));
    EXPECT_EQ(records->at(2), QStringList({ "say \"hi\"", "b" }));
    EXPECT_EQ(records->at(3), QStringList({ "a\tb", "x" }));
    EXPECT_EQ(records->at(4), QStringList({ "one\ntwo", "u\u2028v" }));
    EXPECT_EQ(records->at(5), QStringList({ "- a\n- b", "" }));
    EXPECT_EQ(records->at(6), QStringList({ "", "=1+2" }));
}

// Cards as the editor and the import write them: their export, imported, exports to the same text, and
// each imported side shows the field that was written; no blank comes next to a line break.
TEST(TabSeparatedExport, TheImportReadsTheExportBackExactly)
{
    // The cases mix the div lines of an editor with the br and line feed that the import writes.
    // That pair must give one line break and not two, an empty div line gives one blank line, and
    // blanks around a br are dropped.
    const struct {
        const char* top;
        const char* bottom;
        const char* line;
    } cases[] = {
        { "eins<div>zwei</div>", "a<br>b", "\"eins\nzwei\"\t\"a\nb\"\n" },
        { "<div>Wasser H<sub>2</sub>O</div><div><b>Katze</b> normal</div>", "x <br> y",
            "\"Wasser H2O\nKatze normal\"\t\"x\ny\"\n" },
        { "a<br />\nb", "<div>a</div><div><br></div><div>b</div>", "\"a\nb\"\t\"a\n\nb\"\n" },
        { "say \"hi\" &amp; &lt;b&gt;", "<ul><li>one</li><li><i>two</i></li></ul>",
            "\"say \"\"hi\"\" & <b>\"\t\"- one\n- two\"\n" },
        { "tab&#9;in", "", "\"tab\tin\"\t\n" },
    };
    LWCardList cards;
    QString expected;
    for (const auto& c : cases) {
        cards.append(LWStudyCard::studyCardWithTop(QString::fromUtf8(c.top), QString::fromUtf8(c.bottom), 0));
        expected += QString::fromUtf8(c.line);
    }
    const QString exported = LWExportCardsAsTSVFileActivity::tabSeparatedTextForCards(cards);
    EXPECT_EQ(exported, expected);

    const std::optional<QList<QStringList>> records
        = LWCsvParserWrapper::parse(exported, true, QStringLiteral("\t"), 0);
    ASSERT_TRUE(records);
    // The conversion runs without a sheet window or a file. The fourth case depends on its
    // escaping: without it, the bold tag written as text would be taken for markup and vanish from
    // the second export.
    const QList<ImportedCardSides> imported = Sheet::cardsToImport(Sheet::importedCardsForRecords(*records, false));
    ASSERT_EQ(imported.size(), qsizetype(std::size(cases)));
    LWCardList again;
    for (const ImportedCardSides& sides : imported)
        again.append(LWStudyCard::studyCardWithTop(sides.first, sides.second, 0));
    // The exported texts are compared and not the HTML, which may differ: a side written with a
    // div comes back with a br element.
    EXPECT_EQ(LWExportCardsAsTSVFileActivity::tabSeparatedTextForCards(again), exported);
}

TEST_F(DeckWindowImportTest, TheExportWritesTheFileChosenAndSaysWhenItCannot)
{
    chosenPath = folder.filePath(QStringLiteral("out.tsv"));
    controller->exportAllCardsAsTSV();
    EXPECT_EQ(offeredSuffixes, QStringList({ "tsv" }));
    EXPECT_EQ(proposedSaveName, document->derivedFileBaseName() + QStringLiteral(".tsv"));
    QFile written(*chosenPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is complete when the command returns, so it is read without a wait. The topic T1
    // leaves no line of its own.
    EXPECT_EQ(written.readAll(), QByteArray("a\tanswer\nb\tanswer\nc\tanswer\n"));
    EXPECT_TRUE(presentedErrors.isEmpty());

    // The folder in this path does not exist, so the file cannot be created.
    chosenPath = folder.filePath(QStringLiteral("no such folder/out.tsv"));
    controller->exportAllCardsAsTSV();
    EXPECT_EQ(presentedErrors.size(), 1);
    // The document's activity ended on both paths: a later activity runs at once.
    bool ran = false;
    document->performActivityWithSynchronousWaiting(true, [&ran](auto done) {
        ran = true;
        done();
    });
    EXPECT_TRUE(ran);
}

TEST_F(DeckWindowImportTest, TheCopyToSendHasNoStatisticsAndLeavesTheDeckAlone)
{
    const QByteArray png = lwTestPngOfSolidColor(4, 3, Qt::red);
    document->addNewAttachmentWithData(png, QStringLiteral("pic.png"));
    auto pictured = std::static_pointer_cast<LWStudyCard>(card(4));
    pictured->setTop(QStringLiteral("c <img src=\"card-attachment://pic.png\">"));
    // Gives the original one rating, without which the zeros expected in the copy would prove
    // nothing.
    pictured->rate(3);
    document->updateChangeCount(DocumentChangeType::ChangeDone);
    // Taken after the change is recorded and compared at the end: making a copy must neither clear
    // nor set the edited state.
    const bool edited = document->isDocumentEdited();

    QStringList paths;
    // Both copies are asked for before either is waited for. The file name comes from the
    // document, so each copy needs a folder of its own.
    for (int copy = 0; copy < 2; ++copy) {
        LWSendCopyShareMenuDelegate::_makeSharableTempCopyOfDocument(document.get(), folder.path(),
            [&paths](const std::optional<QString>& path, const std::optional<Error>& error) {
                EXPECT_FALSE(error);
                // A missing path is added as an empty string, so the list still reaches two
                // entries and the wait ends.
                paths << path.value_or(QString());
            });
    }
    ASSERT_TRUE(QTest::qWaitFor([&paths] { return paths.size() == 2; }, 20000));
    EXPECT_NE(QFileInfo(paths[0]).absolutePath(), QFileInfo(paths[1]).absolutePath());
    EXPECT_EQ(QFileInfo(paths[0]).fileName(), document->derivedFileBaseName() + QStringLiteral(".flashcards"));

    LWFlashcardsDocument copy;
    copy.setUserDefaults(&defaults);
    Error error;
    ASSERT_TRUE(copy.initWithContentsOfURL(paths[0], LWFlashcardsDocument::flashcardsDocumentUTI(), &error))
        << error.toString().toStdString();
    EXPECT_EQ(lwTreeText(copy.deck()->cards()), tree());
    LWStudyCardList copied;
    // Also finds the cards inside topics, so a and b in T1 are checked along with c.
    LWTopicCard::findAllStudyCardsIn(copy.deck()->cards(), copied);
    for (const auto& studyCard : copied) {
        EXPECT_EQ(studyCard->studyStats()->numberOfRatings(), 0);
        EXPECT_EQ(studyCard->reverseStudyStats()->numberOfRatings(), 0);
    }
    EXPECT_EQ(copy.dataForAttachmentWithName(QStringLiteral("pic.png")), png);
    copy.close();

    // The statistics were cleared in the copy alone; the original keeps its rating.
    EXPECT_EQ(pictured->studyStats()->numberOfRatings(), 1);
    EXPECT_EQ(document->isDocumentEdited(), edited);
}

TEST_F(DeckWindowImportTest, OpeningSendACopyMakesNoCopyAndEmailAttachesOneKeptUntilTheMailProgramHasIt)
{
    const QByteArray png = lwTestPngOfSolidColor(4, 3, Qt::red);
    document->addNewAttachmentWithData(png, QStringLiteral("pic.png"));
    std::static_pointer_cast<LWStudyCard>(card(4))->setTop(QStringLiteral("c <img src=\"card-attachment://pic.png\">"));
    // A folder apart from the one that holds the fixture's defaults, so that the copies can be
    // counted by their subfolders.
    const QString copies = QDir(folder.path()).filePath(QStringLiteral("copies"));
    ASSERT_TRUE(QDir().mkpath(copies));
    const auto copiesLeft = [&copies] { return QDir(copies).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };

    // Keeps the callback of each started program, so the test decides when the mail program ends
    // and with which exit code. No real program is started.
    struct Run {
        QString program;
        QStringList arguments;
        std::function<void(int)> finished;
    };
    QList<Run> runs;
    const auto previousRunner = LWSharingServices::setProcessRunner(
        [&runs](const QString& program, const QStringList& arguments, std::function<void(int)> finished) {
            runs.append({ program, arguments, std::move(finished) });
        });
    QList<QUrl> opened;
    const auto previousOpener = LWSharingServices::setURLOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });

    // A submenu of the deck window's, as File ▸ Send a Copy is.
    auto* menu = new QMenu(window);
    auto* delegate = new LWSendCopyShareMenuDelegate(controller.get(), menu);
    // The folder is captured by value, because the menu is a child of the window and outlives this
    // function's variables.
    delegate->setTemporaryFolderProvider([copies] { return std::optional(copies); });
    // Short enough for the removal to be waited for; the waits of 300 ms below are three times as
    // long.
    delegate->setMailedCopyLifetime(std::chrono::milliseconds(100));

    // Opening the menu, again and again, offers the services at once and copies nothing.
    for (int hover = 0; hover < 3; ++hover)
        emit menu->aboutToShow();
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << action->text();
        EXPECT_TRUE(action->isEnabled());
    }
    // Three entries after three openings: the menu is filled anew each time and does not grow.
    EXPECT_EQ(titles, QStringList({ "Email", "Show in File Manager", "Copy File" }));
    // Leaves time for a copy started in the background to show up before the folder is counted.
    QTest::qWait(100);
    EXPECT_EQ(copiesLeft(), 0);

    // Email: the mail program gets the copy attached, through an argument list.
    menu->actions().at(0)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&runs] { return runs.size() == 1; }, 20000));
    EXPECT_EQ(runs[0].program, QStringLiteral("xdg-email"));
    // The path is the argument right after --attach, so both positions are checked before it is
    // read.
    const qsizetype attach = runs[0].arguments.indexOf(QStringLiteral("--attach"));
    ASSERT_GE(attach, 0);
    ASSERT_LT(attach + 1, runs[0].arguments.size());
    const QString mailed = runs[0].arguments.at(attach + 1);
    EXPECT_TRUE(mailed.startsWith(copies));
    {
        // Opened in a block of its own, so the copy is closed again before its removal is awaited.
        LWFlashcardsDocument copy;
        copy.setUserDefaults(&defaults);
        ASSERT_TRUE(copy.initWithContentsOfURL(mailed, LWFlashcardsDocument::flashcardsDocumentUTI()));
        EXPECT_EQ(copy.dataForAttachmentWithName(QStringLiteral("pic.png")), png);
        copy.close();
    }
    // Kept while the mail program may still take it, removed a while after it did.
    QTest::qWait(300);
    // The lifetime of 100 ms has passed three times over, but it counts only from the end of the
    // mail program, which has not been reported yet.
    EXPECT_TRUE(QFileInfo::exists(mailed));
    // Exit code 0 means that the mail program took the copy; the time until its removal runs from
    // here.
    runs[0].finished(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return copiesLeft() == 0; }, 5000));
    EXPECT_TRUE(opened.isEmpty());

    // A mail program that fails: the link naming the file instead, and the copy stays for the user.
    menu->actions().at(0)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&runs] { return runs.size() == 2; }, 20000));
    const QString kept = runs[1].arguments.value(runs[1].arguments.indexOf(QStringLiteral("--attach")) + 1);
    // Any code but 0 would do as a failure. The mailto link is opened before this callback
    // returns, so it is checked at once.
    runs[1].finished(3);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("mailto"));
    QTest::qWait(300);
    // After a failure no removal is scheduled, so the copy is still there well past its lifetime.
    EXPECT_TRUE(QFileInfo::exists(kept));

    // Both replacements apply to the whole process and refer to variables of this function, so the
    // previous ones are put back before it ends.
    LWSharingServices::setProcessRunner(previousRunner);
    LWSharingServices::setURLOpener(previousOpener);
}

TEST_F(DeckWindowImportTest, ShowInFileManagerGetsACopyAndACancelledCopyLeavesNothing)
{
    QList<QUrl> revealed;
    const auto previous = LWSharingServices::setFileRevealer([&revealed](const QList<QUrl>& files) {
        revealed = files;
        return true;
    });
    QMenu menu;
    auto* delegate = new LWSendCopyShareMenuDelegate(controller.get(), &menu);
    delegate->setTemporaryFolderProvider([this] { return std::optional(folder.path()); });
    // Fills the menu directly, without opening it.
    delegate->menuNeedsUpdate(&menu);
    ASSERT_EQ(menu.actions().size(), 3);
    // The second item is Show in File Manager, after Email and before Copy File.
    menu.actions().at(1)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&revealed] { return revealed.size() == 1; }, 20000));
    EXPECT_TRUE(QFileInfo::exists(revealed.first().toLocalFile()));
    // No progress window is left once the file has been handed on.
    EXPECT_EQ(delegate->progressWindow(), nullptr);

    // A copy cancelled before it is written leaves no folder behind and hands nothing on.
    QTemporaryDir cancelledFolder;
    auto progress = std::make_shared<LWSendCopyShareMenuDelegate::CopyProgress>();
    // Set before the copy is asked for, so the result does not depend on how far a worker gets.
    progress->cancelled = true;
    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // path. A cancelled copy must give the first without the second.
    std::optional<std::optional<QString>> result;
    LWSendCopyShareMenuDelegate::_makeSharableTempCopyOfDocument(document.get(), cancelledFolder.path(),
        [&result](const std::optional<QString>& path, const std::optional<Error>&) { result = path; }, progress);
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 20000));
    EXPECT_FALSE(result->has_value());
    EXPECT_TRUE(QDir(cancelledFolder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // Without a folder for copies: the error item.
    delegate->setTemporaryFolderProvider([] { return std::nullopt; });
    delegate->menuNeedsUpdate(&menu);
    // The disabled error item takes the place of the three services instead of joining them.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("The Copy Could Not Be Made"));
    EXPECT_FALSE(menu.actions().first()->isEnabled());
    // The replaced revealer writes to a local variable, so it must not stay installed.
    LWSharingServices::setFileRevealer(previous);
}

TEST_F(DeckWindowImportTest, ClosingTheWindowWithTheSheetOpenEndsTheDocumentsActivity)
{
    chosenPath = files.write(QStringLiteral("q\ta\n"));
    controller->importCardsFromCSVFile();
    ASSERT_TRUE(QTest::qWaitFor([this] { return openSheet() != nullptr; }, 20000));
    // The sheet is still open at this point, and nobody has accepted or cancelled it.
    window->close();
    controller.reset();
    // The window must not be used after its controller is gone; with the pointer cleared, TearDown
    // skips closing it.
    window = nullptr;
    bool ran = false;
    // No event loop runs between this call and the check, so `ran` is true only if the import no
    // longer holds the document.
    document->performActivityWithSynchronousWaiting(true, [&ran](auto done) {
        ran = true;
        done();
    });
    EXPECT_TRUE(ran);
    // The pending import is dropped, not completed: the row from the file is not in the deck.
    EXPECT_EQ(lwTreeText(document->deck()->cards()), QStringLiteral("T1[a b] c"));
}
