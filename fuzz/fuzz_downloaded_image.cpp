// Fuzz target: what the download of pasted images accepts (LWImageDownloadCheck): the kind of a
// source address, the bytes of a data URL, and whether bytes are an image of a supported type.
//
// The first byte picks the reading: even, the rest are fetched bytes; odd, the rest are the UTF-8
// text of a source address, whose data URL bytes (if any) are then checked as fetched bytes.
// Properties: a data URL never yields more than the cap it was given; an accepted image has one of
// the supported extensions.

#include "LWFuzzSupport.h"
#include "LWImageDownloadCheck.h"

#include <QStringList>

namespace {

constexpr qint64 kCap = 4 * 1024 * 1024;

void checkImage(const QByteArray& bytes)
{
    if (const std::optional<QString> extension = LWImageDownloadCheck::acceptedImageExtension(bytes)) {
        static const QStringList kSupported { "png", "jpeg", "bmp", "gif", "tiff" };
        LW_FUZZ_CHECK(kSupported.contains(*extension));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if ((data[0] & 1) == 0) {
        checkImage(rest);
        return 0;
    }
    const QString text = QString::fromUtf8(rest);
    LWImageDownloadCheck::kindOfSource(text, lwFuzzScratchFolder());
    LWImageDownloadCheck::claimedDataURLImageType(text);
    if (const std::optional<QByteArray> bytes = LWImageDownloadCheck::decodeDataURL(text, kCap)) {
        LW_FUZZ_CHECK(bytes->size() <= kCap);
        checkImage(*bytes);
    }
    return 0;
}
