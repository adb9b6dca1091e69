#pragma once
// Test helpers for the deck document package: decks worth storing, and checks of the package errors.

#include "Error.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCUserDocumentSettings.h"
#include "LWDeck.h"
#include "LWLocalizedStrings.h"
#include "LWPersistenceErrors.h"
#include "LWTopicCard.h"

#include <QDateTime>
#include <gtest/gtest.h>

// The new untitled deck as earlier versions made it: one card holding the English placeholder texts,
// nothing studied.
inline std::shared_ptr<LWDeck> newUntitledDeck()
{
    auto deck = std::make_shared<LWDeck>();
    deck->setCards({ LWStudyCard::studyCardWithTop(QStringLiteral("Question…"), QStringLiteral("Answer…"), 0) });
    deck->finishInitialization();
    return deck;
}

inline std::shared_ptr<LWStudyStats> statsWith(QList<qint64> ratings, qint64 lastStudiedSeconds)
{
    auto stats = std::make_shared<LWStudyStats>(std::move(ratings));
    stats->setLastStudied(QDateTime::fromSecsSinceEpoch(lastStudiedSeconds, Qt::UTC));
    return stats;
}

// Topics nested three deep (one without a title), ratings in both directions, dates, a cover picture
// and locales.
inline std::shared_ptr<LWDeck> richDeck()
{
    auto first = LWStudyCard::studyCardWithTop(
        QStringLiteral("<img src=\"card-attachment://pic.png\">"), QStringLiteral("Bild ü"), 0);
    first->setStudyStats(statsWith({ 1, 2, 3, 1 }, 1614834367));
    first->setReverseStudyStats(statsWith({ 2 }, 1600000000));
    auto deep = LWStudyCard::studyCardWithTop(QStringLiteral("deep"), std::nullopt, 0);
    deep->setStudyStats(statsWith({ 1 }, 1700000000));
    auto bare = LWStudyCard::studyCardWithTop(QStringLiteral("bare"), QString(), 0);

    auto inner = LWTopicCard::topicCardWithTitle(QStringLiteral("Inner"), 0);
    inner->setCards({ deep });
    auto middle = LWTopicCard::topicCardWithTitle(std::nullopt, 0);
    middle->setCards({ inner, bare });
    auto outer = LWTopicCard::topicCardWithTitle(QStringLiteral("Outer"), 0);
    outer->setCards({ first, middle });

    auto deck = std::make_shared<LWDeck>();
    deck->setCards({ outer, LWStudyCard::studyCardWithTop(QStringLiteral("top"), QStringLiteral("bottom"), 0) });
    auto cover = std::make_shared<LWCoverStyle>();
    cover->setStartHexColor(QStringLiteral("#cb9801"));
    cover->setEndHexColor(QStringLiteral("#f7d27a"));
    cover->setIconName(QStringLiteral("Star"));
    cover->setCustomImageName(QStringLiteral("cover.png"));
    deck->setCoverStyle(cover);
    deck->setPreferredStudyDirection(2);
    deck->setTopPreferredLocaleIdentifier(QStringLiteral("de_DE"));
    deck->setBottomPreferredLocaleIdentifier(QStringLiteral("ja"));
    deck->finishInitialization();
    return deck;
}

// Keys without registered defaults, so every value is stored.
inline LWCUserDocumentSettings richSettings()
{
    LWCUserDocumentSettings settings;
    settings.setStringSetting(QStringLiteral("text value"), QStringLiteral("LWTestDocumentText"));
    settings.setIntegerSetting(-42, QStringLiteral("LWTestDocumentInteger"));
    settings.setDateSetting(QDateTime::fromSecsSinceEpoch(1234567890, Qt::UTC), QStringLiteral("LWTestDocumentDate"));
    return settings;
}

// The stored form of a card list in hex: equal bytes mean every stored field is equal.
inline std::string storedCards(const LWCardList& cards)
{
    static const LWCCardsDocumentSchema schema;
    rv::Array values;
    for (const auto& card : cards)
        values.emplace_back(rv::ObjectPtr(card));
    return schema.serializeDelimited(values).value_or(QByteArray("encoding failed")).toHex(' ').toStdString();
}

inline void expectPersistenceError(const Error& error, const char* key)
{
    EXPECT_EQ(error.domain(), kLWPersistenceErrorDomain);
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(error.localizedRecoverySuggestion(), LWPersistenceLocalizedString(QString::fromLatin1(key)));
    EXPECT_EQ(error.localizedDescription(), std::nullopt);
}
