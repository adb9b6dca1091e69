/*
 * Runs the dialog that imports cards from a delimited text file. Opening the window starts a
 * worker that reads and decodes the file and, if no encoding was chosen, guesses the delimiter and
 * looks for HTML; a watcher hands the result to finishReading(). The decoded text is kept, so a
 * change of delimiter, quote or HTML option just parses it again into the preview rows, while
 * another encoding reads the file again. The sheet ends with 1 to import and 0 to cancel, and the
 * preview rows then become the card sides.
 */
#include "ImportCsvSheetController.h"

#include "ImportedCardsTableModel.h"
#include "LWCsvParserWrapper.h"
#include "LWDelimitedTextReader.h"
#include "LWLocalizedStrings.h"
#include "LWMainBundleStrings.h"
#include "LWStudyTexts.h"
#include "LWTextEncodingGuesser.h"
#include "PMStringAdditions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <charconv>
#include <new>

namespace {

// The file is read in pieces of this size, each a step of the progress and a point to cancel.
constexpr qint64 kReadPieceBytes = 1024 * 1024;

// One hook for the whole process, run on the worker before the file is opened. Nothing guards it,
// so it has to be set while no reading is under way.
std::function<void(const std::function<bool()>&)>& readingHook()
{
    static std::function<void(const std::function<bool()>&)> hook;
    return hook;
}

} // namespace

void ImportCsvSheetController::setReadingHookForTesting(std::function<void(const std::function<bool()>&)> hook)
{
    readingHook() = std::move(hook);
}

ImportCsvSheetController::ImportCsvSheetController(const QString& csvPath, QObject* parent)
    : QObject(parent)
    , m_csvPath(csvPath)
{
}

// The worker may still be running when this returns. It can, because it was given copies of the
// path, encoding and quote and uses no member of this object.
ImportCsvSheetController::~ImportCsvSheetController()
{
    // The worker stops at its next piece; its result goes nowhere.
    if (m_reading) {
        m_reading->disconnect(this);
        m_reading->cancel();
    }
    if (m_window) {
        // Disconnected first, so that hiding and deleting the window cannot emit sheetEnded from a
        // controller that is being destroyed.
        m_window->disconnect(this);
        m_window->hide();
        m_window->deleteLater();
    }
}

// --- Window ----------------------------------------------------------------------------------------

QDialog* ImportCsvSheetController::window()
{
    // The first call builds the window and starts reading the file, so merely asking for the
    // window has that effect. Later calls answer the same window.
    if (!m_window) {
        buildWindow();
        windowDidLoad();
    }
    return m_window;
}

