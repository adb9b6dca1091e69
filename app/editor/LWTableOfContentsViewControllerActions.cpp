// LWTableOfContentsViewController: the card commands, their menus and states, and the outline's keys
// and drops.

#include "LWDeckTreeController.h"
#include "LWDeckWindowAction.h"
#include "LWDeckWindowServices.h"
#include "LWLocalizedStrings.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsCardOperations.h"
#include "LWTableOfContentsViewController.h"
#include "StandardShortcuts.h"

#include <QAction>
#include <QMenu>

namespace {

// Builds one action for each card command and lets shortcuts, the window menu and the outline's
// context menu run through those shared actions. The names below key the actions in m_actions, and
// refreshActionStates uses the same names to ask m_cardOperations which commands apply. A
// triggered action calls its slot, and the slots here pass the work on to m_cardOperations. The
// context menu is filled anew for each request, after the selection and the action states have
// been settled. Return and double-click open a card through m_deckTreeController, and drops are
// validated before they are carried out.
const QString kAddNewStudyCard = QStringLiteral("addNewStudyCard:");
const QString kAddNewMultipleChoiceCard = QStringLiteral("addNewMultipleChoiceCard:");
const QString kAddNewTopicCard = QStringLiteral("addNewTopicCard:");
const QString kDeleteSelectedCards = QStringLiteral("deleteSelectedCards:");
const QString kClearStudyStatisticsForSelectedCards = QStringLiteral("clearStudyStatisticsForSelectedCards:");
const QString kLetUserInsertImage = QStringLiteral("letUserInsertImage:");
const QString kCut = QStringLiteral("cut:");
const QString kCopy = QStringLiteral("copy:");
const QString kPaste = QStringLiteral("paste:");
const QString kCancelOperation = QStringLiteral("cancelOperation:");

} // namespace

// Needs m_outline, m_windowMenu and m_cardOperations to exist already. It is meant to run once: a
// second call would append everything to the menu again and replace the entries in m_actions,
// leaving the earlier actions out of refreshActionStates.
void LWTableOfContentsViewController::buildActions()
{
    using Self = LWTableOfContentsViewController;
    // With Qt::ControlModifier this gives the pair Ctrl+Return and Ctrl+Enter. The three add
    // commands share these keys and differ only in modifiers, so each combination must stay
    // distinct or Qt reports the shortcut as ambiguous and triggers neither.
    const auto withModifiers = [](Qt::KeyboardModifiers modifiers) {
        // The keypad's Enter as well as Return.
        return QList<QKeySequence> { QKeySequence(QKeyCombination(modifiers, Qt::Key_Return)),
            QKeySequence(QKeyCombination(modifiers, Qt::Key_Enter)) };
    };
    QAction* addCard = makeCardAction(kAddNewStudyCard, tr("Add Card"), withModifiers(Qt::ControlModifier),
        Qt::WindowShortcut, &Self::addNewStudyCard);
    QAction* addMultipleChoice = makeCardAction(kAddNewMultipleChoiceCard, tr("Add Multiple-Choice Card"),
        withModifiers(Qt::ControlModifier | Qt::AltModifier), Qt::WindowShortcut, &Self::addNewMultipleChoiceCard);
    QAction* addTopic = makeCardAction(kAddNewTopicCard, tr("Add Topic"),
        withModifiers(Qt::ControlModifier | Qt::ShiftModifier), Qt::WindowShortcut, &Self::addNewTopicCard);
    // Only in the outline: in the card page these keys edit text.
    QAction* remove = makeCardAction(kDeleteSelectedCards, tr("Delete"),
        { QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace) }, Qt::WidgetShortcut,
        &Self::deleteSelectedCards);
    // An empty shortcut list leaves this command to the menus, as with Insert Image below, so
    // neither action has to be added to a widget for its keys.
    QAction* clearStatistics = makeCardAction(kClearStudyStatisticsForSelectedCards, tr("Clear Statistics…"), {},
        Qt::WindowShortcut, &Self::clearStudyStatisticsForSelectedCards);
    // The clipboard keys act on cards only while the outline has the focus; in the card page they
    // edit text.
    QAction* cut = makeCardAction(kCut, tr("Cut"), standardShortcuts(QKeySequence::Cut), Qt::WidgetShortcut, &Self::cut);
    QAction* copy = makeCardAction(kCopy, tr("Copy"), standardShortcuts(QKeySequence::Copy), Qt::WidgetShortcut, &Self::copy);
    QAction* paste = makeCardAction(kPaste, tr("Paste"), standardShortcuts(QKeySequence::Paste), Qt::WidgetShortcut, &Self::paste);
    QAction* cancel = makeCardAction(
        kCancelOperation, tr("Select None"), { QKeySequence(Qt::Key_Escape) }, Qt::WidgetShortcut, &Self::cancelOperation);

    QAction* insertImage = makeCardAction(
        kLetUserInsertImage, tr("Insert Image…"), {}, Qt::WindowShortcut, &Self::letUserInsertImage);

    // A shortcut works only once its action belongs to a widget. Window shortcuts can sit on this
    // view, but a Qt::WidgetShortcut fires only while the very widget holding the action has the
    // focus, so those five go to m_outline.
    QWidget::addActions({ addCard, addMultipleChoice, addTopic });
    m_outline->addActions({ remove, cut, copy, paste, cancel });
    m_windowMenu->addActions({ cut, copy, paste });
    m_windowMenu->addSeparator();
    m_windowMenu->addActions({ addCard, addMultipleChoice, addTopic });
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(remove);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(clearStatistics);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(insertImage);
    // With this policy Qt emits customContextMenuRequested instead of calling the outline's own
    // context menu handler.
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outline, &QWidget::customContextMenuRequested, this,
        &LWTableOfContentsViewController::showOutlineContextMenu);
    // Comes last because it walks m_actions, and new actions start out enabled.
    refreshActionStates();
}

