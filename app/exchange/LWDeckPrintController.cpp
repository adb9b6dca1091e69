/*
 * Lays a document's deck out as an HTML page in an off-screen web page and turns it into a
 * printout, a PDF with a cover, or lecture notes. A job runs as a chain of asynchronous steps:
 * build and load the page, fit the cards, ask the user where needed, write a temporary PDF, then
 * send or copy it. m_stage names the step being waited for, and late answers are dropped by
 * comparing against it. One timer guards the waits for the page, and end() closes the job and runs
 * the completion. It also lets go of the document, so a controller serves one job.
 */
#include "LWDeckPrintController.h"

#include "Alert.h"
#include "LWApplicationContext.h"
#include "LWCMimeType.h"
#include "LWCardImageSupport.h"
#include "LWDeckPrintHTML.h"
#include "LWDeckPrintPaper.h"
#include "LWFlashcardsDocument.h"
#include "LWJSProxy.h"
#include "LWMainBundleStrings.h"
#include "LWPrinterOutput.h"
#include "LWTopicCard.h"
#include "LWWebPage.h"
#include "LWWebPageBridge.h"
#include "LWWebPageSchemeHandler.h"
#include "LWWebSchemes.h"
#include "PMLogger.h"

#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QUuid>
#include <QWebEngineProfile>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

const QString kTemplateFolder = QStringLiteral(":/web/print/");
const QString kPrintScript = QStringLiteral(":/web/print/print.js");
// A larger picture is left out while the job goes on. Base64 adds a third, so a picture of this
// size already puts about 14 million characters into the page.
constexpr qint64 kMaxCoverImageBytes = 10 * 1024 * 1024;

QString text(const char* key)
{
    return LWMainBundleLocalizedString(QString::fromLatin1(key));
}

// Absent means the template could not be opened, and pageHTML then fails the whole job.
std::optional<QString> readTemplate(const QString& name)
{
    QFile file(kTemplateFolder + name + QStringLiteral(".html"));
    if (!file.open(QIODevice::ReadOnly)) {
        PMLOG_WARN(QStringLiteral("Print template missing: %1").arg(name));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// The cover picture as an address the page may load: pages load no files, so its bytes go inline.
std::optional<QString> coverImageAddress(const std::optional<QString>& path)
{
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCoverImageBytes)
        return std::nullopt;
    // The type is judged by the file name, not by the content, so a picture without a known image
    // extension is left out.
    const std::optional<QString> type = LWCMimeType::mimeTypeForFileName(QFileInfo(*path).fileName());
    if (!type || !type->startsWith(QLatin1String("image/")))
        return std::nullopt;
    return QStringLiteral("data:%1;base64,%2").arg(*type, QString::fromLatin1(file.readAll().toBase64()));
}

// Today in the user's locale, in the medium date style ("Dec 17, 2026", "17.12.2026"), without time.
QString mediumDateText()
{
    // Qt gives the name in a form such as "de_DE", which ICU reads as language and country.
    const QByteArray localeName = QLocale().name().toUtf8();
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale(localeName.constData())));
    // ICU may have no format to give; Qt's short date then stands in.
    if (!format)
        return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    icu::UnicodeString result;
    format->format(icu::Calendar::getNow(), result);
    // The length is passed along because ICU's buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
}

// Margins are 32 points on each side, so A4 in landscape, 842 x 595 points, leaves 778 x 531 for
// the cards.
QPageLayout layoutFor(bool landscape)
{
    return QPageLayout(LWDeckPrintPaper::pageSizeForPaperName(text("ExportDeckInsidePDFPaperName")),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(32, 32, 32, 32), QPageLayout::Point);
}

} // namespace

void LWDeckPrintBridge::log(const QString& message)
{
    m_controller->js_log(message);
}

// The page's answer to adjustContentSizeForAllCards; the controller decides by its stage what the
// answer means.
void LWDeckPrintBridge::didAdjustContentSizeForAllCards(bool fit)
{
    m_controller->js_didAdjustContentSizeForAllCards(fit);
}

