/*
 * Turns scroll offsets into runs of card indices and back, so that the page can hold just the
 * cards near the viewport. A new order or zoom level refills m_heights from cached measurements or
 * the estimate and rebuilds the Fenwick tree over it. A single measurement changes cache, height
 * and tree together, so the tree's sums keep matching m_heights. Cards must be set first: a
 * measurement for a key without a slot is refused.
 */
#include "LWCardsPageWindow.h"

#include <algorithm>
#include <cmath>

// --- Fenwick tree of doubles -----------------------------------------------------------------------

void LWCardsPageWindow::Fenwick::assign(const std::vector<double>& values)
{
    // Linear construction: each node passes its sum on to its parent.
    m_tree = values;
    // Node i ends up with the sum of slots i & (i + 1) to i. Of four values, node 0 feeds node 1,
    // and nodes 1 and 2 feed node 3. Ascending order matters: a node must be complete before it is
    // passed on.
    const qsizetype n = size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype parent = i | (i + 1);
        if (parent < n)
            m_tree[parent] += m_tree[i];
    }
}

void LWCardsPageWindow::Fenwick::add(qsizetype index, double delta)
{
    for (qsizetype i = index; i < size(); i |= i + 1)
        m_tree[i] += delta;
}

double LWCardsPageWindow::Fenwick::prefix(qsizetype count) const
{
    double sum = 0;
    for (qsizetype i = std::min(count, size()) - 1; i >= 0; i = (i & (i + 1)) - 1)
        sum += m_tree[i];
    return sum;
}

qsizetype LWCardsPageWindow::Fenwick::upperBound(double value) const
{
    // Binary lifting: the longest prefix whose sum stays at or below `value`.
    qsizetype position = 0;
    qsizetype step = 1;
    while (step * 2 <= size())
        step *= 2;
    // For heights 100, 100, 100 and value 250, step 2 takes 200 and leaves 50, step 1 fails, and
    // the answer is 2. A value of exactly 200 also gives 2, so a boundary belongs to the later
    // slot. This relies on no height being negative.
    for (; step > 0; step /= 2) {
        const qsizetype next = position + step;
        if (next <= size() && m_tree[next - 1] <= value) {
            position = next;
            value -= m_tree[next - 1];
        }
    }
    return position;
}

// --- The window --------------------------------------------------------------------------------------

void LWCardsPageWindow::setCards(QList<LWCardsPageSlot> cards)
{
    m_cards = std::move(cards);
    m_indexOfKey.clear();
    m_indexOfKeyIsBuilt = false;
    m_studyCardsBeforeStride.assign(size_t((m_cards.size() + kStudyCountStride - 1) / kStudyCountStride), 0);
    qint32 studyCards = 0;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (i % kStudyCountStride == 0)
            m_studyCardsBeforeStride[size_t(i / kStudyCountStride)] = studyCards;
        studyCards += m_cards[i].isStudyCard ? 1 : 0;
    }
    rebuildHeights();
}

std::optional<qsizetype> LWCardsPageWindow::indexOfKey(qint64 key, const Range& hint) const
{
    // The hint is clamped to the slots there are, so a range from an older order does no harm.
    for (qsizetype i = std::max(hint.first, qsizetype(0)); i < std::min(hint.last, count()); ++i) {
        if (m_cards[i].key == key)
            return i;
    }
    if (!m_indexOfKeyIsBuilt) {
        m_indexOfKey.reserve(m_cards.size());
        // Keys shared by several cards answer the first.
        for (qsizetype i = m_cards.size() - 1; i >= 0; --i)
            m_indexOfKey.insert(m_cards[i].key, i);
        m_indexOfKeyIsBuilt = true;
    }
    const auto found = m_indexOfKey.constFind(key);
    return found == m_indexOfKey.constEnd() ? std::nullopt : std::optional<qsizetype>(*found);
}

void LWCardsPageWindow::setZoomLevel(double zoomLevel)
{
    // The zoom level is a key of ordered maps, where NaN would break the ordering.
    if (!std::isfinite(zoomLevel) || zoomLevel <= 0 || zoomLevel == m_zoomLevel)
        return;
    m_zoomLevel = zoomLevel;
    rebuildHeights();
}

const QHash<qint64, double>* LWCardsPageWindow::measuredHeightsOrNull() const
{
    const auto found = m_measured.find(m_zoomLevel);
    return found == m_measured.end() ? nullptr : &found->second;
}

bool LWCardsPageWindow::isMeasured(qint64 key) const
{
    const QHash<qint64, double>* measured = measuredHeightsOrNull();
    return measured && measured->contains(key);
}

double LWCardsPageWindow::estimatedHeight() const
{
    const auto found = m_estimates.find(m_zoomLevel);
    return found != m_estimates.end() ? found->second : kEstimatedCardHeight * m_zoomLevel;
}

