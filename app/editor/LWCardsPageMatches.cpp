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
    const qsizetype card = (after - m_countsBefore.cbegin()) - 1;
    return m_indexes.at(card);
}

LWFindResult LWCardsPageMatches::deckResult(LWCardsPageWindow::Range window, qint64 activeInWindow,
    qint64 countInWindow, std::optional<qsizetype>* cardIndex) const
{
    if (cardIndex)
        cardIndex->reset();
    if (countInWindow <= 0)
        return false;
    const qint64 before = matchesBefore(window.first);
    const qint64 inWindow = matchesBefore(window.last) - before;
    // Matches the page sees where the cards' texts have none (text of its own around the cards)
    // are counted as the page counts them.
    if (inWindow <= 0) {
        const qint64 active = std::clamp<qint64>(activeInWindow, 1, countInWindow);
        return LWFindResult(before + active, matchCount() + countInWindow);
    }
    // Otherwise the deck's figures are those of its texts: the page's place among its matches is
    // held inside the window's matches.
    const qint64 active = std::clamp<qint64>(activeInWindow, 1, inWindow);
    if (cardIndex)
        *cardIndex = cardIndexOfMatch(before + active);
    return LWFindResult(before + active, matchCount());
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
