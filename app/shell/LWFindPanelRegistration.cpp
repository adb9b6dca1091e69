/*
 * Connects the shared find panel to whichever deck window is current: the window is looked up
 * inside the callback, not at registration, and an empty function means there is none.
 */
#include "LWFindPanelRegistration.h"

#include "LWCurrentDeckWindow.h"
#include "LWFindPanelController.h"
#include "LWFlashcardsDocumentWindowController.h"

#include <QPointer>

void LWRegisterFindPanel(LWCurrentDeckWindow& currentDeck)
{
    LWFindPanelController::setCurrentDeckSearch([&currentDeck]() -> LWFindPanelController::DeckSearch {
        LWFlashcardsDocumentWindowController* deckWindow = currentDeck.currentDeckWindowController();
        if (!deckWindow)
            return {};
        return [deckWindow = QPointer(deckWindow)](const QString& text, bool forward, LWFindCompletion completion) {
            // The window may be destroyed between lookup and search; the QPointer is then null and
            // the completion still hears false.
            if (deckWindow)
                deckWindow->findAndHighlightNextText(text, forward, completion);
            else if (completion)
                completion(false);
        };
    });
    static LWSharedFindPanel panel;
    LWFindPanel::setSharedFindPanel(&panel);
}