void LWCardsPageWindow::rebuildHeights()
{
    m_heights.resize(m_cards.size());
    // The zoom level's table and estimate are looked up once, not once per card.
    const QHash<qint64, double>* measured = measuredHeightsOrNull();
    const double estimate = estimatedHeight();
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const auto found = measured ? measured->constFind(m_cards[i].key) : QHash<qint64, double>::const_iterator();
        m_heights[i] = measured && found != measured->constEnd() ? *found : estimate;
    }
    m_offsets.assign(m_heights);
}

bool LWCardsPageWindow::setMeasuredHeight(qint64 key, double height, const Range& hint)
{
    if (!std::isfinite(height) || height < 0 || height > kMaxCardHeight)
        return false;
    const std::optional<qsizetype> index = indexOfKey(key, hint);
    if (!index)
        return false;
    // Cached before the comparison, so a card whose height equals the estimate still counts as
    // measured although the answer is false.
    measuredHeights().insert(key, height);
    const double delta = height - m_heights[*index];
    if (delta == 0)
        return false;
    m_heights[*index] = height;
    m_offsets.add(*index, delta);
    return true;
}

void LWCardsPageWindow::estimateFromMeasurements()
{
    // The first mean stays for this zoom level, so call this after a batch of measurements: 100
    // and 140 fix it at 120.
    if (m_estimates.count(m_zoomLevel))
        return;
    const QHash<qint64, double>* measured = measuredHeightsOrNull();
    if (!measured || measured->isEmpty())
        return;
    double sum = 0;
    for (double height : *measured)
        sum += height;
    m_estimates[m_zoomLevel] = sum / double(measured->size());
    rebuildHeights();
}

double LWCardsPageWindow::heightAt(qsizetype index) const
{
    return index >= 0 && index < count() ? m_heights[index] : 0.0;
}

double LWCardsPageWindow::offsetOf(qsizetype index) const
{
    return index <= 0 ? 0.0 : m_offsets.prefix(std::min(index, count()));
}

qsizetype LWCardsPageWindow::indexAtOffset(double offset) const
{
    if (m_cards.isEmpty())
        return -1;
    // Written as a negation so that NaN lands on the first slot too.
    if (!(offset > 0))
        return 0;
    return std::min(m_offsets.upperBound(offset), count() - 1);
}

LWCardsPageWindow::Range LWCardsPageWindow::rangeForViewport(double top, double height, double margin) const
{
    if (m_cards.isEmpty())
        return {};
    if (!std::isfinite(top))
        top = 0;
    if (!std::isfinite(height) || height < 0)
        height = 0;
    if (!std::isfinite(margin) || margin < 0)
        margin = 0;
    Range range { indexAtOffset(top - margin), indexAtOffset(top + height + margin) + 1 };
    // With 1000 cards of 10 pixels, top 5000, height 800 and margin 1500, the range is 350 to 731,
    // too many. The anchor is 500, so it becomes 438 to 688: 62 cards above the viewport's top,
    // the rest from there down.
    if (range.size() > kMaxCards) {
        const qsizetype anchor = indexAtOffset(std::max(top, 0.0));
        range.first = std::max(range.first, anchor - kMaxCards / 4);
        range.last = std::min(range.last, range.first + kMaxCards);
    }
    return range;
}

LWCardsPageWindow::Range LWCardsPageWindow::rangeAround(qsizetype index, double viewportHeight) const
{
    if (index < 0 || index >= count())
        return rangeForViewport(0, viewportHeight);
    Range range = rangeForViewport(offsetOf(index) - viewportHeight / 3, viewportHeight);
    // Trimming to kMaxCards can cut off the card itself when cards are tiny: at 1 pixel each in a
    // 900 pixel viewport it lies 300 slots below the anchor, but only 188 are kept there.
    if (!range.contains(index))
        range = { index, std::min(count(), index + kMaxCards / 2) };
    return range;
}

double LWCardsPageWindow::spacerScale() const
{
    const double total = totalHeight();
    return total > kMaxSpacersHeight ? kMaxSpacersHeight / total : 1.0;
}

qint64 LWCardsPageWindow::studyCardsBefore(qsizetype index) const
{
    index = std::min(index, count());
    if (index <= 0)
        return 0;
    // Using index - 1 keeps the end in bounds: 128 cards have two stride entries, and index 128
    // reads entry 1 and walks slots 64 to 127.
    const qsizetype stride = (index - 1) / kStudyCountStride;
    qint64 before = m_studyCardsBeforeStride[size_t(stride)];
    for (qsizetype i = stride * kStudyCountStride; i < index; ++i)
        before += m_cards[i].isStudyCard ? 1 : 0;
    return before;
}
