/*
 * Maps one action name and a state snapshot to an enabled flag and, for custom zoom sizes, a check
 * mark. The error state is tested before everything else; after that the first matching name
 * decides, and a name that matches nothing is enabled.
 */
#include "LWDeckWindowMenuValidation.h"

#include "LWDeckWindowZoom.h"

LWMenuItemValidation LWValidateDeckWindowMenuItem(const QString& action, int tag, const LWDeckWindowMenuState& state)
{
    namespace A = LWDeckWindowAction;
    using Zoom = LWDeckWindowZoom;
    // No check mark is reported here either, not even for a custom zoom size.
    if (state.isErrorState)
        return { false, std::nullopt };

    if (action == A::kStudyDeck)
        return { state.hasStudyScreen && !state.currentIsStudyScreen, std::nullopt };
    // One selected card is enough, and unlike studying the deck this stays on while the study
    // screen shows.
    if (action == A::kStudySelectedCards || action == A::kStudyStartingAtSelectedCard)
        return { state.hasStudyScreen && state.selectedCardsCount >= 1, std::nullopt };
    if (action == A::kStudyCardsInCurrentTopic)
        return { state.hasStudyScreen && state.currentIsEditor, std::nullopt };
    if (action == A::kSwitchToStudyMode)
        return { state.hasStudyScreen, std::nullopt };
    if (action == A::kSwitchToRatings || action == A::kOpenSelectedCardsInProgressView)
        return { state.hasRatingsView, std::nullopt };
    if (action == A::kSwitchToEditor)
        return { state.hasEditor, std::nullopt };

    // The limits are exclusive: at the maximum level zooming in is off while zooming out stays on,
    // and at the minimum it is the other way round.
    if (action == A::kZoomIn)
        return { state.currentCanZoom && state.zoomLevel < Zoom::kMaximumZoomLevel, std::nullopt };
    if (action == A::kZoomOut || action == A::kZoomImageToActualSize)
        return { state.currentCanZoom && state.zoomLevel > Zoom::kMinimumZoomLevel, std::nullopt };
    // The check mark is worked out even when the view cannot zoom, so a disabled item can still be
    // checked.
    if (action == A::kZoomToCustomSize)
        return { state.currentCanZoom, tag == Zoom::customSizeTagForZoomLevel(state.zoomLevel) };

    if (action == A::kUndo)
        return { state.canUndo, std::nullopt };
    if (action == A::kRedo)
        return { state.canRedo, std::nullopt };
    if (action == A::kShowFindPanel)
        return { state.hasFindPanel, std::nullopt };
    if (action == A::kImportCardsFromCram || action == A::kImportCardsFromQuizlet)
        return { state.hasWebImports, std::nullopt };
    if (action == A::kImportCardsFromSharedDeck)
        return { state.hasSharedDeckImport, std::nullopt };
    if (action == A::kUploadDeckAndCopyLink)
        return { state.hasUpload, std::nullopt };
    if (action == A::kPrintDocument)
        return { state.hasPrinting, std::nullopt };
    if (action == A::kExportCardsAsPDF || action == A::kExportCardsAsLectureNotesPDF)
        return { state.hasPDFExport, std::nullopt };
    // A new action that depends on the state needs its own test above, or it ends up here and is
    // on outside the error state.
    return { true, std::nullopt };
}
