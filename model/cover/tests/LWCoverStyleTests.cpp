/*
 * Tests the cover style as a value object: defaults and tables, look-ups, equality, copying, JSON
 * and the loading of icons. Two views of the same fields run through the tests. The plain getters
 * return what was set, however odd, while the usable getters replace unfit values with defaults.
 * Setting an icon name also loads its image, so name and icon change together unless setIcon is
 * called separately.
 */
#include "LWCoverStyle.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The custom image name is absent unless given, as few tests need it. An icon set by hand has to
// be set after this call, because setting the name loads one.
std::shared_ptr<LWCoverStyle> makeStyle(const std::optional<QString>& start, const std::optional<QString>& end,
    const std::optional<QString>& icon, const std::optional<QString>& customImage = std::nullopt)
{
    auto style = std::make_shared<LWCoverStyle>();
    style->setStartHexColor(start);
    style->setEndHexColor(end);
    style->setIconName(icon);
    style->setCustomImageName(customImage);
    return style;
}

// A template icon: some opaque pixels, some transparent ones, and every visible pixel black.
::testing::AssertionResult isTemplateIcon(const std::optional<QImage>& icon)
{
    if (!icon || icon->isNull())
        return ::testing::AssertionFailure() << "no icon";
    if (icon->width() != LWCoverStyle::kIconPixelSize || icon->height() != LWCoverStyle::kIconPixelSize)
        return ::testing::AssertionFailure() << "size " << icon->width() << "x" << icon->height();
    // Converts to straight, 32 bit alpha so that the colour channels can be read without
    // premultiplication.
    const QImage image = icon->convertToFormat(QImage::Format_ARGB32);
    qint64 opaque = 0, transparent = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255)
                ++opaque;
            else if (qAlpha(pixel) == 0)
                ++transparent;
            // The colour of a fully transparent pixel has no meaning and is skipped. The combined
            // bits are zero only if red, green and blue are all zero.
            if (qAlpha(pixel) > 0 && (qRed(pixel) | qGreen(pixel) | qBlue(pixel)) != 0)
                return ::testing::AssertionFailure() << "coloured pixel at " << x << "," << y;
        }
    }
    const qint64 all = qint64(image.width()) * image.height();
    // Requiring a tenth of each kind rejects both a blank image and a solid square. Partly
    // transparent edge pixels count towards neither.
    if (opaque < all / 10 || transparent < all / 10)
        return ::testing::AssertionFailure() << opaque << " opaque and " << transparent << " transparent pixels";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(LWCoverStyle, DefaultStyleAndTables)
{
    const auto style = LWCoverStyle::defaultStyle();
    EXPECT_EQ(style->startHexColor(), QStringLiteral("#3996f9"));
    EXPECT_EQ(style->endHexColor(), QStringLiteral("#97d1fd"));
    EXPECT_EQ(style->iconName(), QStringLiteral("Leaf"));
    EXPECT_EQ(style->customImageName(), std::nullopt);
    EXPECT_TRUE(style->icon().has_value());

    EXPECT_EQ(LWCoverStyle::allIconNames().size(), 14);
    // Stops the test if the table has another size, before first() and last() are used on it.
    ASSERT_EQ(LWCoverStyle::allHexColors().size(), 7);
    for (const QStringList& pair : LWCoverStyle::allHexColors())
        EXPECT_EQ(pair.size(), 2);
    EXPECT_EQ(LWCoverStyle::allHexColors().first(), (QStringList { "#cb9801", "#ffe566" }));
    EXPECT_EQ(LWCoverStyle::allHexColors().last(), (QStringList { "#a4a8b6", "#e0e2e6" }));
    // This name is not among the fourteen in the table, yet it has an icon and counts as valid.
    EXPECT_EQ(LWCoverStyle::welcomeDeckCoverIconName(), QStringLiteral("Lernwick"));
    EXPECT_EQ(LWCoverStyle::fileNameForIconName(QStringLiteral("Leaf")), QStringLiteral("LeafCoverIconTemplate"));

    const auto blank = std::make_shared<LWCoverStyle>();
    EXPECT_FALSE(blank->startHexColor() || blank->endHexColor() || blank->iconName() || blank->customImageName());
    EXPECT_FALSE(blank->icon().has_value());
}

