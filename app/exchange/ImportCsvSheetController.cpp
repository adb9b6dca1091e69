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
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>

ImportCsvSheetController::ImportCsvSheetController(const QString& csvPath, QObject* parent)
    : QObject(parent)
    , m_csvPath(csvPath)
{
}

ImportCsvSheetController::~ImportCsvSheetController()
{
    if (m_window) {
        m_window->disconnect(this);
        m_window->hide();
        m_window->deleteLater();
    }
}

// --- Window ----------------------------------------------------------------------------------------

QDialog* ImportCsvSheetController::window()
{
    if (!m_window) {
        buildWindow();
        windowDidLoad();
    }
    return m_window;
}

void ImportCsvSheetController::buildWindow()
{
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
    m_tableModel = new ImportedCardsTableModel(sheet);
    m_previewTable = new QTableView(sheet);
    m_previewTable->setModel(m_tableModel);
    m_previewTable->verticalHeader()->hide();
    m_previewTable->horizontalHeader()->setStretchLastSection(true);
    m_previewTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_previewTable->setWordWrap(false);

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
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    import->setDefault(true);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(form);
    layout->addWidget(m_previewTable, 1);
    layout->addWidget(m_importWarningTextField);
    layout->addWidget(buttons);
    sheet->resize(720, 480);

    connect(import, &QPushButton::clicked, this, &ImportCsvSheetController::importCards);
    connect(cancel, &QPushButton::clicked, this, &ImportCsvSheetController::cancelImporting);
    connect(sheet, &QDialog::finished, this, [this](int result) {
        m_ended = true;
        emit sheetEnded(result);
    });
    // Destroyed with its deck window before it ended: it ends as cancelled.
    connect(sheet, &QObject::destroyed, this, [this] {
        m_encodingPopup = nullptr;
        m_removeHtmlButton = nullptr;
        m_NotQuotedButton = m_singleQuoteButton = m_doubleQuoteButton = nullptr;
        m_tabButton = m_semicolonButton = m_commaButton = nullptr;
        m_importWarningTextField = nullptr;
        m_previewTable = nullptr;
        m_tableModel = nullptr;
        if (!std::exchange(m_ended, true))
            emit sheetEnded(0);
    });
    connect(delimiters, &QButtonGroup::buttonClicked, this, &ImportCsvSheetController::delimiterChanged);
    connect(quotes, &QButtonGroup::buttonClicked, this, &ImportCsvSheetController::quoteSymbolChanged);
    connect(m_removeHtmlButton, &QCheckBox::clicked, this, &ImportCsvSheetController::removeHmtlChanged);
    connect(m_encodingPopup, &QComboBox::activated, this, &ImportCsvSheetController::encodingChanged);
}

void ImportCsvSheetController::windowDidLoad()
{
    m_importWarningTextField->setText(QString());
    readFileAndGuessEncoding();
    fillEncodingPopup();
    m_encodingPopup->setCurrentIndex(m_encodingPopup->findText(m_encoding.toUpper()));
    guessDelimiter();
    detectHtmlFormatting();
    m_commaButton->setChecked(m_delimiter == Delimiter::Comma);
    m_semicolonButton->setChecked(m_delimiter == Delimiter::Semicolon);
    m_tabButton->setChecked(m_delimiter == Delimiter::Tab);
    m_doubleQuoteButton->setChecked(m_quoteSymbol == QuoteSymbol::DoubleQuote);
    m_singleQuoteButton->setChecked(m_quoteSymbol == QuoteSymbol::SingleQuote);
    m_NotQuotedButton->setChecked(m_quoteSymbol == QuoteSymbol::NotQuoted);
    m_removeHtmlButton->setChecked(m_doRemoveHtmlFormatting);
    reloadImportedCards();
}

// --- Reading and guessing --------------------------------------------------------------------------

std::optional<QByteArray> ImportCsvSheetController::readFile()
{
    QFile file(m_csvPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_fileProblem = LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvUnreadableFileFormat")),
            { file.errorString() });
        return std::nullopt;
    }
    if (file.size() > kMaximumFileSize) {
        m_fileProblem = LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvFileTooLargeFormat")),
            { kMaximumFileSize / (1024 * 1024) });
        return std::nullopt;
    }
    QByteArray data = file.read(kMaximumFileSize + 1);
    if (file.error() != QFileDevice::NoError || data.size() > kMaximumFileSize) {
        m_fileProblem = LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvUnreadableFileFormat")),
            { file.errorString() });
        return std::nullopt;
    }
    m_fileProblem.clear();
    return data;
}

void ImportCsvSheetController::readFileAndGuessEncoding()
{
    m_encodedText.clear();
    m_encoding = QStringLiteral("UTF-8");
    const std::optional<QByteArray> data = readFile();
    if (!data)
        return;
    if (const std::optional<LWDecodedText> decoded
        = LWTextEncodingGuesser::guess(*data, { QStringLiteral("UTF-8") }, true)) {
        m_encodedText = decoded->text;
        m_encoding = decoded->encoding;
        if (decoded->lossy) {
            m_fileProblem = LWStudyFormat(
                LWMainBundleLocalizedString(QStringLiteral("ImportCsvLossyDecodingFormat")), { m_encoding.toUpper() });
        }
    }
}

