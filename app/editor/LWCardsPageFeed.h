#pragma once
// LWCardsPageFeed: feeds the card page the cards near its viewport. The page shows the whole deck as
// one scrolling column, but holds only a window of cards (LWCardsPageWindow) between two spacers;
// this class decides which cards that is and sends them, by index of the deck's page order.
//
// The deck's page order is read from the tree controller's model (depth-first, a topic before its
// children) and is the only order there is: the page is told, per window, the exact run of card
// identifiers it must hold, with the HTML of those it does not hold yet, the spacers' heights, the
// number of study cards before the run (for the sequence badges), the selected card and whether the
// run reaches the end of the deck. So insertions, deletions and moves reach the page simply as a new
// order (cardsDidChange, coalesced into one walk of the deck per turn of the event loop, or taken at
// once when a call needs a card by identifier), and the page cannot get out of step with the model.
// A card brought in from outside the viewport (reveal, a search) is scrolled into view by the page
// as it takes the window, so that its next scroll report asks for the same cards.
//
// A deck too tall for the web engine to lay out (LWCardsPageWindow::kMaxSpacersHeight) has its
// spacers scaled down (spacerScale): the held cards show at their own height, the spacers stand for
// the rest in proportion, and the page, told the window is scaled, keeps a card it holds in place on
// screen as the window changes (or scrolls to the place named with the window when none stays).
//
// Page reports (untrusted; checked, and ignored when malformed): the scroll position (a JSON object
// {serial, top, height, spacer, held, bottom}: the window the page holds, the viewport's top in the
// column, its height, the top spacer the page holds, the held cards' height and the bottom spacer;
// a report about an older window is ignored)
// and the heights of shown cards (a JSON array of [identifier, height] pairs). A scroll position whose
// neighbourhood is not held brings a new window; heights are cached per card and zoom level.
//
// Nothing here runs per keystroke: typing changes neither the order nor (usually) a height, and a
// changed height costs O(log n).
//
// Ownership: the controller and the page caller are not owned and must outlive the feed. Main thread.

#include "LWCard.h"
#include "LWCardsPageMatches.h"
#include "LWCardsPageWindow.h"
#include "LWFindResult.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LWDeckTreeController;
class LWJSPageCaller;

class LWCardsPageFeed : public QObject {
    Q_OBJECT
public:
    // `pageHtml` turns card HTML into the HTML given to the page (attachment links).
    LWCardsPageFeed(LWDeckTreeController& controller, LWJSPageCaller& calls,
        std::function<QString(const QString&)> pageHtml, QObject* parent = nullptr);

    const LWCardsPageWindow& window() const { return m_window; }
    LWCardsPageWindow::Range shownRange() const { return m_shown; }
    // The identifiers of the cards the page was last told to hold, in order.
    QStringList shownCardIds() const;

    // A new page is loading. Answers the HTML of its first window's cards (page links already), to
    // be loaded with the page so that they show before its script and bridge are up; the window's
    // description (spacers, numbers) goes out at once, and the page's call queue holds it until the
    // page is ready, ahead of later calls.
    QString pageWillLoad();
    // The deck's order or cards changed; the page gets the new order soon.
    void cardsDidChange();
    // Sends a pending change of order now.
    void flush();
    void setZoomLevel(double zoomLevel);
    void setSelectedCardId(const std::optional<QString>& cardId) { m_selectedCardId = cardId; }
    // Makes sure the page holds the card (and the current order). False when the deck has no such card.
    bool reveal(const QString& cardId);
    // Whether the page holds the card (after a pending change of order was sent).
    bool isShown(const QString& cardId);
    // Brings in the first card whose HTML holds the pending image (a "pending:" source that a
    // download will replace), unless the page holds one already: the page replaces it and reports
    // the card's new HTML. Walks the deck's HTML when no held card has it.
    void revealCardWithPendingImage(const QString& pendingImageId);
    // Find next / previous over the whole deck, whichever cards the page holds: steps from the match
    // found last for the same text (or, for another text, from the start of the first card in the
    // viewport) to the next match of `text` in deck order (not case-sensitive; going back, the
    // previous one; wrapping around the deck), brings its card into the page and has the page select
    // that occurrence in the card's side. `completion` gets the match's number among the deck's
    // matches, their count and the card, all from the one kept list of matches (LWCardsPageMatches,
    // made from the model's plain texts, which the page works out the same way); not found when the
    // deck has no match or the text is empty (which ends the search). The answer comes once the page
    // has taken the selection.
    void findText(const QString& text, bool forward, LWFindCompletion completion);
    // The viewport's height until the page reports one.
    void setViewportHeight(double height);

    // --- Page reports
    void pageDidScroll(const QJsonValue& json);
    void pageDidMeasureCards(const QJsonValue& json);

private:
    void rebuild();
    // Makes the list of matching cards (with their counts) for the text, unless it is kept already.
    void findMatches(const QString& text);
    // The first card that shows in the viewport (the first card before any scroll report).
    qsizetype firstCardInViewport() const;
    // `revealedIndex`: a card the page scrolls into view once it holds the window.
    void show(LWCardsPageWindow::Range range, std::optional<qsizetype> revealedIndex = std::nullopt);
    void showAround(double top);
    static std::optional<qint64> keyOfCardId(const QString& cardId);
    std::optional<qsizetype> indexOfCardId(const QString& cardId) const;
    double zoomLevel() const;

    LWDeckTreeController& m_controller;
    LWJSPageCaller& m_calls;
    std::function<QString(const QString&)> m_pageHtml;
    LWCardsPageWindow m_window;
    // Parallel to the window's slots.
    LWCardList m_cards;
    LWCardsPageWindow::Range m_shown;
    // The spacers' scale the page was last told (LWCardsPageWindow::spacerScale).
    double m_shownScale = 1.0;
    // Whether the page's last scroll report had the viewport at the page's end (scaled spacers only).
    bool m_viewportAtEnd = false;
    // The cards whose HTML the page holds, by key: a different object under a key is sent anew.
    QHash<qint64, std::weak_ptr<LWCard>> m_onPage;
    std::optional<QString> m_selectedCardId;
    LWCardsPageMatches m_matches;
    // The match found last: the searched text, its card and which of the card's matches it is.
    struct FoundMatch {
        QString text;
        qint64 cardKey = 0;
        qint64 occurrence = 0;
    };
    std::optional<FoundMatch> m_found;
    // Each window is numbered; the page's reports name the window they were made with, and reports
    // made before the page got the latest window are stale.
    qint64 m_windowSerial = 0;
    bool m_orderIsStale = true;
    bool m_flushScheduled = false;
    bool m_pageTakesCards = false;
    double m_viewportTop = -1;
    double m_viewportHeight = 800;
};
