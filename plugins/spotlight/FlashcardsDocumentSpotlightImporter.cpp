#include "FlashcardsDocumentSpotlightImporter.h"

#include "LWDeck.h"
#include "LWPersistenceErrors.h"
#include "LWCBinaryDocumentPersistence.h"
#include "LWZipBackedFileWrapper.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <QFileInfo>
#include <QUrl>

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
    if (const std::shared_ptr<LWZipBackedFileWrapper> tree = LWZipBackedFileWrapper::initWithZipFileURL(url, &readError))
        deck = LWCBinaryDocumentPersistence().readFromFileWrapper(tree, nullptr, &readError);
    if (!deck)
        qWarning("Error reading flashcards document %s: %s", qPrintable(path), qPrintable(readError.toString()));

    QString text = _extractTextContentFrom(deck.get());
    // The deck's title (its file name) is found by search too; it is plain text, not HTML.
    if (deck)
        text.prepend(file.completeBaseName());
    LWAttributesSetUTF16String(attributes, kMDItemTextContent, reinterpret_cast<const uint16_t*>(text.utf16()), text.size());
    LWAttributesSetInt64(attributes, kLWCardsAttribute, deck ? deck->studyCardsCount() : 0);
    LWAttributesSetInt64(attributes, kLWUnstudiedCardsAttribute, deck ? deck->unstudiedStudyCardsCount() : 0);
    const char* const languages[] = { "en", "de" };
    const char* const kinds[] = { "flashcards", "karteikarten" };
    LWAttributesSetLocalizedStrings(attributes, kMDItemKind, languages, kinds, 2);
    LWAttributesSetInt64(attributes, kLWReadableAttribute, deck ? 1 : 0);
    return true;
}

QString FlashcardsDocumentSpotlightImporter::_extractTextContentFrom(const LWDeck* deck)
{
    if (!deck)
        return QString();
    // Decks hold up to hundreds of thousands of cards: the text is measured first and built once.
    qsizetype length = 0;
    LWDeck::traverseAllCards(deck->cards(), [&length](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool&) {
        length += 2;
        if (isTopicCard) {
            length += static_cast<const LWTopicCard&>(*card).title().value_or(QString()).size();
        } else if (const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get())) {
            length += studyCard->top().value_or(QString()).size() + studyCard->bottom().value_or(QString()).size();
        }
    });
    QString html;
    html.reserve(length);
    LWDeck::traverseAllCards(deck->cards(), [&html](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool&) {
        html += QLatin1Char(' ');
        if (isTopicCard) {
            if (const std::optional<QString>& title = static_cast<const LWTopicCard&>(*card).title())
                html += *title;
        } else if (const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get())) {
            if (const std::optional<QString> top = studyCard->top())
                html += *top;
            html += QLatin1Char(' ');
            if (const std::optional<QString> bottom = studyCard->bottom())
                html += *bottom;
        }
    });
    return LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread()
        .htmlToPlainTextForIndexing(html)
        .value_or(QString());
}