// Two bridge objects of the same class are made because the page sees them under two names,
// "console" and "LWApp". The profile is set up with its scheme handlers before the page that uses
// it is made.
LWDeckPrintController::LWDeckPrintController(
    LWFlashcardsDocument* document, DocumentController* controller, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_pageScripts({ kPrintScript })
    , m_profile(new QWebEngineProfile(this))
    , m_appBridge(new LWDeckPrintBridge(this, this))
    , m_consoleBridge(new LWDeckPrintBridge(this, this))
{
    LWInstallWebSchemeHandlers(m_profile, controller);
    m_page = new LWWebPage(LWWebPage::Kind::Print, m_profile, this);
    connect(m_page, &QWebEnginePage::loadFinished, this, &LWDeckPrintController::pageLoaded);
    // Without a renderer no further answer would come, so a running job fails at once, even while
    // a question to the user is open.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (m_stage == Stage::Ended || m_stage == Stage::Idle)
            return;
        PMLOG_WARN(QStringLiteral("The print view's renderer ended for deck: %1")
                       .arg(m_document ? m_document->derivedFileBaseName() : QString()));
        end(false);
    });
    m_timeLimitTimer.setSingleShot(true);
    connect(&m_timeLimitTimer, &QTimer::timeout, this, &LWDeckPrintController::timeLimitReached);
}

// Destroying the controller in the middle of a job does not run the completion. The page
// registration is released here in case end() never ran.
LWDeckPrintController::~LWDeckPrintController()
{
    if (!m_generatedPagePath.isEmpty())
        LWWebPageSchemeHandler::unregisterGeneratedPage(m_generatedPagePath);
    // The progress dialog's parent is the client window, so it would not go with the controller by
    // itself.
    delete m_progress;
    // A page goes before its profile.
    delete m_page;
}

void LWDeckPrintController::printWhenReadyRunModalIn(QWidget* window, Completion completion)
{
    m_clientWindow = window;
    m_outputPath.clear();
    start(Job::Print, std::move(completion));
}

// The output path and the cover path must be stored before start(), which builds the page, cover
// included, before it returns.
void LWDeckPrintController::saveAsPDFtoURL(
    const QString& outputPath, const std::optional<QString>& coverImagePath, Completion completion)
{
    m_outputPath = outputPath;
    m_coverImagePath = coverImagePath;
    start(Job::PDF, std::move(completion));
}

void LWDeckPrintController::saveAsLectureNotesPDFtoURL(
    const QString& outputPath, const std::optional<QString>& coverImagePath, Completion completion)
{
    m_outputPath = outputPath;
    m_coverImagePath = coverImagePath;
    start(Job::LectureNotes, std::move(completion));
}

QString LWDeckPrintController::jobName() const
{
    switch (m_job) {
    case Job::PDF:
        return QStringLiteral("Save as PDF");
    case Job::LectureNotes:
        return QStringLiteral("Save as Lecture Notes");
    case Job::Print:
        break;
    }
    return QStringLiteral("Print");
}

// `ok` turns true at the very end, so each early return reports failure. The caller must have made
// sure that m_document is set.
QString LWDeckPrintController::pageHTML(bool* ok) const
{
    *ok = false;
    const std::shared_ptr<LWDeck>& deck = m_document->deck();
    if (!deck)
        return {};
    QString pages;
    QString page;
    if (m_job == Job::LectureNotes) {
        const std::optional<QString> notes = readTemplate(QStringLiteral("lecture-notes"));
        if (!notes)
            return {};
        LWDeckPrintHTML::_appendLectureNotesForCards(deck->cards(), pages, 1, 1);
        page = LWDeckPrintHTML::fillPages(*notes, pages);
    } else {
        const std::optional<QString> cardsTemplate = readTemplate(QStringLiteral("print-cards"));
        if (!cardsTemplate)
            return {};
        if (m_job == Job::PDF) {
            const std::optional<QString> cover = readTemplate(QStringLiteral("pdf-cover-pages"));
            if (!cover)
                return {};
            // The cover is appended before the cards and so becomes the front of the PDF; a plain
            // print job has none.
            pages += LWDeckPrintHTML::coverPage(*cover,
                { coverImageAddress(m_coverImagePath), m_document->derivedFileBaseName(), mediumDateText(),
                    deck->studyCardsCount(), text("SaveAsPDFFlashcardSingluar"), text("SaveAsPDFFlashcardPlural") });
        }
        LWStudyCardList cards;
        // The deck's cards are gathered into a flat list of study cards, which is what gets laid
        // out.
        LWTopicCard::findAllStudyCardsIn(deck->cards(), cards);
        pages += LWDeckPrintHTML::cardPages(cards, { text("PrintedDeckQuestionPrefix"), text("PrintedDeckAnswerPrefix") });
        page = LWDeckPrintHTML::fillPages(*cardsTemplate, pages);
    }
    *ok = true;
    // Card images load from the open document through the attachment scheme.
    return LWCardImageSupport::rewriteAttachmentLinksInHtml(page, m_document->transientIdentifier());
}

