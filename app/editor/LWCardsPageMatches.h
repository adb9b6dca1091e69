#pragma once
// LWCardsPageMatches: where a searched text lies in the deck's page order, for find next and find
// previous on a card page that holds only a window of the deck. The list of matching cards (their
// indexes in page order, ascending, with the number of matches in each) comes from one walk of the
// model's plain texts per searched text and is kept, with the deck revision it was made for, until
// the text or the revision changes.
//
// It is the one account of the deck's matches: the count ("2 of 5"), the match a step lands on and
// the card that holds it all come from it, whichever cards the page holds; the page is only told
// which occurrence of a card to highlight. Matches are numbered from 1 in page order, and within a
// card in the order of its texts.
//
// Main thread only.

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

    // The matches in the cards before `index` in page order, and in the whole deck.
    qint64 matchesBefore(qsizetype index) const;
    qint64 matchCount() const { return m_countsBefore.isEmpty() ? 0 : m_countsBefore.back(); }
    // The page-order index of the card that holds the deck's match `number` (1-based); nothing
    // outside 1 … matchCount().
    std::optional<qsizetype> cardIndexOfMatch(qint64 number) const;

    // A place in the deck to step from: on the match `occurrence` (1-based) of the card at `index`,
    // or, with occurrence 0, just before the card's text (between the matches before the card and
    // its own).
    struct Place {
        qsizetype index = 0;
        qint64 occurrence = 0;
    };
    // The number of the match one step from `place`: going forward the first match after it, going
    // back the last one before it, wrapping around the deck's ends; nothing when the deck has no
    // match. A place on an occurrence the card no longer has stands on its last match.
    std::optional<qint64> matchNumberNextTo(Place place, bool forward) const;

private:
    QString m_text;
    quint64 m_revision = 0;
    bool m_isSet = false;
    QList<qsizetype> m_indexes;
    // m_countsBefore[i]: the matches in the cards m_indexes[0 .. i-1]; one entry more than m_indexes.
    QList<qint64> m_countsBefore;
};
