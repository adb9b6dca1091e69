// Cards made without a user: random test decks, ratings back in time, cards with pictures, and the
// sample text format.
#include "LWDeck.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "LWStudyStats.h"
#include "LWTestDataProducer.h"
#include "LWTopicCard.h"

#include <QImage>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Flattens a deck into one string per card, its top and then its ratings, such as "some text
// |1,3", so that two decks can be compared by value. The cast is unchecked: the deck may hold
// study cards only, no topics.
QStringList ratingsOf(const LWDeck& deck)
{
    QStringList all;
    for (const auto& card : deck.cards()) {
        const auto* study = static_cast<const LWStudyCard*>(card.get());
        QStringList ratings;
        for (const qint64 rating : study->studyStats()->pastResults())
            ratings << QString::number(rating);
        all << study->top().value_or(QString()) + QStringLiteral("|") + ratings.join(QLatin1Char(','));
    }
    return all;
}

} // namespace

// The first argument is the number of cards, the second the number of ratings for each, the
// optional third the text from which the cards' words are drawn.
TEST(LWTestDataProducer, LargeDecksAreRepeatableWithTheAskedRatingsAndRefuseAShortSample)
{
    const auto deck = LWTestDataProducer::generateLargeDeckWithCards(3, 2);
    ASSERT_NE(deck, nullptr);
    ASSERT_EQ(deck->cards().size(), 3);
    for (const auto& card : deck->cards()) {
        // Must hold before the casts below, which do not check the type.
        ASSERT_TRUE(card->isStudyCard());
        const auto ratings = static_cast<const LWStudyCard*>(card.get())->studyStats()->pastResults();
        ASSERT_EQ(ratings.size(), 2);
        for (const qint64 rating : ratings)
            EXPECT_TRUE(rating >= 1 && rating <= 3) << rating;
        EXPECT_TRUE(static_cast<const LWStudyCard*>(card.get())->top()->endsWith(QLatin1Char(' ')));
    }
    // The second deck is made from scratch with the same arguments. Equal texts and ratings show
    // that no random state is carried from one call to the next.
    EXPECT_EQ(ratingsOf(*deck), ratingsOf(*LWTestDataProducer::generateLargeDeckWithCards(3, 2)));
    EXPECT_EQ(deck->studyCardsCount(), 3);

    // The limit lies between these two samples: 14 characters are enough, 13 are not.
    EXPECT_NE(LWTestDataProducer::generateLargeDeckWithCards(2, 0, QStringLiteral("fourteen chars")), nullptr);
    EXPECT_EQ(LWTestDataProducer::generateLargeDeckWithCards(2, 0, QStringLiteral("thirteen char")), nullptr)
        << "a sample no longer than a piece has no start position to draw";
    EXPECT_EQ(LWTestDataProducer::generateLargeDeckWithCards(2, 0, QString()), nullptr);
}

// The cards are taken in the order first, inTopic, last. The first gets no rating, inTopic is
// rated at now and last one day before, so the topic's cards are visited in its place and the
// topic uses up no day itself.
TEST(LWTestDataProducer, OneCardPerDaySkipsTheFirstCardAndGoesBackADayAtATime)
{
    auto first = LWStudyCard::studyCardWithTop(QStringLiteral("a"), QStringLiteral("b"), 1);
    auto topic = std::make_shared<LWTopicCard>();
    auto inTopic = LWStudyCard::studyCardWithTop(QStringLiteral("c"), QStringLiteral("d"), 3);
    topic->setCards({ inTopic });
    auto last = LWStudyCard::studyCardWithTop(QStringLiteral("e"), QStringLiteral("f"), 4);
    // A fixed time keeps the expected values exact: last ends up at 1700000000 - 86400 =
    // 1699913600 seconds.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    LWTestDataProducer::rateOneCardPerDay({ first, topic, last }, now);
    EXPECT_TRUE(first->studyStats()->pastResults().isEmpty());
    EXPECT_EQ(inTopic->studyStats()->pastResults(), (QList<qint64> { 2, 2 }));
    EXPECT_EQ(inTopic->studyStats()->lastStudied(), now);
    EXPECT_EQ(last->studyStats()->lastStudied(), now.addSecs(-86400));
}

TEST(LWTestDataProducer, CardsWithImagesGetNumberedQuestionsAndAJPEGAttachmentEach)
{
    LWFlashcardsDocument document;
    // The document needs a deck before cards can be added to it; an empty one makes the count
    // below exact.
    ASSERT_TRUE(document.initWithLegacyDeck(std::make_shared<LWDeck>()));
    LWTestDataProducer::addCardsWithImages(2, document, QSize(85, 60));
    const LWCardList& cards = document.deck()->cards();
    ASSERT_EQ(cards.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto* card = static_cast<const LWStudyCard*>(cards[i].get());
        // Numbering starts at 1, so the card at index 0 is "Card with image 1".
        EXPECT_EQ(card->top(), QStringLiteral("Card with image %1").arg(i + 1));
        EXPECT_TRUE(card->bottom()->contains(QStringLiteral(".jpg"))) << card->bottom()->toStdString();
    }
    // Decoding with the format named makes the check fail for data that is not JPEG: the image
    // would be null and its size would not match.
    const QImage image = QImage::fromData(LWTestDataProducer::_makeImageOfSize(QSize(85, 60), QStringLiteral("1")), "JPEG");
    EXPECT_EQ(image.size(), QSize(85, 60));
}

// Covers the same length limit as the deck test, but on the helper itself, which answers a short
// sample with an empty string where the deck generator returns null.
TEST(LWTestDataProducer, ARandomStringFromAShortSampleIsEmptyNotAnEndlessDraw)
{
    const struct {
        QString sample;
        bool hasText;
    } cases[] = {
        { QString(), false },
        { QStringLiteral("a"), false },
        { QStringLiteral("thirteen char"), false },
        { QStringLiteral("fourteen chars"), true },
    };
    for (const auto& c : cases) {
        // Seeded anew for each case, so a result does not depend on the draws of the cases before
        // it.
        LWTestDataProducer::Random random(1);
        const QString text = LWTestDataProducer::_randomStringFromSample(c.sample, random);
        EXPECT_EQ(!text.isEmpty(), c.hasText) << c.sample.size();
        if (c.hasText) {
            EXPECT_TRUE(text.endsWith(QLatin1Char(' ')));
        }
    }
}