// Takes over the completion and begins the chain. Failures up to the bridge's installation are
// reported through a queued end(false), later ones through the stages.
void LWDeckPrintController::start(Job job, Completion completion)
{
    m_job = job;
    m_completion = std::move(completion);
    bool ok = false;
    const QString html = m_document ? pageHTML(&ok) : QString();
    Error error;
    // The bridge and the print script have to be in place before the page loads, as the page's
    // script answers through them.
    if (ok
        && !LWInstallWebPageBridge(m_page,
            { { QStringLiteral("console"), m_consoleBridge }, { QStringLiteral("LWApp"), m_appBridge } }, m_pageScripts,
            &error))
        ok = false;
    if (!ok) {
        // end() does nothing in the stage Ended, so a start on a controller that has already
        // finished needs another stage for its failure to be reported.
        m_stage = Stage::Loading;
        // The completion runs after this call returns, as it does for every other outcome.
        QMetaObject::invokeMethod(this, [this] { end(false); }, Qt::QueuedConnection);
        return;
    }
    // The cards are fitted to this printer's page; a print job asks the user about it later.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Lecture notes are laid out in portrait, cards in landscape.
    m_printer->setPageLayout(layoutFor(job != Job::LectureNotes));
    m_printer->setDocName(m_document->derivedFileBaseName());
    if (job == Job::Print)
        showProgress(true);
    // The registration lasts until end() or the destructor, because the page is loaded from this
    // path.
    m_generatedPagePath = LWWebPageSchemeHandler::registerGeneratedPage(html.toUtf8());
    // A load ends (finished, failed, or the renderer gone), except when content of a card keeps it
    // waiting (an embedded object whose answer failed holds the load event back): after the time
    // limit the page is used as it stands.
    m_stage = Stage::Loading;
    m_timeLimitTimer.start(m_timeLimit);
    m_page->load(LWWebPageURL(m_generatedPagePath));
}

void LWDeckPrintController::pageLoaded(bool ok)
{
    // A load that finishes after its time limit finds the job further on and must not start the
    // next step twice.
    if (m_stage != Stage::Loading)
        return;
    m_timeLimitTimer.stop();
    const QString deckName = m_document ? m_document->derivedFileBaseName() : QString();
    if (!ok) {
        PMLOG_WARN(QStringLiteral("Failed loading print view for deck: %1. Error:%2'").arg(deckName, QStringLiteral("load failed")));
        end(false);
        return;
    }
    PMLOG_DEBUG(QStringLiteral("Finished loading print view for deck: %1.").arg(deckName));
    continueWithLoadedPage();
}

// Lecture notes go straight to the PDF, since fitting concerns the cards' pages.
void LWDeckPrintController::continueWithLoadedPage()
{
    if (m_job == Job::LectureNotes)
        saveWebViewAsPDFNow();
    else
        adjustContentSizeForAllCards(Stage::Fitting);
}

// The stage passed in decides what follows the answer: Fitting leads to the PDF, the print dialog
// or a question, Refitting straight to the printer.
void LWDeckPrintController::adjustContentSizeForAllCards(Stage stage)
{
    m_stage = stage;
    m_timeLimitTimer.start(m_timeLimit);
    // The page lays its cards out on the printable area of the paper, in points, so that what it
    // measures while fitting is what the printout shows.
    const QRectF printable = m_printer->pageLayout().paintRect(QPageLayout::Point);
    // The area has to be set before the fitting is asked for, as the cards are measured against
    // it. The first list entry names the script's function, the others are its arguments.
    LWJSProxy_callJavaScriptFunction(m_page, QStringLiteral("deckPrinter"),
        { QStringLiteral("setPrintableArea"), printable.width(), printable.height() });
    LWJSProxy_callJavaScriptFunction(
        m_page, QStringLiteral("deckPrinter"), { QStringLiteral("adjustContentSizeForAllCards") });
}