// The action is a child of this view, which therefore owns it. The name must be unique, since
// inserting it twice would drop the first action from m_actions.
QAction* LWTableOfContentsViewController::makeCardAction(const QString& actionName, const QString& text,
    const QList<QKeySequence>& shortcuts, Qt::ShortcutContext context,
    void (LWTableOfContentsViewController::*slot)(QObject*))
{
    auto* action = new QAction(text, this);
    action->setObjectName(actionName);
    action->setShortcuts(shortcuts);
    action->setShortcutContext(context);
    // The slot receives the action itself as its sender argument.
    connect(action, &QAction::triggered, this, [this, slot, action] { (this->*slot)(action); });
    m_actions.insert(actionName, action);
    return action;
}

// Takes a snapshot: a later change of selection, focus or deck has no effect until this is called
// again. An action is on only if the view is shown, there is a deck and the card operations accept
// the command. The last is not asked when either of the first two fails.
void LWTableOfContentsViewController::refreshActionStates()
{
    // While another view shows, the window's menu bar still holds these actions (and their
    // shortcuts): they are off then.
    const bool isShown = !parentWidget() || isVisibleTo(window());
    const bool outlineIsFirstResponder = m_outline->hasFocus();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        it.value()->setEnabled(
            isShown && deck() && m_cardOperations->validateMenuItem(it.key(), outlineIsFirstResponder));
    }
}

// The refresh turns the commands back on where they apply when the user returns to this view.
void LWTableOfContentsViewController::showEvent(QShowEvent* event)
{
    LWDeckRepresentationViewController::showEvent(event);
    refreshActionStates();
}

// Turns the commands off when another view takes this one's place. Hiding the whole window also
// sends a hide event, but isVisibleTo(window()) stays true then, so that alone does not disable
// them.
void LWTableOfContentsViewController::hideEvent(QHideEvent* event)
{
    LWDeckRepresentationViewController::hideEvent(event);
    refreshActionStates();
}

// --- The commands ------------------------------------------------------------------------------------

void LWTableOfContentsViewController::addNewStudyCard(QObject*)
{
    // The unused parameter is there so that the method fits the slot type makeCardAction takes;
    // the other commands follow the same form.
    m_cardOperations->addNewStudyCard();
}

void LWTableOfContentsViewController::addNewMultipleChoiceCard(QObject*)
{
    m_cardOperations->addNewMultipleChoiceCard();
}

void LWTableOfContentsViewController::addNewTopicCard(QObject*)
{
    m_cardOperations->addNewTopicCard();
}

// Also the second half of cut, which calls it once the cards are on the clipboard.
void LWTableOfContentsViewController::deleteSelectedCards(QObject*)
{
    m_cardOperations->deleteSelectedCards();
}

void LWTableOfContentsViewController::clearStudyStatisticsForSelectedCards(QObject*)
{
    m_cardOperations->clearStudyStatisticsForSelectedCards();
}

// --- The outline -------------------------------------------------------------------------------------

void LWTableOfContentsViewController::showOutlineContextMenu(const QPoint& point)
{
    // A click on a row outside the selection acts on that row alone; a click below the rows on none.
    const QModelIndex index = m_outline->indexAt(point);
    // With three rows selected, a click on one of them keeps all three, while a click on a fourth
    // row selects only that one.
    if (!index.isValid()) {
        m_outline->clearSelection();
    } else if (!m_outline->selectionModel()->isSelected(index)) {
        if (const std::shared_ptr<LWCard> card = m_deckTreeController->model()->cardForIndex(index))
            m_deckTreeController->setSelectedObject(card);
    }
    // Must follow the selection change and precede the filling, because the menu entries copy the
    // enabled states once.
    refreshActionStates();
    fillOutlineContextMenu();
    // The point is in viewport coordinates, so the viewport maps it to the screen. popup() returns
    // at once, before the user has chosen.
    m_contextMenu->popup(m_outline->viewport()->mapToGlobal(point));
}