TEST(LWCoverStyle, IndexLookUpsAreExact)
{
    constexpr qint64 kNotFound = LWCoverStyle::kNotFound;
    // The largest signed 64 bit number, so it cannot be mistaken for a table index. A different
    // value would break the build here.
    static_assert(kNotFound == 0x7FFFFFFFFFFFFFFF);
    // Matching is case sensitive, and empty or absent names are simply not found. Leaf and
    // SpeechBubbles are the first and last of the fourteen entries.
    const struct {
        std::optional<QString> name;
        qint64 index;
    } icons[] = { { "Leaf", 0 }, { "SpeechBubbles", 13 }, { "Globe", 6 }, { "Lernwick", kNotFound },
        { "leaf", kNotFound }, { "", kNotFound }, { std::nullopt, kNotFound } };
    for (const auto& row : icons)
        EXPECT_EQ(LWCoverStyle::indexOfIconName(row.name), row.index) << row.name.value_or("(absent)").toStdString();

    // Only start colours are searched. Upper case digits are not matched, although isValidHexColor
    // accepts them.
    const struct {
        std::optional<QString> color;
        qint64 index;
    } colors[] = { { "#cb9801", 0 }, { "#3996f9", 1 }, { "#a4a8b6", 6 }, { "#3996F9", kNotFound },
        { "#97d1fd", kNotFound } /* an end colour */, { "3996f9", kNotFound }, { std::nullopt, kNotFound } };
    for (const auto& row : colors)
        EXPECT_EQ(LWCoverStyle::indexOfStartHexColor(row.color), row.index)
            << row.color.value_or("(absent)").toStdString();
}

TEST(LWCoverStyle, ScaleFactorIsWidthOver455)
{
    EXPECT_EQ(LWCoverStyle::coverImageScaleFactorForCardWidth(455), 1.0);
    EXPECT_EQ(LWCoverStyle::coverImageScaleFactorForCardWidth(910), 2.0);
    EXPECT_EQ(LWCoverStyle::coverImageScaleFactorForCardWidth(227.5), 0.5);
    EXPECT_EQ(LWCoverStyle::coverImageScaleFactorForCardWidth(0), 0.0);
}