void LWDeckPrintController::js_log(const QString& message)
{
    PMLOG_INFO(QStringLiteral("JS: %1").arg(message));
}

void LWDeckPrintController::js_didAdjustContentSizeForAllCards(bool fit)
{
    // After the print dialog the result of the fitting no longer matters: the user has already
    // chosen to print.
    if (m_stage == Stage::Refitting) {
        m_timeLimitTimer.stop();
        printToPrinter();
        return;
    }
    // An answer that comes after the time limit meets another stage and is dropped.
    if (m_stage != Stage::Fitting)
        return;
    m_timeLimitTimer.stop();
    PMLOG_DEBUG(QStringLiteral("JS callback: adjusted content for all cards. Cards did %1fit.")
                    .arg(fit ? QString() : QStringLiteral("NOT ")));
    // Cards that do not fit hold up a print job alone; a PDF is written either way.
    if (m_job != Job::Print)
        saveWebViewAsPDFNow();
    else if (fit)
        printNow();
    else
        cardsDidNotFit();
}

// Reached when the page reports cards that do not fit, and also when it gave no answer in time.
// The first button opens the deck as a PDF, any other response goes on to the print dialog.
void LWDeckPrintController::cardsDidNotFit()
{
    m_stage = Stage::Asking;
    showProgress(false);
    QMessageBox* alert = makeAlert({ text("PrintCardsDidNotFitMessage"), text("PrintCardsDidNotFitDetails"),
                                       { text("PrintCardsDidNotFitPreviewButton"), text("PrintCardsDidNotFitContinueButton") } },
        m_clientWindow);
    QPointer<LWDeckPrintController> weak(this);
    beginAlertSheet(alert, [weak](int response) {
        // The job may have ended while the alert was open, for example because the renderer
        // stopped; the answer then has no effect.
        if (!weak || weak->m_stage != Stage::Asking)
            return;
        if (response == kAlertFirstButtonReturn)
            weak->openPreview();
        else
            weak->printNow();
    });
}

// No time limit runs while the dialog is open, so the user can take as long as they like.
void LWDeckPrintController::printNow()
{
    m_stage = Stage::Printing;
    showProgress(false);
    QPrinter* printer = m_printer.get();
    QPointer<LWDeckPrintController> weak(this);
    // The dialog works on m_printer itself, so once it is accepted, the refitting and the PDF read
    // the user's paper, margins and page ranges from there. Declining ends the job as failed.
    auto chosen = [weak](bool accepted) {
        if (!weak || weak->m_stage != Stage::Printing)
            return;
        if (!accepted) {
            weak->end(false);
            return;
        }
        PMLOG_DEBUG(QStringLiteral("Started print operation for deck: %1")
                        .arg(weak->m_document ? weak->m_document->derivedFileBaseName() : QString()));
        weak->showProgress(true);
        // The user may have chosen another paper, orientation or margins: the cards are fitted again.
        weak->adjustContentSizeForAllCards(Stage::Refitting);
    };
    // A runner that is set takes the place of the system dialog and has to call `chosen` with the
    // outcome, or the job stays in the stage Printing.
    if (m_printDialogRunner) {
        m_printDialogRunner(printer, m_clientWindow, std::move(chosen));
        return;
    }
    auto* dialog = new QPrintDialog(printer, m_clientWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this, [chosen](int result) { chosen(result == QDialog::Accepted); });
    // open() returns at once; the outcome arrives through `finished`, and the dialog deletes
    // itself when closed.
    dialog->open();
}

