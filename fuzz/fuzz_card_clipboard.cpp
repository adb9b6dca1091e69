// Fuzz target: the card clipboard's payload (LWCopiedCardsPasteboardInfo), as any program can put it on
// the clipboard under the card type.
//
// Property: a payload that reads writes back, and what that writes reads to the same bytes again
// (decode -> encode -> decode -> encode is stable); every name it promises is a single safe file name.

#include "FileWrapper.h"
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWFuzzSupport.h"

#include <QByteArray>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    using Info = LWCopiedCardsPasteboardInfo;
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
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
