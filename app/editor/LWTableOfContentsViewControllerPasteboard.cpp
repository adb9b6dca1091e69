// LWTableOfContentsViewController: copying, cutting and pasting cards through the clipboard, and the
// images the cards use.

#include "DocumentController.h"
#include "Error.h"
#include "LWCardClipboard.h"
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWDeckTreeController.h"
#include "LWLocalizedStrings.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsCardOperations.h"
#include "LWTableOfContentsViewController.h"
#include "PMLogger.h"
#include "UndoManager.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

// Writes selected cards to the system clipboard, marked with their document's transient
// identifier, and adds cards read from it to this deck together with their images. Copy and cut
// share putCardsOnPasteboard, whose result decides whether cut may delete. Paste reads one
// clipboard format and names the undo step after adding the cards. Nothing to copy, a failed copy
// or unreadable content causes a beep, while images that cannot be fetched bring up an alert.
const QString kErrorDomain = QStringLiteral("LWTableOfContentsErrorDomain");

} // namespace

// A controller set on this view wins over the shared instance. Pasting and drops from other
// windows both look up documents through it.
DocumentController& LWTableOfContentsViewController::documentController() const
{
    return m_documentController ? *m_documentController : DocumentController::sharedInstance();
}

void LWTableOfContentsViewController::copy(QObject*)
{
    copyCardsToPasteboard(m_cardOperations->selectedCards());
}

void LWTableOfContentsViewController::cut(QObject* sender)
{
    // Cards that could not be copied stay in the deck.
    if (putCardsOnPasteboard(m_cardOperations->selectedCards()))
        deleteSelectedCards(sender);
}

void LWTableOfContentsViewController::copyCardsToPasteboard(const LWCardList& cards)
{
    putCardsOnPasteboard(cards);
}

// True only once the cards have been handed to the clipboard.
bool LWTableOfContentsViewController::putCardsOnPasteboard(const LWCardList& givenCards)
{
    // Tested before the clipboard is cleared, so an empty selection leaves the earlier contents in
    // place.
    if (givenCards.isEmpty()) {
        QApplication::beep();
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // From here on a failure leaves the clipboard empty rather than holding the old contents.
    clipboard->clear();
    const LWCardList cards = LWCardClipboard::originalCards(givenCards);
    LWFlashcardsDocument* document = flashcardsDocument();
    Error error;
    std::unique_ptr<QMimeData> data;
    if (document)
        data = LWCardClipboard::mimeDataWithCards(cards, document->transientIdentifier(), &error);
    else
        error = Error::make(kErrorDomain, 2, QStringLiteral("The cards belong to no open document."));
    if (!data) {
        PMLOG_WARN(QStringLiteral("Error copying cards to pasteboard: %1").arg(error.toString()));
        QApplication::beep();
        return false;
    }
    // The clipboard takes ownership of the data, hence release().
    clipboard->setMimeData(data.release());
    return true;
}

void LWTableOfContentsViewController::paste(QObject*)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kCardsDataPasteboardType)) {
        QApplication::beep();
        return;
    }
    LWCardClipboard::PasteFailure failure = LWCardClipboard::PasteFailure::None;
    Error error;
    const std::optional<LWCardClipboard::PastedCards> pasted = LWCardClipboard::cardsFromPasteboardData(
        data->data(kCardsDataPasteboardType), documentController(), &failure, &error);
    // Must come before the test of pasted: once unreadable data is ruled out, a missing result is
    // reported as images that could not be retrieved.
    if (failure == LWCardClipboard::PasteFailure::Unreadable) {
        PMLOG_WARN(QStringLiteral("Error reading cards from pasteboard: %1").arg(error.toString()));
        QApplication::beep();
        return;
    }
    if (!pasted) {
        presentImagesNotRetrievedError();
        return;
    }
    // No cards means no change, so the undo action is not renamed either.
    if (pasted->cards.isEmpty())
        return;
    addExternalCards(pasted->cards, pasted->images);
    if (LWFlashcardsDocument* document = flashcardsDocument())
        document->undoManager()->setActionName(LWDeckViewLocalizedString(QStringLiteral("UndoPastingCards")));
}

void LWTableOfContentsViewController::cancelOperation(QObject*)
{
    m_outline->clearSelection();
}

// Shared by paste and by drops from another window. There is nothing to decide, so the answer is
// ignored.
void LWTableOfContentsViewController::presentImagesNotRetrievedError()
{
    LWEditorAlert alert;
    alert.messageText = LWDeckViewLocalizedString(QStringLiteral("ErrorPastingOriginalDocumentNotOpenTitle"));
    alert.informativeText = LWDeckViewLocalizedString(QStringLiteral("ErrorPastingOriginalDocumentNotOpenMessage"));
    alert.buttonTitles = { tr("OK") };
    LWPresentEditorAlertAsDocumentActivity(
        flashcardsDocument(), this, [this] { return static_cast<LWEditorAlertPresenter*>(this); }, alert,
        [](int) { });
}

// An image used by several cards appears once in the set; without a deck the set is empty.
QSet<QString> LWTableOfContentsViewController::listAllCardImageNames() const
{
    if (!deck())
        return {};
    const QStringList names = LWCardClipboard::imageNamesUsedInCards(deck()->cards());
    return QSet<QString>(names.cbegin(), names.cend());
}
