#include "UndoManager.h"

#include "SystemLog.h"

#include <QUndoCommand>
#include <QUndoStack>

// One step: the blocks that take it back (while it is done) or forward (while it is undone).
// QUndoStack calls redo() when a step is pushed; the change is already made then, so that first
// call does nothing.
class UndoManager::Step : public QUndoCommand {
public:
    explicit Step(UndoManager* manager)
        : m_manager(manager)
    {
    }

    void add(std::function<void()> block) { m_collecting.append(std::move(block)); }
    bool isEmpty() const { return m_collecting.isEmpty(); }
    void clear() { m_collecting.clear(); }

    void undo() override { replay(Replay::Undoing); }
    void redo() override
    {
        if (!m_pushed) {
            m_pushed = true;
            return;
        }
        replay(Replay::Redoing);
    }

private:
    void replay(Replay direction)
    {
        // What the blocks register now is the way back; it replaces the blocks being run.
        const QList<std::function<void()>> blocks = std::exchange(m_collecting, {});
        m_manager->m_replay = direction;
        m_manager->m_replaying = this;
        for (auto it = blocks.crbegin(); it != blocks.crend(); ++it)
            (*it)();
        m_manager->m_replaying = nullptr;
        m_manager->m_replay = Replay::None;
        // Nothing registered: the step could not be replayed back, so QUndoStack drops it.
        if (m_collecting.isEmpty())
            setObsolete(true);
    }

    UndoManager* m_manager;
    QList<std::function<void()>> m_collecting;
    bool m_pushed = false;
};

UndoManager::UndoManager(QObject* parent)
    : QObject(parent)
    , m_stack(new QUndoStack(this))
{
    connect(m_stack, &QUndoStack::indexChanged, this, &UndoManager::changed);
}

UndoManager::~UndoManager()
{
    delete m_openGroup;
}

void UndoManager::registerUndo(std::function<void()> undo)
{
    if (!undo)
        return;
    if (m_replaying) {
        m_replaying->add(std::move(undo));
        return;
    }
    if (m_openGroup) {
        m_openGroup->add(std::move(undo));
        return;
    }
    auto* step = new Step(this);
    step->add(std::move(undo));
    push(step);
}

void UndoManager::setActionName(const QString& name)
{
    Step* step = m_replaying ? m_replaying : m_openGroup ? m_openGroup : latestStep();
    if (!step)
        return;
    step->setText(name);
    // QUndoStack announces new texts only when its index moves; actions bound to it need them now.
    if (step == latestStep())
        emit m_stack->undoTextChanged(m_stack->undoText());
    emit changed();
}

bool UndoManager::canUndo() const
{
    return m_stack->canUndo();
}

bool UndoManager::canRedo() const
{
    return m_stack->canRedo();
}

void UndoManager::undo()
{
    if (mayReplay("undo"))
        m_stack->undo();
}

void UndoManager::redo()
{
    if (mayReplay("redo"))
        m_stack->redo();
}

QString UndoManager::undoActionName() const
{
    return m_stack->undoText();
}

QString UndoManager::redoActionName() const
{
    return m_stack->redoText();
}

void UndoManager::beginUndoGrouping()
{
    // Inside a replay every registration already goes into the step being replayed.
    if (++m_groupingLevel == 1 && !m_replaying)
        m_openGroup = new Step(this);
}

void UndoManager::endUndoGrouping()
{
    if (m_groupingLevel == 0) {
        systemLogLine(QStringLiteral("UndoManager: endUndoGrouping without beginUndoGrouping ignored"));
        return;
    }
    if (--m_groupingLevel > 0 || !m_openGroup)
        return;
    Step* group = std::exchange(m_openGroup, nullptr);
    if (group->isEmpty())
        delete group;
    else
        push(group);
}

void UndoManager::removeAllActions()
{
    // The step being replayed is still running inside QUndoStack.
    if (m_replaying) {
        systemLogLine(QStringLiteral("UndoManager: removeAllActions ignored while a step is replayed"));
        return;
    }
    if (m_openGroup)
        m_openGroup->clear();
    m_stack->clear();
    emit changed();
}

void UndoManager::push(Step* step)
{
    // QUndoStack::push drops the undone steps, as a new change should.
    m_stack->push(step);
}

UndoManager::Step* UndoManager::latestStep() const
{
    const int index = m_stack->index();
    if (index == 0)
        return nullptr;
    return static_cast<Step*>(const_cast<QUndoCommand*>(m_stack->command(index - 1)));
}

bool UndoManager::mayReplay(const char* operation) const
{
    if (m_replaying || m_groupingLevel > 0) {
        systemLogLine(QStringLiteral("UndoManager: %1 ignored while a group is open or a step is replayed")
                          .arg(QLatin1String(operation)));
        return false;
    }
    return true;
}
