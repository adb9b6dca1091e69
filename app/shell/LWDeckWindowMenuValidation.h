#pragma once
// LWDeckWindowMenuValidation: which commands of a deck window are enabled (and which zoom size is
// checked), as a pure function of a snapshot of the window's state. Qt triggers only enabled
// actions, so the window recomputes every action's state whenever the snapshot may have changed
// (view switch, selection, zoom, error state, undo steps), not only when a menu opens.
//
// Rules: in the error state every command is off. Otherwise: study the deck while no study screen
// shows; study the selection (or from it) when the current view has a selected card; study the
// current topic from the editor; zoom in below 2.0, zoom out and actual size above 0.5, custom
// sizes always, all only when the current view can zoom (a custom size is checked when its tag is
// the zoom in percent); undo and redo when the undo target can. Commands that switch to the study
// screen or the ratings view also need that view to exist in this build (a creator registered),
// and the find commands a find panel; the web imports, the upload, printing and the PDF exports need
// their part of the application to be there. Every other command is on.
//
// Pure; any thread.

#include "LWDeckWindowAction.h"

#include <QString>
#include <QtGlobal>
#include <optional>

struct LWDeckWindowMenuState {
    bool isErrorState = false;
    bool currentIsEditor = false;
    bool currentIsStudyScreen = false;
    bool currentCanZoom = false;
    qsizetype selectedCardsCount = 0; // 0 also when the view has no selection at all
    double zoomLevel = 1.0;
    bool hasEditor = true;
    bool hasRatingsView = false;
    bool hasStudyScreen = false;
    bool hasFindPanel = false;
    bool canUndo = false;
    bool canRedo = false;
    bool hasWebImports = false;
    bool hasSharedDeckImport = false;
    bool hasUpload = false;
    bool hasPrinting = false;
    bool hasPDFExport = false;
};

struct LWMenuItemValidation {
    bool enabled = false;
    std::optional<bool> checked; // set only for items that carry a check mark
};

LWMenuItemValidation LWValidateDeckWindowMenuItem(const QString& action, int tag, const LWDeckWindowMenuState& state);
