/*
 * Turns copied cards into clipboard bytes and back, each way trying a dedicated fast path first
 * and falling back to the record schema when that path gives no answer. Writing goes through the
 * payload writer or the schema, then a length check that both results share. Reading checks the
 * length first, then decodes, and ends on either path in the check of the promised image names.
 * Image contents are fetched separately, by name, through a callback the caller supplies.
 */
#include "LWCopiedCardsPasteboardInfo.h"

#include "FileWrapper.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCImageInventory.h"
#include "LWCopiedCardsReader.h"
#include "LWCopiedCardsWriter.h"
#include "RVClassBuilder.h"

namespace {

// The card schema with the payload's three properties after every card tag.
class PasteboardSchema : public LWCCardsDocumentSchema {
public:
    // Each call takes the next free tag, so the order of the three calls fixes the payload's byte
    // format. Swapping two of them would give the properties other tags than the fast reader
    // expects, and the two paths would no longer understand the same bytes.
    PasteboardSchema()
    {
        const rv::ClassInfo* info = &LWCopiedCardsPasteboardInfo::rvClassInfo();
        mapNSStringProperty(QStringLiteral("transientDocumentIdentifier"),
            nextAvailableTag_useForTransientDocumentsOnly(), info);
        mapNSArrayProperty(QStringLiteral("cards"), nextAvailableTag_useForTransientDocumentsOnly(), info);
        mapNSArrayProperty(
            QStringLiteral("promisedImageFileNames"), nextAvailableTag_useForTransientDocumentsOnly(), info);
    }
};

Error payloadError(qint64 code, const QString& description)
{
    return Error::make(LWCopiedCardsPasteboardInfo::kErrorDomain, code, description);
}

// Shared by writing and reading, so an oversized payload gives code 1 in both directions.
Error tooLongError(qsizetype length)
{
    return payloadError(
        1, QStringLiteral("The copied cards take %1 bytes, more than the clipboard takes.").arg(length));
}

// The names reach the source document's storage: only names of attachments, never paths.
std::shared_ptr<LWCopiedCardsPasteboardInfo> checkedPromisedNames(
    std::shared_ptr<LWCopiedCardsPasteboardInfo> info, Error* error)
{
    // An absent list passes, as does an empty one; otherwise the first unusable name rejects the
    // whole payload, cards included.
    if (const std::optional<QStringList>& names = info->promisedImageFileNames()) {
        for (const QString& name : *names) {
            if (!FileWrapper::isSafeFileName(name)) {
                setOutError(
                    error, payloadError(6, QStringLiteral("The copied cards name an unusable image: %1").arg(name)));
                return nullptr;
            }
        }
    }
    return info;
}

} // namespace

// The property names here must match the strings PasteboardSchema maps to tags, since the schema
// refers to the properties by name.
const rv::ClassInfo& LWCopiedCardsPasteboardInfo::rvClassInfo()
{
    using C = LWCopiedCardsPasteboardInfo;
    static const rv::ClassInfo info
        = rv::ClassBuilder<C>(QStringLiteral("LWCopiedCardsPasteboardInfo"))
              .property(QStringLiteral("transientDocumentIdentifier"), &C::transientDocumentIdentifier,
                  &C::setTransientDocumentIdentifier)
              .array(QStringLiteral("cards"), &C::cards, &C::setCards)
              .array(QStringLiteral("promisedImageFileNames"), &C::promisedImageFileNames,
                  &C::setPromisedImageFileNames)
              .build();
    return info;
}

const RVDocumentSchema& LWCopiedCardsPasteboardInfo::_documentSchema()
{
    // A function-local static is initialized once even when several threads arrive together, which
    // lets encoding and decoding start on any thread.
    static const PasteboardSchema schema;
    return schema;
}

namespace {

// Absent data passes through untouched, so an error already set by the schema survives. A payload
// of exactly 1073741824 bytes is accepted; one byte more is refused.
std::optional<QByteArray> checkedLength(std::optional<QByteArray> data, Error* error)
{
    if (data && data->size() > LWCopiedCardsPasteboardInfo::kMaxPasteboardDataLength) {
        setOutError(error, tooLongError(data->size()));
        return std::nullopt;
    }
    return data;
}

// The schema's writer, for the cards the payload's own writer leaves to it.
std::optional<QByteArray> schemaPasteboardData(const LWCardList& cards, const std::optional<QStringList>& promisedImageNames,
    const QString& transientDocumentIdentifier, Error* error)
{
    auto info = std::make_shared<LWCopiedCardsPasteboardInfo>();
    info->setTransientDocumentIdentifier(transientDocumentIdentifier);
    info->setCards(cards);
    info->setPromisedImageFileNames(promisedImageNames);
    // Cards take a few hundred bytes each (statistics included); the cap keeps the guess from claiming
    // much memory for nothing.
    constexpr qsizetype kBytesPerCardGuess = 512;
    // For 10 cards this gives 10 * 512 + 256 = 5376 bytes. From 1048576 cards on the guess stays
    // at 536871168 bytes, however long the list.
    const qsizetype expectedSize = std::min<qsizetype>(cards.size(), qsizetype(1) << 20) * kBytesPerCardGuess + 256;
    return LWCopiedCardsPasteboardInfo::_documentSchema().serialize(rv::ObjectPtr(info), expectedSize, error);
}

} // namespace

