/*
 * Turns deck changes, scroll reports, measured heights and searches into numbered window messages
 * for the page. rebuild() reads the model into m_cards and the window's slots, which must agree
 * index for index; show() sends a run of them and records it in m_shown, m_onPage and
 * m_shownScale, against which later reports and windows are judged. While m_orderIsStale is set
 * the lists lag behind the model, so lookups by card rebuild first and measurements are dropped.
 * No window goes out until pageWillLoad() has set m_pageTakesCards.
 */
#include "LWCardsPageFeed.h"

#include "LWCardHTML.h"
#include "LWCardWalk.h"
#include "LWDeckEditorDelegate.h"
#include "LWDeckTreeController.h"
#include "LWDeckTreeModel.h"
#include "LWJSPageCaller.h"
#include "LWStudyCard.h"
#include "PMLogger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Page coordinates beyond this are not believed.
constexpr double kMaxCoordinate = 1.0e10;

// Both bounds are inclusive. A missing key, null or a number written as a string gives nothing, so
// callers can test each field of a report in the same way.
std::optional<double> believableNumber(const QJsonValue& value, double low, double high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // NaN compares false with both bounds, so only the finiteness test stops it.
    if (!std::isfinite(number) || number < low || number > high)
        return std::nullopt;
    return number;
}

