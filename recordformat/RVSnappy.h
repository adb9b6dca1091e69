#pragma once
#include "Error.h"
#include <QByteArray>
#include <optional>
class RVSnappy {
public:
    static std::optional<QByteArray> compressData(const std::optional<QByteArray>& data, Error* error = nullptr);
    static std::optional<QByteArray> uncompressData(const std::optional<QByteArray>& data, quint64 skip, Error* error = nullptr);
    static std::optional<QByteArray> uncompressData(const std::optional<QByteArray>& data, Error* error = nullptr);
};
