// Stand-in snappy wrapper so that the record codec builds and its tests run; the full wrapper replaces it.
#include "RVSnappy.h"

#include <snappy.h>

namespace {
Error snappyError(const QString& message)
{
    return Error::make(QStringLiteral("RVRuvanet"), -1, message);
}
} // namespace

std::optional<QByteArray> RVSnappy::compressData(const std::optional<QByteArray>& data, Error* error)
{
    if (!data)
        return std::nullopt;
    if (data->isEmpty())
        return QByteArray();
    QByteArray out(qsizetype(snappy::MaxCompressedLength(size_t(data->size()))), Qt::Uninitialized);
    size_t length = 0;
    snappy::RawCompress(data->constData(), size_t(data->size()), out.data(), &length);
    if (length == 0) {
        setOutError(error, snappyError(QStringLiteral("Got 0 bytes after compressing %1 bytes.").arg(data->size())));
        return std::nullopt;
    }
    out.resize(qsizetype(length));
    return out;
}

std::optional<QByteArray> RVSnappy::uncompressData(const std::optional<QByteArray>& data, quint64 skip, Error* error)
{
    if (!data)
        return std::nullopt;
    if (data->isEmpty() || skip >= quint64(data->size()))
        return QByteArray();
    const char* input = data->constData() + skip;
    const size_t inputLength = size_t(data->size()) - size_t(skip);
    size_t length = 0;
    if (!snappy::IsValidCompressedBuffer(input, inputLength)
        || !snappy::GetUncompressedLength(input, inputLength, &length)) {
        setOutError(error, snappyError(QStringLiteral("Failed to uncompress %1 bytes.").arg(data->size())));
        return std::nullopt;
    }
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    if (!snappy::RawUncompress(input, inputLength, out.data())) {
        setOutError(error, snappyError(QStringLiteral("Failed to uncompress %1 bytes.").arg(data->size())));
        return std::nullopt;
    }
    return out;
}

std::optional<QByteArray> RVSnappy::uncompressData(const std::optional<QByteArray>& data, Error* error)
{
    return uncompressData(data, 0, error);
}
