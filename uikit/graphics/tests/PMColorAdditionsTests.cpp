/*
 * Pins down how colour texts are read and written, mostly with exact values at the edges: empty,
 * overlong and malformed texts, missing texts and invalid colours. The number is tested first by
 * itself, then its split into channels, then the way back to text.
 */
#include "PMColorAdditions.h"

#include <gtest/gtest.h>

namespace {
// An invalid colour becomes a text that no real colour can give, so a failed comparison stays
// readable.
QString hex(const QColor& c)
{
    return pmToRGBColorSpaceHexString(c).value_or(QStringLiteral("<none>"));
}
} // namespace

TEST(PMColorAdditions, ReadsHexTextsTheScannerWay)
{
    // "#12#34" shows that each # is removed, not just a leading one, and "123456789" that nine
    // digits saturate and do not wrap around.
    const struct {
        const char* text;
        quint32 value;
    } rows[] = {
        {"#ff8000", 0xff8000}, {"ff8000", 0xff8000}, {"#FF8000", 0xff8000}, {"", 0}, {"#", 0}, {"xyz", 0},
        {"#fff", 0xfff}, {"#11223344", 0x11223344}, {"  0x1A", 0x1a}, {"#12#34", 0x1234}, {"12zz", 0x12},
        {"123456789", 0xffffffff}, {"0x", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(pmHexColorValue(QString::fromLatin1(r.text)), r.value) << r.text;
}

TEST(PMColorAdditions, ConstructorsSplitTheNumberAsTheyDocument)
{
    EXPECT_FALSE(pmColorWithRGBColorSpaceHexString(std::nullopt).has_value());
    EXPECT_FALSE(pmColorWithRGBColorSpaceAndAlphaValueHexString(std::nullopt).has_value());
    EXPECT_EQ(pmColorWithHexString(std::nullopt), QColor(0, 0, 0));
    // Three digits are not doubled: 0x000fff splits into 0, 15 and 255.
    EXPECT_EQ(*pmColorWithRGBColorSpaceHexString(QStringLiteral("#fff")), QColor(0, 15, 255));
    EXPECT_EQ(*pmColorWithRGBColorSpaceHexString(QStringLiteral("#11223344")), QColor(0x22, 0x33, 0x44));
    EXPECT_EQ(*pmColorWithRGBColorSpaceAndAlphaValueHexString(QStringLiteral("#11223344")),
              QColor(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(*pmColorWithRGBColorSpaceHexString(QStringLiteral("not hex")), QColor(0, 0, 0));
}

TEST(PMColorAdditions, SixDigitsRoundTripForEveryComponentValue)
{
    // The channels run differently, so a swapped pair would show: k = 200 gives "#c83764". Each of
    // the 256 values passes through red and green.
    for (int k = 0; k < 256; ++k) {
        const QString text = QStringLiteral("#%1%2%3").arg(k, 2, 16, QLatin1Char('0'))
                                 .arg(255 - k, 2, 16, QLatin1Char('0'))
                                 .arg(k / 2, 2, 16, QLatin1Char('0'));
        EXPECT_EQ(hex(*pmColorWithRGBColorSpaceHexString(text)), text);
    }
    EXPECT_EQ(pmToRGBColorSpaceHexStringIncludingAlpha(QColor(1, 2, 3, 4)), QStringLiteral("#01020304"));
    EXPECT_FALSE(pmToRGBColorSpaceHexString(QColor()).has_value());
}

TEST(PMColorAdditions, ContrastAndInversion)
{
    EXPECT_TRUE(pmWantsDarkContrastingColor(Qt::white));
    EXPECT_FALSE(pmWantsDarkContrastingColor(Qt::black));
    EXPECT_TRUE(pmWantsDarkContrastingColor(QColor(0, 255, 0)));
    EXPECT_FALSE(pmWantsDarkContrastingColor(QColor(255, 0, 0)));
    // Qt keeps 16-bit components, so exactly 0.5 is not representable; test both sides of the line.
    EXPECT_FALSE(pmWantsDarkContrastingColor(QColor::fromRgba64(32767, 32767, 32767)));
    // This grey comes to about 128.5, just over the limit of 128, while the one before stays at
    // about 127.998.
    EXPECT_TRUE(pmWantsDarkContrastingColor(QColor(0x80, 0x80, 0x80)));
    EXPECT_EQ(hex(pmInvertedColor(QColor(255, 0, 0))), QStringLiteral("#00ffff"));
}
