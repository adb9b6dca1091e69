/*
 * Checks how a cover style is written to bytes and read back. A small schema ties the four text
 * properties to their tags; the tests serialize a style through it, parse the result into a new
 * object and compare the two. The expected bytes are spelled out, so a change that still reads its
 * own output but alters the stored form is caught as well.
 */
#include "LWCoverStyle.h"
#include "RVDocumentSchema.h"

#include <gtest/gtest.h>

namespace {

// The cover part of the deck metadata schema: LWCoverStyle at tags 16 to 19.
class CoverSchema : public RVDocumentSchema {
public:
    CoverSchema()
    {
        const rv::ClassInfo* cover = &LWCoverStyle::rvClassInfo();
        mapNSStringProperty(QStringLiteral("startHexColor"), 16, cover);
        mapNSStringProperty(QStringLiteral("endHexColor"), 17, cover);
        mapNSStringProperty(QStringLiteral("iconName"), 18, cover);
        mapNSStringProperty(QStringLiteral("customImageName"), 19, cover);
    }
};

std::shared_ptr<LWCoverStyle> parseCover(const CoverSchema& schema, const QByteArray& bytes)
{
    // Bytes that cannot be parsed give a null pointer, which is why callers assert the result
    // before using it.
    const std::optional<rv::Value> value = schema.parse(bytes);
    return value ? rv::objectAs<LWCoverStyle>(*value) : nullptr;
}

} // namespace

TEST(LWCoverStyleRecord, CoverRecordBytesAndRoundTrip)
{
    const CoverSchema schema;
    const auto style = LWCoverStyle::defaultStyle();
    style->setCustomImageName(QStringLiteral("c.png"));
    const std::optional<QByteArray> bytes = schema.serialize(rv::Value(rv::ObjectPtr(style)));
    ASSERT_TRUE(bytes);
    // Each field is a tag, a length and the text, and a zero byte ends the record: 12 04 4c656166
    // is tag 18, four bytes, Leaf.
    EXPECT_EQ(bytes->toHex(' '),
        QByteArray::fromHex("10 07 23333939366639"
                            "11 07 23393764316664"
                            "12 04 4c656166"
                            "13 05 632e706e67"
                            "00")
            .toHex(' '));

    const auto back = parseCover(schema, *bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(style.get()));
    // isEqual ignores the custom image name, so it needs a check of its own.
    EXPECT_EQ(back->customImageName(), QStringLiteral("c.png"));
    EXPECT_TRUE(back->icon().has_value()); // decoding sets the icon name, which loads the icon
}

TEST(LWCoverStyleRecord, AbsentAndUncheckedValuesSurviveUnchanged)
{
    const CoverSchema schema;
    EXPECT_EQ(schema.serialize(rv::Value(rv::ObjectPtr(std::make_shared<LWCoverStyle>())))->toHex(' '), "01 10 00");

    // Values other builds accept are written back exactly as they were read.
    auto odd = std::make_shared<LWCoverStyle>();
    odd->setStartHexColor(QStringLiteral("x' onclick='y"));
    odd->setIconName(QStringLiteral("NoSuchIcon"));
    const std::optional<QByteArray> bytes = schema.serialize(rv::Value(rv::ObjectPtr(odd)));
    ASSERT_TRUE(bytes);
    const auto back = parseCover(schema, *bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->startHexColor(), QStringLiteral("x' onclick='y"));
    EXPECT_EQ(back->endHexColor(), std::nullopt);
    EXPECT_EQ(back->iconName(), QStringLiteral("NoSuchIcon"));
    // An unknown icon name yields no image, but the name itself is kept, so writing the object
    // again gives identical bytes.
    EXPECT_FALSE(back->icon().has_value());
    EXPECT_EQ(schema.serialize(rv::Value(rv::ObjectPtr(back))), bytes);
}
