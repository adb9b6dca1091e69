#include "LWDeckWindowHost.h"

#include "LWFlashcardsDocument.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWTOCSplitViewDelegate.h"
#include "LWTocSplitView.h"
#include "LWWindowPlacement.h"

#include <QApplication>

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

void LWDeckWindowHost::windowDidLoad()
{
    QWidget* deckWindow = window();
    // Room for the editor's outline, card page and sidebar side by side where the screen has it.
    const QSize preferredMinimum(int(LWTOCSplitViewDelegate::minimumFullLayoutWidth(LWTocSplitView::kDividerThickness)),
        deckWindow->minimumSizeHint().height());
    const QWidget* active = QApplication::activeWindow();
    LWPlaceWindowOnScreen(
        *deckWindow, preferredMinimum, qobject_cast<const LWFlashcardsDocumentWindow*>(active) ? active : nullptr);
}

bool LWDeckWindowHost::windowShouldClose()
{
    m_controller->markZoomChangeForSaving();
    return true;
}
