#pragma once
// LWCardsPageMatches: where a searched text lies in the deck's page order, for find next and find
// previous on a card page that holds only a window of the deck. The list of matching cards (their
// indexes in page order, ascending) comes from one walk of the deck's texts per searched text and
// is kept, with the deck revision it was made for, until the text or the revision changes; the
// steps between matches are then lookups in it.
//
// Chromium steps through the matches inside the window; when it would wrap around (or finds nothing
// there), the next match in deck order lies outside the window: nextOutside names that card.
//
// Counts: each matching card also has its number of matches, so that the deck-wide place of the
// match Chromium highlights ("2 of 5") is the matches of the cards before the window plus Chromium's
// place among the window's own matches (held inside their number), and the deck's count is that of
// the cards' texts, the same wherever the window stands. Only when the cards of the window have no
// match in their texts do Chromium's figures for it count (text of the page's own).
//
// Main thread only.

#include "LWCardsPageWindow.h"
#include "LWFindResult.h"

#include <QList>
#include <QString>
#include <optional>

class LWCardsPageMatches {
public:
    // Whether the list was made for this text and deck revision.
    bool holds(const QString& text, quint64 revision) const
    {
        return m_isSet && m_revision == revision && m_text == text;
    }
    // `indexes`: the matching cards' indexes in page order, ascending; `counts`: the number of
    // matches in each of those cards (parallel to `indexes`; when not given, one each).
    void setMatches(const QString& text, quint64 revision, QList<qsizetype> indexes, QList<qint64> counts = {});
    void clear();
    const QList<qsizetype>& indexes() const { return m_indexes; }

    // Going forward, the first match after the range (wrapping around to the start of the deck);
    // going back, the last match before it (wrapping around to the end). Matches inside the range
    // are skipped; nothing when every match lies inside it.
    std::optional<qsizetype> nextOutside(LWCardsPageWindow::Range range, bool forward) const;

    // The matches in the cards before `index` in page order, and in the whole deck.
    qint64 matchesBefore(qsizetype index) const;
    qint64 matchCount() const { return m_countsBefore.isEmpty() ? 0 : m_countsBefore.back(); }
    // The deck-wide result for Chromium's answer about the cards of `window`: its active match
    // (1-based) among `countInWindow` matches there. Not found when the window has none.
    // `cardIndex`, when given, gets the page-order index of the card that holds that match, where the
    // match is one of the cards' texts (nothing where the page's own text is counted).
    LWFindResult deckResult(LWCardsPageWindow::Range window, qint64 activeInWindow, qint64 countInWindow,
        std::optional<qsizetype>* cardIndex = nullptr) const;
    // The page-order index of the card that holds the deck's match `number` (1-based); nothing
    // outside 1 … matchCount().
    std::optional<qsizetype> cardIndexOfMatch(qint64 number) const;

private:
    QString m_text;
    quint64 m_revision = 0;
    bool m_isSet = false;
    QList<qsizetype> m_indexes;
    // m_countsBefore[i]: the matches in the cards m_indexes[0 .. i-1]; one entry more than m_indexes.
    QList<qint64> m_countsBefore;
};
