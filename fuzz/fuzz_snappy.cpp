// Fuzz target: the snappy wrapper that card sections are compressed with (RVSnappy).
//
// The input is decompressed as it is and after skipping a few leading bytes (the form a card section
// takes behind its uncompressed records), and it is compressed itself.
// Properties: compressing and decompressing gives back the input; whatever decompresses compresses
// and decompresses back to the same bytes; a skip past the end gives empty data.

#include "LWFuzzSupport.h"
#include "RVSnappy.h"

#include <QCoreApplication>

namespace {

void checkCompressionRoundTrip(const QByteArray& data)
{
    const std::optional<QByteArray> compressed = RVSnappy::compressData(data);
    LW_FUZZ_CHECK(compressed.has_value());
    LW_FUZZ_CHECK(RVSnappy::uncompressData(compressed) == data);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    checkCompressionRoundTrip(data);

    if (const std::optional<QByteArray> uncompressed = RVSnappy::uncompressData(data))
        checkCompressionRoundTrip(*uncompressed);

    // The first byte says how many bytes to skip, counting itself.
    if (size > 0) {
        const quint64 skip = bytes[0] % 16;
        Error error;
        const std::optional<QByteArray> rest = RVSnappy::uncompressData(data, skip, &error);
        if (skip >= quint64(size))
            LW_FUZZ_CHECK(rest && rest->isEmpty());
        else if (rest)
            LW_FUZZ_CHECK(RVSnappy::uncompressData(data.mid(qsizetype(skip))) == rest);
    }
    return 0;
}
