#include "LWCardClipboard.h"

#include "DocumentController.h"
#include "LWCImageInventory.h"
#include "LWCardWalk.h"
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWFlashcardsDocument.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWReversedStudyCard.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <QSet>

namespace {

// One cell of a line of text: tabs and line breaks would split the line.
QString plainTextCell(const std::optional<QString>& html)
{
    QString text
        = LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread().transformedValue(html).value_or(QString());
    for (QChar& character : text) {
        if (character == QLatin1Char('\t') || character == QLatin1Char('\n') || character == QLatin1Char('\r'))
            character = QLatin1Char(' ');
    }
    return text;
}

// The clipboard's contents for copied cards: the payload at once, the text forms only when a program
// asks for them (they cost far more than the payload, and most pastes go to a deck). They are made
// from the payload, so they show the cards as they were copied.
class CardsMimeData : public QMimeData {
public:
    explicit CardsMimeData(QByteArray payload)
    {
        setData(LWCopiedCardsPasteboardInfo::kCardsDataPasteboardType, payload);
    }

    QStringList formats() const override
    {
        return QMimeData::formats() << QStringLiteral("text/plain") << QStringLiteral("text/html");
    }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        const bool plain = mimeType == QLatin1String("text/plain");
        if (!plain && mimeType != QLatin1String("text/html"))
            return QMimeData::retrieveData(mimeType, type);
        const std::shared_ptr<LWCopiedCardsPasteboardInfo> info
            = LWCopiedCardsPasteboardInfo::copiedCardsPasteboardInfoFromPasteboardData(
                data(LWCopiedCardsPasteboardInfo::kCardsDataPasteboardType));
        const LWCardList cards = info ? info->cards() : LWCardList();
        return plain ? LWCardClipboard::plainTextOfCards(cards) : LWCardClipboard::htmlOfCards(cards);
    }
};

} // namespace

LWCardList LWCardClipboard::originalCards(const LWCardList& cards)
{
    LWCardList originals;
    QSet<const LWCard*> seen;
    originals.reserve(cards.size());
    seen.reserve(cards.size());
    for (const std::shared_ptr<LWCard>& card : cards) {
        std::shared_ptr<LWCard> original = card;
        // Asked of the card itself: a type check through its class hierarchy costs more per card.
        if (card && card->isStudyCard() && static_cast<const LWStudyCard&>(*card).isReversed())
            original = static_cast<const LWReversedStudyCard&>(*card).originalCard();
        if (original && !seen.contains(original.get())) {
            seen.insert(original.get());
            originals << original;
        }
    }
    return originals;
}

QStringList LWCardClipboard::imageNamesUsedInCards(const LWCardList& cards)
{
    return LWCImageInventory::imageNamesUsedInCards(cards);
}

std::unique_ptr<QMimeData> LWCardClipboard::mimeDataWithCards(
    const LWCardList& cards, const QString& transientDocumentIdentifier, Error* error)
{
    // The images the cards show are found as the payload is written, in one pass over their HTML.
    const std::optional<QByteArray> payload = LWCopiedCardsPasteboardInfo::pasteboardDataWithCardsPromisingTheirImages(
        cards, transientDocumentIdentifier, nullptr, error);
    if (!payload)
        return nullptr;
    return std::make_unique<CardsMimeData>(*payload);
}

QString LWCardClipboard::plainTextOfCards(const LWCardList& cards)
{
    QStringList lines;
    lwWalkCards(cards, [&lines](const std::shared_ptr<LWCard>& card) {
        if (card->isStudyCard()) {
            const auto& study = static_cast<const LWStudyCard&>(*card);
            lines << plainTextCell(study.top()) + QLatin1Char('\t') + plainTextCell(study.bottom());
        }
        return true;
    });
    return lines.join(QLatin1Char('\n'));
}

QString LWCardClipboard::htmlOfCards(const LWCardList& cards)
{
    // The cards' own HTML, as other programs that take HTML clean it themselves.
    QString html = QStringLiteral("<table>");
    lwWalkCards(cards, [&html](const std::shared_ptr<LWCard>& card) {
        if (card->isTopicCard()) {
            html += QStringLiteral("<tr><th colspan=\"2\">")
                + static_cast<const LWTopicCard&>(*card).title().value_or(QString()) + QStringLiteral("</th></tr>");
        } else if (card->isStudyCard()) {
            const auto& study = static_cast<const LWStudyCard&>(*card);
            html += QStringLiteral("<tr><td>") + study.top().value_or(QString()) + QStringLiteral("</td><td>")
                + study.bottom().value_or(QString()) + QStringLiteral("</td></tr>");
        }
        return true;
    });
    return html + QStringLiteral("</table>");
}

namespace {

// The bytes of every name of `names` and of `alsoNames`, read from the source document (null: closed).
std::optional<QMap<QString, QByteArray>> loadImagesNamed(
    QStringList names, const QStringList& alsoNames, const LWFlashcardsDocument* sourceDocument)
{
    // A set for the other names: a list lookup per name grows with the square of the images.
    QSet<QString> known(names.cbegin(), names.cend());
    for (const QString& name : alsoNames) {
        if (!known.contains(name)) {
            known.insert(name);
            names << name;
        }
    }
    LWCopiedCardsPasteboardInfo::AttachmentReader reader;
    if (sourceDocument)
        reader = [sourceDocument](const QString& name) { return sourceDocument->dataForAttachmentWithName(name); };
    return LWCopiedCardsPasteboardInfo::loadContentsOfImages(names, reader);
}

} // namespace

std::optional<QMap<QString, QByteArray>> LWCardClipboard::loadImagesOfCards(
    const LWCardList& cards, const LWFlashcardsDocument* sourceDocument, const QStringList& alsoNames)
{
    return loadImagesNamed(imageNamesUsedInCards(cards), alsoNames, sourceDocument);
}

std::optional<LWCardClipboard::PastedCards> LWCardClipboard::cardsFromPasteboardData(
    const QByteArray& data, const DocumentController& documents, PasteFailure* failure, Error* error)
{
    const auto fail = [failure](PasteFailure why) {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    const std::shared_ptr<LWCopiedCardsPasteboardInfo> info
        = LWCopiedCardsPasteboardInfo::copiedCardsPasteboardInfoFromPasteboardData(data, error);
    if (!info)
        return fail(PasteFailure::Unreadable);
    PastedCards pasted;
    pasted.cards = info->cards();
    pasted.sourceDocument = LWFlashcardsDocument::documentForIdentifier(
        info->transientDocumentIdentifier().value_or(QString()), documents);
    // The names the cards show were found as the payload was read.
    std::optional<QMap<QString, QByteArray>> images = loadImagesNamed(info->imageNamesShownByCards(),
        info->promisedImageFileNames().value_or(QStringList()), pasted.sourceDocument);
    if (!images)
        return fail(PasteFailure::ImagesUnavailable);
    pasted.images = std::move(*images);
    if (failure)
        *failure = PasteFailure::None;
    return pasted;
}
