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
// Main thread only.

#include "LWCardsPageWindow.h"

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
    // `indexes`: the matching cards' indexes in page order, ascending.
    void setMatches(const QString& text, quint64 revision, QList<qsizetype> indexes);
    void clear();
    const QList<qsizetype>& indexes() const { return m_indexes; }

    // Going forward, the first match after the range (wrapping around to the start of the deck);
    // going back, the last match before it (wrapping around to the end). Matches inside the range
    // are skipped; nothing when every match lies inside it.
    std::optional<qsizetype> nextOutside(LWCardsPageWindow::Range range, bool forward) const;

private:
    QString m_text;
    quint64 m_revision = 0;
    bool m_isSet = false;
    QList<qsizetype> m_indexes;
};
