/*
 * Gathers the sides of the cards, searches them on a thread pool thread and emits the result if it
 * is still wanted. Both start overloads wrap copies of their input in a closure and pass it to
 * startSearch, which numbers the search. The number is compared again when the watcher reports the
 * end.
 */
#include "LWSpecialCharactersSearch.h"

#include "LWReversedStudyCard.h"
#include "LWSpecialCharacters.h"
#include "PMLogger.h"

#include <QFutureWatcher>
#include <QtConcurrent>

LWSpecialCharactersSearch::~LWSpecialCharactersSearch() = default;

QList<LWCardSides> LWSpecialCharactersSearch::sidesOfCards(const LWStudyCardList& cards)
{
    // Null cards are skipped, so the result can be shorter than the card list and its indexes need
    // not match.
    QList<LWCardSides> sides;
    sides.reserve(cards.size());
    for (const std::shared_ptr<LWStudyCard>& card : cards) {
        if (!card)
            continue;
        // A reversed card shows its original's sides the other way round: the same characters.
        const auto* reversed = dynamic_cast<const LWReversedStudyCard*>(card.get());
        const LWStudyCard& holder = reversed && reversed->originalCard() ? *reversed->originalCard() : *card;
        sides.append(holder.sidesAsHeld());
    }
    return sides;
}

void LWSpecialCharactersSearch::start(const QStringList& texts)
{
    startSearch([texts] { return LWSpecialCharactersInTexts(texts); });
}

void LWSpecialCharactersSearch::start(const QList<LWCardSides>& sides)
{
    // Turning sides into text happens inside the closure, and so on the worker; the main thread
    // only copies the list.
    startSearch([sides] {
        QStringList texts;
        texts.reserve(sides.size() * 2);
        for (const LWCardSides& card : sides) {
            texts.append(card.top().toStringOrEmpty());
            texts.append(card.bottom().toStringOrEmpty());
        }
        return LWSpecialCharactersInTexts(texts);
    });
}

void LWSpecialCharactersSearch::startSearch(std::function<QStringList()> search)
{
    const quint64 generation = ++m_generation;
    PMLOG_DEBUG(QStringLiteral("Looking for special characters."));
    // The watcher is a child: destroying this object destroys it and with it the way back.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    // Connected before setFuture, so that a search that ends at once is not missed. With search 1
    // running, a second start makes m_generation 2; when the first ends, 1 no longer matches and
    // its result is dropped.
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, generation] {
        const QStringList characters = watcher->result();
        watcher->deleteLater();
        PMLOG_DEBUG(QStringLiteral("Found %1 special characters.").arg(characters.size()));
        if (generation == m_generation)
            emit found(characters);
    });
    watcher->setFuture(QtConcurrent::run(std::move(search)));
}

void LWSpecialCharactersSearch::cancel()
{
    // The worker is not interrupted; its result merely stops matching.
    ++m_generation;
}
