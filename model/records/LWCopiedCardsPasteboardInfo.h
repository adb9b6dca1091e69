#pragma once
// LWCopiedCardsPasteboardInfo: the card clipboard's payload, the bytes put on the clipboard under
// kCardsDataPasteboardType when cards are copied, cut or dragged out of a deck's outline.
//
// The payload is one record of the card record format (doc/record-format.md): the card schema
// (LWCCardsDocumentSchema, tags 10 to 17) extended with this class's three properties under the tags
// that come after every card tag (18, 19, 20). Those three tags exist only on the clipboard, never in a
// deck file:
//
//   18  transientDocumentIdentifier  string: the transient identifier of the document copied from
//   19  cards                        list of study and topic card records (no keys, numbers or histories)
//   20  promisedImageFileNames       list of string records: the attachments the cards show, empty when
//                                    they show none, absent when the writer did not know them
//
// Image bytes never travel: the receiver reads them from the source document, which must still be open
// in this process (loadContentsOfImages).
//
// The payloads the cards of a deck give are written and read by a writer and reader made for them
// (LWCopiedCardsWriter, LWCopiedCardsReader), which give the schema's bytes and cards without its
// neutral values and find the images the cards show on the way; whatever they leave aside (other card
// classes, deep trees, bytes in another form) goes through the schema as before.
//
// Reading is bounded (the clipboard is outside input): at most kMaxPasteboardDataLength bytes; the record
// format's limits on nesting, record counts and lengths (each within the bytes that remain); the whole
// data must be exactly one payload record; every list element must be a card; every promised name must
// be a single safe file name. Writing refuses what reading would refuse.
//
// Thread safety: the schema is made once, on first use, and only read afterwards; encoding and decoding
// may run on any thread, with cards no other thread changes meanwhile.

#include "Error.h"
#include "LWCard.h"
#include "RVDocumentSchema.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LWCopiedCardsPasteboardInfo : public rv::Object {
public:
    static inline const QString kCardsDataPasteboardType = QStringLiteral("com.lernwick.CardsDataPasteboardType");
    // The largest payload read or written: that of a deck file's card section.
    static constexpr qsizetype kMaxPasteboardDataLength = qsizetype(1) << 30;
    // Errors of this class (beside the record format's own, domain "RVRuvanet").
    static inline const QString kErrorDomain = QStringLiteral("LWCopiedCardsPasteboardInfo");

    // The record descriptor: transientDocumentIdentifier, cards, promisedImageFileNames.
    static const rv::ClassInfo& rvClassInfo();

    const std::optional<QString>& transientDocumentIdentifier() const { return m_transientDocumentIdentifier; }
    void setTransientDocumentIdentifier(std::optional<QString> identifier)
    {
        m_transientDocumentIdentifier = std::move(identifier);
    }
    const LWCardList& cards() const { return m_cards; }
    void setCards(LWCardList cards) { m_cards = std::move(cards); }
    const std::optional<QStringList>& promisedImageFileNames() const { return m_promisedImageFileNames; }
    void setPromisedImageFileNames(std::optional<QStringList> names) { m_promisedImageFileNames = std::move(names); }
    // Not stored: the attachment names the cards show (LWCImageInventory::imageNamesUsedInCards), found
    // when the payload was read.
    const QStringList& imageNamesShownByCards() const { return m_imageNamesShownByCards; }
    void setImageNamesShownByCards(QStringList names) { m_imageNamesShownByCards = std::move(names); }

    // The payload bytes of the cards (study and topic cards only: any other class fails with the record
    // format's error), the names (absent: not known) and the identifier.
    static std::optional<QByteArray> pasteboardDataWithCards(const LWCardList& cards,
        const std::optional<QStringList>& promisedImageNames, const QString& transientDocumentIdentifier,
        Error* error = nullptr);
    // The payload of the cards promising the images they show, which `imageNames` receives (sorted).
    static std::optional<QByteArray> pasteboardDataWithCardsPromisingTheirImages(const LWCardList& cards,
        const QString& transientDocumentIdentifier, QStringList* imageNames = nullptr, Error* error = nullptr);
    // The payload in the bytes, or null with the error (see the class comment for what is refused).
    static std::shared_ptr<LWCopiedCardsPasteboardInfo> copiedCardsPasteboardInfoFromPasteboardData(
        const QByteArray& data, Error* error = nullptr);

    // Reads an attachment of the source document by name; nothing when it has none of that name.
    using AttachmentReader = std::function<std::optional<QByteArray>(const QString& name)>;
    // Each name's bytes as `dataForAttachmentWithName` gives them: an empty map for no names; nothing as
    // soon as one name gives no bytes, so also when there is no reader (no source document) and at least
    // one name.
    static std::optional<QMap<QString, QByteArray>> loadContentsOfImages(
        const std::optional<QStringList>& names, const AttachmentReader& dataForAttachmentWithName);

    // The payload schema (see the class comment), made on first use.
    static const RVDocumentSchema& _documentSchema();

private:
    std::optional<QString> m_transientDocumentIdentifier;
    LWCardList m_cards;
    std::optional<QStringList> m_promisedImageFileNames;
    QStringList m_imageNamesShownByCards;
};
