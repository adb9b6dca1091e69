#include "FlashcardsDocumentSpotlightImporter.h"

#include "LWCBinaryDocumentPersistence.h"
#include "LWCardWalk.h"
#include "LWDeck.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWParallel.h"
#include "LWPersistenceErrors.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "LWZipBackedFileWrapper.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <thread>
#include <vector>

bool FlashcardsDocumentSpotlightImporter::importFileAtPath(
    const QString& path, LWMutableAttributesRef attributes, const QString& contentType, Error* error)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const QFileInfo file(path);
    if (path.isEmpty() || !url.isValid() || !file.isFile()) {
        setOutError(error, Error::make(kLWPersistenceErrorDomain, 260, QStringLiteral("No deck file at %1").arg(path)));
        return false;
    }
    // The deck is read in full straight from the archive: an indexer needs none of the document layer
    // (autosave, watching the file, which belong to threads with an event loop), keeps nothing for a
    // later save, and never touches the deck's folder.
    Error readError;
    std::shared_ptr<LWDeck> deck;
    if (const std::shared_ptr<LWZipBackedFileWrapper> tree
        = LWZipBackedFileWrapper::initWithZipFileURL(url, &readError))
        deck = LWCBinaryDocumentPersistence().readFromFileWrapper(tree, nullptr, &readError);
    if (!deck)
        qWarning("Error reading flashcards document %s: %s", qPrintable(path), qPrintable(readError.toString()));

    const bool readable = deck != nullptr;
    const qint64 cards = deck ? deck->studyCardsCount() : 0;
    const qint64 unstudied = deck ? deck->unstudiedStudyCardsCount() : 0;
    QString html = _cardsHtmlOf(deck.get());
    // The cards are not needed any more: a big deck's are freed while its text is converted.
    std::thread release([doomed = std::move(deck)]() mutable { _releaseDeck(std::move(doomed)); });
    // The deck's title (its file name) is found by search too; it is plain text, not HTML.
    const QString text = readable ? _plainTextForIndexing(std::move(html), file.completeBaseName()) : QString();
    release.join();
    LWAttributesSetUTF16String(
        attributes, kMDItemTextContent, reinterpret_cast<const uint16_t*>(text.utf16()), text.size());
    LWAttributesSetInt64(attributes, kLWCardsAttribute, cards);
    LWAttributesSetInt64(attributes, kLWUnstudiedCardsAttribute, unstudied);
    const char* const languages[] = { "en", "de" };
    const char* const kinds[] = { "flashcards", "karteikarten" };
    LWAttributesSetLocalizedStrings(attributes, kMDItemKind, languages, kinds, 2);
    LWAttributesSetInt64(attributes, kLWReadableAttribute, readable ? 1 : 0);
    return true;
}

namespace {

// The texts of one card in the index: a topic's title, or a study card's two sides.
struct CardTexts {
    std::optional<QString> first;
    std::optional<QString> second;
    bool isStudyCard = false;

    // " " and the title, or " ", top, " " and bottom.
    qsizetype length() const
    {
        return 1 + first.value_or(QString()).size() + (isStudyCard ? 1 + second.value_or(QString()).size() : 0);
    }
    QChar* appendTo(QChar* out) const
    {
        *out++ = QLatin1Char(' ');
        auto copy = [&out](const std::optional<QString>& text) {
            if (text) {
                std::copy(text->cbegin(), text->cend(), out);
                out += text->size();
            }
        };
        copy(first);
        if (isStudyCard) {
            *out++ = QLatin1Char(' ');
            copy(second);
        }
        return out;
    }
};

constexpr size_t kCardsPerPart = 8192;
constexpr int kMostThreads = 4;

} // namespace

QString FlashcardsDocumentSpotlightImporter::_extractTextContentFrom(const LWDeck* deck)
{
    return deck ? _plainTextForIndexing(_cardsHtmlOf(deck), QString()) : QString();
}

