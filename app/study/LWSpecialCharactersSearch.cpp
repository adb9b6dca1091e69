#include "LWSpecialCharactersSearch.h"

#include "LWSpecialCharacters.h"
#include "PMLogger.h"

#include <QFutureWatcher>
#include <QtConcurrent>

LWSpecialCharactersSearch::~LWSpecialCharactersSearch() = default;

QStringList LWSpecialCharactersSearch::textsOfCards(const LWStudyCardList& cards)
{
    QStringList texts;
    texts.reserve(cards.size() * 2);
    for (const std::shared_ptr<LWStudyCard>& card : cards) {
        if (!card)
            continue;
        texts.append(card->top().value_or(QString()));
        texts.append(card->bottom().value_or(QString()));
    }
    return texts;
}

void LWSpecialCharactersSearch::start(const QStringList& texts)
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
    watcher->setFuture(QtConcurrent::run([texts] { return LWSpecialCharactersInTexts(texts); }));
}

void LWSpecialCharactersSearch::cancel()
{
    ++m_generation;
}