void LWTableOfContentsViewController::fillOutlineContextMenu()
{
    // Deletes the entries of the previous request together with their connections, so none can
    // trigger a command twice.
    m_contextMenu->clear();
    // Items of the card commands share their states with the commands; the menu's own items carry
    // the menu's wording.
    const auto item = [this](const QString& key, const QString& english, QAction* command, const QKeySequence& key1) {
        QAction* entry = m_contextMenu->addAction(LWDeckViewLocalizedString(key, english));
        entry->setShortcut(key1);
        // A null command gives a visible but disabled entry.
        entry->setEnabled(command && command->isEnabled());
        // Goes through the command's trigger(), which does nothing if the command has been
        // disabled since the menu was filled.
        if (command)
            connect(entry, &QAction::triggered, command, &QAction::trigger);
        return entry;
    };
    item(QStringLiteral("ContextMenuCut"), QStringLiteral("Cut"), actionFor(kCut), {});
    item(QStringLiteral("ContextMenuCopy"), QStringLiteral("Copy"), actionFor(kCopy), {});
    item(QStringLiteral("ContextMenuPaste"), QStringLiteral("Paste"), actionFor(kPaste), {});
    m_contextMenu->addSeparator();
    item(QStringLiteral("ContextMenuNewQACard"), QStringLiteral("New Question & Answer Card"),
        actionFor(kAddNewStudyCard), QKeySequence(QStringLiteral("N")));
    item(QStringLiteral("ContextMenuNewTopic"), QStringLiteral("New Topic"), actionFor(kAddNewTopicCard),
        QKeySequence(QStringLiteral("T")));
    m_contextMenu->addSeparator();
    // The study commands are the deck window's.
    auto* deckWindow = dynamic_cast<LWDeckWindowFrame*>(window());
    // In a window that is not an LWDeckWindowFrame the cast gives null, and the study entries stay
    // disabled.
    const auto windowCommand = [deckWindow](const QString& name) {
        return deckWindow ? deckWindow->actionForCommand(name) : nullptr;
    };
    const LWCardList selected = m_cardOperations->selectedCards();
    // The selection decides the study entries: none offers the whole deck, one ordinary card
    // offers studying from there, and one topic card or several cards of either kind offer the
    // selected cards and their progress.
    if (selected.isEmpty()) {
        item(QStringLiteral("StudyMenuStudyDeckTitle"), QStringLiteral("Study Deck"),
            windowCommand(LWDeckWindowAction::kStudyDeck), {});
    } else if (selected.size() == 1 && !selected.first()->isTopicCard()) {
        item(QStringLiteral("StudyMenuStudyCardsFromHereTitle"), QStringLiteral("Study Cards From Here"),
            windowCommand(LWDeckWindowAction::kStudyStartingAtSelectedCard), {});
    } else {
        item(QStringLiteral("StudyMenuStudySelectedCardsTitle"), QStringLiteral("Study Selected Cards"),
            windowCommand(LWDeckWindowAction::kStudySelectedCards), {});
        item(QStringLiteral("StudyMenuShowProgressForSelectedCards"), QStringLiteral("Show Progress for Selected Cards"),
            windowCommand(LWDeckWindowAction::kOpenSelectedCardsInProgressView), {});
    }
    m_contextMenu->addSeparator();
    item(QStringLiteral("StudyMenuDeleteSelectedCardsTitle"), QStringLiteral("Delete Selected Cards"),
        actionFor(kDeleteSelectedCards), QKeySequence(Qt::Key_Backspace));
    item(QStringLiteral("StudyMenuClearStudyStatistics"), QStringLiteral("Clear Study Statistics"),
        actionFor(kClearStudyStatisticsForSelectedCards), {});
}

// With several cards selected only the first in the list opens; with none, nothing happens.
void LWTableOfContentsViewController::outlineDidReceiveReturnKey()
{
    const LWCardList selected = m_cardOperations->selectedCards();
    if (!selected.isEmpty())
        m_deckTreeController->beginEditingCardWithIdentifier(selected.first()->primaryKeyAsString(), true);
}

void LWTableOfContentsViewController::tocOutlineViewDoubleClickAction(const QModelIndex& index)
{
    // Below the last row there is no card: nothing happens.
    if (const std::shared_ptr<LWCard> card = m_deckTreeController->model()->cardForIndex(index))
        m_deckTreeController->beginEditingCardWithIdentifier(card->primaryKeyAsString(), true);
}

// Serves both the hover check and the drop. With perform false it only reports whether the drop
// would be accepted; with perform true it validates again before changing anything.
bool LWTableOfContentsViewController::outlineDrop(const LWCardList& draggedCards, QObject* dragSource,
    const std::shared_ptr<LWCard>& target, qint64 childIndex, bool perform)
{
    const auto operation = m_cardOperations->validateDrop(draggedCards, dragSource != nullptr, target, childIndex);
    if (operation == LWTableOfContentsCardOperations::DropOperation::None)
        return false;
    if (!perform)
        return true;
    // A move reorders cards within this deck. Whatever else validateDrop permits is treated as
    // coming from another window's outline.
    if (operation == LWTableOfContentsCardOperations::DropOperation::Move)
        return m_cardOperations->_acceptReorderingDrop(draggedCards, target, childIndex);
    // May return false although cards still arrive later, when the user first has to answer the
    // question about duplicates.
    return _acceptCrossDocumentDrop(dragSource, target, childIndex);
}
