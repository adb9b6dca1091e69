#pragma once
// LWDeckWindowHost: puts a deck window (LWFlashcardsDocumentWindowController) under the document
// windowing of the platform layer, which makes one per deck document, shows it, and closes the
// document when the window closes.
//
// Closing: before the document framework saves on closing, a zoom-only change is marked so that the
// save keeps it; when the window really closes, the deck window controller learns it (its views get
// documentWindowWillClose).
//
// Placement: the window opens inside its screen's available area, cascaded from the deck window that
// is active, with a minimum size that fits the screen (LWPlaceWindowOnScreen).
//
// Ownership: the host owns the deck window controller, which owns the window; the document is not
// owned. Main thread only.
#include "WindowController.h"

#include <memory>

class LWFlashcardsDocument;
class LWFlashcardsDocumentWindowController;

class LWDeckWindowHost : public WindowController {
    Q_OBJECT
public:
    explicit LWDeckWindowHost(LWFlashcardsDocument* document);
    ~LWDeckWindowHost() override;

    LWFlashcardsDocumentWindowController* deckWindowController() const { return m_controller.get(); }

protected:
    QWidget* makeWindow() override;
    void windowDidLoad() override;
    bool windowShouldClose() override;

private:
    std::unique_ptr<LWFlashcardsDocumentWindowController> m_controller;
};