void ImportCsvSheetController::buildWindow()
{
    // Made without a parent. endSheet() acts only once the window has one, which is what makes it
    // a sheet on a deck window.
    auto* sheet = new QDialog;
    m_window = sheet;
    sheet->setObjectName(QStringLiteral("ImportCsvSheetController"));
    sheet->setWindowTitle(tr("Import Cards"));

    m_encodingPopup = new QComboBox(sheet);
    m_commaButton = new QRadioButton(tr("Comma"), sheet);
    m_semicolonButton = new QRadioButton(tr("Semicolon"), sheet);
    m_tabButton = new QRadioButton(tr("Tab"), sheet);
    m_doubleQuoteButton = new QRadioButton(tr("Double quote (\")"), sheet);
    m_singleQuoteButton = new QRadioButton(tr("Single quote (')"), sheet);
    m_NotQuotedButton = new QRadioButton(tr("None"), sheet);
    m_removeHtmlButton = new QCheckBox(tr("Remove HTML formatting"), sheet);
    m_importWarningTextField = new QLabel(sheet);
    m_importWarningTextField->setWordWrap(true);
    m_importWarningTextField->setTextFormat(Qt::PlainText);
    // A child of the sheet like the other controls, so it is destroyed with it; the handler for
    // destroyed clears the pointer.
    m_tableModel = new ImportedCardsTableModel(sheet);
    m_previewTable = new QTableView(sheet);
    m_previewTable->setModel(m_tableModel);
    m_previewTable->verticalHeader()->hide();
    m_previewTable->horizontalHeader()->setStretchLastSection(true);
    m_previewTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_previewTable->setWordWrap(false);
    m_progressBar = new QProgressBar(sheet);
    m_progressBar->setRange(0, 100);
    m_progressBar->setFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvReadingFile")) + QStringLiteral(" %p%"));
    m_progressBar->hide();

    // Radio buttons with the same parent exclude one another. The six here share the sheet, so
    // without two groups choosing a quote would clear the delimiter.
    auto* delimiters = new QButtonGroup(sheet);
    auto* delimiterRow = new QHBoxLayout;
    for (QRadioButton* button : { m_commaButton, m_semicolonButton, m_tabButton }) {
        delimiters->addButton(button);
        delimiterRow->addWidget(button);
    }
    delimiterRow->addStretch();
    auto* quotes = new QButtonGroup(sheet);
    auto* quoteRow = new QHBoxLayout;
    for (QRadioButton* button : { m_doubleQuoteButton, m_singleQuoteButton, m_NotQuotedButton }) {
        quotes->addButton(button);
        quoteRow->addWidget(button);
    }
    quoteRow->addStretch();
    auto* form = new QFormLayout;
    form->addRow(tr("Encoding:"), m_encodingPopup);
    form->addRow(tr("Separated by:"), delimiterRow);
    form->addRow(tr("Quoted with:"), quoteRow);
    form->addRow(QString(), m_removeHtmlButton);

    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* import = buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    m_importButton = import;
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    import->setDefault(true);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(form);
    layout->addWidget(m_previewTable, 1);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_importWarningTextField);
    layout->addWidget(buttons);
    sheet->resize(720, 480);

    connect(import, &QPushButton::clicked, this, &ImportCsvSheetController::importCards);
    connect(cancel, &QPushButton::clicked, this, &ImportCsvSheetController::cancelImporting);
    // Marked as ended before the signal goes out, so the window's later destruction does not
    // report a second end.
    connect(sheet, &QDialog::finished, this, [this](int result) {
        m_ended = true;
        emit sheetEnded(result);
    });
    // Destroyed with its deck window before it ended: it ends as cancelled.
    connect(sheet, &QObject::destroyed, this, [this] {
        // The controller can outlive the window, and a reading may still finish afterwards. The
        // pointers are cleared because finishReading() and the update methods test them before
        // use.
        m_encodingPopup = nullptr;
        m_removeHtmlButton = nullptr;
        m_NotQuotedButton = m_singleQuoteButton = m_doubleQuoteButton = nullptr;
        m_tabButton = m_semicolonButton = m_commaButton = nullptr;
        m_importWarningTextField = nullptr;
        m_previewTable = nullptr;
        m_tableModel = nullptr;
        m_importButton = nullptr;
        m_progressBar = nullptr;
        // The exchange answers the old value and sets the flag in one step: an end is reported
        // here only if none was before.
        if (!std::exchange(m_ended, true))
            emit sheetEnded(0);
    });
    // These signals come from the user's clicks and choices, not from setChecked() or
    // setCurrentIndex(). That lets finishReading() set the controls to what was guessed without
    // starting another parse or reading.
    connect(delimiters, &QButtonGroup::buttonClicked, this, &ImportCsvSheetController::delimiterChanged);
    connect(quotes, &QButtonGroup::buttonClicked, this, &ImportCsvSheetController::quoteSymbolChanged);
    connect(m_removeHtmlButton, &QCheckBox::clicked, this, &ImportCsvSheetController::removeHmtlChanged);
    connect(m_encodingPopup, &QComboBox::activated, this, &ImportCsvSheetController::encodingChanged);
}