std::optional<QJsonDocument> jsonOfText(const QJsonValue& value, qsizetype maxLength)
{
    // The length, in UTF-16 units, is tested before parsing, so an oversized report is dropped
    // without the cost of reading it.
    if (!value.isString() || value.toString().size() > maxLength)
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace

LWCardsPageFeed::LWCardsPageFeed(LWDeckTreeController& controller, LWJSPageCaller& calls,
    std::function<QString(const QString&)> pageHtml, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_calls(calls)
    , m_pageHtml(std::move(pageHtml))
{
}

QStringList LWCardsPageFeed::shownCardIds() const
{
    QStringList ids;
    // The range's end is exclusive and is also cut to the list: 10 to 20 over 15 cards gives
    // indexes 10 to 14.
    for (qsizetype i = m_shown.first; i < m_shown.last && i < m_cards.size(); ++i)
        ids << m_cards[i]->primaryKeyAsString();
    return ids;
}

double LWCardsPageFeed::zoomLevel() const
{
    LWDeckEditorDelegate* delegate = m_controller.editorDelegate();
    return delegate ? delegate->zoomLevel() : 1.0;
}

QString LWCardsPageFeed::pageWillLoad()
{
    // The new page holds nothing, so what the old one held is forgotten. A top of -1 means that no
    // scroll position is known, and show() then names none.
    m_onPage.clear();
    m_shown = {};
    m_viewportTop = -1;
    m_pageTakesCards = true;
    rebuild();
    const LWCardsPageWindow::Range range = m_window.rangeForViewport(m_viewportTop, m_viewportHeight);
    QString html;
    for (qsizetype i = range.first; i < range.last; ++i) {
        LWCardHTML::appendCardAsHtmlTo(*m_cards[i], html, true, nullptr, false, m_window.zoomLevel());
        // Recorded before show() runs, so that it finds these cards held and sends null for them:
        // their HTML already travels in the returned text.
        m_onPage.insert(m_cards[i]->primaryKey(), m_cards[i]);
    }
    show(range);
    return m_pageHtml(html);
}

void LWCardsPageFeed::cardsDidChange()
{
    m_orderIsStale = true;
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    // The timer is bound to this object, so it does not fire once the feed is gone. The flag is
    // cleared before flush(), which lets a change made during the flush schedule another; if
    // something else has flushed meanwhile, the call finds nothing to do.
    QTimer::singleShot(0, this, [this] {
        m_flushScheduled = false;
        flush();
    });
}

void LWCardsPageFeed::flush()
{
    if (!m_orderIsStale)
        return;
    rebuild();
    // Before any page load only the lists are brought up to date, and pageWillLoad() sends the
    // first window.
    if (m_pageTakesCards)
        showAround(m_viewportTop);
}

void LWCardsPageFeed::rebuild()
{
    m_cards.clear();
    // At least the top-level cards; the lists grow from there only for topics' cards.
    const qsizetype topLevel = m_controller.model()->topLevelCards().size();
    m_cards.reserve(topLevel);
    QList<LWCardsPageSlot> order;
    order.reserve(topLevel);
    lwWalkCards(m_controller.model()->topLevelCards(), [&](const std::shared_ptr<LWCard>& card) {
        m_cards.append(card);
        order.append({ card->primaryKey(), card->isStudyCard() });
        return true;
    });
    // The level is read from the delegate again, so a rebuild replaces one given through
    // setZoomLevel().
    m_window.setZoomLevel(zoomLevel());
    m_window.setCards(std::move(order));
    m_orderIsStale = false;
    // Match lists name cards by index in the old order.
    m_matches.clear();
}

void LWCardsPageFeed::showAround(double top)
{
    show(m_window.rangeForViewport(top, m_viewportHeight));
}

// Sends one complete window. Each card goes as [identifier, null] when the page holds it already,
// else as [identifier, HTML]. Callers must pass a range in the current order, since it indexes
// m_cards directly.
void LWCardsPageFeed::show(LWCardsPageWindow::Range range, std::optional<qsizetype> revealedIndex)
{
    const double zoom = m_window.zoomLevel();
    QJsonArray cards;
    QHash<qint64, std::weak_ptr<LWCard>> onPage;
    onPage.reserve(range.size());
    for (qsizetype i = range.first; i < range.last; ++i) {
        const std::shared_ptr<LWCard>& card = m_cards[i];
        QJsonArray entry { card->primaryKeyAsString() };
        const auto held = m_onPage.constFind(card->primaryKey());
        // The object is compared as well as the key; a destroyed card locks to null and never
        // matches. An edit inside the same object still counts as held, so its new text is not
        // sent by this route.
        if (held != m_onPage.constEnd() && held->lock() == card) {
            entry.append(QJsonValue::Null);
        } else {
            QString html;
            LWCardHTML::appendCardAsHtmlTo(*card, html, true, nullptr, false, zoom);
            entry.append(m_pageHtml(html));
        }
        onPage.insert(card->primaryKey(), card);
        cards.append(entry);
    }
    // A deck too tall for the page has its spacers scaled down; the held cards keep their height.
    const double scale = m_window.spacerScale();
    const double top = m_window.topSpacerHeight(range) * scale;
    // Where the viewport's top belongs on the page, for a page that keeps none of its cards in view
    // (nothing while the cover shows: the page stays at its top).
    QJsonValue position;
    // Maps the deck position to the scaled page in three parts. With a scale of 0.5, held cards
    // from 1000 to 1600 and a top spacer of 500, a viewport top of 400 becomes 200, 1200 becomes
    // 700 (unscaled inside the held cards), and 2000 becomes 500 + 600 + 200 = 1300.
    if (scale < 1 && m_viewportTop >= 0) {
        const double first = m_window.offsetOf(range.first);
        const double last = m_window.offsetOf(range.last);
        if (m_viewportTop < first)
            position = m_viewportTop * scale;
        else if (m_viewportTop <= last)
            position = top + (m_viewportTop - first);
        else
            position = top + (last - first) + (m_viewportTop - last) * scale;
        // A page scrolled to its end stays at the end, however tall the cards that come in turn out.
        if (m_viewportAtEnd && range.last >= m_window.count())
            position = QStringLiteral("end");
    }
    // The serial goes up as the object is built, so a scroll report quoting an earlier window
    // fails the test in pageDidScroll() from here on. A revealed index outside the run is sent as
    // null.
    const QJsonObject window {
        { QStringLiteral("top"), top },
        { QStringLiteral("bottom"), m_window.bottomSpacerHeight(range) * scale },
        { QStringLiteral("scaled"), scale < 1 },
        { QStringLiteral("position"), position },
        { QStringLiteral("sequence"), m_window.studyCardsBefore(range.first) },
        { QStringLiteral("atEnd"), range.last >= m_window.count() },
        { QStringLiteral("selected"), m_selectedCardId ? QJsonValue(*m_selectedCardId) : QJsonValue() },
        { QStringLiteral("cards"), cards },
        { QStringLiteral("serial"), ++m_windowSerial },
        { QStringLiteral("reveal"),
            revealedIndex && range.contains(*revealedIndex) ? QJsonValue(m_cards[*revealedIndex]->primaryKeyAsString())
                                                            : QJsonValue() },
    };
    m_calls.callJavaScriptFunction(QStringLiteral("cardsPage"),
        { QStringLiteral("showWindow"), QString::fromUtf8(QJsonDocument(window).toJson(QJsonDocument::Compact)) }, {});
    // The map is replaced, not added to: cards that left the run are forgotten and get their HTML
    // again when they return.
    m_onPage = std::move(onPage);
    m_shown = range;
    m_shownScale = scale;
}

std::optional<qint64> LWCardsPageFeed::keyOfCardId(const QString& cardId)
{
    if (cardId.size() < 2 || cardId.front() != QLatin1Char('c'))
        return std::nullopt;
    bool ok = false;
    const qint64 key = QStringView(cardId).mid(1).toLongLong(&ok);
    // Writing the number back admits one spelling per key: "c12" gives 12, while "c012" is refused
    // because 12 does not print as 012.
    if (!ok || QString::number(key) != QStringView(cardId).mid(1))
        return std::nullopt;
    return key;
}

std::optional<qsizetype> LWCardsPageFeed::indexOfCardId(const QString& cardId) const
{
    const std::optional<qint64> key = keyOfCardId(cardId);
    return key ? m_window.indexOfKey(*key, m_shown) : std::nullopt;
}

bool LWCardsPageFeed::reveal(const QString& cardId)
{
    // Remembered because rebuild() clears the flag, and a changed order must still reach the page
    // whether or not the card is found.
    const bool orderChanged = m_orderIsStale;
    if (orderChanged)
        rebuild();
    const std::optional<qsizetype> index = indexOfCardId(cardId);
    if (!m_pageTakesCards)
        return index.has_value();
    if (!index) {
        if (orderChanged)
            showAround(m_viewportTop);
        return false;
    }
    // This shortcut holds only for an unchanged order; after a rebuild m_shown still counts in the
    // old one, so a window has to be sent.
    if (!orderChanged && m_shown.contains(*index))
        return true;
    // When the viewport's own window includes the card, that window is sent and no scrolling is
    // asked for. Otherwise the window is built around the card and names it as the one to reveal.
    const LWCardsPageWindow::Range range = m_window.rangeForViewport(m_viewportTop, m_viewportHeight);
    if (range.contains(*index))
        show(range);
    else
        show(m_window.rangeAround(*index, m_viewportHeight), index);
    return true;
}

bool LWCardsPageFeed::isShown(const QString& cardId)
{
    // Must come before the lookup: m_shown and the card's index can be compared only when both
    // belong to the same order.
    flush();
    const std::optional<qsizetype> index = indexOfCardId(cardId);
    return index && m_shown.contains(*index);
}

void LWCardsPageFeed::revealCardWithPendingImage(const QString& pendingImageId)
{
    if (pendingImageId.isEmpty())
        return;
    if (m_orderIsStale)
        flush();
    const QString source = QStringLiteral("pending:") + pendingImageId;
    const auto holds = [&](const LWCard& card) {
        if (!card.isStudyCard())
            return false;
        // The cast relies on the isStudyCard() test above. An absent side is searched as empty
        // text.
        const auto& study = static_cast<const LWStudyCard&>(card);
        return study.top().value_or(QString()).contains(source) || study.bottom().value_or(QString()).contains(source);
    };
    for (qsizetype i = m_shown.first; i < m_shown.last && i < m_cards.size(); ++i) {
        if (holds(*m_cards[i]))
            return;
    }
    for (const std::shared_ptr<LWCard>& card : std::as_const(m_cards)) {
        if (holds(*card)) {
            // The flush above has left the order current, so reveal() does not rebuild m_cards
            // while this loop is running over it.
            reveal(card->primaryKeyAsString());
            return;
        }
    }
}

void LWCardsPageFeed::findText(const QString& text, bool forward, LWFindCompletion completion)
{
    if (m_orderIsStale)
        flush();
    if (text.isEmpty() || !m_pageTakesCards || m_cards.isEmpty()) {
        m_found.reset();
        if (completion)
            completion(false);
        return;
    }
    findMatches(text);
    // From the match found last, where the deck still has its card; else from the viewport.
    LWCardsPageMatches::Place place { firstCardInViewport(), 0 };
    // m_found keeps a key, not an index, so it outlives a rebuild. A different text, or a card no
    // longer in the deck, leaves the viewport's place, whose occurrence 0 comes before the card's
    // first match, as occurrences count from 1.
    if (m_found && m_found->text == text) {
        if (const std::optional<qsizetype> index = m_window.indexOfKey(m_found->cardKey, m_shown))
            place = { *index, m_found->occurrence };
    }
    const std::optional<qint64> number = m_matches.matchNumberNextTo(place, forward);
    const std::optional<qsizetype> index = number ? m_matches.cardIndexOfMatch(*number) : std::nullopt;
    if (!index || *index >= m_cards.size()) {
        m_found.reset();
        if (completion)
            completion(false);
        return;
    }
    const std::shared_ptr<LWCard>& card = m_cards[*index];
    // Turns the deck-wide number into one within the card: match 7 with 5 matches before the card
    // is its occurrence 2.
    const qint64 occurrence = *number - m_matches.matchesBefore(*index);
    // Stored before the page answers, so the next search steps on from here even if the page fails
    // to select the match.
    m_found = FoundMatch { text, card->primaryKey(), occurrence };
    LWFindResult result(*number, m_matches.matchCount());
    result.cardId = card->primaryKeyAsString();

    // The window goes out ahead of the selection request below, which names a card that the page
    // has to hold.
    if (!m_shown.contains(*index))
        show(m_window.rangeAround(*index, m_viewportHeight), index);
    // The same texts the list was counted in: the card has that occurrence.
    const QList<LWDeckTreeModel::TextMatch> where = m_controller.model()->cardTextMatches(*card, text);
    // Occurrence 3 in a card with two matches, for example, still reports the card as found, but
    // no selection is requested.
    if (occurrence < 1 || occurrence > where.size()) {
        PMLOG_WARN(QStringLiteral("Find: card %1 has no match %2").arg(*result.cardId).arg(occurrence));
        if (completion)
            completion(result);
        return;
    }
    const LWDeckTreeModel::TextMatch& match = where[occurrence - 1];
    const QJsonObject request {
        { QStringLiteral("card"), *result.cardId },
        { QStringLiteral("side"), match.side },
        { QStringLiteral("start"), double(match.start) },
        { QStringLiteral("text"), text },
    };
    m_calls.callJavaScriptFunction(QStringLiteral("cardsPage"),
        { QStringLiteral("selectFindMatch"), QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)) },
        [result, completion = std::move(completion)](const QVariant& selected) {
            // A page whose text of the side differs from the model's still shows the card.
            if (selected.isValid() && !selected.toBool())
                PMLOG_WARN(QStringLiteral("Find: the page did not find the match in card %1").arg(*result.cardId));
            if (completion)
                completion(result);
        });
}

