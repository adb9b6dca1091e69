#include "LWSpecialCharactersSearch.h"

#include "LWSpecialCharacters.h"
#include "PMLogger.h"

#include <QFutureWatcher>
#include <QtConcurrent>

LWSpecialCharactersSearch::~LWSpecialCharactersSearch() = default;

QList<rv::Utf8Text> LWSpecialCharactersSearch::sidesOfCards(const LWStudyCardList& cards)
{
    QList<rv::Utf8Text> sides;
    sides.reserve(cards.size() * 2);
    for (const std::shared_ptr<LWStudyCard>& card : cards) {
        if (!card)
            continue;
        sides.append(card->topText());
        sides.append(card->bottomText());
    }
    return sides;
}

void LWSpecialCharactersSearch::start(const QStringList& texts)
{
    startSearch([texts] { return LWSpecialCharactersInTexts(texts); });
}

void LWSpecialCharactersSearch::start(const QList<rv::Utf8Text>& sides)
{
    startSearch([sides] {
        QStringList texts;
        texts.reserve(sides.size());
        for (const rv::Utf8Text& side : sides)
            texts.append(side.toStringOrEmpty());
        return LWSpecialCharactersInTexts(texts);
    });
}

void LWSpecialCharactersSearch::startSearch(std::function<QStringList()> search)
{
    const quint64 generation = ++m_generation;
    PMLOG_DEBUG(QStringLiteral("Looking for special characters."));
    // The watcher is a child: destroying this object destroys it and with it the way back.
    auto* watcher = new QFutureWatcher<QStringList>(this);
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
    ++m_generation;
}
