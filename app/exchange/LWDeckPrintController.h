#pragma once
// LWDeckPrintController: puts a deck on paper or into a PDF file. One controller serves one job:
//
// - Print: the study cards four to a page, question and answer pages alternating, landscape, through
//   the print dialog as a sheet on the deck's window;
// - Save as PDF: a cover page and the same pages, written without any dialog to a file;
// - Save as lecture notes: the whole card tree in portrait, topics as headings, each study card as a
//   box with its question, number and answer, written to a file.
//
// The job builds its HTML from the templates (LWDeckPrintHTML), serves it through the application's
// page scheme (so decks of any size load, card images come from the open document through the
// attachment scheme, and the page's policy forbids script in card HTML), and loads it into an
// off-screen page of its own profile. For card pages the controller tells the page the printable
// area of the paper (page size, orientation and margins, in points) and the page's script lays the
// cards out on it and sizes each card's text to its box (largest size that fits, down to a smallest
// readable size, below which the text is cut off), then tells the controller whether all fit; PDF
// jobs then save whatever the answer, Print asks for the printer, or asks first when some cards do
// not fit (Preview opens the printout as a PDF in the desktop's viewer; Continue goes on).
//
// Print keeps text as text: after the print dialog the cards are fitted again to the paper chosen
// there, the page writes its own PDF with that page layout and page ranges, and LWPrinterOutput
// hands the file to the printer (a PDF file, or a CUPS job). A progress window on the deck's window
// shows while the page loads and while the printout is made (not while the user is asked); its
// Cancel ends the job with NO and nothing reaches the printer.
//
// Every job ends exactly once, with its completion called with the outcome: also when the page does
// not load, when its load never ends (content of a card holding it back: after the time limit the
// page is used as it stands), when the page never answers the request to fit the cards (after the time limit: a PDF
// job then saves as it is, a print job asks as for cards that do not fit), when the PDF is not
// written within its time limit, when a printout is not done within that time limit, when the user
// cancels the progress window, or when the page's
// renderer goes away. So a job that hangs never keeps later jobs of its document
// waiting.
//
// PDFs are written to a temporary file in the session folder, then to the target (its folder made
// when missing). The platform's compression filter does not exist here; Chromium's PDF output
// already compresses its streams, so the file is written as it is.
//
// Ownership: the caller keeps the controller until the completion has run; the document must outlive
// the job (the controller holds it weakly and fails the job when it goes). Main thread only.

#include "LWStudyCard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DocumentController;
class LWFlashcardsDocument;
class QPageLayout;
class QPageRanges;
class QPrinter;
class QProgressDialog;
class QWebEnginePage;
class QWebEngineProfile;
class QWidget;
class LWDeckPrintBridge;

class LWDeckPrintController : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(bool success)>;
    using URLOpener = std::function<void(const QUrl& url)>;
    // Asks the user how to print into `printer` (a dialog as a sheet on `window`, which may be absent)
    // and calls `done` once: true to print with the printer as chosen, false when cancelled.
    using PrintDialogRunner = std::function<void(QPrinter* printer, QWidget* window, std::function<void(bool)> done)>;

    static constexpr std::chrono::milliseconds kDefaultTimeLimit { 30000 };
    static constexpr std::chrono::milliseconds kDefaultPDFTimeLimit { 300000 };

    // Card images are looked up among the open documents of `controller`
    // (DocumentController::sharedInstance() when none is given).
    explicit LWDeckPrintController(LWFlashcardsDocument* document, DocumentController* controller = nullptr,
        QObject* parent = nullptr);
    ~LWDeckPrintController() override;

    // --- Jobs (one per controller)

    void printWhenReadyRunModalIn(QWidget* window, Completion completion);
    void saveAsPDFtoURL(const QString& outputPath, const std::optional<QString>& coverImagePath, Completion completion);
    // The cover picture is not used by lecture notes.
    void saveAsLectureNotesPDFtoURL(
        const QString& outputPath, const std::optional<QString>& coverImagePath, Completion completion);

    // --- Settings

    // How long the page may take to load and to fit the cards (each), and to write a PDF.
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    void setPDFTimeLimit(std::chrono::milliseconds limit) { m_pdfTimeLimit = limit; }
    // Where temporary PDFs go (the session's temporary folder by default).
    void setTemporaryFolder(const QString& folder) { m_temporaryFolder = folder; }
    // Receives the file URL of the preview PDF (the desktop's PDF viewer by default).
    void setURLOpener(URLOpener opener) { m_urlOpener = std::move(opener); }
    // Who asks the user how to print (the platform's print dialog by default).
    void setPrintDialogRunner(PrintDialogRunner runner) { m_printDialogRunner = std::move(runner); }
    // The page's own scripts (resource paths); by default the print script that fits the cards.
    void setPageScriptResourcePaths(const QStringList& paths) { m_pageScripts = paths; }

    // Writes the PDF at `source` to `target`: true when the target holds it. A source that is no PDF
    // gives false.
    static bool compressPDFatURL(const QString& source, const QString& target);

    // --- Page callbacks (through the bridge)

    void js_log(const QString& message);
    void js_didAdjustContentSizeForAllCards(bool fit);

private:
    enum class Job { Print, PDF, LectureNotes };
    // Printing: the print dialog is open; Refitting: the cards are fitted to the paper chosen there.
    enum class Stage { Idle, Loading, Fitting, Asking, Printing, Refitting, WritingPDF, Ended };

    void start(Job job, Completion completion);
    QString jobName() const;
    QString pageHTML(bool* ok) const;
    void pageLoaded(bool ok);
    // Fits the cards or writes the notes: the steps after the page has loaded.
    void continueWithLoadedPage();
    void adjustContentSizeForAllCards(Stage stage);
    void cardsDidNotFit();
    void printNow();
    void printToPrinter();
    void printingFailed(const QString& reason);
    void showProgress(bool shown);
    void saveWebViewAsPDFNow();
    // Prints the page into a new temporary PDF and calls `done` with its path once it is written.
    void writePDF(const QPageLayout& layout, const QPageRanges& ranges, std::function<void(const QString& path, bool ok)> done);
    void openPreview();
    void timeLimitReached();
    void end(bool success);

    QPointer<LWFlashcardsDocument> m_document;
    Job m_job = Job::Print;
    Stage m_stage = Stage::Idle;
    Completion m_completion;
    QPointer<QWidget> m_clientWindow;
    QString m_outputPath;
    std::optional<QString> m_coverImagePath;
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
    std::chrono::milliseconds m_pdfTimeLimit = kDefaultPDFTimeLimit;
    QString m_temporaryFolder;
    URLOpener m_urlOpener;
    PrintDialogRunner m_printDialogRunner;
    QStringList m_pageScripts;
    QString m_generatedPagePath;

    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    std::unique_ptr<QPrinter> m_printer; // the page layout of every job; Print's choice of printer
    QPointer<QProgressDialog> m_progress; // goes with the deck window when that closes first
    LWDeckPrintBridge* m_appBridge = nullptr;
    LWDeckPrintBridge* m_consoleBridge = nullptr;
    QTimer m_timeLimitTimer;
};

// The page objects "LWApp" and "console" of the print pages: they pass the page's calls on to the
// controller. Public slots are what page script can call.
class LWDeckPrintBridge : public QObject {
    Q_OBJECT
public:
    explicit LWDeckPrintBridge(LWDeckPrintController* controller, QObject* parent = nullptr)
        : QObject(parent)
        , m_controller(controller)
    {
    }

public slots:
    void log(const QString& message);
    void didAdjustContentSizeForAllCards(bool fit);

private:
    LWDeckPrintController* m_controller;
};
