// LWDeckTreeController: content pasted or dropped into the card page (LWCardsPageInsertion), cleaned
// before it becomes card HTML.

#include "DocumentController.h"
#include "LWCardsPageInsertion.h"
#include "LWDeckEditorDelegate.h"
#include "LWDeckTreeController.h"
#include "LWEditorAlertPresenter.h"
#include "LWFlashcardsDocument.h"
#include "LWLocalizedStrings.h"
#include "LWPastedContentCleaner.h"
#include "PMLogger.h"

namespace {

// Attachment images of pasted content: those of the open deck stay; those of another open deck are
// copied into it first.
class LWDeckImageResolver : public LWPastedContentImageResolver {
public:
    LWDeckImageResolver(LWDeckEditorDelegate* delegate, LWFlashcardsDocument* document)
        : m_delegate(delegate)
        , m_document(document)
    {
    }

    bool isImagePartOfDeck(const QString& fileName) override
    {
        return m_delegate && m_delegate->isImagePartOfDeck(fileName);
    }

    bool copyAttachmentFromOtherOpenDeck(const QString& fileName) override
    {
        if (!m_document)
            return false;
        const std::optional<QByteArray> data
            = m_document->searchOpenDocumentsForAttachmentWithName(fileName, DocumentController::sharedInstance());
        if (!data)
            return false;
        if (!m_document->hasCardAttachmentWithName(fileName))
            m_document->addNewAttachmentWithData(*data, fileName);
        return true;
    }

private:
    LWDeckEditorDelegate* m_delegate;
    LWFlashcardsDocument* m_document;
};

} // namespace

void LWDeckTreeController::cleanInsertion(const QJsonValue& insertion)
{
    const std::optional<LWCardsPageInsertion> request = LWCardsPageInsertion::fromPageValue(insertion);
    if (!request) {
        PMLOG_WARN(QStringLiteral("Ignoring an insertion the page did not describe properly"));
        return;
    }
    LWDeckImageResolver resolver(m_editorDelegate, document());
    LWPastedContentCleaner cleaner(&resolver);
    if (request->targetIsCoverIcon) {
        cleaner.handleDropOnCoverCard(request->content);
        return;
    }
    const LWCleanedContent cleaned = cleaner.cleanedContent(request->content);
    m_page.insertCleanedContent(request->request, cleaned.html);
    if (cleaned.wasTooLong) {
        // Nothing came in: say why, rather than leave the user wondering.
        LWEditorAlert alert;
        alert.messageText = LWDeckViewLocalizedString(
            QStringLiteral("ErrorPastingContentTooLargeTitle"), QStringLiteral("The content is too large to insert."));
        alert.informativeText = LWDeckViewLocalizedString(QStringLiteral("ErrorPastingContentTooLargeMessage"),
            QStringLiteral("Content of more than %1 characters cannot be pasted or dropped into a card. Insert it in "
                           "smaller parts."))
                                    .arg(LWPastedContentCleaner::kMaxContentLength);
        alert.buttonTitles = { QStringLiteral("OK") };
        LWPresentEditorAlertAsDocumentActivity(document(), this, [this] { return m_alertPresenter; }, alert, {});
    }
    // The page has the pending images before their downloads can finish.
    if (!cleaned.pendingImageURLs.isEmpty() && m_editorDelegate)
        m_editorDelegate->downloadRemoteImagesInBackgroundAndUpdateDeck(cleaned.pendingImageURLs);
}
