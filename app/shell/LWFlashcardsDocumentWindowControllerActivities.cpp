// The deck window's imports, exports and upload: one import or upload at a time per window, each an
// activity of the document, and the PDF export with its cover picture.

#include "Alert.h"
#include "LWAppDelegate.h"
#include "LWCardClipboard.h"
#include "LWCoverDrawing.h"
#include "LWDocumentModalActivity.h"
#include "LWExchangePanels.h"
#include "LWExchangeServices.h"
#include "LWExportCardsAsTSVFileActivity.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWImportCardsFromCSVActivity.h"
#include "LWMainBundleStrings.h"
#include "PMLogger.h"
#include "PMMessageAlert.h"
#include "PMMessageCenter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QUuid>

// Runs the deck window's imports, upload, exports, printing and alerts as activities of the
// document, which calls back with activityDone when the turn comes; the callbacks here see that it
// is called on each path, as that ends the activity. Imports and the upload go through
// _performModalActivty, where m_modalActivity is the one place per window, taken before the wait
// and freed on completion. PDF export and printing keep flags of their own instead. Several
// commands get their work from LWExchangeServices and do nothing while their service is not set.
// Callbacks can come after the window has gone, so they hold weak pointers and test them again.
void LWFlashcardsDocumentWindowController::_performModalActivty(std::shared_ptr<LWDocumentModalActivity> activity)
{
    // A null result from one of the make functions ends here, so the import commands can pass it
    // on unchecked.
    if (!activity || !m_document)
        return;
    if (m_modalActivity) {
        QApplication::beep();
        return;
    }
    // Taken before the document grants the turn, so a second import asked for while this one still
    // waits beeps instead of queueing behind it.
    m_modalActivity = activity;
    emit menuStateChanged();
    QPointer<LWFlashcardsDocumentWindowController> self(this);
    m_document->performActivityWithSynchronousWaiting(true, [self, activity](auto activityDone) {
        // The controller may have gone during the wait; the turn is then given back unused, or the
        // document's activity would not end.
        if (!self || self->m_modalActivity != activity) {
            activityDone();
            return;
        }
        activity->performActivityFor(self, [self, activity, activityDone] {
            // A QPointer turns null only in the QObject destructor, after this class's own
            // destructor has run, so self alone cannot tell that the controller is being
            // destroyed. The move below empties m_modalActivity at once, so whoever hears
            // menuStateChanged already finds the place free; only the object's release waits.
            if (self && !self->m_tearingDown && self->m_modalActivity == activity) {
                // The activity may be inside its own call stack: let go of it in a later turn.
                QTimer::singleShot(0, [held = std::move(self->m_modalActivity)] { });
                emit self->menuStateChanged();
            }
            // Outside the test above, because the activity belongs to the document and has to end
            // even when the controller is gone.
            activityDone();
        });
    });
}

void LWFlashcardsDocumentWindowController::importCardsFromCSVFile()
{
    _performModalActivty(std::make_shared<LWImportCardsFromCSVActivity>());
}

void LWFlashcardsDocumentWindowController::importCardsFromCram()
{
    // The argument picks the source: true for Cram, false for Quizlet.
    if (const auto& make = LWExchangeServices::shared().makeCramOrQuizletImportActivity)
        _performModalActivty(make(true));
}

void LWFlashcardsDocumentWindowController::importCardsFromQuizlet()
{
    if (const auto& make = LWExchangeServices::shared().makeCramOrQuizletImportActivity)
        _performModalActivty(make(false));
}

void LWFlashcardsDocumentWindowController::importCardsFromSharedDeck()
{
    // No identifier is known here; beginImportingCardsFromSharedDeck passes one when it has it.
    if (const auto& make = LWExchangeServices::shared().makeSharedDeckImportActivity)
        _performModalActivty(make(std::nullopt));
}

void LWFlashcardsDocumentWindowController::beginImportingCardsFromSharedDeck(
    const std::optional<QString>& sharedDeckShortId)
{
    if (!sharedDeckShortId)
        return;
    if (const auto& make = LWExchangeServices::shared().makeSharedDeckImportActivity)
        _performModalActivty(make(sharedDeckShortId));
}

