// The commands of a deck window: studying, the editor's commands, find and zoom.
#include "LWDeckEditorOperations.h"
#include "LWDeckWindowZoom.h"
#include "LWFindPanel.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "UndoManager.h"

#include <QApplication>

// --- Study commands --------------------------------------------------------------------------------

void LWFlashcardsDocumentWindowController::studyDeck()
{
    // With no document or no deck the argument is nullopt rather than an empty list, and the study
    // view is still asked for.
    _startStudyingCurrentDeckWithCards(
        m_document && m_document->deck() ? std::optional(m_document->deck()->cards()) : std::nullopt);
}

void LWFlashcardsDocumentWindowController::studySelectedCards()
{
    // The selection belongs to the current view, so without one there is nothing to ask and the
    // command does nothing.
    if (m_currentViewController)
        _startStudyingCurrentDeckWithCards(m_currentViewController->cardsForStudyingSelectedCardsOnly());
}

void LWFlashcardsDocumentWindowController::studyStartingAtSelectedCard()
{
    if (m_currentViewController)
        _startStudyingCurrentDeckWithCards(m_currentViewController->cardsForStudyingStartingAtSelectedCard());
}

// Hands over no card list, unlike the commands above: which cards are studied is left to
// switchToStudyMode.
void LWFlashcardsDocumentWindowController::studyCardsInCurrentTopic()
{
    switchToStudyMode();
}

void LWFlashcardsDocumentWindowController::startStudyingContextMenuCards(const std::optional<LWCardList>& cards)
{
    // An absent list ends the command here, while a present but empty one still goes on to the
    // study view.
    if (cards)
        _startStudyingCurrentDeckWithCards(cards);
}

void LWFlashcardsDocumentWindowController::openSelectedCardsInProgressView()
{
    if (m_currentViewController) {
        // The same choice of cards as studySelectedCards, sent to the ratings outline instead of
        // the study view.
        _switchToTopLevelViewOfClass(LWDeckViewRegistry::kRatingsOutlineViewControllerClassName,
            m_currentViewController->cardsForStudyingSelectedCardsOnly());
    }
}

// Common end of the study commands. The list is taken by value and moved on, so temporaries pass
// through without a copy, while startStudyingContextMenuCards, which holds a const reference, pays
// for one.
void LWFlashcardsDocumentWindowController::_startStudyingCurrentDeckWithCards(std::optional<LWCardList> cards)
{
    _switchToTopLevelViewOfClass(LWDeckViewRegistry::kBetterStudyViewControllerClassName, std::move(cards));
}

// --- Editor commands -------------------------------------------------------------------------------

void LWFlashcardsDocumentWindowController::beginEditingTopOfCard(const std::shared_ptr<LWCard>& card)
{
    // The switch comes before the lookup, so that the editor has been asked for by the time the
    // card is to be edited. The lookup can still give null, and then the switch is all that
    // happens.
    switchToEditor();
    if (LWDeckEditorOperations* editor = _tableOfContentsViewController())
        editor->beginEditingTopOfCard(card);
}

void LWFlashcardsDocumentWindowController::beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card)
{
    switchToEditor();
    if (LWDeckEditorOperations* editor = _tableOfContentsViewController())
        editor->beginEditingBottomOfCard(card);
}

void LWFlashcardsDocumentWindowController::editCoverCard()
{
    switchToEditor();
    if (LWDeckEditorOperations* editor = _tableOfContentsViewController())
        editor->beginEditingCoverCard();
}

void LWFlashcardsDocumentWindowController::copyCardsToPasteboard(const LWCardList& cards)
{
    // Does not call switchToEditor: copying needs the editor's operations, not a change of the
    // view the user is in.
    if (LWDeckEditorOperations* editor = _tableOfContentsViewController())
        editor->copyCardsToPasteboard(cards);
}