qsizetype LWCardsPageFeed::firstCardInViewport() const
{
    // A negative top, as before the first report, is read as offset 0, and a negative index is
    // raised to 0. With an empty deck the result is no valid index; findText() returns before
    // asking in that case.
    return std::max<qsizetype>(0, m_window.indexAtOffset(std::max(0.0, m_viewportTop)));
}

void LWCardsPageFeed::findMatches(const QString& text)
{
    const LWDeckTreeModel& model = *m_controller.model();
    // Text and model revision together identify the list, so stepping through the same search does
    // not count again. Cards without a match are left out: counts of 2, 0 and 3 are kept as
    // indexes 0 and 2 with counts 2 and 3. The indexes refer to m_cards, which the caller has
    // flushed.
    if (m_matches.holds(text, model.revision()))
        return;
    QList<qsizetype> indexes;
    QList<qint64> counts;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (const qsizetype count = model.cardTextMatchCount(*m_cards[i], text)) {
            indexes.append(i);
            counts.append(count);
        }
    }
    m_matches.setMatches(text, model.revision(), std::move(indexes), std::move(counts));
}

void LWCardsPageFeed::setZoomLevel(double zoomLevel)
{
    const double before = m_window.zoomLevel();
    m_window.setZoomLevel(zoomLevel);
    // Compares what the window holds before and after, so a level that changes nothing there sends
    // nothing. The same run goes out with new spacers; a stale order is left to the flush, whose
    // rebuild reads the zoom again.
    if (m_window.zoomLevel() != before && m_pageTakesCards && !m_orderIsStale)
        show(m_shown);
}