void LWFlashcardsDocumentWindowController::uploadDeckAndCopyLink()
{
    if (!m_document || !LWExchangeServices::shared().makeUploadActivity)
        return;
    QPointer<LWFlashcardsDocumentWindowController> self(this);
    // Common end of the three ways to save below. It captures only the weak pointer, since a save
    // panel can stay open longer than the window.
    const auto begin = [self] {
        // In a later turn, whatever the save's outcome (the upload itself refuses a deck without a file).
        QTimer::singleShot(0, [self] {
            const auto& make = LWExchangeServices::shared().makeUploadActivity;
            if (!self || !make)
                return;
            // The names of every image the deck's cards use, as the editor lists them.
            QSet<QString> names;
            // Gathered after the save, so changes made to the cards meanwhile count. Two cards
            // with the same picture give one name; without a deck the set stays empty and the
            // activity still starts.
            if (self->m_document && self->m_document->deck()) {
                const QStringList used = LWCardClipboard::imageNamesUsedInCards(self->m_document->deck()->cards());
                names = QSet<QString>(used.cbegin(), used.cend());
            }
            self->_performModalActivty(make(names));
        });
    };
    // A deck with a file is saved in place under its present type. The save's error is not looked
    // at here, and with neither a file nor a hook the upload begins directly.
    if (const std::optional<QString> path = m_document->filePath())
        m_document->saveToURL(*path, m_document->fileType(), [begin](const std::optional<Error>&) { begin(); });
    else if (const UntitledSaveHook& saveUntitled = untitledSaveHook())
        saveUntitled(*m_document, [begin](bool) { begin(); });
    else
        begin();
}

LWFlashcardsDocumentWindowController::UntitledSaveHook& LWFlashcardsDocumentWindowController::untitledSaveHook()
{
    // One hook for all windows of the application, made on first use. Until setUntitledSaveHook is
    // called it is empty and tests false.
    static UntitledSaveHook hook;
    return hook;
}

void LWFlashcardsDocumentWindowController::setUntitledSaveHook(UntitledSaveHook hook)
{
    untitledSaveHook() = std::move(hook);
}

void LWFlashcardsDocumentWindowController::exportAllCardsAsTSV()
{
    // m_modalActivity is neither read nor set, so a running import does not make this command
    // beep.
    LWExportCardsAsTSVFileActivity().performActivityWithSynchronousWaitingFor(m_document, window());
}

void LWFlashcardsDocumentWindowController::exportCardsAsPDF()
{
    exportPDF(false);
}

void LWFlashcardsDocumentWindowController::exportCardsAsLectureNotesPDF()
{
    exportPDF(true);
}

void LWFlashcardsDocumentWindowController::exportPDF(bool lectureNotes)
{
    // The flag turns true only once a path has been chosen, so it covers the drawing and writing,
    // not the time the panel is open.
    if (m_exportingPDF || !m_document || !LWExchangeServices::shared().saveDeckAsPDF)
        return;
    QPointer<LWFlashcardsDocumentWindowController> self(this);
    QPointer<QWidget> parent(window());
    const QString proposedName = m_document->derivedFileBaseName() + QStringLiteral(".pdf");
    m_document->performActivityWithSynchronousWaiting(true, [self, parent, proposedName, lectureNotes](
                                                                auto activityDone) {
        LWExchangePanels::shared().chooseSavePath(parent, QString(), QStringLiteral("pdf"), proposedName,
            [self, lectureNotes, activityDone](std::optional<QString> path) {
                // Looked up again, as are self and the document, because the panel may have been
                // open for long. An absent path means that nothing was chosen.
                const auto& save = LWExchangeServices::shared().saveDeckAsPDF;
                if (!path || !self || !self->m_document || !save) {
                    activityDone();
                    return;
                }
                self->m_exportingPDF = true;
                // The cover, 273 by 192, as a PNG in the session's temporary folder.
                std::optional<QString> coverPath;
                // The cover is optional: without a temporary folder, or when the PNG cannot be
                // written, coverPath stays empty and the export goes on without it.
                if (const std::optional<QString> folder = LWSessionTemporaryDirectoryPath()) {
                    LWFlashcardsDocument* document = self->m_document;
                    const LWCoverDrawing drawing(document->coverStyle(),
                        document->deck() ? document->deck()->studyProgress() : 0,
                        [document = QPointer(document)](const QString& name) -> std::optional<QByteArray> {
                            return document ? document->dataForAttachmentWithName(name) : std::nullopt;
                        });
                    QImage cover(273, 192, QImage::Format_ARGB32_Premultiplied);
                    // A new QImage holds uninitialised pixels, so whatever the drawing leaves
                    // uncovered would show garbage.
                    cover.fill(Qt::transparent);
                    {
                        // The inner block ends the painter before the image is saved.
                        QPainter painter(&cover);
                        drawing.drawCoverInRect(painter, QRectF(0, 0, 273, 192), false);
                    }
                    // A fresh name for each export keeps one cover from overwriting another in the
                    // shared folder.
                    const QString file = QDir(*folder).filePath(
                        QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
                    if (cover.save(file, "PNG") && QFileInfo::exists(file))
                        coverPath = file;
                }
                save(self->m_document, lectureNotes, *path, coverPath, [self, activityDone](bool) {
                    // Cleared before activityDone, so whatever that call sets off already finds
                    // the export finished.
                    if (self)
                        self->m_exportingPDF = false;
                    activityDone();
                });
            });
    });
}

void LWFlashcardsDocumentWindowController::printDocument()
{
    const auto& print = LWExchangeServices::shared().printDeck;
    if (!m_document || !print)
        return;
    if (m_printing) {
        PMLOG_DEBUG(QStringLiteral("Already printing deck: %1").arg(m_document->displayName()));
        QApplication::beep();
        return;
    }
    // Set before the wait, unlike the export's flag, so a second print command beeps even while
    // the first is still queued.
    m_printing = true;
    QPointer<LWFlashcardsDocumentWindowController> self(this);
    QPointer<QWidget> parent(window());
    m_document->performActivityWithSynchronousWaiting(true, [self, parent](auto activityDone) {
        const auto& print = LWExchangeServices::shared().printDeck;
        if (!self || !self->m_document || !print) {
            // Without this reset a print that never started would make every later print command
            // of the window beep.
            if (self)
                self->m_printing = false;
            activityDone();
            return;
        }
        print(self->m_document, parent, [self, activityDone](bool) {
            activityDone();
            if (self)
                self->m_printing = false;
        });
    });
}

void LWFlashcardsDocumentWindowController::presentGeneralErrorAsActivity(const QString& title, const QString& message)
{
    if (!m_document)
        return;
    // The callback holds the document and the window, not the controller, so the error can still
    // be shown once the controller is gone.
    QPointer<LWFlashcardsDocument> document(m_document);
    QPointer<QWidget> parent(window());
    m_document->performActivityWithSynchronousWaiting(true, [document, parent, title, message](auto activityDone) {
        // The title travels as the error's description and the message as its recovery suggestion.
        // willPresentError may hand back another error, and that one is shown.
        Error error(QStringLiteral("LWFlashcardsDocument"), -1);
        error.setUserInfoValue(Error::kLocalizedDescriptionKey, title);
        error.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey, message);
        if (document)
            error = document->willPresentError(error);
        LWExchangePanels::shared().presentError(parent, error, activityDone);
    });
}

