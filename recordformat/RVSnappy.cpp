#include "RVSnappy.h"

#include <new>
#include <snappy.h>

namespace {

const QString kErrorDomain = QStringLiteral("RVRuvanet");
constexpr qint64 kErrorCode = -1;

// Snappy's densest element is a 3-byte copy of 64 bytes, so no valid stream expands by more than
// 64/3 per input byte. A preamble claiming more than this bound cannot be honest.
constexpr quint64 kMaxExpansionPerByte = 24;
constexpr quint64 kMaxExpansionSlack = 64;

Error makeError(const QString& message)
{
    return Error::make(kErrorDomain, kErrorCode, message);
}

Error compressFailed(qsizetype inputLength)
{
    return makeError(QStringLiteral("Got 0 bytes after compressing %1 bytes.").arg(quint64(inputLength)));
}

Error uncompressFailed(qsizetype inputLength)
{
    return makeError(QStringLiteral("Failed to uncompress %1 bytes.").arg(quint64(inputLength)));
}

bool claimIsPlausible(size_t claimedLength, size_t compressedLength)
{
    // Divided rather than multiplied, so no input length can overflow the bound.
    return claimedLength <= kMaxExpansionSlack
        || (claimedLength - kMaxExpansionSlack) / kMaxExpansionPerByte < compressedLength;
}

} // namespace

std::optional<QByteArray> RVSnappy::compressData(const std::optional<QByteArray>& data, Error* error)
{
    setOutError(error, Error());
    if (!data)
        return std::nullopt;
    const qsizetype inputLength = data->size();
    if (inputLength == 0)
        return QByteArray();
    // Nothing is written that uncompressData would refuse to read back.
    if (quint64(inputLength) > kMaxUncompressedLength) {
        setOutError(error, compressFailed(inputLength));
        return std::nullopt;
    }

    try {
        // Compress straight into the result buffer, then give back the unused tail in place
        // (squeeze reallocates, which shrinks without copying), so no second copy of the output exists.
        QByteArray compressed(qsizetype(snappy::MaxCompressedLength(size_t(inputLength))), Qt::Uninitialized);
        size_t compressedLength = 0;
        snappy::RawCompress(data->constData(), size_t(inputLength), compressed.data(), &compressedLength);
        if (compressedLength == 0) {
            setOutError(error, compressFailed(inputLength));
            return std::nullopt;
        }
        compressed.resize(qsizetype(compressedLength));
        compressed.squeeze();
        return compressed;
    } catch (const std::bad_alloc&) {
        setOutError(error, compressFailed(inputLength));
        return std::nullopt;
    }
}

std::optional<QByteArray> RVSnappy::uncompressData(const std::optional<QByteArray>& data, quint64 skip, Error* error)
{
    setOutError(error, Error());
    if (!data)
        return std::nullopt;
    const qsizetype inputLength = data->size();
    if (skip >= quint64(inputLength))
        return QByteArray();

    const char* compressed = data->constData() + skip;
    const size_t compressedLength = size_t(quint64(inputLength) - skip);

    // The preamble is untrusted: allocate only after the claim is within the limit and plausible and
    // the whole stream has been walked (without writing) and found to decode to exactly that length.
    size_t claimedLength = 0;
    if (!snappy::GetUncompressedLength(compressed, compressedLength, &claimedLength)
        || quint64(claimedLength) > kMaxUncompressedLength || !claimIsPlausible(claimedLength, compressedLength)
        || !snappy::IsValidCompressedBuffer(compressed, compressedLength)) {
        setOutError(error, uncompressFailed(inputLength));
        return std::nullopt;
    }
    if (claimedLength == 0)
        return QByteArray();

    try {
        QByteArray uncompressed(qsizetype(claimedLength), Qt::Uninitialized);
        if (!snappy::RawUncompress(compressed, compressedLength, uncompressed.data())) {
            setOutError(error, uncompressFailed(inputLength));
            return std::nullopt;
        }
        return uncompressed;
    } catch (const std::bad_alloc&) {
        setOutError(error, uncompressFailed(inputLength));
        return std::nullopt;
    }
}

std::optional<QByteArray> RVSnappy::uncompressData(const std::optional<QByteArray>& data, Error* error)
{
    return uncompressData(data, quint64(0), error);
}
