#pragma once
// LWDeckWindowAction: the names of a deck window's commands (its menu and toolbar actions). The deck
// window validates and triggers its commands by these names (LWDeckWindowMenuValidation); a view
// that offers one of them in a menu of its own finds the window's action by name.
// Constants only; any thread.

#include <QString>

namespace LWDeckWindowAction {
inline const QString kSwitchToEditor = QStringLiteral("switchToEditor:");
inline const QString kSwitchToRatings = QStringLiteral("switchToRatings:");
inline const QString kSwitchToStudyMode = QStringLiteral("switchToStudyMode:");
inline const QString kStudyDeck = QStringLiteral("studyDeck:");
inline const QString kStudySelectedCards = QStringLiteral("studySelectedCards:");
inline const QString kStudyStartingAtSelectedCard = QStringLiteral("studyStartingAtSelectedCard:");
inline const QString kStudyCardsInCurrentTopic = QStringLiteral("studyCardsInCurrentTopic:");
inline const QString kOpenSelectedCardsInProgressView = QStringLiteral("openSelectedCardsInProgressView:");
inline const QString kChoosePreferredVoices = QStringLiteral("choosePreferredVoices:");
inline const QString kZoomIn = QStringLiteral("zoomIn:");
inline const QString kZoomOut = QStringLiteral("zoomOut:");
inline const QString kZoomImageToActualSize = QStringLiteral("zoomImageToActualSize:");
inline const QString kZoomToCustomSize = QStringLiteral("zoomToCustomSize:");
inline const QString kUndo = QStringLiteral("undo:");
inline const QString kRedo = QStringLiteral("redo:");
inline const QString kShowFindPanel = QStringLiteral("showFindPanel:");
inline const QString kImportCardsFromCSVFile = QStringLiteral("importCardsFromCSVFile:");
inline const QString kImportCardsFromCram = QStringLiteral("importCardsFromCram:");
inline const QString kImportCardsFromQuizlet = QStringLiteral("importCardsFromQuizlet:");
inline const QString kImportCardsFromSharedDeck = QStringLiteral("importCardsFromSharedDeck:");
inline const QString kUploadDeckAndCopyLink = QStringLiteral("uploadDeckAndCopyLink:");
inline const QString kExportAllCardsAsTSV = QStringLiteral("exportAllCardsAsTSV:");
inline const QString kExportCardsAsPDF = QStringLiteral("exportCardsAsPDF:");
inline const QString kExportCardsAsLectureNotesPDF = QStringLiteral("exportCardsAsLectureNotesPDF:");
inline const QString kPrintDocument = QStringLiteral("printDocument:");
} // namespace LWDeckWindowAction