void LWFlashcardsDocumentWindowController::toggleRightSidebar()
{
    if (LWDeckEditorOperations* editor = _tableOfContentsViewController())
        editor->toggleRightSidebar();
}

void LWFlashcardsDocumentWindowController::addExternalCards(
    const LWCardList& cards, const QMap<QString, QByteArray>& images, const std::optional<QString>& actionName)
{
    switchToEditor();
    LWDeckEditorOperations* editor = _tableOfContentsViewController();
    // Without an editor no cards are added, so the undo manager must not be given a name for them
    // either.
    if (!editor)
        return;
    editor->addExternalCards(cards, images);
    // Named after the adding, so that this name comes later than one set while the cards were
    // added. Without an actionName, nothing is set here.
    if (actionName && m_document)
        m_document->undoManager()->setActionName(*actionName);
}

void LWFlashcardsDocumentWindowController::findAndHighlightNextText(
    const QString& text, bool direction, const LWFindCompletion& completion)
{
    switchToEditor();
    // The completion is either handed to the editor or called here with false, so a caller waiting
    // for a result hears back when there is no editor. It may be empty, hence the test before the
    // call.
    if (LWDeckEditorOperations* editor = _tableOfContentsViewController())
        editor->findAndHighlightNextText(text, direction, completion);
    else if (completion)
        completion(false);
}

// --- Find ------------------------------------------------------------------------------------------

void LWFlashcardsDocumentWindowController::showFindPanel(int tag)
{
    LWFindPanel* panel = LWFindPanel::sharedFindPanel();
    if (!panel)
        return;
    // Tag 1 finds the next match and tag 2 the previous one, but only while the panel is visible;
    // otherwise they beep and leave it hidden. Any other tag, such as 0, shows the panel.
    if (tag == 1 || tag == 2) {
        if (!panel->isVisible())
            QApplication::beep();
        else if (tag == 1)
            panel->findNext();
        else
            panel->findPrevious();
        return;
    }
    panel->showWindow();
}

// --- Zoom ------------------------------------------------------------------------------------------

void LWFlashcardsDocumentWindowController::setZoomLevel(double zoomLevel)
{
    // Kept here because zoomIn and zoomOut compute their next step from this value.
    m_zoomLevel = zoomLevel;
    // Not marked as a change: the zoom goes with the next save (and see windowWillClose).
    if (m_document) {
        // The document holds an integer derived from the level, not the double itself, so reading
        // it back needs the matching conversion.
        m_document->userDocumentSettings()->setIntegerSetting(
            LWDeckWindowZoom::settingForZoomLevel(zoomLevel), LWDeckWindowZoom::kZoomLevelSettingKey);
    }
    // Every live view in the map gets the level, not just the current one, so switching views
    // keeps the zoom. A QPointer becomes null once its view is deleted, which is why each is
    // tested.
    for (const QPointer<LWDeckRepresentationViewController>& view :
        std::as_const(m_topLevelViewControllersByClassName)) {
        if (view)
            view->setZoomLevel(zoomLevel);
    }
    emit menuStateChanged();
}

void LWFlashcardsDocumentWindowController::zoomIn()
{
    // Goes through setZoomLevel, as all the zoom commands do, so that the document's setting, the
    // views and the menus stay in step.
    setZoomLevel(LWDeckWindowZoom::zoomedIn(m_zoomLevel));
}

void LWFlashcardsDocumentWindowController::zoomOut()
{
    setZoomLevel(LWDeckWindowZoom::zoomedOut(m_zoomLevel));
}

void LWFlashcardsDocumentWindowController::zoomImageToActualSize()
{
    setZoomLevel(1.0);
}

void LWFlashcardsDocumentWindowController::zoomToCustomSize(int tag)
{
    // A tag that stands for no zoom level gives nullopt and leaves the zoom unchanged.
    if (const std::optional<double> zoomLevel = LWDeckWindowZoom::zoomLevelForCustomSizeTag(tag))
        setZoomLevel(*zoomLevel);
}
