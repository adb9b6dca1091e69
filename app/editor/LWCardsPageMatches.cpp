#include "LWCardsPageMatches.h"

#include <algorithm>

void LWCardsPageMatches::setMatches(const QString& text, quint64 revision, QList<qsizetype> indexes)
{
    m_text = text;
    m_revision = revision;
    m_isSet = true;
    m_indexes = std::move(indexes);
}

void LWCardsPageMatches::clear()
{
    m_isSet = false;
    m_text.clear();
    m_indexes.clear();
}

std::optional<qsizetype> LWCardsPageMatches::nextOutside(LWCardsPageWindow::Range range, bool forward) const
{
    if (m_indexes.isEmpty())
        return std::nullopt;
    const auto outside = [&](qsizetype index) { return !range.contains(index); };
    if (forward) {
        // After the range, else the first match of the deck when it lies before the range.
        const auto after = std::lower_bound(m_indexes.cbegin(), m_indexes.cend(), range.last);
        if (after != m_indexes.cend())
            return *after;
        return outside(m_indexes.front()) ? std::optional<qsizetype>(m_indexes.front()) : std::nullopt;
    }
    const auto before = std::lower_bound(m_indexes.cbegin(), m_indexes.cend(), range.first);
    if (before != m_indexes.cbegin())
        return *std::prev(before);
    return outside(m_indexes.back()) ? std::optional<qsizetype>(m_indexes.back()) : std::nullopt;
}
