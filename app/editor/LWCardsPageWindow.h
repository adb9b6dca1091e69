#pragma once
// LWCardsPageWindow: the arithmetic of the card page's window. The page shows every card of the deck
// as one scrolling column, but holds only a contiguous run of them (the window) around the viewport;
// a spacer above and a spacer below stand in for the rest, as tall as the cards they replace.
//
// The window knows the deck's cards in page order (depth-first, a topic before its children) as
// slots of a key and a kind, each with a height in CSS pixels: the height measured on the page once
// the card was shown at the current zoom level, or an estimate until then. Heights are cached per
// card key and zoom level, so a card keeps its height when cards before it come and go, and a zoom
// change back finds the heights measured before. The estimate is a fixed height per zoom level until
// the first measurements arrive, then their mean (once per zoom level, so later measurements never
// re-estimate the whole deck).
//
// Offsets are measured from the top of the first card's slot; a slot's height includes the gap to
// the next card. Positions and prefix sums are kept in a Fenwick tree: a measurement, an offset and a
// lookup by offset cost O(log n); only setCards (a new order after inserts, deletes and moves) and
// the one re-estimate per zoom level walk the slots.
//
// A plain value; not thread-safe.

#include <QHash>
#include <QList>
#include <map>
#include <optional>
#include <vector>

struct LWCardsPageSlot {
    qint64 key = 0;
    bool isStudyCard = false;
};

class LWCardsPageWindow {
public:
    // A run of slot indices [first, last).
    struct Range {
        qsizetype first = 0;
        qsizetype last = 0;
        qsizetype size() const { return last - first; }
        bool contains(qsizetype index) const { return index >= first && index < last; }
        bool contains(const Range& other) const { return other.first >= first && other.last <= last; }
        bool operator==(const Range&) const = default;
    };

    // A study card of two short lines with its gap, at zoom level 1.
    static constexpr double kEstimatedCardHeight = 110.0;
    // Page pixels held beyond each edge of the viewport, so that scrolling by a screen or two finds
    // the cards there already.
    static constexpr double kMargin = 1500.0;
    // At most this many cards are in the page at once, however small they are.
    static constexpr qsizetype kMaxCards = 250;
    // Heights outside this range are not believed.
    static constexpr double kMaxCardHeight = 1.0e6;
    // The spacers together stay at most this tall on the page, far below the height the web engine
    // can lay out (about 2^25 pixels): a deck taller than this has its spacers scaled down.
    static constexpr double kMaxSpacersHeight = 4.0e6;

    // The deck's cards in page order; heights come from the cache.
    void setCards(QList<LWCardsPageSlot> cards);
    qsizetype count() const { return m_cards.size(); }
    const LWCardsPageSlot& slotAt(qsizetype index) const { return m_cards.at(index); }
    // Looks among the slots of `hint` first; beyond them, a table of keys built on first use
    // after each setCards (so a new order costs no table until someone asks).
    std::optional<qsizetype> indexOfKey(qint64 key, const Range& hint) const;
    std::optional<qsizetype> indexOfKey(qint64 key) const { return indexOfKey(key, Range {}); }

    double zoomLevel() const { return m_zoomLevel; }
    // Zoom levels that are not finite or not above zero are ignored.
    void setZoomLevel(double zoomLevel);

    // Records the height of the card with the key as measured at the current zoom level. Answers
    // whether a slot's height changed (false for unknown keys and unbelievable heights).
    bool setMeasuredHeight(qint64 key, double height) { return setMeasuredHeight(key, height, Range {}); }
    // The same, looking for the key among the slots of `hint` first.
    bool setMeasuredHeight(qint64 key, double height, const Range& hint);
    // Makes the heights of unmeasured cards the mean of those measured, once per zoom level.
    void estimateFromMeasurements();
    bool isMeasured(qint64 key) const;
    double estimatedHeight() const;

    double heightAt(qsizetype index) const;
    // The sum of the heights of the slots before `index` (0 ... count()).
    double offsetOf(qsizetype index) const;
    double totalHeight() const { return offsetOf(count()); }
    // The slot that covers the offset, clamped to the slots there are; -1 without slots.
    qsizetype indexAtOffset(double offset) const;

    // The cards to hold for a viewport `height` pixels high whose top is at offset `top` (negative
    // while the cover shows): those that overlap the viewport extended by `margin` on both sides, at
    // most kMaxCards of them, kept around the viewport's top.
    Range rangeForViewport(double top, double height, double margin = kMargin) const;
    // The cards to hold so that the card at `index` shows a third of the way down the viewport.
    Range rangeAround(qsizetype index, double viewportHeight) const;
    double topSpacerHeight(const Range& range) const { return offsetOf(range.first); }
    double bottomSpacerHeight(const Range& range) const { return totalHeight() - offsetOf(range.last); }
    // Page pixels per pixel of the deck for the spacers: 1 while the deck is at most
    // kMaxSpacersHeight tall, less beyond (the held cards always show at their own height).
    double spacerScale() const;
    // The number of study cards before the slot: the sequence number of a study card at `index` is one more.
    qint64 studyCardsBefore(qsizetype index) const;

private:
    class Fenwick {
    public:
        void assign(const std::vector<double>& values);
        void add(qsizetype index, double delta);
        double prefix(qsizetype count) const;
        // The first index whose inclusive prefix sum exceeds `value` (size() when none).
        qsizetype upperBound(double value) const;
        qsizetype size() const { return qsizetype(m_tree.size()); }

    private:
        std::vector<double> m_tree;
    };

    QHash<qint64, double>& measuredHeights() { return m_measured[m_zoomLevel]; }
    const QHash<qint64, double>* measuredHeightsOrNull() const;
    void rebuildHeights();

    QList<LWCardsPageSlot> m_cards;
    mutable QHash<qint64, qsizetype> m_indexOfKey;
    mutable bool m_indexOfKeyIsBuilt = false;
    std::vector<double> m_heights;
    Fenwick m_offsets;
    // The number of study cards before every kStudyCountStride-th slot: the order changes only with
    // setCards, so a count is that and a walk over at most a stride of slots (4 bytes per stride of
    // slots instead of a tree of 8 bytes per slot).
    static constexpr qsizetype kStudyCountStride = 64;
    std::vector<qint32> m_studyCardsBeforeStride;
    double m_zoomLevel = 1.0;
    std::map<double, QHash<qint64, double>> m_measured;
    std::map<double, double> m_estimates;
};
