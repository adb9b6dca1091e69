// Fuzz target: the card clipboard's payload (LWCopiedCardsPasteboardInfo), as any program can put it on
// the clipboard under the card type.
//
// Properties: a payload that reads writes back, and what that writes reads to the same bytes again
// (decode -> encode -> decode -> encode is stable); every name it promises is a single safe file name.
// Whatever the clipboard's own reader takes, the payload schema alone reads to the same identifier,
// names and stored cards, ending where the data ends.

#include "FileWrapper.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWCopiedCardsReader.h"
#include "LWFuzzSupport.h"

#include <QByteArray>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

namespace {

// The stored form of the cards: equal bytes mean every stored field is equal.
std::optional<QByteArray> storedCards(const LWCardList& cards)
{
    static const LWCCardsDocumentSchema schema;
    rv::Array values;
    for (const std::shared_ptr<LWCard>& card : cards)
        values.emplace_back(rv::ObjectPtr(card));
    return schema.serializeDelimited(values);
}

void checkOwnReaderAgainstSchema(const QByteArray& data)
{
    using Info = LWCopiedCardsPasteboardInfo;
    const std::optional<LWCopiedCardsReader::Payload> own = LWCopiedCardsReader::read(data);
    if (!own)
        return;
    quint64 end = 0;
    const std::optional<rv::Value> value = Info::_documentSchema().parseNextObjectIn(data, end);
    const std::shared_ptr<Info> schema = value ? rv::objectAs<Info>(*value) : nullptr;
    LW_FUZZ_CHECK(schema && end == quint64(data.size()));
    LW_FUZZ_CHECK(schema->transientDocumentIdentifier() == own->transientDocumentIdentifier);
    LW_FUZZ_CHECK(schema->promisedImageFileNames() == own->promisedImageFileNames);
    LW_FUZZ_CHECK(storedCards(schema->cards()) == storedCards(own->cards));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    using Info = LWCopiedCardsPasteboardInfo;
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    checkOwnReaderAgainstSchema(data);
    const std::shared_ptr<Info> info = Info::copiedCardsPasteboardInfoFromPasteboardData(data);
    if (!info)
        return 0;
    for (const QString& name : info->promisedImageFileNames().value_or(QStringList()))
        LW_FUZZ_CHECK(FileWrapper::isSafeFileName(name));
    const std::optional<QByteArray> encoded = Info::pasteboardDataWithCards(
        info->cards(), info->promisedImageFileNames(), info->transientDocumentIdentifier().value_or(QString()));
    LW_FUZZ_CHECK(encoded.has_value());
    const std::shared_ptr<Info> again = Info::copiedCardsPasteboardInfoFromPasteboardData(*encoded);
    LW_FUZZ_CHECK(again && again->cards().size() == info->cards().size());
    LW_FUZZ_CHECK(Info::pasteboardDataWithCards(again->cards(), again->promisedImageFileNames(),
                      again->transientDocumentIdentifier().value_or(QString()))
        == encoded);
    return 0;
}
