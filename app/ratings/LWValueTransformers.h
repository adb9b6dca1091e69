#pragma once
// Value transformers of the deck window's views and the wording of counts. Qt has no bindings, so
// each transformer is a small class whose transformedValue() the views and item models call where
// a binding would have asked for it. None of them works in reverse.
//
//   LWZeroAsBlankValueTransformer              a number whose integer value is 0 becomes ""
//   LWRoundedNumberTransformer                 a number becomes the nearest whole number
//   LWNumberOfCardsValueTransformer            an integer (number or text) becomes "3 cards"
//   LWHexColorToRGBColorSpaceColorTransformer  "1d66b1" or "#1d66b1" becomes a colour
//
// Inputs are QVariants; an invalid QVariant stands for a missing value. Texts come from the string
// table "LWCommonLocalizable". Stateless; any thread.

#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>

// 0: `zero` alone; otherwise "%ld %@" with n and `one` (for 1) or `twoOrMore` (any other n,
// negative ones too).
QString lwPluralizeZero(qint64 n, const QString& zero, const QString& one, const QString& twoOrMore);

class LWZeroAsBlankValueTransformer {
public:
    static bool allowsReverseTransformation() { return false; }
    // A number whose integer value is 0 (0.4 and -0.7 too) gives the empty text; anything else,
    // missing values included, comes back unchanged.
    QVariant transformedValue(const QVariant& value) const;
};

class LWRoundedNumberTransformer {
public:
    static bool allowsReverseTransformation() { return false; }
    // A number becomes a signed integer, halves rounded away from zero; anything else unchanged.
    QVariant transformedValue(const QVariant& value) const;
};

class LWNumberOfCardsValueTransformer {
public:
    static bool allowsReverseTransformation() { return false; }
    // The input's integer value (a number, or a text read as one; missing gives 0) worded with
    // "PluralizeNoCards", "PluralizeOneCard" and "PluralizeTwoOrMoreCards".
    QString transformedValue(const QVariant& value) const;
};

class LWHexColorToRGBColorSpaceColorTransformer {
public:
    static bool allowsReverseTransformation() { return false; }
    // The colour of the leading hexadecimal digits (after removing every "#"); missing gives nothing.
    std::optional<QColor> transformedValue(const std::optional<QString>& value) const;
};
