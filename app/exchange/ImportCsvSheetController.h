#pragma once
// ImportCsvSheetController: the sheet of the delimited-text import. For one file it reads the bytes,
// guesses the encoding, the delimiter and whether the fields carry HTML, and previews up to
// MAX_CARDS_TO_IMPORT records; the user may change the encoding, the delimiter, the quote character
// and the removal of HTML, each change rebuilding the preview. Import ends the sheet with 1, Cancel
// (or Escape) with 0; sheetEnded reports it. getCardsToImport gives the card sides for the rows.
//
// Beyond the plain rules, the sheet says what goes wrong instead of showing an empty preview: a file
// that cannot be read (missing, too large), a text that is not delimited text (a quote out of place,
// with the record's number), characters the encoding cannot decode. The row-limit warning shows only
// when records are really left out. The quote buttons choose the quote character (double quote,
// single quote, or no quoting).
//
// Files larger than kMaximumFileSize are refused. The file is read, decoded and guessed on a worker
// thread (the same for a change of encoding) while the sheet shows the progress; Cancel stops it and
// ends the sheet. The window stays responsive whatever the file holds, and an allocation that fails
// on the worker is reported in the sheet, never the end of the process. Memory: the file's bytes and
// its decoded text while it is read (three bytes per byte of ASCII text), then the text, plus the
// preview's at most MAX_CARDS_TO_IMPORT + 1 records of at most
// LWDelimitedTextReader::kMaximumFieldsPerRecord fields each.
//
// Import is off while the file is being read and while the preview holds an error (the file cannot
// be read, or is not delimited text in the chosen separator and quote), with the message kept above
// the preview; an import then would import nothing.
//
// The logic runs without showing the window (tests call windowDidLoad through window(), wait for
// isLoading() to end, and call the actions directly). Main thread only, apart from the reading. The
// controller owns its window until it is destroyed (the window is then deleted later, so it may end
// inside its own signal); a window destroyed with its deck window before it ended ends the sheet
// with 0.

#include "ImportedCard.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractButton;
class QProgressBar;
class QPushButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QRadioButton;
class QTableView;
class ImportedCardsTableModel;

class ImportCsvSheetController : public QObject {
    Q_OBJECT
public:
    enum class Delimiter { Comma = 0, Semicolon = 1, Tab = 2 };
    enum class QuoteSymbol { DoubleQuote = 0, SingleQuote = 1, NotQuoted = 2 };

    static constexpr qint64 MAX_CARDS_TO_IMPORT = 1000;
    static constexpr qint64 kDelimiterTrialRecords = 100;
    // The trials read the text's beginning only: a text without a candidate delimiter is one field
    // as long as the file under it.
    static constexpr qsizetype kDelimiterTrialCharacters = 1024 * 1024;
    static constexpr qsizetype kHtmlSniffCharacters = 10240;
    static constexpr qint64 kMaximumFileSize = 100 * 1024 * 1024;

    explicit ImportCsvSheetController(const QString& csvPath, QObject* parent = nullptr);
    ~ImportCsvSheetController() override;

    // The sheet, made and started (windowDidLoad) on first use.
    QDialog* window();

    // --- Actions of the sheet's controls
    void cancelImporting();
    void importCards();
    void importNow();
    void removeHmtlChanged();
    void quoteSymbolChanged(QAbstractButton* sender);
    void encodingChanged();
    void delimiterChanged(QAbstractButton* sender);

    // The file is being read (or read again in another encoding) on the worker.
    bool isLoading() const { return m_loading; }
    // Whether Import may be pressed: nothing is being read and the preview holds no error.
    bool canImport() const { return !m_loading && !m_previewHasError; }

    // Tests: runs on the worker at the start of each reading, with the reading's cancellation; may
    // throw (as an allocation that fails would) or wait for the cancellation.
    static void setReadingHookForTesting(std::function<void(const std::function<bool()>& isCancelled)> hook);

        // [question HTML, answer HTML] for every preview row, in order.
    QList<ImportedCardSides> getCardsToImport() const;

    const QList<ImportedCard>& importedCards() const { return m_importedCards; }
    void setImportedCards(const QList<ImportedCard>& cards);

    QString csvPath() const { return m_csvPath; }
    Delimiter delimiter() const { return m_delimiter; }
    QuoteSymbol quoteSymbol() const { return m_quoteSymbol; }
    bool doRemoveHtmlFormatting() const { return m_doRemoveHtmlFormatting; }
    QString encoding() const { return m_encoding; }
    const QString& encodedText() const { return m_encodedText; }

