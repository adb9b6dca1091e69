#include "DocumentChangeCount.h"

void DocumentChangeCount::update(DocumentChangeType change)
{
    switch (change) {
    case DocumentChangeType::ChangeDone:
    case DocumentChangeType::ChangeRedone:
        ++m_count;
        break;
    case DocumentChangeType::ChangeUndone:
        --m_count;
        break;
    case DocumentChangeType::ChangeCleared:
        m_count = 0;
        m_savedIndex = m_index;
        // A save still running captured contents older than the ones now declared saved.
        m_saving.reset();
        break;
    }
}

void DocumentChangeCount::undoStackChanged(int index, const QList<quintptr>& steps)
{
    if (steps.isEmpty() && !m_steps.isEmpty()) {
        // Forgetting the steps changes no contents: a saved state at the current position is
        // the current state, now at position 0; any other saved state is out of reach.
        auto forget = [this](int& position) { position = position == m_index ? 0 : kUnreachable; };
        forget(m_savedIndex);
        if (m_saving)
            forget(m_saving->index);
    } else {
        // States reached through a step that was replaced or removed (a push after undoing, a
        // step dropped during its replay) are gone; those below it remain.
        qsizetype kept = 0;
        while (kept < steps.size() && kept < m_steps.size() && steps[kept] == m_steps[kept])
            ++kept;
        if (kept < m_steps.size()) {
            dropStepsAbove(m_savedIndex, int(kept));
            if (m_saving)
                dropStepsAbove(m_saving->index, int(kept));
        }
    }
    m_index = index;
    m_steps = steps;
}

void DocumentChangeCount::dropStepsAbove(int& position, int keptBelowOrAt) const
{
    if (position > keptBelowOrAt)
        position = kUnreachable;
}

bool DocumentChangeCount::isEdited() const
{
    return m_count != 0 || m_index != m_savedIndex;
}

void DocumentChangeCount::beginSave()
{
    m_saving = Snapshot { m_count, m_index };
}

void DocumentChangeCount::saveSucceeded()
{
    if (!m_saving)
        return;
    m_count -= m_saving->count;
    m_savedIndex = m_saving->index;
    m_saving.reset();
}

void DocumentChangeCount::saveEnded()
{
    m_saving.reset();
}
