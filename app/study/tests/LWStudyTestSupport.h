#pragma once
// Test helpers for the study methods: study cards with set keys and ratings, a recording delegate,
// and an environment with a clock the test moves, a scripted random source and a string table.

#include "LWAbstractStudyMethodController.h"
#include "LWStudyMethodDelegate.h"
#include "LWStudyStats.h"
#include "LWTestPrinters.h"

#include <QHash>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

// A study card "q<key>" / "a<key>" with that key and sequence number; `ratings` on its forward
// statistics.
inline std::shared_ptr<LWStudyCard> lwStudyTestCard(qint64 key, QList<qint64> ratings = {})
{
    auto card = LWStudyCard::studyCardWithTop(
        QStringLiteral("q%1").arg(key), QStringLiteral("a%1").arg(key), key);
    card->setSequenceNumber(key);
    if (!ratings.isEmpty())
        card->setStudyStats(std::make_shared<LWStudyStats>(ratings));
    return card;
}

inline LWStudyCardList lwStudyTestCards(qint64 count)
{
    LWStudyCardList cards;
    for (qint64 key = 1; key <= count; ++key)
        cards << lwStudyTestCard(key);
    return cards;
}

// The keys of a session list in order ("1 2 -1 ...").
inline QString lwKeys(const LWStudyCardList& cards)
{
    QStringList keys;
    for (const auto& card : cards)
        keys << QString::number(card->primaryKey());
    return keys.join(QLatin1Char(' '));
}

class LWRecordingStudyMethodDelegate : public LWStudyMethodDelegate {
public:
    QStringList calls;
    // Titles answered for cards by key; a key not listed answers "not in the deck".
    QHash<qint64, QStringList> titles;
    LWStudyCardList startOverCards;

    void studyMethodDidRateCard(LWAbstractStudyMethodController*, const std::shared_ptr<LWStudyCard>& card) override
    {
        calls << QStringLiteral("didRateCard %1").arg(card->primaryKey());
    }
    std::optional<QStringList> titlesOfParentTopicCardsForCard(const std::shared_ptr<LWStudyCard>& card) override
    {
        const auto found = titles.constFind(card->primaryKey());
        return found == titles.constEnd() ? std::nullopt : std::optional<QStringList>(*found);
    }
    void studyMethodStartOverWithCards(LWAbstractStudyMethodController*, const LWStudyCardList& cards) override
    {
        calls << QStringLiteral("startOver %1").arg(lwKeys(cards));
        startOverCards = cards;
    }
    void studyMethodDidChangePreferredStudyDirection(LWAbstractStudyMethodController*, qint64 direction) override
    {
        calls << QStringLiteral("didChangeDirection %1").arg(direction);
    }
};

// The clock starts at a fixed moment and moves when the test says; random values come from a list
// (then 0); summary texts are "[key]" unless given, other keys are missing (the empty text).
struct LWStudyTestEnvironment {
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QList<quint32> randomValues;
    QHash<QString, QString> strings;
    bool useAnimations = true;

    LWStudyMethodEnvironment environment()
    {
        LWStudyMethodEnvironment environment;
        environment.now = [this] { return now; };
        environment.random = [this] { return randomValues.isEmpty() ? 0u : randomValues.takeFirst(); };
        environment.localizedString = [this](const QString& key) {
            if (strings.contains(key))
                return strings.value(key);
            return key.startsWith(QLatin1String("StudySummary")) ? QLatin1Char('[') + key + QLatin1Char(']') : QString();
        };
        environment.useAnimations = [this] { return useAnimations; };
        return environment;
    }
};

inline QJsonObject lwJsonObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline QJsonArray lwJsonArray(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}
