// The deck window's command for the preferred-voices sheet.

#include "DocumentSheet.h"
#include "LWFlashcardsDocument.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWPreferredVoicesWindowController.h"

void LWFlashcardsDocumentWindowController::choosePreferredVoices()
{
    if (!m_document)
        return;
    // Made afresh for each showing; the sheet deletes it when it has ended.
    DocumentSheet::begin(*m_document, new LWPreferredVoicesWindowController(m_window.get()));
}