void ImportCsvSheetController::windowDidLoad()
{
    m_importWarningTextField->setText(QString());
    fillEncodingPopup();
    // The quote has a preset value and is shown at once. The delimiter buttons are left alone
    // until the file has been read and the delimiter guessed.
    m_doubleQuoteButton->setChecked(m_quoteSymbol == QuoteSymbol::DoubleQuote);
    m_singleQuoteButton->setChecked(m_quoteSymbol == QuoteSymbol::SingleQuote);
    m_NotQuotedButton->setChecked(m_quoteSymbol == QuoteSymbol::NotQuoted);
    // No encoding given means that the worker guesses it, along with the delimiter and HTML.
    startReading(std::nullopt);
}

// --- Reading and guessing (on the worker) ------------------------------------------------------------

void ImportCsvSheetController::startReading(const std::optional<QString>& encoding)
{
    // A newer reading replaces the one under way. The old watcher is disconnected before it is
    // cancelled, so neither its progress nor its end reaches the window, while its worker stops at
    // its next check.
    if (m_reading) {
        m_reading->disconnect(this);
        m_reading->cancel();
        m_reading->deleteLater();
    }
    m_loading = true;
    if (m_progressBar) {
        m_progressBar->setValue(0);
        m_progressBar->show();
    }
    updateImportButton();
    m_reading = new QFutureWatcher<FileReading>(this);
    connect(m_reading, &QFutureWatcher<FileReading>::progressValueChanged, this, [this](int value) {
        if (m_progressBar)
            m_progressBar->setValue(value);
    });
    QFutureWatcher<FileReading>* watcher = m_reading;
    connect(m_reading, &QFutureWatcher<FileReading>::finished, this, [this, watcher] {
        // Guards against a late signal from a watcher that has been replaced: its result must not
        // overwrite that of the newer reading.
        if (watcher != m_reading)
            return;
        const QFuture<FileReading> future = watcher->future();
        // Cleared before the result is handled, so a reading started from then on does not find
        // the finished watcher and cancel it.
        m_reading = nullptr;
        watcher->deleteLater();
        if (future.isCanceled() || future.resultCount() == 0)
            return;
        finishReading(future.result());
    });
    // Taken as copies on this thread, since the worker must not read members that the user can
    // change meanwhile. The delimiter is therefore guessed with the quote chosen when reading
    // began.
    const QString path = m_csvPath;
    const std::optional<QChar> quote = quoteCharacter();
    // The future is set after the signals are connected; otherwise a quick reading could finish
    // before anyone listens.
    m_reading->setFuture(QtConcurrent::run(
        [path, encoding, quote](QPromise<FileReading>& promise) {
            promise.setProgressRange(0, 100);
            const std::function<bool()> isCancelled = [&promise] { return promise.isCanceled(); };
            const std::function<void(int)> progress = [&promise](int value) { promise.setProgressValue(value); };
            // Nothing the file holds may end the process: a failed allocation is a problem to report.
            try {
                if (readingHook())
                    readingHook()(isCancelled);
                promise.addResult(readInBackground(path, encoding, quote, isCancelled, progress));
            } catch (const std::bad_alloc&) {
                // The result carries a problem and no text, which reloadImportedCards() shows as a
                // warning with nothing to import.
                FileReading failed;
                failed.problem = LWMainBundleLocalizedString(QStringLiteral("ImportCsvOutOfMemory"));
                promise.addResult(std::move(failed));
            }
        }));
}

