/*
 * Turns raw values into what the deck window shows: blanks for zeros, whole numbers, worded card
 * counts and colours. The two number transformers ask UserDefaults::isNumber first and hand other
 * input back, while the card count reads whatever it gets as an integer and words it through
 * lwPluralizeZero.
 */
#include "LWValueTransformers.h"

#include "LWLocalizedStrings.h"
#include "PMColorAdditions.h"
#include "UserDefaults.h"

#include <cmath>

QString lwPluralizeZero(qint64 n, const QString& zero, const QString& one, const QString& twoOrMore)
{
    if (n == 0)
        return zero;
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : twoOrMore);
}

QVariant LWZeroAsBlankValueTransformer::transformedValue(const QVariant& value) const
{
    if (UserDefaults::isNumber(value) && UserDefaults::integerFromVariant(value) == 0)
        return QString(QLatin1String(""));
    return value;
}

QVariant LWRoundedNumberTransformer::transformedValue(const QVariant& value) const
{
    if (!UserDefaults::isNumber(value))
        return value;
    const double x = value.toDouble();
    // llround has no usable result for NaN or infinity, so these go through the integer conversion
    // of UserDefaults. Finite values round here: 2.5 becomes 3 and -2.5 becomes -3.
    if (!std::isfinite(x))
        return QVariant::fromValue(UserDefaults::integerFromVariant(value));
    return QVariant::fromValue(qint64(std::llround(x)));
}

QString LWNumberOfCardsValueTransformer::transformedValue(const QVariant& value) const
{
    const qint64 n = value.isValid() ? UserDefaults::integerFromVariant(value) : 0;
    return lwPluralizeZero(n, LWCommonLocalizedString(QStringLiteral("PluralizeNoCards"), QStringLiteral("no cards")),
        LWCommonLocalizedString(QStringLiteral("PluralizeOneCard"), QStringLiteral("card")),
        LWCommonLocalizedString(QStringLiteral("PluralizeTwoOrMoreCards"), QStringLiteral("cards")));
}

std::optional<QColor> LWHexColorToRGBColorSpaceColorTransformer::transformedValue(
    const std::optional<QString>& value) const
{
    return pmColorWithRGBColorSpaceHexString(value);
}
