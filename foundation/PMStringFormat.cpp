/*
 * Builds the result in one left-to-right pass over the format, turning each recognised specifier
 * into the text of its argument. The scan looks ahead for a position, length modifiers and a
 * conversion character; only then does it choose the argument and move past the specifier. The
 * argument's QVariant type, not the conversion character, decides how it is written.
 */
#include "PMStringFormat.h"

namespace {

QString argumentText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // The cast drops the fraction, so 3.9 gives "3" and -3.9 gives "-3".
        return QString::number(qint64(value.toDouble()));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    default:
        return value.toString();
    }
}

} // namespace

QString pmStringWithFormat(const QString& format, const QVariantList& arguments)
{
    QString result;
    result.reserve(format.size() + 16);
    qsizetype nextArgument = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= n) {
            result.append(c);
            continue;
        }
        if (format.at(i + 1) == u'%') {
            result.append(u'%');
            ++i;
            continue;
        }
        // Optional position "N$", then the length modifiers and the conversion.
        qsizetype j = i + 1;
        qsizetype position = -1;
        qsizetype digitsEnd = j;
        // At most three digits are read as a position; they count only when "$" follows.
        while (digitsEnd < n && format.at(digitsEnd).isDigit() && digitsEnd - j < 3)
            ++digitsEnd;
        if (digitsEnd > j && digitsEnd < n && format.at(digitsEnd) == u'$') {
            position = format.mid(j, digitsEnd - j).toLongLong() - 1;
            j = digitsEnd + 1;
        }
        while (j < n && (format.at(j) == u'l' || format.at(j) == u'q'))
            ++j;
        if (j >= n || !(format.at(j) == u'@' || format.at(j) == u'd' || format.at(j) == u'i' || format.at(j) == u'u')) {
            // Only the "%" is copied here; the loop then copies the rest as plain text, so "%5d"
            // stays "%5d".
            result.append(c);
            continue;
        }
        // A positional specifier leaves the running counter alone: "%2$@ %@" with "a" and "b"
        // gives "b a".
        const qsizetype index = position >= 0 ? position : nextArgument++;
        if (index < 0 || index >= arguments.size()) {
            result.append(format.mid(i, j - i + 1));
        } else {
            result.append(argumentText(arguments.at(index)));
        }
        i = j;
    }
    return result;
}