// Works through reading, decoding and guessing and tests for cancelling in between. The progress
// runs to 60 while reading, is 80 once decoded and 100 at the end. A file that cannot be read
// still gives a reading, with the problem set and the text empty.
ImportCsvSheetController::FileReading ImportCsvSheetController::readInBackground(const QString& path,
    const std::optional<QString>& encoding, std::optional<QChar> quote, const std::function<bool()>& isCancelled,
    const std::function<void(int)>& progress)
{
    FileReading reading;
    reading.encoding = encoding.value_or(QStringLiteral("UTF-8"));
    std::optional<QByteArray> data = readFile(path, &reading.problem, isCancelled, progress);
    // Tested before the data: a cancelled readFile() answers the pieces it had so far, which must
    // not be decoded as if they were the file.
    if (isCancelled()) {
        reading.cancelled = true;
        return reading;
    }
    if (!data)
        return reading;
    // The user's choice holds: decoded in it, undecodable bytes replaced (and said so).
    const std::optional<LWDecodedText> decoded = encoding
        ? LWTextEncodingGuesser::decode(*data, *encoding)
        : LWTextEncodingGuesser::guess(*data, { QStringLiteral("UTF-8") }, true);
    // The raw bytes are no longer needed. They are freed here so that a large file is not held
    // twice, as bytes and as text, during the guessing.
    data.reset();
    progress(80);
    if (decoded) {
        reading.text = decoded->text;
        reading.encoding = decoded->encoding;
        if (decoded->lossy) {
            reading.problem = LWStudyFormat(
                LWMainBundleLocalizedString(QStringLiteral("ImportCsvLossyDecodingFormat")), { reading.encoding.toUpper() });
        }
    }
    if (isCancelled()) {
        reading.cancelled = true;
        return reading;
    }
    // Guesses belong to the first reading. When the user has picked an encoding, the delimiter and
    // HTML option stay as they are, and the flag tells finishReading() so.
    if (!encoding) {
        reading.guessed = true;
        reading.delimiter = guessDelimiter(reading.text, quote);
        reading.html = detectHtmlFormatting(reading.text);
    }
    progress(100);
    return reading;
}

// Answers the file's bytes, or nothing with the problem set. Cancelling ends the loop early and
// answers what was read so far, so the caller has to ask about cancelling itself.
std::optional<QByteArray> ImportCsvSheetController::readFile(const QString& path, QString* problem,
    const std::function<bool()>& isCancelled, const std::function<void(int)>& progress)
{
    QFile file(path);
    const auto unreadable = [&] {
        *problem = LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvUnreadableFileFormat")), { file.errorString() });
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    // Tested before anything is reserved, so an oversized file costs no memory.
    const qint64 size = file.size();
    if (size > kMaximumFileSize) {
        *problem = LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvFileTooLargeFormat")),
            { kMaximumFileSize / (1024 * 1024) });
        return std::nullopt;
    }
    QByteArray data;
    data.reserve(qsizetype(size));
    while (!isCancelled()) {
        const QByteArray piece = file.read(kReadPieceBytes);
        // Comes before the test for an empty piece, because a failed read is empty too and would
        // otherwise pass for the end of the file.
        if (file.error() != QFileDevice::NoError)
            return unreadable();
        if (piece.isEmpty())
            break;
        // The limit is tested again with the bytes really read, since a file can grow after its
        // size was asked or report none at all.
        if (data.size() + piece.size() > kMaximumFileSize) {
            *problem = LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvFileTooLargeFormat")),
                { kMaximumFileSize / (1024 * 1024) });
            return std::nullopt;
        }
        data.append(piece);
        // Reading takes the first 60 of 100: with 1 MiB of 4 read, the value is 60 / 4 = 15. The
        // minimum holds it at 60 if the file grew, and a reported size of 0 is not divided by.
        progress(size > 0 ? int(std::min<qint64>(60, data.size() * 60 / size)) : 60);
    }
    problem->clear();
    return data;
}

