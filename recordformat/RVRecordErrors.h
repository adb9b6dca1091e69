#pragma once
// Internal to Ruvanet: the error values of the record format (domain "RVRuvanet", code -1, the message
// as localized description).

#include "Error.h"

#include <QString>

namespace rv {

inline const QString kErrorDomain = QStringLiteral("RVRuvanet");

inline Error recordError(const QString& message)
{
    return Error::make(kErrorDomain, -1, message);
}

// A read past the end or a broken reading limit.
inline Error parsingError(const QString& description)
{
    return recordError(QStringLiteral("Error parsing binary data: %1").arg(description));
}

} // namespace rv
