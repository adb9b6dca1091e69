// LWTableOfContentsViewController: images entering cards (from a file, downloaded for pasted
// content) and the repair of cards with broken lists.

#include "DocumentSheet.h"
#include "LWApplicationContext.h"
#include "LWCardImageSupport.h"
#include "LWDeckTreeController.h"
#include "LWFlashcardsDocument.h"
#include "LWImageAttachments.h"
#include "LWImageDownloader.h"
#include "LWInvalidListExcerpt.h"
#include "LWLocalizedStrings.h"
#include "LWTableOfContentsViewController.h"
#include "PanelFolders.h"
#include "PMLogger.h"
#include "PMStringAdditions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

namespace {

// Turns image data into attachments of the deck's document and places the results in cards. A file
// the user picks becomes HTML at the caret, while a downloaded image replaces the pending one with
// its id; both pass through attachmentDetailsForImageData. The file dialog and the downloads
// finish later, so their callbacks hold the controller in a QPointer and the document is looked up
// again when the data is there. Separately, a card with a broken list is repaired by the page, but
// only after the user agrees.
QString imageFileFilter()
{
    // QFileDialog reads the patterns between the parentheses, separated by spaces, so a
    // translation must keep that part unchanged.
    return QObject::tr("Images (*.png *.jpg *.jpeg *.jp2 *.bmp *.gif *.tif *.tiff)");
}

} // namespace

// --- Inserting an image from a file ------------------------------------------------------------------

