/*
 * Both readers skip leading space, take a sign by hand and then consume ASCII digits until
 * something else turns up. The integer reader accumulates a saturating magnitude; the double
 * reader copies the accepted characters into a plain string for std::from_chars and tracks the
 * size of the number alongside, to settle results that are out of range.
 */
#include "TextNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Far beyond any double's exponent, small enough that sums cannot overflow.
constexpr qint64 kExponentCap = 1'000'000'000;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype skipLeadingSpace(QStringView text)
{
    qsizetype index = 0;
    while (index < text.size() && text.at(index).isSpace())
        ++index;
    return index;
}

} // namespace

qint64 integerValueOfText(QStringView text)
{
    qsizetype index = skipLeadingSpace(text);
    bool negative = false;
    if (index < text.size() && (text.at(index) == u'+' || text.at(index) == u'-'))
        negative = text.at(index++) == u'-';
    // The magnitude is unsigned because the minimum's, 9223372036854775808, is one more than a
    // qint64 can hold.
    constexpr quint64 kLimit = quint64(std::numeric_limits<qint64>::max()) + 1; // the magnitude of the minimum
    quint64 magnitude = 0;
    for (; index < text.size() && isAsciiDigit(text.at(index)); ++index) {
        const quint64 digit = quint64(text.at(index).unicode() - u'0');
        // The test comes before the multiplication, so nothing wraps. After 922337203685477580, a
        // digit 8 gives exactly kLimit and a 9 is clamped to it; once there, further digits leave
        // it there.
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    if (negative)
        return magnitude >= kLimit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return magnitude >= kLimit ? std::numeric_limits<qint64>::max() : qint64(magnitude);
}

double doubleValueOfText(QStringView text)
{
    qsizetype index = skipLeadingSpace(text);
    std::string number;
    // from_chars accepts a minus but no plus, so a plus is skipped and not copied; the same goes
    // for the exponent's sign.
    if (index < text.size() && (text.at(index) == u'+' || text.at(index) == u'-')) {
        if (text.at(index) == u'-')
            number.push_back('-');
        ++index;
    }
    // The power of ten of the first non-zero digit, before the exponent: tells an overflow from an
    // underflow when the value is out of range.
    qint64 leadingPower = 0;
    bool seenNonZero = false;
    bool hasDigits = false;
    for (; index < text.size() && isAsciiDigit(text.at(index)); ++index, hasDigits = true) {
        number.push_back(char(text.at(index).unicode()));
        seenNonZero = seenNonZero || text.at(index) != u'0';
        if (seenNonZero)
            ++leadingPower;
    }
    // "250" counts three digits and ends at 2. In "0.001" the whole part leaves -1, and two
    // fractional zeros bring it to -3.
    --leadingPower; // "1" is 10^0
    if (index < text.size() && text.at(index) == u'.') {
        number.push_back('.');
        for (++index; index < text.size() && isAsciiDigit(text.at(index)); ++index, hasDigits = true) {
            number.push_back(char(text.at(index).unicode()));
            if (seenNonZero)
                continue;
            seenNonZero = text.at(index) != u'0';
            if (!seenNonZero)
                --leadingPower;
        }
    }
    if (!hasDigits)
        return 0.0;
    // An exponent counts only with digits: "1e" and "1e+" read as 1.
    qint64 exponentValue = 0;
    // Requiring one character after the "e" keeps the read of a possible sign inside the text.
    if (index + 1 < text.size() && (text.at(index) == u'e' || text.at(index) == u'E')) {
        qsizetype exponent = index + 1;
        bool negativeExponent = false;
        if (text.at(exponent) == u'+' || text.at(exponent) == u'-')
            negativeExponent = text.at(exponent++) == u'-';
        if (exponent < text.size() && isAsciiDigit(text.at(exponent))) {
            number.append(negativeExponent ? "e-" : "e");
            for (; exponent < text.size() && isAsciiDigit(text.at(exponent)); ++exponent) {
                number.push_back(char(text.at(exponent).unicode()));
                // Capped at each digit, so an exponent of any length stays within qint64; the
                // string still gets every digit.
                exponentValue
                    = std::min<qint64>(exponentValue * 10 + (text.at(exponent).unicode() - u'0'), kExponentCap);
            }
            if (negativeExponent)
                exponentValue = -exponentValue;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reports overflow and underflow alike and leaves value untouched. "1e-400" gives 0
    // - 400, below zero, hence 0; "1e400" gives 400, hence infinity.
    if (error == std::errc::result_out_of_range) {
        const bool negative = number.front() == '-';
        if (leadingPower + exponentValue < 0)
            return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return error == std::errc() ? value : 0.0;
}