std::optional<QByteArray> LWCopiedCardsPasteboardInfo::pasteboardDataWithCards(const LWCardList& cards,
    const std::optional<QStringList>& promisedImageNames, const QString& transientDocumentIdentifier, Error* error)
{
    // The writer takes no error argument: an empty answer only means that the schema has to try,
    // and it is the schema that reports why cards cannot be encoded.
    std::optional<QByteArray> data = LWCopiedCardsWriter::payloadWithCards(cards, promisedImageNames, transientDocumentIdentifier);
    if (!data)
        data = schemaPasteboardData(cards, promisedImageNames, transientDocumentIdentifier, error);
    return checkedLength(std::move(data), error);
}

std::optional<QByteArray> LWCopiedCardsPasteboardInfo::pasteboardDataWithCardsPromisingTheirImages(
    const LWCardList& cards, const QString& transientDocumentIdentifier, QStringList* imageNames, Error* error)
{
    QStringList names;
    std::optional<QByteArray> data
        = LWCopiedCardsWriter::payloadWithCardsPromisingTheirImages(cards, transientDocumentIdentifier, names);
    if (!data) {
        // Replaces whatever the writer had put into the list before giving up, so that the names
        // promised and the names returned come from one complete search.
        names = LWCImageInventory::imageNamesUsedInCards(cards);
        data = schemaPasteboardData(cards, names, transientDocumentIdentifier, error);
    }
    data = checkedLength(std::move(data), error);
    // The caller's list is written only after the length check has passed; on failure it keeps its
    // former contents.
    if (data && imageNames)
        *imageNames = std::move(names);
    return data;
}

std::shared_ptr<LWCopiedCardsPasteboardInfo> LWCopiedCardsPasteboardInfo::copiedCardsPasteboardInfoFromPasteboardData(
    const QByteArray& data, Error* error)
{
    // Checked before any decoding, so an oversized payload costs neither parsing nor card objects.
    if (data.size() > kMaxPasteboardDataLength) {
        setOutError(error, tooLongError(data.size()));
        return nullptr;
    }
    // An empty answer here is no verdict on the bytes: the schema below reads them again from the
    // start and decides whether they are valid and which error to give.
    if (std::optional<LWCopiedCardsReader::Payload> payload = LWCopiedCardsReader::read(data)) {
        auto info = std::make_shared<LWCopiedCardsPasteboardInfo>();
        info->setTransientDocumentIdentifier(std::move(payload->transientDocumentIdentifier));
        info->setCards(std::move(payload->cards));
        info->setPromisedImageFileNames(std::move(payload->promisedImageFileNames));
        info->setImageNamesShownByCards(std::move(payload->imageNamesShownByCards));
        return checkedPromisedNames(std::move(info), error);
    }
    // Starts at the first byte and is advanced by the parse, which lets the check further down
    // tell whether the record filled the data.
    quint64 cursor = 0;
    Error recordError;
    const std::optional<rv::Value> value = _documentSchema().parseNextObjectIn(data, cursor, &recordError);
    if (!value) {
        // A parse can give no value without setting an error; the empty domain reveals this, and
        // code 2 then stands in so that the caller still gets a reason.
        setOutError(error,
            recordError.domain().isEmpty() ? payloadError(2, QStringLiteral("The clipboard holds no copied cards."))
                                           : recordError);
        return nullptr;
    }
    // The schema also knows the card classes, so a well-formed record may decode to something
    // else, such as a single card; the cast then gives null.
    std::shared_ptr<LWCopiedCardsPasteboardInfo> info = rv::objectAs<LWCopiedCardsPasteboardInfo>(*value);
    if (!info) {
        setOutError(error, payloadError(3, QStringLiteral("The clipboard's record is not one of copied cards.")));
        return nullptr;
    }
    // A second record, or anything else after the first, is no payload this program wrote.
    if (cursor != quint64(data.size())) {
        // With 120 bytes of data and a record ending at 100, the message reports 20 bytes.
        setOutError(error,
            payloadError(4, QStringLiteral("%1 bytes follow the copied cards.").arg(quint64(data.size()) - cursor)));
        return nullptr;
    }
    // Needed only on this path: the fast reader either makes a card for each element or gives up
    // on the whole payload.
    if (info->cards().contains(nullptr)) {
        setOutError(error, payloadError(5, QStringLiteral("The copied cards hold an empty element.")));
        return nullptr;
    }
    // The fast reader gathers these names while decoding; here they take a separate pass over the
    // finished cards.
    info->setImageNamesShownByCards(LWCImageInventory::imageNamesUsedInCards(info->cards()));
    return checkedPromisedNames(std::move(info), error);
}

std::optional<QMap<QString, QByteArray>> LWCopiedCardsPasteboardInfo::loadContentsOfImages(
    const std::optional<QStringList>& names, const AttachmentReader& dataForAttachmentWithName)
{
    QMap<QString, QByteArray> images;
    if (!names)
        return images;
    for (const QString& name : *names) {
        std::optional<QByteArray> bytes
            = dataForAttachmentWithName ? dataForAttachmentWithName(name) : std::optional<QByteArray>();
        // One missing image discards those already read, so a caller never receives a partial map.
        if (!bytes)
            return std::nullopt;
        // A name listed twice is read twice but keeps one entry, holding the later bytes.
        images.insert(name, std::move(*bytes));
    }
    return images;
}