void LWTableOfContentsViewController::letUserInsertImage(QObject*)
{
    LWFlashcardsDocument* document = flashcardsDocument();
    // The image goes in at the caret, which needs a card being edited, so without one no dialog
    // opens.
    if (!document || !m_deckTreeController->isEditingCard())
        return;
    auto* dialog = new QFileDialog(window());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(imageFileFilter());
    dialog->setLabelText(QFileDialog::Accept, LWDeckViewLocalizedString(QStringLiteral("InsertImagePrompt"), "Insert"));
    PanelFolders::follow(dialog);
    // Becomes null if the controller is destroyed while the sheet is open.
    QPointer<LWTableOfContentsViewController> self(this);
    DocumentSheet::begin(*document, dialog, [self, dialog](int result) {
        if (!self || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        // The path is copied out here so that the queued call does not depend on the dialog.
        // Because the controller is the call's context object, Qt drops the call if the controller
        // is destroyed first.
        const QString path = dialog->selectedFiles().constFirst();
        // After the sheet's activity, so that the error sheet can follow it.
        QMetaObject::invokeMethod(
            self, [self, path] { self->insertImageFromFile(path); }, Qt::QueuedConnection);
    });
}

// Reads the file, attaches the bytes to the document and hands the page an HTML snippet. True
// means the snippet was handed over. A failed read and a failed attachment end in the same alert,
// but a missing document returns false without one.
bool LWTableOfContentsViewController::insertImageFromFile(const QString& path)
{
    LWFlashcardsDocument* document = flashcardsDocument();
    if (!document)
        return false;
    // Used only in the log; the file itself is read through the plain path.
    const QString shownPath = QUrl::fromLocalFile(path).toString();
    QString error;
    const std::optional<QByteArray> bytes = LWImageAttachments::readImageFile(path, &error);
    std::optional<LWAttachedImageInfo> info;
    // info stays empty if either step fails, and only a failed read is logged here. suffix() is
    // the part after the last dot, so "scan.v2.png" gives "png".
    if (!bytes)
        PMLOG_WARN(QStringLiteral("Error reading user-selected image file: %1 Error: %2").arg(shownPath, error));
    else
        info = LWImageAttachments::attachmentDetailsForImageData(*document, *bytes, QFileInfo(path).suffix());
    if (info) {
        m_deckTreeController->cardsPageCalls().insertHtmlAtCaret(LWImageAttachments::htmlSnippetForImages({ *info }));
        return true;
    }
    LWEditorAlert alert;
    alert.messageText = LWDeckViewLocalizedString(QStringLiteral("ErrorInsertingImageTitle"), "Error inserting image.");
    alert.informativeText = LWDeckViewLocalizedString(QStringLiteral("ErrorInsertingImageMessage"),
        "The image could not be inserted, because it could not be copied into the deck.");
    alert.buttonTitles = { QStringLiteral("OK") };
    LWPresentEditorAlertAsDocumentActivity(document, this, [this] { return this; }, alert, {});
    return false;
}

// --- Images named by pasted content ----------------------------------------------------------------------

void LWTableOfContentsViewController::downloadRemoteImagesInBackgroundAndUpdateDeck(
    const QMap<QString, QString>& pendingImageURLs)
{
    // Leaves before a temporary folder is asked for.
    if (pendingImageURLs.isEmpty())
        return;
    // A folder set on the controller takes precedence over the session's temporary folder.
    QString temporaryFolder = m_temporaryImageFolder;
    if (temporaryFolder.isEmpty())
        temporaryFolder = LWSessionTemporaryDirectoryPath().value_or(QString());
    QPointer<LWTableOfContentsViewController> self(this);
    LWImageDownloader::downloadInBackground(pendingImageURLs, temporaryFolder, {}, this,
        [self](const QString& pendingImageId, const QByteArray& bytes, const QString& extension) {
            // Checked for each image as it arrives, since the controller or its document may have
            // gone since the download began.
            LWFlashcardsDocument* document = self ? self->flashcardsDocument() : nullptr;
            if (!document)
                return;
            const std::optional<LWAttachedImageInfo> info
                = LWImageAttachments::attachmentDetailsForImageData(*document, bytes, extension);
            // If the data could not be attached, the pending image is not updated here.
            if (info) {
                // The card refers to the attached file by its card URL, and the pending id tells
                // which image to replace.
                self->m_deckTreeController->updatePendingImageWithId(pendingImageId,
                    *LWCardImageSupport::cardAttachmentURLForFileName(info->imageFileName), info->scaledSize,
                    LWImageAttachments::kMaxDisplayWidth);
            }
            PMLOG_DEBUG(QStringLiteral("imported: %1").arg(info ? info->imageFileName : QString()));
        });
}

// --- Broken lists ------------------------------------------------------------------------------------------

void LWTableOfContentsViewController::handleInvalidListOnCard(qint64 sequenceNumber, const QString& top)
{
    LWFlashcardsDocument* document = flashcardsDocument();
    const QString question = pmStringByTrimming(top);
    const QString deckName = document ? document->displayName() : QString();
    // A document without a file path is logged with an empty location.
    const QString deckFile = document && document->filePath() ? QUrl::fromLocalFile(*document->filePath()).toString()
                                                              : QString();
    // The number goes in first, then the three texts in a single call. That call does not search
    // the inserted texts for markers, so a question containing "%3" is logged as it stands.
    PMLOG_WARN(QStringLiteral("Found card with invalid list: %1/%2 in deck: %3/%4")
                   .arg(sequenceNumber)
                   .arg(question, deckName, deckFile));

    LWEditorAlert alert;
    alert.messageText = LWDeckViewLocalizedString(
        QStringLiteral("FixInvalidListDivTitle"), "Automatically resolve problem with invalid list formatting?");
    // The order matters: the first button is the one the handler below takes as consent.
    alert.buttonTitles = { LWDeckViewLocalizedString(QStringLiteral("FixInvalidListDivResolveButton"), "Resolve"),
        LWDeckViewLocalizedString(QStringLiteral("FixInvalidListDivCancelButton"), "Cancel") };
    // The number is filled in before the excerpt, so a "%ld" in the card's own text is not
    // replaced. For card 12 the message begins "Card #12 ". The default text has no space after
    // "%@", so the excerpt has to bring its own.
    alert.informativeText = LWDeckViewLocalizedString(QStringLiteral("FixInvalidListDivMessageFormat"),
        "Card #%ld %@contains a list with invalid formatting. This could result in problems editing other cards.")
                                .replace(QLatin1String("%ld"), QString::number(sequenceNumber))
                                .replace(QLatin1String("%@"), lwInvalidListExcerpt(question));
    LWPresentEditorAlertAsDocumentActivity(document, this, [this] { return this; }, alert,
        [this, sequenceNumber, question, deckName, deckFile](int response) {
            // Any answer but the first button leaves the card as it is.
            if (response != LWEditorAlertPresenter::kFirstButtonReturn)
                return;
            // The texts were captured when the problem was found, so this entry matches the
            // warning above even if the deck has been renamed since.
            PMLOG_INFO(QStringLiteral("Fixing invalid li > div tags for card: %1/%2 in deck: %3/%4")
                           .arg(sequenceNumber)
                           .arg(question, deckName, deckFile));
            // The page reports every side it repaired like typed text: the cards store the repaired
            // HTML as undoable changes, which mark the document.
            m_deckTreeController->cardsPageCalls().fixInvalidListDivTags();
        });
}
