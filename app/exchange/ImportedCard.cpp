/*
 * Flattens text for one-line display; a CR LF pair becomes two spaces, so length is kept.
 */
#include "ImportedCard.h"

QVariant ImportedCardValueTransformer::transformedValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    QString text = value.toString();
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
