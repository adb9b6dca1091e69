#pragma once
// LWTestDataProducer: developer tools that make cards without a user: a deck of random study cards
// of a chosen size (benchmarks and tests use it), ratings back in time (one card per day), and
// cards with generated images added to an open document.
//
// Random texts come from a sample text (the resource ":/debug/sample-words.txt" unless one is handed
// in). The generator is the producer's own, seeded with 1 for every large deck, so the same
// arguments give the same deck on every machine; it never touches the process's rand() state.
// Class operations only. Any thread for the deck operations; addCardsWithImages on the main thread.

#include "LWCard.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <random>

class LWDeck;
class LWFlashcardsDocument;
class LWStudyCard;

class LWTestDataProducer {
public:
    using Random = std::minstd_rand;
    // A sample must be longer than the longest piece drawn from it.
    static constexpr qsizetype kMaximumPieceLength = 13;
    static inline const QString kSampleWordsResource = QStringLiteral(":/debug/sample-words.txt");

    // n random study cards at the top level, each rated k times (1, 2 or 3); nothing (and a log line)
    // when the sample is too short or missing.
    static std::shared_ptr<LWDeck> generateLargeDeckWithCards(
        qint64 cardCount, qint64 studyCount, const std::optional<QString>& sample = std::nullopt);

    // Rates every study card after the first card visited (depth first, a topic before its
    // children) wrong twice and dates it one day further back each, starting at `now`.
    static void rateOneCardPerDay(const LWCardList& cards, const QDateTime& now = QDateTime::currentDateTime());

    // Appends `count` cards, each with a JPEG of `size` showing its number, to the document's deck.
    static void addCardsWithImages(qint64 count, LWFlashcardsDocument& document, const QSize& size = QSize(850, 850));

    // The steps, for tests.
    static std::shared_ptr<LWStudyCard> _makeStudyCardWithStudyStats(
        qint64 studyCount, const QString& sample, qint64 primaryKey, Random& random);
    static QString _randomStringFromSample(const QString& sample, Random& random);
    static QString _randomString(Random& random);
    static QString _randomWord(Random& random);
    static QByteArray _makeImageOfSize(const QSize& size, const QString& text);
    static std::optional<QString> sampleWords();
};