TEST(LWCoverStyle, EqualityAndHashIgnoreCustomImageAndIcon)
{
    const auto a = makeStyle("#3996f9", "#97d1fd", "Leaf", "one.png");
    const auto b = makeStyle("#3996f9", "#97d1fd", "Leaf", "two.png");
    // Removes the icon that setting the name had loaded, so a and b now differ in both ignored
    // parts.
    b->setIcon(std::nullopt);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    // Equal styles must hash alike, or hashed containers would fail to find them.
    EXPECT_EQ(qHash(*a), qHash(*b));

    EXPECT_TRUE(a->isEqual(a.get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    // One field differs at a time, so leaving any of the three out of the comparison fails one of
    // these lines.
    EXPECT_FALSE(a->isEqual(makeStyle("#3996f8", "#97d1fd", "Leaf").get()));
    EXPECT_FALSE(a->isEqual(makeStyle("#3996f9", "#97d1fe", "Leaf").get()));
    EXPECT_FALSE(a->isEqual(makeStyle("#3996f9", "#97d1fd", "Globe").get()));
    EXPECT_FALSE(a->isEqual(makeStyle("#3996f9", std::nullopt, "Leaf").get()));

    // Absent fields compare equal to absent fields, consistently with the hash.
    const auto partial = makeStyle(std::nullopt, "#97d1fd", std::nullopt);
    EXPECT_TRUE(*partial == *makeStyle(std::nullopt, "#97d1fd", std::nullopt, "x.png"));
    EXPECT_EQ(partial->hash(), makeStyle(std::nullopt, "#97d1fd", std::nullopt)->hash());
}

TEST(LWCoverStyle, CopyIsIndependentAndKeepsTheSourceIcon)
{
    const auto source = makeStyle("#f4314a", "#ff728f", "Globe", "cover.png");
    // The copy takes the source's icon image as it is, not a fresh rendering of the name.
    QImage marker(2, 2, QImage::Format_ARGB32);
    // A red 2 x 2 image cannot result from loading Globe, so finding it in the copy proves that
    // the icon was taken over.
    marker.fill(Qt::red);
    source->setIcon(marker);

    const auto copy = source->copy();
    // Compares the pointers: the copy must be a separate object.
    ASSERT_NE(copy, source);
    EXPECT_TRUE(copy->isEqual(source.get()));
    EXPECT_EQ(copy->customImageName(), QStringLiteral("cover.png"));
    EXPECT_EQ(copy->icon(), marker);

    copy->setStartHexColor(QStringLiteral("#6fa314"));
    // This also replaces the copy's icon, so the marker still found in the source below shows that
    // the two do not share it.
    copy->setIconName(QStringLiteral("Target"));
    copy->setCustomImageName(std::nullopt);
    EXPECT_EQ(source->startHexColor(), QStringLiteral("#f4314a"));
    EXPECT_EQ(source->iconName(), QStringLiteral("Globe"));
    EXPECT_EQ(source->customImageName(), QStringLiteral("cover.png"));
    EXPECT_EQ(source->icon(), marker);
}

TEST(LWCoverStyle, JSONRoundTripFillsDefaultsForMissingFields)
{
    const auto style = makeStyle("#9a54c4", std::nullopt, "Wrench", "cover.png");
    const QJsonObject json = style->JSONDictionary();
    // An absent colour is written as empty text, and the custom image name is left out altogether.
    EXPECT_EQ(json, (QJsonObject { { "startColor", "#9a54c4" }, { "endColor", "" }, { "icon", "Wrench" } }));

    const auto back = LWCoverStyle::coverStyleForJSONDictionary(json);
    EXPECT_EQ(back->startHexColor(), QStringLiteral("#9a54c4"));
    // Empty text reads as missing, so the round trip is not exact: an absent end colour comes back
    // as the default one.
    EXPECT_EQ(back->endHexColor(), QStringLiteral("#97d1fd"));
    EXPECT_EQ(back->iconName(), QStringLiteral("Wrench"));
    EXPECT_EQ(back->customImageName(), std::nullopt);
    EXPECT_TRUE(back->icon().has_value());

    // Members of the wrong kind read as missing; texts are taken unchecked, exactly as given.
    const auto odd = LWCoverStyle::coverStyleForJSONDictionary(
        QJsonObject { { "startColor", 12 }, { "endColor", "x' onclick='y" }, { "icon", QJsonArray {} } });
    // The number and the array are replaced by defaults, whereas the odd end colour is text and
    // therefore kept. Checking it is left to the usable getters.
    EXPECT_EQ(odd->startHexColor(), QStringLiteral("#3996f9"));
    EXPECT_EQ(odd->endHexColor(), QStringLiteral("x' onclick='y"));
    EXPECT_EQ(odd->iconName(), QStringLiteral("Leaf"));
}

TEST(LWCoverStyle, NonObjectJSONGivesTheDefaultStyle)
{
    const QJsonValue inputs[]
        = { QJsonValue(), QJsonValue(QJsonValue::Undefined), QJsonArray { "a" }, QJsonValue("text"), QJsonValue(3) };
    const auto expected = LWCoverStyle::defaultStyle();
    for (const QJsonValue& input : inputs) {
        const auto style = LWCoverStyle::coverStyleForJSONDictionary(input);
        // Input that is not an object gives a complete default style, not a null pointer or a
        // blank style.
        EXPECT_TRUE(style->isEqual(expected.get())) << int(input.type());
        EXPECT_EQ(style->customImageName(), std::nullopt);
    }
}

TEST(LWCoverStyle, ValidationHelpers)
{
    const QString injection = QStringLiteral("x' onclick='y");
    // Each text goes through all three checks, since fitness for one use says nothing about the
    // others: Leaf is an icon name and an acceptable image name but no colour. The row with a
    // trailing line break catches a pattern whose end anchor also matches before a final newline.
    // The text with a null character needs its explicit length, or it would end after the a.
    const struct {
        std::optional<QString> text;
        bool hexColor, iconName, customImageName;
    } rows[] = {
        { "#3996f9", true, false, true },
        { "#A4A8B6", true, false, true },
        { "3996f9", false, false, true },
        { "#3996f", false, false, true },
        { "#3996f9a", false, false, true },
        { "#3996fg", false, false, true },
        { "#3996f9\n", false, false, false },
        { QString::fromUtf8("#３９９６f9"), false, false, true }, // full-width digits are not hexadecimal
        { "Leaf", false, true, true },
        { "SpeechBubbles", false, true, true },
        { "Lernwick", false, true, true },
        { "leaf", false, false, true },
        { "Leaf ", false, false, true },
        { "Cover.png", false, false, true },
        { QString::fromUtf8("Überblick 2.jpg"), false, false, true },
        { injection, false, false, false },
        { "cover (1).png", false, false, false },
        { "a/b.png", false, false, false },
        { "..\\b.png", false, false, false },
        { "a\"b.png", false, false, false },
        { QString::fromLatin1("a\0b", 3), false, false, false },
        { "line\nbreak.png", false, false, false },
        { ".", false, false, false },
        { "..", false, false, false },
        { "", false, false, false },
        { std::nullopt, false, false, false },
    };
    for (const auto& row : rows) {
        const std::string label = row.text.value_or("(absent)").toStdString();
        EXPECT_EQ(LWCoverStyle::isValidHexColor(row.text), row.hexColor) << label;
        EXPECT_EQ(LWCoverStyle::isValidIconName(row.text), row.iconName) << label;
        EXPECT_EQ(LWCoverStyle::isSafeCustomImageName(row.text), row.customImageName) << label;
    }
}

TEST(LWCoverStyle, UsableValuesFallBackWithoutChangingStoredOnes)
{
    const QString injection = QStringLiteral("x' onclick='y");
    // Every field is unfit in its own way: the first is no colour at all, the second is a digit
    // short, and the two names contain path separators.
    const auto bad = makeStyle(injection, "#12345", "../strings/x", "a/../b.png");
    EXPECT_EQ(bad->usableStartHexColor(), QStringLiteral("#3996f9"));
    EXPECT_EQ(bad->usableEndHexColor(), QStringLiteral("#97d1fd"));
    EXPECT_EQ(bad->usableIconName(), QStringLiteral("Leaf"));
    // There is no default picture to fall back on, so an unfit custom image name reads as absent.
    EXPECT_EQ(bad->usableCustomImageName(), std::nullopt);
    // The getters below must still return the original texts; the fallback happens on reading and
    // is never stored.
    EXPECT_EQ(bad->startHexColor(), injection);
    EXPECT_EQ(bad->endHexColor(), QStringLiteral("#12345"));
    EXPECT_EQ(bad->iconName(), QStringLiteral("../strings/x"));
    EXPECT_EQ(bad->customImageName(), QStringLiteral("a/../b.png"));
    EXPECT_FALSE(bad->icon().has_value());

    const auto absent = std::make_shared<LWCoverStyle>();
    EXPECT_EQ(absent->usableStartHexColor(), QStringLiteral("#3996f9"));
    EXPECT_EQ(absent->usableIconName(), QStringLiteral("Leaf"));

    const auto good = makeStyle("#F56B0B", "#fdac34", "Lernwick", "Cover.png");
    // A valid colour is passed on as written, without changing its upper case digits.
    EXPECT_EQ(good->usableStartHexColor(), QStringLiteral("#F56B0B"));
    EXPECT_EQ(good->usableEndHexColor(), QStringLiteral("#fdac34"));
    EXPECT_EQ(good->usableIconName(), QStringLiteral("Lernwick"));
    EXPECT_EQ(good->usableCustomImageName(), QStringLiteral("Cover.png"));
}

TEST(LWCoverStyle, EveryIconLoadsAsATemplateImage)
{
    QStringList names = LWCoverStyle::allIconNames();
    names.append(LWCoverStyle::welcomeDeckCoverIconName());
    ASSERT_EQ(names.size(), 15);
    // One object is reused for all names, so each call must replace the icon left by the previous
    // one.
    LWCoverStyle style;
    for (const QString& name : names) {
        style.setIconName(name);
        EXPECT_TRUE(isTemplateIcon(style.icon())) << name.toStdString();
    }
    for (const std::optional<QString>& missing : { std::optional<QString>("NoSuchIcon"), std::optional<QString>("leaf"),
             std::optional<QString>(), std::optional<QString>("../covericons/Leaf") }) {
        // The style still holds the last icon loaded above, so a name without an icon must clear
        // it. Names that look like paths must not load a file either.
        style.setIconName(missing);
        EXPECT_FALSE(style.icon().has_value()) << missing.value_or("(absent)").toStdString();
    }
}

TEST(LWCoverStyle, IconsLoadOffTheMainThread)
{
    // Each thread writes to its own slot, so no lock is needed; the joins must come before the
    // slots are read.
    std::optional<QImage> icons[2];
    std::thread first([&] { icons[0] = LWCoverStyle::defaultStyle()->icon(); });
    std::thread second([&] { icons[1] = makeStyle("#000000", "#ffffff", "Target")->icon(); });
    first.join();
    second.join();
    EXPECT_TRUE(isTemplateIcon(icons[0]));
    EXPECT_TRUE(isTemplateIcon(icons[1]));
}
