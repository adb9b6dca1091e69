/*
 * Checks the string helpers for digests, file names and unusual characters, and the form of
 * generated identifiers. The tests are independent of each other and compare results with fixed
 * values.
 */
#include "LWCStringAdditions.h"
#include "LWCUniqueId.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(LWCStringAdditions, MD5DigestEndsAtTheFirstNul)
{
    EXPECT_EQ(lwMD5HexDigest(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(lwMD5HexDigest(QStringLiteral("ab")), QStringLiteral("187ef4436122d1cc2f40dc2b92f0eba0"));
    EXPECT_EQ(lwMD5HexDigest(QStringLiteral("é")), QStringLiteral("66ddcd97cfdeabb2f6fb8a999b4bc76f"));
    // The text is ab, a NUL, then cd; the digest equals that of ab alone.
    EXPECT_EQ(
        lwMD5HexDigest(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")), lwMD5HexDigest(QStringLiteral("ab")));
}

TEST(LWCStringAdditions, EscapesTheNineIllegalFileNameCharacters)
{
    EXPECT_EQ(lwEscapeIllegalCharactersInFileName(QStringLiteral("a/b:c?")), QStringLiteral("a-b-c-"));
    // The nine characters before "ok." become nine dashes, one each; the dot stays.
    EXPECT_EQ(lwEscapeIllegalCharactersInFileName(QStringLiteral(R"(<>:|"/\?*ok.)")), QStringLiteral("---------ok."));
}

TEST(LWCStringAdditions, FindsComposedCharactersBeyondACode)
{
    const QString text = QStringLiteral("a\u00e9\u20acb");
    EXPECT_EQ(lwFindCharactersBeyondAsciiCode(text, 127),
        (QStringList { QStringLiteral("\u00e9"), QStringLiteral("\u20ac") }));
    // No single UTF-16 unit exceeds 0xFFFF, so this limit leaves just the characters made of
    // several units, such as the two cases below.
    EXPECT_EQ(lwFindCharactersBeyondAsciiCode(text, 0xFFFF), QStringList());
    const QString decomposed = QStringLiteral("xe\u0301x");
    // The letter and its combining accent are reported together as one string.
    EXPECT_EQ(lwFindCharactersBeyondAsciiCode(decomposed, 0xFFFF), QStringList { QStringLiteral("e\u0301") });
    const QString emoji = QStringLiteral("\U0001F600a\U0001F600");
    // Each emoji is a surrogate pair. The repeated one is listed twice: the result keeps
    // duplicates.
    EXPECT_EQ(lwFindCharactersBeyondAsciiCode(emoji, 0xFFFF),
        (QStringList { QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600") }));
}

TEST(LWCUniqueId, MakesDistinctLowerCaseHexIdentifiers)
{
    const QString first = LWCUniqueId::makeUniqueId();
    // Unlike $, \z does not accept a newline after the 32 digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[0-9a-f]{32}\\z")).match(first).hasMatch())
        << first.toStdString();
    EXPECT_NE(first, LWCUniqueId::makeUniqueId());
}
