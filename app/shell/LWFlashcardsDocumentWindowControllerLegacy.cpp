// The deck window's command for the where-are-my-decks sheet.

#include "DocumentSheet.h"
#include "LWFlashcardsDocument.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWWhereAreMyDecksWindowController.h"

void LWFlashcardsDocumentWindowController::legacyShowAllDecksHint()
{
    if (!m_document)
        return;
    // Held only by the sheet, which deletes it once it has ended; its counts start when it shows.
    DocumentSheet::begin(*m_document, new LWWhereAreMyDecksWindowController(window()));
}