// The chosen page ranges are applied while the PDF is written, so the file sent to the printer
// holds just those pages.
void LWDeckPrintController::printToPrinter()
{
    // The page's own PDF keeps text as text; the printer gets that file as it is.
    writePDF(m_printer->pageLayout(), m_printer->pageRanges(), [this](const QString& path, bool ok) {
        if (!ok) {
            PMLOG_WARN(QStringLiteral("Printing deck to PDF failed."));
            printingFailed(QString());
            return;
        }
        QString reason;
        if (LWPrinterOutput::sendPDF(path, *m_printer, m_printer->docName(), &reason))
            end(true);
        else
            printingFailed(reason);
    });
}

// The completion waits until the alert is closed. An empty reason selects the general text;
// otherwise the reason replaces "%@" in the format.
void LWDeckPrintController::printingFailed(const QString& reason)
{
    // The user asked for a printout and waits for paper or a file: a failure is said, with its cause.
    m_stage = Stage::Asking;
    showProgress(false);
    const QString details = reason.isEmpty() ? text("PrintDeckFailedDetails")
                                             : text("PrintDeckFailedReasonFormat").replace(QStringLiteral("%@"), reason);
    QMessageBox* alert = makeAlert({ text("PrintDeckFailedMessage"), details, {} }, m_clientWindow);
    alert->setObjectName(QStringLiteral("LWDeckPrintFailedAlert"));
    QPointer<LWDeckPrintController> weak(this);
    beginAlertSheet(alert, [weak](int) {
        if (weak && weak->m_stage == Stage::Asking)
            weak->end(false);
    });
}

// The dialog is made on first use and afterwards just hidden and shown, as it gives way to the
// alerts and the print dialog.
void LWDeckPrintController::showProgress(bool shown)
{
    if (!shown) {
        if (m_progress)
            m_progress->hide();
        return;
    }
    if (!m_progress) {
        const QString name = m_document ? m_document->derivedFileBaseName() : QString();
        // Minimum and maximum are both 0, which makes Qt show a busy bar without a percentage.
        m_progress = new QProgressDialog(text("PrintingDeckProgressFormat").replace(QStringLiteral("%@"), name),
            text("Cancel"), 0, 0, m_clientWindow);
        m_progress->setObjectName(QStringLiteral("LWDeckPrintProgress"));
        m_progress->setWindowModality(Qt::WindowModal);
        // Closing and resetting by itself are switched off, so the dialog stays until the
        // controller hides it or the user cancels.
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        auto cancel = [this] {
            // One cancel may arrive through both signals below; the second finds the job ended and
            // is ignored.
            if (m_stage == Stage::Ended)
                return;
            PMLOG_INFO(QStringLiteral("Printing cancelled for deck: %1")
                           .arg(m_document ? m_document->derivedFileBaseName() : QString()));
            end(false);
        };
        // Cancel, or Escape.
        connect(m_progress, &QProgressDialog::canceled, this, cancel);
        connect(m_progress, &QDialog::rejected, this, cancel);
    }
    m_progress->show();
}

// Writes the whole deck, as empty ranges mean every page. The temporary file is left in place
// because another program opens it. The job counts as successful although nothing was printed.
void LWDeckPrintController::openPreview()
{
    writePDF(m_printer->pageLayout(), {}, [this](const QString& path, bool ok) {
        if (ok) {
            PMLOG_DEBUG(QStringLiteral("Opened deck as PDF in Preview"));
            const QUrl url = QUrl::fromLocalFile(path);
            if (m_urlOpener)
                m_urlOpener(url);
            else
                QDesktopServices::openUrl(url);
        }
        end(ok);
    });
}

void LWDeckPrintController::saveWebViewAsPDFNow()
{
    PMLOG_DEBUG(QStringLiteral("About to print deck to PDF."));
    // The PDF is written to the temporary folder first, so the user's target is not touched when
    // writing fails.
    writePDF(m_printer->pageLayout(), {}, [this](const QString& path, bool ok) {
        if (!ok) {
            PMLOG_WARN(QStringLiteral("Printing deck to PDF failed."));
            end(false);
            return;
        }
        const QString targetFolder = QFileInfo(m_outputPath).absolutePath();
        if (!QFileInfo(targetFolder).isDir())
            QDir().mkpath(targetFolder);
        // Whether the copy worked decides the result of the job.
        end(compressPDFatURL(path, m_outputPath));
    });
}

