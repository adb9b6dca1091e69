#pragma once
// LWCardClipboard: the card editor's clipboard contents for cards, without widgets.
//
// Copying puts three forms on the clipboard: the payload of our own (LWCopiedCardsPasteboardInfo,
// under kCardsDataPasteboardType), which pasting in a deck reads; plain text, one line per study card
// with the question's and the answer's text separated by a tab; and HTML, a table with a row per study
// card and a heading row per topic, for word processors and mail. Neither text form carries images.
//
// The names of the images a payload promises are always known: they are read from the cards' own HTML
// (the model), never from the card page. Pasting loads the images the payload promises and every image
// its cards show, so cards never arrive without their images: when one cannot be had (the source
// document was closed, or lacks it), nothing is pasted.
//
// Pure functions; main thread (the document controller and the documents are main-thread objects).

#include "Error.h"
#include "LWCard.h"

#include <QByteArray>
#include <QMap>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class DocumentController;
class LWFlashcardsDocument;

class LWCardClipboard {
public:
    // The cards as they are to be copied: a reversed stand-in (the ratings view's) becomes its own card,
    // and a card named twice is copied once.
    static LWCardList originalCards(const LWCardList& cards);
    // The attachment names the cards and the cards inside their topics show, sorted.
    static QStringList imageNamesUsedInCards(const LWCardList& cards);

    // The three forms for the cards of the document with that transient identifier (the text forms are
    // made from the payload when a program asks for them); null with the payload's error when the cards
    // cannot be encoded.
    static std::unique_ptr<QMimeData> mimeDataWithCards(
        const LWCardList& cards, const QString& transientDocumentIdentifier, Error* error = nullptr);
    static QString plainTextOfCards(const LWCardList& cards);
    static QString htmlOfCards(const LWCardList& cards);

    // Cards read from a payload, with the bytes of every image they need.
    struct PastedCards {
        LWCardList cards;
        QMap<QString, QByteArray> images;
        // The open document they were copied from (null when it is closed).
        LWFlashcardsDocument* sourceDocument = nullptr;
    };
    enum class PasteFailure { None, Unreadable, ImagesUnavailable };
    // Reads the payload and loads its images from the open document of `documents` it names. On
    // failure nothing, with `failure` saying which (and `error` the reason of an unreadable payload).
    static std::optional<PastedCards> cardsFromPasteboardData(const QByteArray& data,
        const DocumentController& documents, PasteFailure* failure = nullptr, Error* error = nullptr);
    // The bytes of the images the cards show, read from the source document (null: closed); nothing as
    // soon as one cannot be had. `alsoNames` are loaded too.
    static std::optional<QMap<QString, QByteArray>> loadImagesOfCards(const LWCardList& cards,
        const LWFlashcardsDocument* sourceDocument, const QStringList& alsoNames = {});
};
