#include "FlashcardsDocumentSpotlightImporter.h"

#include "LWCBinaryDocumentPersistence.h"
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
    std::thread release([doomed = std::move(deck)]() mutable { doomed.reset(); });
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
    std::vector<CardTexts> cards;
    LWDeck::traverseAllCards(deck->cards(), [&cards](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool&) {
        if (isTopicCard)
            cards.push_back({ static_cast<const LWTopicCard&>(*card).title(), std::nullopt, false });
        else if (const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get()))
            cards.push_back({ studyCard->top(), studyCard->bottom(), true });
        else
            cards.push_back({ std::nullopt, std::nullopt, false });
    });
    // Decks hold up to hundreds of thousands of cards: the text is measured first, then written in
    // parts at once, each into its own place.
    const size_t parts = (cards.size() + kCardsPerPart - 1) / kCardsPerPart;
    std::vector<qsizetype> partStarts(parts + 1, 0);
    for (size_t part = 0; part < parts; ++part) {
        qsizetype length = 0;
        for (size_t i = part * kCardsPerPart; i < std::min(cards.size(), (part + 1) * kCardsPerPart); ++i)
            length += cards[i].length();
        partStarts[part + 1] = partStarts[part] + length;
    }
    QString html(partStarts[parts], Qt::Uninitialized);
    QChar* const text = html.data();
    lwRunInParallel(parts, int(std::min<size_t>(parts, kMostThreads)), [&](size_t part) {
        QChar* out = text + partStarts[part];
        for (size_t i = part * kCardsPerPart; i < std::min(cards.size(), (part + 1) * kCardsPerPart); ++i)
            out = cards[i].appendTo(out);
    });
    return html;
}