QString FlashcardsDocumentSpotlightImporter::_plainTextForIndexing(QString&& html, const QString& plainTextBefore)
{
    return LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread()
        .htmlToPlainTextForIndexing(std::move(html), plainTextBefore)
        .value_or(QString());
}

QString FlashcardsDocumentSpotlightImporter::_cardsHtmlOf(const LWDeck* deck)
{
    if (!deck)
        return QString();
    // Decks hold up to hundreds of thousands of cards, which lie scattered through the heap: the
    // top-level cards are taken in parts, each part's texts gathered (with its nested cards, in tree
    // order) and measured on its own thread, then all parts written at once, each into its own place.
    const LWCardList& topLevel = deck->cards();
    const size_t parts = (size_t(topLevel.size()) + kCardsPerPart - 1) / kCardsPerPart;
    std::vector<std::vector<CardTexts>> texts(parts);
    std::vector<qsizetype> partStarts(parts + 1, 0);
    const int threads = int(std::min<size_t>(parts, kMostThreads));
    lwRunInParallel(parts, threads, [&](size_t part) {
        std::vector<CardTexts>& cards = texts[part];
        auto gather = [&cards](const std::shared_ptr<LWCard>& card) {
            if (card->isTopicCard())
                cards.push_back({ static_cast<const LWTopicCard&>(*card).title(), std::nullopt, false });
            else if (const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get()))
                cards.push_back({ studyCard->top(), studyCard->bottom(), true });
            else
                cards.push_back({ std::nullopt, std::nullopt, false });
            return true;
        };
        cards.reserve(std::min<size_t>(size_t(topLevel.size()) - part * kCardsPerPart, kCardsPerPart));
        qsizetype length = 0;
        const qsizetype end = std::min<qsizetype>(topLevel.size(), qsizetype((part + 1) * kCardsPerPart));
        for (qsizetype i = qsizetype(part * kCardsPerPart); i < end; ++i) {
            const std::shared_ptr<LWCard>& card = topLevel.at(i);
            if (!card)
                continue;
            gather(card);
            if (const LWCardList* children = card->cards())
                lwWalkCards(*children, gather);
        }
        for (const CardTexts& card : cards)
            length += card.length();
        partStarts[part + 1] = length;
    });
    for (size_t part = 0; part < parts; ++part)
        partStarts[part + 1] += partStarts[part];
    QString html(partStarts[parts], Qt::Uninitialized);
    QChar* const text = html.data();
    lwRunInParallel(parts, threads, [&](size_t part) {
        QChar* out = text + partStarts[part];
        for (const CardTexts& card : texts[part])
            out = card.appendTo(out);
        // The copies of the texts go as soon as they are written.
        std::vector<CardTexts>().swap(texts[part]);
    });
    return html;
}

void FlashcardsDocumentSpotlightImporter::_releaseDeck(std::shared_ptr<LWDeck>&& deck)
{
    if (!deck)
        return;
    // Freeing a big deck's cards one by one takes about as long as converting its text: the top-level
    // cards (each with its nested ones) are let go in parts at once. The list is the last owner of its
    // cards once the deck is gone, unless a caller still holds the deck.
    LWCardList cards = deck->cards();
    const bool lastOwner = deck.use_count() == 1;
    deck.reset();
    if (!lastOwner || cards.size() < qsizetype(kCardsPerPart))
        return;
    std::shared_ptr<LWCard>* const first = cards.data();
    const size_t parts = (size_t(cards.size()) + kCardsPerPart - 1) / kCardsPerPart;
    lwRunInParallel(parts, int(std::min<size_t>(parts, kMostThreads)), [&](size_t part) {
        const qsizetype end = std::min<qsizetype>(cards.size(), qsizetype((part + 1) * kCardsPerPart));
        for (qsizetype i = qsizetype(part * kCardsPerPart); i < end; ++i)
            first[i].reset();
    });
}
