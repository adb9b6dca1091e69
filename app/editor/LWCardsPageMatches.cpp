/*
 * Keeps running totals of matches beside the ascending card indexes, so that how many matches lie
 * before a card and which card holds a given match are both binary searches. setMatches() builds
 * the totals; matchNumberNextTo() turns a place into a match number with them, and
 * cardIndexOfMatch() turns a number into a card.
 */
#include "LWCardsPageMatches.h"

#include <algorithm>

void LWCardsPageMatches::setMatches(
    const QString& text, quint64 revision, QList<qsizetype> indexes, QList<qint64> counts)
{
    m_text = text;
    m_revision = revision;
    m_isSet = true;
    m_indexes = std::move(indexes);
    m_countsBefore.clear();
    m_countsBefore.reserve(m_indexes.size() + 1);
    m_countsBefore.append(0);
    // Indexes 2, 5, 9 with counts 2, 1, 3 give the totals 0, 2, 3, 6. A listed card counts at
    // least one match, which keeps the totals strictly rising.
    for (qsizetype i = 0; i < m_indexes.size(); ++i)
        m_countsBefore.append(m_countsBefore.back() + (i < counts.size() ? std::max<qint64>(1, counts[i]) : 1));
}

void LWCardsPageMatches::clear()
{
    m_isSet = false;
    m_text.clear();
    m_indexes.clear();
    m_countsBefore.clear();
}

qint64 LWCardsPageMatches::matchesBefore(qsizetype index) const
{
    if (m_countsBefore.isEmpty())
        return 0;
    const auto end = std::lower_bound(m_indexes.cbegin(), m_indexes.cend(), index);
    return m_countsBefore[end - m_indexes.cbegin()];
}

std::optional<qsizetype> LWCardsPageMatches::cardIndexOfMatch(qint64 number) const
{
    if (number < 1 || number > matchCount())
        return std::nullopt;
    // The first card whose matches reach past `number - 1`.
    const auto after = std::upper_bound(m_countsBefore.cbegin(), m_countsBefore.cend(), number - 1);
    // With totals 0, 2, 3, 6, match 3 searches for 2, stops at position 2 and so answers the
    // list's entry 1.
    const qsizetype card = (after - m_countsBefore.cbegin()) - 1;
    return m_indexes.at(card);
}

std::optional<qint64> LWCardsPageMatches::matchNumberNextTo(Place place, bool forward) const
{
    const qint64 total = matchCount();
    if (total <= 0)
        return std::nullopt;
    const qint64 before = matchesBefore(place.index);
    // Zero when the card is not in the list, since both totals are then the same.
    const qint64 own = matchesBefore(place.index + 1) - before;
    qint64 number;
    if (place.occurrence > 0 && own > 0) {
        const qint64 on = before + std::min(place.occurrence, own);
        number = forward ? on + 1 : on - 1;
    } else {
        // Between matches: the next one is the first after the gap, the previous one the last before it.
        number = forward ? before + 1 : before;
    }
    if (number > total)
        return 1;
    if (number < 1)
        return total;
    return number;
}
