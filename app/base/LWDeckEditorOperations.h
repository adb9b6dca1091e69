#pragma once
// LWDeckEditorOperations: the card editor as the deck window knows it. The window makes its views
// through the view registry (LWDeckViewRegistry) and reaches the editor's own operations only
// through this interface, which the editor view implements; so the shell needs nothing of the
// editor's classes, and the editor is wired in where the application registers its views.
//
// Main thread only; see the editor view for what each operation does.

#include "LWCard.h"
#include "LWFindResult.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

class LWDeckEditorOperations {
public:
    virtual ~LWDeckEditorOperations() = default;

    virtual void beginEditingTopOfCard(const std::shared_ptr<LWCard>& card) = 0;
    virtual void beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card) = 0;
    virtual void beginEditingCoverCard() = 0;
    virtual void copyCardsToPasteboard(const LWCardList& cards) = 0;
    virtual void toggleRightSidebar() = 0;
    // Inserts the cards after the selection as one undoable step; the caller names the step.
    virtual void addExternalCards(const LWCardList& cards, const QMap<QString, QByteArray>& images) = 0;
    // `completion` (may be empty) gets whether something was found.
    virtual void findAndHighlightNextText(const QString& text, bool direction, const LWFindCompletion& completion) = 0;
};