void LWFlashcardsDocumentWindowController::presentGeneralAlert(
    QMessageBox* alert, std::function<void(int response)> handler)
{
    if (!alert)
        return;
    if (!m_document) {
        delete alert;
        return;
    }
    // The alert can be deleted while it waits for its turn; the activity then ends without the
    // handler being called.
    QPointer<QMessageBox> box(alert);
    QPointer<QWidget> parent(window());
    m_document->performActivityWithSynchronousWaiting(true, [box, parent, handler](auto activityDone) {
        if (!box) {
            activityDone();
            return;
        }
        // The flags are passed along because setParent with a parent alone resets them, and the
        // box would become a plain child inside the window instead of a dialog.
        if (parent && box->parentWidget() != parent)
            box->setParent(parent, box->windowFlags());
        beginAlertSheet(box, [handler, activityDone](int response) {
            if (handler)
                handler(response);
            activityDone();
        });
    });
}

void LWFlashcardsDocumentWindowController::showNextUnreadMessage(PMMessageCenter* center)
{
    if (!center || center->dueMessages().isEmpty() || !m_document)
        return;
    // The alert copies the message, so a list that changes meanwhile does not matter.
    QPointer<PMMessageAlert> alert(center->alertForMessage(&center->dueMessages().first(), window()));
    QPointer<PMMessageCenter> messageCenter(center);
    QPointer<QWidget> parent(window());
    m_document->performActivityWithSynchronousWaiting(true, [alert, messageCenter, parent](auto activityDone) {
        // Without its message center the alert cannot be shown; it has not been on screen yet, so
        // it is deleted here.
        if (!alert || !messageCenter) {
            if (alert)
                alert->deleteLater();
            activityDone();
            return;
        }
        // The activity ends when the alert ends, or when it goes with its window before that.
        auto ended = std::make_shared<bool>(false);
        // Both the sheet's end and the alert's destruction call this, and the shared flag lets
        // only the first through. When the sheet ends, exchange returns false and activityDone
        // runs; when the alert is destroyed later, it returns true and nothing happens.
        const auto end = [ended, activityDone] {
            if (!std::exchange(*ended, true))
                activityDone();
        };
        // Connected before the sheet opens, so an alert destroyed at any point from here on still
        // ends the activity.
        QObject::connect(alert, &QObject::destroyed, end);
        alert->showMessageSheetModalForWindow(parent, messageCenter, end);
    });
}