    // Preview rows for records, in order (at most MAX_CARDS_TO_IMPORT is the caller's business), with
    // HTML removed from question and answer when asked.
    static QList<ImportedCard> importedCardsForRecords(const QList<QStringList>& records, bool removeHtml);
    // [question HTML, answer HTML] for each row.
    static QList<ImportedCardSides> cardsToImport(const QList<ImportedCard>& rows);

    // The pipeline of one text: line breaks removed, block ends and <br> to line feeds, other tags
    // removed, character references resolved.
    static QString removeHtmlFormatting(const QString& text);
    // One side of a card: HTML-escaped, every line break "<br />" and a line feed, every tab "&#9;" (which
    // the export writes back as a tab, where a raw tab would fold into a blank).
    static QString cardSideHtml(const QString& text);
    static QString delimiterText(Delimiter delimiter);

    // Views, for tests.
    QComboBox* encodingPopup() const { return m_encodingPopup; }
    QCheckBox* removeHtmlButton() const { return m_removeHtmlButton; }
    QRadioButton* commaButton() const { return m_commaButton; }
    QRadioButton* semicolonButton() const { return m_semicolonButton; }
    QRadioButton* tabButton() const { return m_tabButton; }
    QRadioButton* doubleQuoteButton() const { return m_doubleQuoteButton; }
    QRadioButton* singleQuoteButton() const { return m_singleQuoteButton; }
    QRadioButton* notQuotedButton() const { return m_NotQuotedButton; }
    QLabel* importWarningTextField() const { return m_importWarningTextField; }
    QTableView* previewTable() const { return m_previewTable; }
    QPushButton* importButton() const { return m_importButton; }
    QProgressBar* progressBar() const { return m_progressBar; }

    // What a reading on the worker gives back.
    struct FileReading {
        bool cancelled = false;
        QString text;
        QString encoding;
        QString problem; // what went wrong, shown above the preview
        bool guessed = false; // the delimiter and HTML guesses below were made
        Delimiter delimiter = Delimiter::Comma;
        bool html = false;
    };

signals:
    void sheetEnded(int returnCode);

private:
    void buildWindow();
    void windowDidLoad();
    // Reads the file on the worker: in `encoding`, or guessing it (and the delimiter and HTML) when absent.
    void startReading(const std::optional<QString>& encoding);
    void finishReading(const FileReading& reading);
    void fillEncodingPopup();
    void reloadImportedCards();
    void updateImportButton();
    std::optional<QChar> quoteCharacter() const;
    void endSheet(int returnCode);

    static FileReading readInBackground(
        const QString& path, const std::optional<QString>& encoding, std::optional<QChar> quote, const std::function<bool()>& isCancelled,
        const std::function<void(int)>& progress);
    static std::optional<QByteArray> readFile(const QString& path, QString* problem, const std::function<bool()>& isCancelled,
        const std::function<void(int)>& progress);
    static qint64 countRowsWithQuestionAndAnswer(const QString& text, Delimiter delimiter, std::optional<QChar> quote);
    static Delimiter guessDelimiter(const QString& text, std::optional<QChar> quote);
    static bool detectHtmlFormatting(const QString& text);

    QString m_csvPath;
    QList<ImportedCard> m_importedCards;
    Delimiter m_delimiter = Delimiter::Comma;
    QuoteSymbol m_quoteSymbol = QuoteSymbol::DoubleQuote;
    bool m_doRemoveHtmlFormatting = false;
    QString m_encodedText;
    QString m_encoding = QStringLiteral("UTF-8");
    // What went wrong with reading or decoding the file, shown above the preview.
    QString m_fileProblem;
    bool m_ended = false;
    bool m_loading = false;
    bool m_previewHasError = false;
    QFutureWatcher<FileReading>* m_reading = nullptr;

    QPointer<QDialog> m_window;
    QComboBox* m_encodingPopup = nullptr;
    QCheckBox* m_removeHtmlButton = nullptr;
    QRadioButton* m_NotQuotedButton = nullptr;
    QRadioButton* m_singleQuoteButton = nullptr;
    QRadioButton* m_doubleQuoteButton = nullptr;
    QRadioButton* m_tabButton = nullptr;
    QRadioButton* m_semicolonButton = nullptr;
    QRadioButton* m_commaButton = nullptr;
    QLabel* m_importWarningTextField = nullptr;
    QTableView* m_previewTable = nullptr;
    ImportedCardsTableModel* m_tableModel = nullptr;
    QPushButton* m_importButton = nullptr;
    QProgressBar* m_progressBar = nullptr;
};
