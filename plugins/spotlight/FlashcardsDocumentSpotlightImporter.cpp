#include "FlashcardsDocumentSpotlightImporter.h"

#include "LWDeck.h"
#include "LWPersistenceErrors.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <QFileInfo>
#include <QScopeGuard>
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
    // The deck is read in full by a storage object of its own: an indexer's threads need none of the
    // document layer (autosave, watching the file), which belongs to threads with an event loop.
    LWZipBackedBinaryDocumentPersistence storage;
    const auto closeStorage = qScopeGuard([&storage] { storage.closeAndRemoveCachedFile(); });
    Error readError;
    const std::shared_ptr<LWDeck> deck = storage.readFromURL(url, nullptr, &readError);
    if (!deck)
        qWarning("Error reading flashcards document %s: %s", qPrintable(path), qPrintable(readError.toString()));

    QString text = _extractTextContentFrom(deck.get());
    // The deck's title (its file name) is found by search too; it is plain text, not HTML.
    if (deck)
        text.prepend(file.completeBaseName());
    LWAttributesSetString(attributes, kMDItemTextContent, text.toUtf8().constData());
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
    QString html;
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
