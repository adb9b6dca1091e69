/*
 * Makes flashcards in bulk for tests and benchmarks. The large deck is built from one generator
 * that is passed by reference through the steps, so a draw shifts the later ones and the order of
 * the calls is part of the result. Texts are cut from a sample, cards are rated with drawn values,
 * and the finished list goes into the deck before finishInitialization(). Back-dating ratings and
 * adding image cards work on existing cards or an open document and use no generator.
 */
#include "LWTestDataProducer.h"

#include "LWCUniqueId.h"
#include "LWCardImageSupport.h"
#include "LWDeck.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "LWStudyStats.h"
#include "PMLogger.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace {

// A value from 0 to bound − 1.
qint64 below(LWTestDataProducer::Random& random, qint64 bound)
{
    // Both ends of the distribution are inclusive, hence the − 1; bound must be at least 1.
    return std::uniform_int_distribution<qint64>(0, bound - 1)(random);
}

} // namespace

std::optional<QString> LWTestDataProducer::sampleWords()
{
    QFile file(kSampleWordsResource);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

std::shared_ptr<LWDeck> LWTestDataProducer::generateLargeDeckWithCards(
    qint64 cardCount, qint64 studyCount, const std::optional<QString>& sample)
{
    const std::optional<QString> words = sample ? sample : sampleWords();
    // Pieces start at a position drawn below (length − piece length): a shorter sample has none.
    if (!words || words->size() <= kMaximumPieceLength) {
        PMLOG_WARN(QStringLiteral("Test deck not made: the sample text must be longer than %1 characters.")
                       .arg(kMaximumPieceLength));
        return nullptr;
    }
    Random random(1);
    LWCardList cards;
    // A negative count is no valid size to reserve; the loop then adds nothing and the deck is
    // empty.
    cards.reserve(std::max<qint64>(0, cardCount));
    for (qint64 i = 0; i < cardCount; ++i)
        cards.append(_makeStudyCardWithStudyStats(studyCount, *words, i, random));
    auto deck = std::make_shared<LWDeck>();
    deck->setCards(std::move(cards));
    deck->finishInitialization();
    return deck;
}

std::shared_ptr<LWStudyCard> LWTestDataProducer::_makeStudyCardWithStudyStats(
    qint64 studyCount, const QString& sample, qint64 primaryKey, Random& random)
{
    // Two statements, so that the top is drawn before the bottom; as arguments of one call their
    // order would be open and the deck could differ between compilers.
    const QString top = _randomStringFromSample(sample, random);
    const QString bottom = _randomStringFromSample(sample, random);
    auto card = LWStudyCard::studyCardWithTop(top, bottom, primaryKey);
    for (qint64 i = 0; i < studyCount; ++i)
        card->rate(1 + below(random, 3));
    return card;
}

QString LWTestDataProducer::_randomStringFromSample(const QString& sample, Random& random)
{
    // A start position is drawn below (length − piece length): a sample of 13 characters or fewer
    // has none for the longest pieces.
    if (sample.size() <= kMaximumPieceLength) {
        PMLOG_WARN(QStringLiteral("No random text: the sample text must be longer than %1 characters.")
                       .arg(kMaximumPieceLength));
        return QString();
    }
    QString text;
    // 2 to 41 pieces of 2 to 13 characters, each followed by a space. With a sample of 14
    // characters a piece of 13 can start only at 0, which is why the sample must be longer than
    // kMaximumPieceLength.
    const qint64 pieces = 2 + below(random, 40);
    for (qint64 i = 0; i < pieces; ++i) {
        const qint64 length = 2 + below(random, 12);
        const qint64 start = below(random, sample.size() - length);
        text += sample.mid(start, length);
        text += QLatin1Char(' ');
    }
    return text;
}

QString LWTestDataProducer::_randomString(Random& random)
{
    QString text;
    // A bit mask, not a remainder: 0, 2, 8, 10, 32, 34, 40 or 42 words.
    const qint64 words = qint64(random()) & 42;
    for (qint64 i = 0; i < words; ++i)
        text += _randomWord(random) + QLatin1Char(' ');
    return text;
}

QString LWTestDataProducer::_randomWord(Random& random)
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString word;
    const qint64 length = 1 + below(random, 15);
    for (qint64 i = 0; i < length; ++i)
        word += alphabet.at(below(random, alphabet.size()));
    return word;
}

void LWTestDataProducer::rateOneCardPerDay(const LWCardList& cards, const QDateTime& now)
{
    QDateTime date = now;
    bool first = true;
    LWDeck::traverseAllCards(cards, [&](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool&) {
        // The exchange stands first in the condition so that the first card visited clears the
        // flag whatever its kind; a topic in front therefore uses up the exemption.
        if (std::exchange(first, false) || isTopicCard || !card->isStudyCard())
            return;
        auto* studyCard = static_cast<LWStudyCard*>(card.get());
        studyCard->rate(2);
        studyCard->rate(2);
        // The ratings come first, so the copy is taken from the stats they leave; the date is set
        // on the copy, which then replaces the card's stats.
        std::shared_ptr<LWStudyStats> stats = studyCard->studyStats()->copy();
        stats->setLastStudied(date);
        studyCard->setStudyStats(stats);
        // Moves only after a rated card: with three of them the dates are now, one day before and
        // two days before, whatever topics lie between.
        date = date.addSecs(-86400);
    });
}

QByteArray LWTestDataProducer::_makeImageOfSize(const QSize& size, const QString& text)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3));
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(std::max(1, size.height()));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(0, size.height()), text); // the baseline at the bottom edge
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return jpeg;
}

void LWTestDataProducer::addCardsWithImages(qint64 count, LWFlashcardsDocument& document, const QSize& size)
{
    const std::shared_ptr<LWDeck>& deck = document.deck();
    if (!deck)
        return;
    LWCardList cards = deck->cards();
    for (qint64 i = 1; i <= count; ++i) {
        const QByteArray image = _makeImageOfSize(size, QString::number(i));
        // The same name goes into the card's HTML and to the attachment; it is what links the two,
        // and the unique id keeps repeated runs from clashing.
        const QString fileName = LWCUniqueId::makeUniqueId() + QStringLiteral(".jpg");
        auto card = std::make_shared<LWStudyCard>();
        card->setTop(QStringLiteral("Card with image %1").arg(i));
        card->setBottom(LWCardImageSupport::htmlSnippetForImageWithName(fileName, QSizeF(size), 425));
        cards.append(card);
        document.addNewAttachmentWithData(image, fileName);
    }
    deck->setCards(std::move(cards));
    deck->finishInitialization();
}
