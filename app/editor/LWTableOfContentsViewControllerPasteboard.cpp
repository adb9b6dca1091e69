// LWTableOfContentsViewController: cards onto the clipboard, and the images the cards use.

#include "Error.h"
#include "LWCImageInventory.h"
#include "LWCardJSONSerialization.h"
#include "LWCardWalk.h"
#include "LWReversedStudyCard.h"
#include "LWStudyCard.h"
#include "LWTableOfContentsViewController.h"
#include "LWTopicCard.h"
#include "PMLogger.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace {

const QString kErrorDomain = QStringLiteral("LWTableOfContentsErrorDomain");

QSet<QString> imageNamesUsedInCards(const LWCardList& cards)
{
    QSet<QString> names;
    lwWalkCards(cards, [&names](const std::shared_ptr<LWCard>& card) {
        if (card->isTopicCard()) {
            LWCImageInventory::findImageNamesUsedInHtml(
                static_cast<const LWTopicCard&>(*card).title().value_or(QString()), names);
        } else if (card->isStudyCard()) {
            const auto& study = static_cast<const LWStudyCard&>(*card);
            LWCImageInventory::findImageNamesUsedInHtml(study.top().value_or(QString()), names);
            LWCImageInventory::findImageNamesUsedInHtml(study.bottom().value_or(QString()), names);
        }
        return true;
    });
    return names;
}

// The clipboard payload, or nothing with the error.
std::optional<QByteArray> pasteboardDataWithCards(const LWCardList& cards, const QStringList& promisedImageNames,
    const QString& transientDocumentIdentifier, Error* error)
{
    QJsonArray cardDictionaries;
    for (const std::shared_ptr<LWCard>& card : cards) {
        std::optional<QJsonObject> dictionary
            = card ? LWCardJSONSerialization::JSONDictionaryWithoutStudyStats(*card) : std::nullopt;
        if (!dictionary) {
            setOutError(error,
                Error::make(kErrorDomain, 1,
                    QStringLiteral("The card %1 cannot be copied.")
                        .arg(card ? card->description() : QStringLiteral("(none)"))));
            return std::nullopt;
        }
        cardDictionaries.append(*dictionary);
    }
    const QJsonObject payload { { QStringLiteral("cards"), cardDictionaries },
        { QStringLiteral("promisedImageNames"), QJsonArray::fromStringList(promisedImageNames) },
        { QStringLiteral("transientDocumentIdentifier"), transientDocumentIdentifier } };
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

// The cards themselves: the ratings view hands over reversed stand-ins, whose sides are swapped;
// a card named twice is copied once.
LWCardList originalCards(const LWCardList& cards)
{
    LWCardList originals;
    for (const std::shared_ptr<LWCard>& card : cards) {
        std::shared_ptr<LWCard> original = card;
        if (const auto* reversed = dynamic_cast<const LWReversedStudyCard*>(card.get()))
            original = reversed->originalCard();
        if (!originals.contains(original))
            originals << original;
    }
    return originals;
}

} // namespace

void LWTableOfContentsViewController::copyCardsToPasteboard(const LWCardList& givenCards)
{
    if (givenCards.isEmpty())
        return;
    const LWCardList cards = originalCards(givenCards);
    QStringList names = imageNamesUsedInCards(cards).values();
    names.sort();
    LWFlashcardsDocument* document = flashcardsDocument();
    Error error;
    std::optional<QByteArray> data;
    if (document)
        data = pasteboardDataWithCards(cards, names, document->transientIdentifier(), &error);
    else
        error = Error::make(kErrorDomain, 2, QStringLiteral("The cards belong to no open document."));
    if (!data) {
        PMLOG_WARN(QStringLiteral("Error copying cards to pasteboard: %1").arg(error.toString()));
        QApplication::beep();
        return;
    }
    auto* mimeData = new QMimeData;
    mimeData->setData(kCardsDataPasteboardType, *data);
    QGuiApplication::clipboard()->setMimeData(mimeData);
}

QSet<QString> LWTableOfContentsViewController::listAllCardImageNames() const
{
    return deck() ? imageNamesUsedInCards(deck()->cards()) : QSet<QString>();
}
