#include "LWZoomLevelValueTransformer.h"

#include <cstdio>

std::optional<QString> LWZoomLevelValueTransformer::transformedValue(const QVariant& value)
{
    bool isNumber = false;
    const float factor = value.toFloat(&isNumber);
    if (!isNumber)
        return std::nullopt;
    // Single precision on purpose: values near a half percent round as the stored float says.
    const float percent = factor * 100;
    char text[64];
    std::snprintf(text, sizeof text, "%.0f%%", double(percent));
    return QString::fromLatin1(text);
}
