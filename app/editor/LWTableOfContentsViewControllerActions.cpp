// LWTableOfContentsViewController: the card commands, their menus and states, and the outline's keys
// and drops.

#include "LWDeckTreeController.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsCardOperations.h"
#include "LWTableOfContentsViewController.h"

#include <QAction>
#include <QMenu>

namespace {

const QString kAddNewStudyCard = QStringLiteral("addNewStudyCard:");
const QString kAddNewMultipleChoiceCard = QStringLiteral("addNewMultipleChoiceCard:");
const QString kAddNewTopicCard = QStringLiteral("addNewTopicCard:");
const QString kDeleteSelectedCards = QStringLiteral("deleteSelectedCards:");
const QString kClearStudyStatisticsForSelectedCards = QStringLiteral("clearStudyStatisticsForSelectedCards:");
const QString kLetUserInsertImage = QStringLiteral("letUserInsertImage:");

} // namespace

void LWTableOfContentsViewController::buildActions()
{
    using Self = LWTableOfContentsViewController;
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
    QAction* clearStatistics = makeCardAction(kClearStudyStatisticsForSelectedCards, tr("Clear Statistics…"), {},
        Qt::WindowShortcut, &Self::clearStudyStatisticsForSelectedCards);

    QAction* insertImage = makeCardAction(
        kLetUserInsertImage, tr("Insert Image…"), {}, Qt::WindowShortcut, &Self::letUserInsertImage);

    QWidget::addActions({ addCard, addMultipleChoice, addTopic });
    m_outline->addAction(remove);
    for (QMenu* menu : { m_windowMenu, m_contextMenu }) {
        menu->addActions({ addCard, addMultipleChoice, addTopic });
        menu->addSeparator();
        menu->addAction(remove);
        menu->addSeparator();
        menu->addAction(clearStatistics);
    }
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(insertImage);
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outline, &QWidget::customContextMenuRequested, this,
        &LWTableOfContentsViewController::showOutlineContextMenu);
    refreshActionStates();
}

QAction* LWTableOfContentsViewController::makeCardAction(const QString& actionName, const QString& text,
    const QList<QKeySequence>& shortcuts, Qt::ShortcutContext context,
    void (LWTableOfContentsViewController::*slot)(QObject*))
{
    auto* action = new QAction(text, this);
    action->setObjectName(actionName);
    action->setShortcuts(shortcuts);
    action->setShortcutContext(context);
    connect(action, &QAction::triggered, this, [this, slot, action] { (this->*slot)(action); });
    m_actions.insert(actionName, action);
    return action;
}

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

void LWTableOfContentsViewController::showEvent(QShowEvent* event)
{
    LWDeckRepresentationViewController::showEvent(event);
    refreshActionStates();
}

void LWTableOfContentsViewController::hideEvent(QHideEvent* event)
{
    LWDeckRepresentationViewController::hideEvent(event);
    refreshActionStates();
}

// --- The commands ------------------------------------------------------------------------------------

void LWTableOfContentsViewController::addNewStudyCard(QObject*)
{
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
    // A click on a row outside the selection acts on that row, as in every list.
    const QModelIndex index = m_outline->indexAt(point);
    if (index.isValid() && !m_outline->selectionModel()->isSelected(index)) {
        if (const std::shared_ptr<LWCard> card = m_deckTreeController->model()->cardForIndex(index))
            m_deckTreeController->setSelectedObject(card);
    }
    refreshActionStates();
    m_contextMenu->popup(m_outline->viewport()->mapToGlobal(point));
}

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

bool LWTableOfContentsViewController::outlineDrop(const LWCardList& draggedCards, bool fromThisApplication,
    const std::shared_ptr<LWCard>& target, qint64 childIndex, bool perform)
{
    // Rows dragged in from another deck's outline (a copy) are not taken yet: only reordering.
    const auto operation = m_cardOperations->validateDrop(draggedCards, fromThisApplication, target, childIndex);
    if (operation != LWTableOfContentsCardOperations::DropOperation::Move)
        return false;
    return !perform || m_cardOperations->_acceptReorderingDrop(draggedCards, target, childIndex);
}
