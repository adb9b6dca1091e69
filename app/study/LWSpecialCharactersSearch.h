#pragma once
// LWSpecialCharactersSearch: finds a session's special characters (LWSpecialCharactersInTexts) on a
// background thread and hands the sorted list to the main thread.
//
// The texts are copied on the main thread before the search starts, so the worker never touches the
// cards while the user edits them. Each search carries a generation: starting another search or
// cancelling makes any earlier one stale, and a stale result is dropped, so a slow search of a
// previous session never fills in the characters of the current one. The result comes back through a
// watcher owned by this object: once it is destroyed (its window closed), a search still running
// finishes on its own copies and reports to nobody.
//
// Main thread only (the worker runs only the pure search).

#include <QObject>
#include <QStringList>

#include "LWStudyCard.h"

class LWSpecialCharactersSearch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LWSpecialCharactersSearch() override;

    // Each card's question then answer HTML (absent sides as empty texts).
    static QStringList textsOfCards(const LWStudyCardList& cards);

    // Starts a search of the texts; found() follows unless another search starts first or cancel().
    void start(const QStringList& texts);
    void cancel();
    quint64 generation() const { return m_generation; }

signals:
    void found(const QStringList& characters);

private:
    quint64 m_generation = 0;
};