// Writes the loaded page to a fresh file and passes its path to `done`, which then has to end the
// job or move it to another stage. `done` is not called when the time limit passes or the user
// cancels first.
void LWDeckPrintController::writePDF(
    const QPageLayout& layout, const QPageRanges& ranges, std::function<void(const QString& path, bool ok)> done)
{
    m_stage = Stage::WritingPDF;
    // A folder set on the controller comes first, then the session's temporary folder, then the
    // system's.
    const QString folder = m_temporaryFolder.isEmpty() ? LWSessionTemporaryDirectoryPath().value_or(QDir::tempPath())
                                                       : m_temporaryFolder;
    const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf"));
    m_timeLimitTimer.start(m_pdfTimeLimit);
    // Connected before the writing starts, and for a single answer, so that `done` runs at most
    // once for this call.
    connect(m_page, &QWebEnginePage::pdfPrintingFinished, this, [this, path, done](const QString&, bool ok) {
        if (m_stage != Stage::WritingPDF)
            return;
        m_timeLimitTimer.stop();
        done(path, ok);
    }, Qt::SingleShotConnection);
    m_page->printToPdf(path, layout, ranges);
}

// Copies the file unchanged. The first five bytes must read "%PDF-", so an empty or foreign file
// fails here before the target is written.
bool LWDeckPrintController::compressPDFatURL(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly) || in.peek(5) != "%PDF-")
        return false;
    PMLOG_DEBUG(QStringLiteral("Writing the PDF as it is: its streams are compressed already."));
    in.close();
    QString error;
    return LWPrinterOutput::copyFile(source, target, &error);
}

// Waiting for the page to load or fit ends with the page taken as it stands, while a PDF that does
// not arrive fails the job. Stages not listed, such as Asking, wait for the user and have no
// limit.
void LWDeckPrintController::timeLimitReached()
{
    const QString deckName = m_document ? m_document->derivedFileBaseName() : QString();
    switch (m_stage) {
    case Stage::Loading:
        PMLOG_WARN(QStringLiteral("The print view did not finish loading in time for deck: %1").arg(deckName));
        continueWithLoadedPage();
        return;
    case Stage::Fitting:
        // The page never answered: a file is saved as it is, a printout is asked about.
        PMLOG_WARN(QStringLiteral("The print view did not fit the cards in time for deck: %1").arg(deckName));
        if (m_job == Job::Print)
            cardsDidNotFit();
        else
            saveWebViewAsPDFNow();
        return;
    case Stage::Refitting:
        PMLOG_WARN(QStringLiteral("The print view did not fit the cards in time for deck: %1").arg(deckName));
        printToPrinter();
        return;
    case Stage::WritingPDF:
    case Stage::Printing:
        PMLOG_WARN(QStringLiteral("The print view did not answer in time for deck: %1").arg(deckName));
        end(false);
        return;
    default:
        return;
    }
}

// The one way out of a job, for success, failure and cancel alike. The stage is set first, so a
// further call, even one caused by the steps below, returns at once.
void LWDeckPrintController::end(bool success)
{
    if (m_stage == Stage::Ended)
        return;
    m_stage = Stage::Ended;
    m_timeLimitTimer.stop();
    PMLOG_DEBUG(QStringLiteral("%1 operation did run. Result: %2 Thread: main")
                    .arg(jobName(), success ? QStringLiteral("success") : QStringLiteral("failed")));
    if (!m_generatedPagePath.isEmpty()) {
        LWWebPageSchemeHandler::unregisterGeneratedPage(m_generatedPagePath);
        m_generatedPagePath.clear();
    }
    if (m_progress) {
        m_progress->hide();
        // Deletion is put off because this may run inside a signal of the dialog itself, when the
        // user cancels.
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    m_clientWindow = nullptr;
    // With the document gone, a further start() on this controller finds no deck and reports
    // failure.
    m_document = nullptr;
    // The completion is taken out of the member before it is called, so it cannot run twice, and
    // it comes last, when the job's state is already cleared.
    if (Completion completion = std::exchange(m_completion, {}))
        completion(success);
}
