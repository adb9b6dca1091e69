#pragma once
// LWSpecialCharactersSearch: finds a session's special characters (LWSpecialCharactersInTexts) on a
// background thread and hands the sorted list to the main thread.
//
// The texts are copied on the main thread before the search starts, so the worker never touches the
// cards while the user edits them. Cards' sides are copied as they are held (LWCardSides: UTF-8 or a
// compressed block of the deck file, shared, never changed) and read by the worker: a big deck's
// session starts without decoding or converting every card first. Each search
// carries a generation: starting another search or cancelling makes any earlier one stale, and a
// stale result is dropped, so a slow search of a previous session never fills in the characters of
// the current one. The result comes back through a watcher owned by this object: once it is
// destroyed (its window closed), a search still running finishes on its own copies and reports to
// nobody.
//
// Main thread only (the worker runs only the pure search).

#include <QObject>
#include <QStringList>
#include <functional>

#include "LWStudyCard.h"

class LWSpecialCharactersSearch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LWSpecialCharactersSearch() override;

    // Each card's question and answer HTML, as held (absent sides are searched as empty texts).
    static QList<LWCardSides> sidesOfCards(const LWStudyCardList& cards);

    // Starts a search of the texts; found() follows unless another search starts first or cancel().
    void start(const QStringList& texts);
    void start(const QList<LWCardSides>& sides);
    void cancel();
    quint64 generation() const { return m_generation; }

signals:
    void found(const QStringList& characters);

private:
    void startSearch(std::function<QStringList()> search);

    quint64 m_generation = 0;
};