void ImportCsvSheetController::finishReading(const FileReading& reading)
{
    m_loading = false;
    if (m_progressBar)
        m_progressBar->hide();
    m_encodedText = reading.text;
    m_encoding = reading.encoding;
    m_fileProblem = reading.problem;
    // The popup lists the names in upper case, so the encoding is converted before it is looked
    // up. A name that is not listed gives -1, which leaves the popup without a choice.
    if (m_encodingPopup)
        m_encodingPopup->setCurrentIndex(m_encodingPopup->findText(m_encoding.toUpper()));
    if (reading.guessed) {
        m_delimiter = reading.delimiter;
        // The guess can switch the removal on but not off, so an option the user has already set
        // stays.
        m_doRemoveHtmlFormatting = m_doRemoveHtmlFormatting || reading.html;
        // The controls are built and cleared together, so testing one pointer is enough for all
        // four.
        if (m_commaButton) {
            m_commaButton->setChecked(m_delimiter == Delimiter::Comma);
            m_semicolonButton->setChecked(m_delimiter == Delimiter::Semicolon);
            m_tabButton->setChecked(m_delimiter == Delimiter::Tab);
            m_removeHtmlButton->setChecked(m_doRemoveHtmlFormatting);
        }
    }
    // Also done when reading failed: it shows the problem, empties the preview and updates the
    // import button.
    reloadImportedCards();
}

void ImportCsvSheetController::fillEncodingPopup()
{
    m_encodingPopup->clear();
    for (const QString& encoding : LWTextEncodingGuesser::availableEncodings())
        m_encodingPopup->addItem(encoding.toUpper());
    m_encodingPopup->setCurrentIndex(m_encodingPopup->findText(m_encoding.toUpper()));
}

// No value means that the text is read without any quoting, so a quote sign is an ordinary
// character.
std::optional<QChar> ImportCsvSheetController::quoteCharacter() const
{
    switch (m_quoteSymbol) {
    case QuoteSymbol::DoubleQuote:
        return QLatin1Char('"');
    case QuoteSymbol::SingleQuote:
        return QLatin1Char('\'');
    case QuoteSymbol::NotQuoted:
        break;
    }
    return std::nullopt;
}

QString ImportCsvSheetController::delimiterText(Delimiter delimiter)
{
    switch (delimiter) {
    case Delimiter::Comma:
        return QStringLiteral(",");
    case Delimiter::Semicolon:
        return QStringLiteral(";");
    case Delimiter::Tab:
        break;
    }
    return QStringLiteral("\t");
}

// Tells how well a delimiter suits the text by parsing its beginning and counting the usable
// records. Both the characters and the records are limited, so trying three delimiters stays quick
// on a large file.
qint64 ImportCsvSheetController::countRowsWithQuestionAndAnswer(const QString& text, Delimiter delimiter, std::optional<QChar> quote)
{
    LWDelimitedTextReader::Options options;
    options.delimiter = delimiterText(delimiter).at(0);
    options.quote = quote;
    options.maxRecords = kDelimiterTrialRecords;
    LWDelimitedTextReader reader(options);
    // A record that runs past the beginning read is left out; one that ends with the text is whole.
    const bool cut = text.size() > kDelimiterTrialCharacters;
    if (reader.feed(QStringView(text).first(cut ? kDelimiterTrialCharacters : text.size())) && !cut)
        reader.finish();
    // A delimiter with which the text cannot be parsed counts as no match, even if some records
    // were read before the failure.
    if (reader.failed())
        return 0;
    const QList<QStringList>& records = reader.records();
    // A record counts if its first two fields hold more than blanks. The wrong delimiter mostly
    // leaves one field: "cat;Katze" read with a comma is a single field and does not count.
    return std::count_if(records.cbegin(), records.cend(), [](const QStringList& record) {
        return record.size() >= 2 && !pmStringByTrimming(record.at(0)).isEmpty()
            && !pmStringByTrimming(record.at(1)).isEmpty();
    });
}