void ImportCsvSheetController::fillEncodingPopup()
{
    m_encodingPopup->clear();
    for (const QString& encoding : LWTextEncodingGuesser::availableEncodings())
        m_encodingPopup->addItem(encoding.toUpper());
}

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

qint64 ImportCsvSheetController::countRowsWithQuestionAndAnswer(Delimiter delimiter) const
{
    const std::optional<QList<QStringList>> records = LWCsvParserWrapper::parse(
        m_encodedText, true, delimiterText(delimiter), kDelimiterTrialRecords, quoteCharacter());
    if (!records)
        return 0;
    return std::count_if(records->cbegin(), records->cend(), [](const QStringList& record) {
        return record.size() >= 2 && !pmStringByTrimming(record.at(0)).isEmpty()
            && !pmStringByTrimming(record.at(1)).isEmpty();
    });
}

void ImportCsvSheetController::guessDelimiter()
{
    QList<std::pair<qint64, Delimiter>> counts;
    for (const Delimiter candidate : { Delimiter::Comma, Delimiter::Semicolon, Delimiter::Tab })
        counts.append({ countRowsWithQuestionAndAnswer(candidate), candidate });
    // Stable and ascending: the highest count wins, a tie goes to the later candidate.
    std::stable_sort(
        counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_delimiter = counts.last().second;
}

void ImportCsvSheetController::detectHtmlFormatting()
{
    // The first characters as the user sees them (grapheme clusters), not UTF-16 units.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, m_encodedText);
    qsizetype end = m_encodedText.size();
    qsizetype counted = 0;
    while (counted < kHtmlSniffCharacters) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
        ++counted;
    }
    if (counted < kHtmlSniffCharacters)
        end = m_encodedText.size();
    static const QRegularExpression closingTag(QStringLiteral("<\\/(div|p|span|img|b|em|i|li|font)>"));
    if (closingTag.match(QStringView(m_encodedText).first(end)).hasMatch())
        m_doRemoveHtmlFormatting = true;
}

// --- Preview ---------------------------------------------------------------------------------------

void ImportCsvSheetController::setImportedCards(const QList<ImportedCard>& cards)
{
    m_importedCards = cards;
    if (m_tableModel)
        m_tableModel->setRows(m_importedCards);
}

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
    if (!records) {
        warnings << LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("ImportCsvMalformedTextFormat")),
            { reader.failedRecordNumber() });
    } else {
        rows = importedCardsForRecords(records->first(std::min<qsizetype>(records->size(), MAX_CARDS_TO_IMPORT)),
            m_doRemoveHtmlFormatting);
        if (records->size() > MAX_CARDS_TO_IMPORT) {
            warnings << LWStudyFormat(
                LWCommonLocalizedString(QStringLiteral("ImportCsvOnlyFirstXFormat")), { MAX_CARDS_TO_IMPORT });
        }
    }
    setImportedCards(rows);
    if (m_importWarningTextField)
        m_importWarningTextField->setText(warnings.join(QLatin1Char('\n')));
}

namespace {

// "12." in one allocation: a preview of many rows makes one of these for each.
QString rowNumberText(qsizetype number)
{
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
        row.number = rowNumberText(i + 1);
        row.question = record.value(0);
        row.answer = record.value(1);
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
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 64 ? (kSpecialBelow64 >> u) & 1 : u == 0x2028;
    });
    if (plain)
        return text;
    // A tab as a reference: a card would show a raw tab as a blank, and the export writes it back as a tab.
    return LWCsvParserWrapper::fixAndReplaceLineBreaksIn(pmStringByEscapingHTML(text), QStringLiteral("<br />\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
}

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
    endSheet(0);
}

void ImportCsvSheetController::importCards()
{
    endSheet(1);
}

void ImportCsvSheetController::importNow()
{
    endSheet(1);
}

void ImportCsvSheetController::removeHmtlChanged()
{
    m_doRemoveHtmlFormatting = m_removeHtmlButton->isChecked();
    reloadImportedCards();
}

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
    reloadImportedCards();
}

void ImportCsvSheetController::encodingChanged()
{
    if (m_encodingPopup->currentIndex() < 0)
        return;
    const std::optional<QString> encoding
        = LWTextEncodingGuesser::encodingForName(m_encodingPopup->currentText().toLower());
    if (!encoding)
        return;
    m_encoding = *encoding;
    const std::optional<QByteArray> data = readFile();
    if (!data)
        return;
    // The user's choice holds: decoded in it, undecodable bytes replaced (and said so).
    const std::optional<LWDecodedText> decoded = LWTextEncodingGuesser::decode(*data, m_encoding);
    m_encodedText = decoded ? decoded->text : QString();
    if (decoded && decoded->lossy) {
        m_fileProblem = LWStudyFormat(
            LWMainBundleLocalizedString(QStringLiteral("ImportCsvLossyDecodingFormat")), { m_encoding.toUpper() });
    }
    reloadImportedCards();
}
