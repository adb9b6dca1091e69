#include "LWDeckWindowHost.h"

#include "LWFlashcardsDocument.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"

LWDeckWindowHost::LWDeckWindowHost(LWFlashcardsDocument* document)
    : m_controller(std::make_unique<LWFlashcardsDocumentWindowController>(document))
{
    connect(this, &WindowController::windowWillClose, this, [this] { m_controller->windowWillClose(); });
}

// The deck window controller deletes the window first; the base class then finds it gone.
LWDeckWindowHost::~LWDeckWindowHost() = default;

QWidget* LWDeckWindowHost::makeWindow()
{
    return m_controller->window();
}

bool LWDeckWindowHost::windowShouldClose()
{
    m_controller->markZoomChangeForSaving();
    return true;
}
