/*
 * Keeps each value as a digit character in one string. Reads go through bitAtIndex and
 * unicharToBit, writes through bitToString, which rejects a bad value before the text is touched.
 * Problems are logged and answered with 2 or by doing nothing, so callers get no failure result.
 */
#include "PMMutableBitVector.h"

#include "SystemLog.h"

namespace {

constexpr qint64 kNotSet = 2;
constexpr qsizetype kInitialCapacity = 256;

} // namespace

PMMutableBitVector::PMMutableBitVector()
{
    m_bits.reserve(kInitialCapacity);
}

PMMutableBitVector PMMutableBitVector::mutableBitVectorFromString(const QString& text)
{
    PMMutableBitVector vector;
    vector.m_bits = text;
    return vector;
}

qint64 PMMutableBitVector::bitAtIndex(quint64 index) const
{
    // The text may come from an old deck file, so an index beyond it is answered, not trusted.
    if (index >= count()) {
        systemLogLine(QStringLiteral("WARNING: Bit index %1 is beyond the vector's count %2")
                          .arg(QString::number(index), QString::number(count())));
        return kNotSet;
    }
    return unicharToBit(m_bits.at(qsizetype(index)));
}

qint64 PMMutableBitVector::firstBit() const
{
    return bitAtIndex(0);
}

// The count is unsigned, so 0 - 1 would wrap to a huge index; asking for index 0 keeps the warning
// readable.
qint64 PMMutableBitVector::lastBit() const
{
    // On an empty vector this asks for an index beyond the count, which reads as "not set".
    return bitAtIndex(count() == 0 ? 0 : count() - 1);
}

void PMMutableBitVector::setBit(qint64 bit, quint64 index)
{
    // The value is checked before the index, so a call with both wrong logs the value alone.
    const std::optional<QString> text = bitToString(bit);
    if (!text)
        return;
    // An index equal to the count is refused too: this method overwrites and never grows the
    // vector, which is addBit's task.
    if (index >= count()) {
        systemLogLine(QStringLiteral("WARNING: Ignoring a bit set at index %1 beyond the vector's count %2")
                          .arg(QString::number(index), QString::number(count())));
        return;
    }
    m_bits[qsizetype(index)] = text->at(0);
}

void PMMutableBitVector::addBit(qint64 bit)
{
    if (const std::optional<QString> text = bitToString(bit))
        m_bits.append(*text);
}

// Counting reads through bitAtIndex, so "012x" has two matches for 2 and logs the "x" on every
// count. A bit outside 0 to 2 matches nothing.
quint64 PMMutableBitVector::countBits(qint64 bit) const
{
    quint64 matches = 0;
    for (quint64 i = 0; i < count(); ++i) {
        if (bitAtIndex(i) == bit)
            ++matches;
    }
    return matches;
}

QString PMMutableBitVector::serializeToStringUsingOff(
    const QString& off, const QString& on, const QString& notSet) const
{
    QString result;
    for (quint64 i = 0; i < count(); ++i) {
        switch (bitAtIndex(i)) {
        case 0:
            result += off;
            break;
        case 1:
            result += on;
            break;
        default:
            result += notSet;
            break;
        }
    }
    return result;
}

qint64 PMMutableBitVector::unicharToBit(QChar character)
{
    // Signed arithmetic makes characters below "0" negative instead of wrapping: "/" gives -1 and
    // "x" gives 72, both rejected, while "1" gives 1.
    const qint64 value = qint64(character.unicode()) - qint64(u'0');
    if (value >= 0 && value <= kNotSet)
        return value;
    systemLogLine(QStringLiteral("ERROR: Invalid bit character: ") + character);
    return kNotSet;
}

std::optional<QString> PMMutableBitVector::bitToString(qint64 bit)
{
    if (bit < 0 || bit > kNotSet) {
        systemLogLine(QStringLiteral("WARNING: Ignoring the invalid bit value %1").arg(QString::number(bit)));
        return std::nullopt;
    }
    return QString(QChar(u'0' + char16_t(bit)));
}
