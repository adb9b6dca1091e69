#pragma once
// PMMutableBitVector: a growable sequence of three-state values, 0 (off), 1 (on) and 2 (not set),
// held as a text of one character per value ("0", "1", "2"), so that it reads from and writes to
// text without conversion. Earlier versions stored each card's rating history in this form.
//
// A vector made from foreign text may hold other characters: such a character reads as 2 and each
// read of it writes "ERROR: Invalid bit character: <c>" to the system log.
//
// Calls outside the domain never touch memory they should not: an index at or beyond count(), and
// firstBit()/lastBit() of an empty vector, read as 2; a write at such an index, or of a value other
// than 0, 1 or 2, is ignored. Each such call writes a warning line to the system log.
//
// A plain value: copies are independent. Not locked; one owner at a time.

#include <QString>
#include <optional>

class PMMutableBitVector {
public:
    PMMutableBitVector();

    // A vector holding a copy of `text`, characters unchecked.
    static PMMutableBitVector mutableBitVectorFromString(const QString& text);

    quint64 count() const { return quint64(m_bits.size()); }
    qint64 bitAtIndex(quint64 index) const;
    qint64 firstBit() const;
    qint64 lastBit() const;

    void setBit(qint64 bit, quint64 index);
    void addBit(qint64 bit);

    // How many positions read as `bit` (foreign characters read as 2).
    quint64 countBits(qint64 bit) const;

    // The text as it is, foreign characters included.
    QString serializeToString() const { return m_bits; }
    // For each position in order: `off` for 0, `on` for 1, `notSet` for 2 (and foreign characters).
    QString serializeToStringUsingOff(const QString& off, const QString& on, const QString& notSet) const;

private:
    static qint64 unicharToBit(QChar character);
    static std::optional<QString> bitToString(qint64 bit);

    QString m_bits;
};