ImportCsvSheetController::Delimiter ImportCsvSheetController::guessDelimiter(const QString& text, std::optional<QChar> quote)
{
    // For the lines "cat,Katze" and "dog,Hund" the counts are comma 2, semicolon 0 and tab 0.
    // Sorted they are semicolon, tab, comma, and the last one is taken. With a single column all
    // three are 0, and the tab is chosen.
    QList<std::pair<qint64, Delimiter>> counts;
    for (const Delimiter candidate : { Delimiter::Comma, Delimiter::Semicolon, Delimiter::Tab })
        counts.append({ countRowsWithQuestionAndAnswer(text, candidate, quote), candidate });
    // Stable and ascending: the highest count wins, a tie goes to the later candidate.
    std::stable_sort(
        counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return counts.last().second;
}

bool ImportCsvSheetController::detectHtmlFormatting(const QString& text)
{
    // The first characters as the user sees them (grapheme clusters), not UTF-16 units. The finder
    // works out the whole text it is given at once: it is given a beginning that holds them (at 16
    // units a character), not a whole file.
    const QString head = text.first(std::min<qsizetype>(text.size(), kHtmlSniffCharacters * 16));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    qsizetype end = head.size();
    qsizetype counted = 0;
    // Each step moves the end past one more visible character, so an accent or emoji made of
    // several units is not cut in half. The loop ends early when the beginning holds fewer
    // characters than wanted.
    while (counted < kHtmlSniffCharacters) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
        ++counted;
    }
    if (counted < kHtmlSniffCharacters)
        end = head.size();
    // Looks for closing tags, in lower case: "a</b>" matches, while "a < b", "<br>" and "</B>" do
    // not. A lone "<" in ordinary text is thus not taken for HTML.
    static const QRegularExpression closingTag(QStringLiteral("<\\/(div|p|span|img|b|em|i|li|font)>"));
    return closingTag.match(QStringView(text).first(end)).hasMatch();
}

// --- Preview ---------------------------------------------------------------------------------------

void ImportCsvSheetController::setImportedCards(const QList<ImportedCard>& cards)
{
    // The list is kept here as well as in the table, because the table's model goes with the
    // window while getCardsToImport() reads this list.
    m_importedCards = cards;
    if (m_tableModel)
        m_tableModel->setRows(m_importedCards);
}

// Parses the kept text with the present delimiter and quote and replaces the preview, the warnings
// and the state of the import button together. It runs after each reading and after each change of
// an option that needs no new reading.
void ImportCsvSheetController::reloadImportedCards()
{
    QStringList warnings;
    if (!m_fileProblem.isEmpty())
        warnings << m_fileProblem;
    // One record more than is taken tells whether records are really left out.
    LWDelimitedTextReader::Options options;
    options.delimiter = delimiterText(m_delimiter).at(0);
    options.quote = quoteCharacter();
    options.maxRecords = MAX_CARDS_TO_IMPORT + 1;
    LWDelimitedTextReader reader(options);
    reader.feed(m_encodedText);
    reader.finish();
    const std::optional<QList<QStringList>> records
        = reader.failed() ? std::nullopt : std::optional(reader.takeRecords());
    QList<ImportedCard> rows;
    // Nothing to import from a file that cannot be read or a text that is not delimited text.
    m_previewHasError = !records || (m_encodedText.isEmpty() && !m_fileProblem.isEmpty());
    // Too many fields is also a failure without records, so it has to be tested before the general
    // case to get its own message. Both messages name the record where parsing stopped.
    if (reader.failure() == LWDelimitedTextReader::Failure::TooManyFields) {
        warnings << LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvTooManyFieldsFormat")),
            { reader.failedRecordNumber(), qint64(LWDelimitedTextReader::kMaximumFieldsPerRecord) });
    } else if (!records) {
        warnings << LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvMalformedTextFormat")),
            { reader.failedRecordNumber() });
    } else {
        // The extra record asked for above is cut off here; it serves to show that there are more
        // and does not reach the preview.
        rows = importedCardsForRecords(records->first(std::min<qsizetype>(records->size(), MAX_CARDS_TO_IMPORT)),
            m_doRemoveHtmlFormatting);
        if (records->size() > MAX_CARDS_TO_IMPORT) {
            warnings << LWStudyFormat(
                LWCommonLocalizedString(QStringLiteral("ImportCsvOnlyFirstXFormat")), { MAX_CARDS_TO_IMPORT });
        }
    }
    // Also done after a failure, with no rows, so that the rows of an earlier parse do not stay on
    // view beside the warning.
    setImportedCards(rows);
    if (m_importWarningTextField)
        m_importWarningTextField->setText(warnings.join(QLatin1Char('\n')));
    updateImportButton();
}

