#pragma once
// LWZoomLevelValueTransformer: the text a zoom factor is shown with, as a whole percentage
// ("125%" for 1.25). Views that show a zoom level bind it by name. One way only.
//
// Pure functions; any thread.

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

class LWZoomLevelValueTransformer {
public:
    static QMetaType transformedValueClass() { return QMetaType::fromType<QString>(); }
    static bool allowsReverseTransformation() { return false; }

    // The factor, in single precision, times 100, rounded to the nearest whole number (halves to
    // even), then "%": 0.999 gives "100%", 0.5 "50%". Nothing for a value that is not a number.
    static std::optional<QString> transformedValue(const QVariant& value);
};