void LWCardsPageFeed::setViewportHeight(double height)
{
    // A view not laid out yet has no useful height.
    if (std::isfinite(height) && height >= 100)
        m_viewportHeight = height;
}

void LWCardsPageFeed::pageDidScroll(const QJsonValue& json)
{
    const std::optional<QJsonDocument> document = jsonOfText(json, 1000);
    if (!document || !document->isObject())
        return;
    const QJsonObject report = document->object();
    const std::optional<double> top
        = believableNumber(report.value(QStringLiteral("top")), -kMaxCoordinate, kMaxCoordinate);
    const std::optional<double> height = believableNumber(report.value(QStringLiteral("height")), 1, 1.0e6);
    const std::optional<double> spacer = believableNumber(report.value(QStringLiteral("spacer")), 0, kMaxCoordinate);
    const std::optional<double> serial = believableNumber(report.value(QStringLiteral("serial")), 0, kMaxCoordinate);
    // The fields "held" and "bottom" are not demanded here, because only a scaled window uses
    // them.
    if (!top || !height || !spacer || !serial || !m_pageTakesCards || qint64(*serial) != m_windowSerial)
        return;
    // The page measures from its own top spacer, which heights measured since may have made differ
    // from ours: positions inside the held cards are the same on both sides.
    const double first = m_window.topSpacerHeight(m_shown);
    // With a page spacer of 900 and a top of 1000 the view is 100 into the held cards; if our
    // spacer is 950 by now, that is 1050 in the deck.
    m_viewportTop = *top - *spacer + first;
    m_viewportHeight = *height;
    if (m_shownScale < 1) {
        // Scaled spacers: a place in the top spacer stands for the same fraction of the deck before
        // the held cards; a scroll position in the bottom spacer for the same fraction of the scroll
        // positions after them, so that the page's end is the deck's end.
        const double last = m_window.offsetOf(m_shown.last);
        const std::optional<double> held = believableNumber(report.value(QStringLiteral("held")), 0, kMaxCoordinate);
        const std::optional<double> bottom
            = believableNumber(report.value(QStringLiteral("bottom")), 0, kMaxCoordinate);
        // One unit of slack is allowed: a spacer of 500, 600 held and 400 at the bottom make 1500,
        // so with a height of 300 a top of 1199 already counts as the end.
        m_viewportAtEnd = held && bottom && *top + *height >= *spacer + *held + *bottom - 1;
        if (*top < 0) {
            m_viewportTop = *top;
        } else if (*top < *spacer) {
            // A top of 200 in a spacer of 500 that stands for 1000 gives 400. The spacer cannot be
            // zero here, since the top is at least 0 and below it.
            m_viewportTop = first * *top / *spacer;
        } else if (held && bottom && *top > *spacer + *held) {
            // With a spacer of 500, 600 held, 400 at the bottom and a height of 300, a top of 1150
            // is 50 into 100 possible positions, or 0.5. If the held cards end at 1600 of 2400,
            // that gives 1600 + 0.5 * 500 = 1850. The lower limit of 1 avoids dividing by zero
            // when the bottom spacer is no taller than the viewport.
            const double fraction = std::clamp((*top - *spacer - *held) / std::max(1.0, *bottom - *height), 0.0, 1.0);
            m_viewportTop = last + fraction * std::max(0.0, m_window.totalHeight() - last - *height);
        }
    }
    // The viewport is stored by now, so flush() sends its window around the reported place. The
    // test below would compare ranges of the old order.
    if (m_orderIsStale) {
        flush();
        return;
    }
    // A window is sent only when this run, taken with half of kMargin, is no longer wholly held,
    // so small scrolls among the held cards send nothing.
    const LWCardsPageWindow::Range needed
        = m_window.rangeForViewport(m_viewportTop, m_viewportHeight, LWCardsPageWindow::kMargin / 2);
    if (!m_shown.contains(needed))
        showAround(m_viewportTop);
}

void LWCardsPageFeed::pageDidMeasureCards(const QJsonValue& json)
{
    // Each entry is short; a page holds at most kMaxCards cards.
    const std::optional<QJsonDocument> document = jsonOfText(json, LWCardsPageWindow::kMaxCards * 4 * 64);
    if (!document || !document->isArray() || m_orderIsStale)
        return;
    for (const QJsonValue& value : document->array()) {
        const QJsonArray entry = value.toArray();
        // A bad entry is skipped without losing the others; a value that is not an array reads as
        // an empty one and fails the size test.
        if (entry.size() != 2 || !entry[0].isString())
            continue;
        const std::optional<qint64> key = keyOfCardId(entry[0].toString());
        const std::optional<double> height = believableNumber(entry[1], 0, LWCardsPageWindow::kMaxCardHeight);
        // The page measures the cards it holds: look there first.
        if (key && height)
            m_window.setMeasuredHeight(*key, *height, m_shown);
    }
    // Runs once, after the whole batch. No window is sent from here: changed spacer heights reach
    // the page with the next one, and pageDidScroll() allows for the difference until then.
    m_window.estimateFromMeasurements();
}