void ImportCsvSheetController::updateImportButton()
{
    if (m_importButton)
        m_importButton->setEnabled(canImport());
}

namespace {

// "12." in one allocation: a preview of many rows makes one of these for each.
QString rowNumberText(qsizetype number)
{
    // A 64-bit number takes at most 20 characters with its sign. One place is held back from
    // to_chars() for the full stop, and the length is passed on because no terminating zero is
    // written: 12 gives the three characters "12.".
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits - 1, number).ptr;
    *end++ = '.';
    return QString::fromLatin1(digits, end - digits);
}

} // namespace

QList<ImportedCard> ImportCsvSheetController::importedCardsForRecords(
    const QList<QStringList>& records, bool removeHtml)
{
    QList<ImportedCard> rows;
    rows.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QStringList& record = records.at(i);
        ImportedCard row;
        // Rows are numbered from 1 by their place in the list given, and not by the line in the
        // file; a quoted field may span several lines.
        row.number = rowNumberText(i + 1);
        // value() answers an empty string for a field that is missing, so a record with one field
        // becomes a card without an answer and not an access out of range.
        row.question = record.value(0);
        row.answer = record.value(1);
        // Fields after the second do not go into the card and are shown as ignored: "a,b,c,d"
        // gives question a, answer b and ignored "c d".
        if (record.size() > 2)
            row.ignored = record.mid(2).join(QLatin1Char(' '));
        if (removeHtml) {
            row.question = removeHtmlFormatting(row.question);
            row.answer = removeHtmlFormatting(row.answer);
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<ImportedCardSides> ImportCsvSheetController::cardsToImport(const QList<ImportedCard>& rows)
{
    QList<ImportedCardSides> cards;
    cards.reserve(rows.size());
    for (const ImportedCard& row : rows)
        cards.emplace_back(cardSideHtml(row.question), cardSideHtml(row.answer));
    return cards;
}

// The order matters. Tags that end a line become line breaks before the remaining tags are
// removed, and entities are resolved last, so that an escaped "&lt;b&gt;" stays as text and is not
// removed as a tag. "<div>a&lt;b</div>c<br/>d" becomes a<b, c and d on three lines.
QString ImportCsvSheetController::removeHtmlFormatting(const QString& text)
{
    static const QRegularExpression breakTag(QStringLiteral("<br *>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression closedBreakTag(
        QStringLiteral("<br *\\/>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QString result = LWCsvParserWrapper::fixAndReplaceLineBreaksIn(text, QString());
    for (const QLatin1String end : { QLatin1String("</div>"), QLatin1String("</p>"), QLatin1String("</li>") })
        result.replace(end, QStringLiteral("\n"), Qt::CaseInsensitive);
    result.replace(breakTag, QStringLiteral("\n"));
    result.replace(closedBreakTag, QStringLiteral("\n"));
    result.remove(anyTag);
    return pmStringByUnescapingHTML(result);
}

QString ImportCsvSheetController::cardSideHtml(const QString& text)
{
    // Most fields hold nothing to escape and no line break: they stay as they are, without the passes.
    // The characters below 64 that matter, as bits of one mask: one test a character.
    constexpr quint64 kSpecialBelow64 = (1ULL << '&') | (1ULL << '"') | (1ULL << '\'') | (1ULL << '<') | (1ULL << '>')
        | (1ULL << '\r') | (1ULL << '\n') | (1ULL << '\t');
    // The shift is reached only for codes below 64, as shifting by more would be undefined. The
    // line separator U+2028 lies above that range and is tested apart. In "1 < 2" the "<" is code
    // 60, its bit is set, and the text is not plain.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 64 ? (kSpecialBelow64 >> u) & 1 : u == 0x2028;
    });
    // Anything else is escaped first, and the break tags and tab references are put in afterwards;
    // the other way round their own signs would be escaped. "a<b", a line break and "c" become
    // "a&lt;b<br />", a line break and "c".
    if (plain)
        return text;
    // A tab as a reference: a card would show a raw tab as a blank, and the export writes it back as a tab.
    return LWCsvParserWrapper::fixAndReplaceLineBreaksIn(pmStringByEscapingHTML(text), QStringLiteral("<br />\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
}

// Built from the preview rows, so the import has the same limit, delimiter and HTML removal as the
// user saw.
QList<ImportedCardSides> ImportCsvSheetController::getCardsToImport() const
{
    return cardsToImport(m_importedCards);
}

// --- Actions ---------------------------------------------------------------------------------------

void ImportCsvSheetController::endSheet(int returnCode)
{
    // Only a sheet, that is a window on a deck window, is ended.
    if (m_window && m_window->parentWidget())
        m_window->done(returnCode);
}

void ImportCsvSheetController::cancelImporting()
{
    // Since the watcher is disconnected, its finished handler will not run; the pointer and the
    // loading flag have to be reset here instead.
    if (m_reading) {
        m_reading->disconnect(this);
        m_reading->cancel();
        m_reading->deleteLater();
        m_reading = nullptr;
        m_loading = false;
    }
    endSheet(0);
}

void ImportCsvSheetController::importCards()
{
    // Asked again here and not left to the disabled button, so that a call from elsewhere cannot
    // end the sheet with 1 while there is nothing to import.
    if (canImport())
        endSheet(1);
}

void ImportCsvSheetController::importNow()
{
    if (canImport())
        endSheet(1);
}

void ImportCsvSheetController::removeHmtlChanged()
{
    // The kept text still has its tags, so switching the option off brings them back without
    // another reading.
    m_doRemoveHtmlFormatting = m_removeHtmlButton->isChecked();
    reloadImportedCards();
}

// The group passes the clicked button, which is one of the three delimiters; what is neither comma
// nor semicolon is the tab.
void ImportCsvSheetController::delimiterChanged(QAbstractButton* sender)
{
    if (sender == m_commaButton)
        m_delimiter = Delimiter::Comma;
    else if (sender == m_semicolonButton)
        m_delimiter = Delimiter::Semicolon;
    else
        m_delimiter = Delimiter::Tab;
    reloadImportedCards();
}

void ImportCsvSheetController::quoteSymbolChanged(QAbstractButton* sender)
{
    if (sender == m_singleQuoteButton)
        m_quoteSymbol = QuoteSymbol::SingleQuote;
    else if (sender == m_NotQuotedButton)
        m_quoteSymbol = QuoteSymbol::NotQuoted;
    else
        m_quoteSymbol = QuoteSymbol::DoubleQuote;
    // Only the parsing is repeated. The delimiter is not guessed again with the new quote, so the
    // user's choice is left alone.
    reloadImportedCards();
}

void ImportCsvSheetController::encodingChanged()
{
    // The popup is without a choice when the present encoding is not in its list, and then there
    // is nothing to read with.
    if (m_encodingPopup->currentIndex() < 0)
        return;
    // The entries are shown in upper case, so the name is lowered again before the lookup. A name
    // that is not known leaves the present text and preview as they are.
    const std::optional<QString> encoding
        = LWTextEncodingGuesser::encodingForName(m_encodingPopup->currentText().toLower());
    if (!encoding)
        return;
    m_encoding = *encoding;
    // A text already decoded cannot be turned into another encoding, so the file is read again
    // from its bytes. As the encoding is given, the delimiter and HTML option are kept and not
    // guessed anew.
    startReading(m_encoding);
}
