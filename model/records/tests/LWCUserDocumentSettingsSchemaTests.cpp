/*
 * Pins the stored form of user document settings by serializing them to bytes and parsing those
 * bytes back. Two tests compare exact bytes and follow the cursor, which starts at the container's
 * tag and must end just past its end byte. The others cover values that parsing leaves out,
 * repeated and nameless records, and malformed input, for which parsing returns null and fills in
 * an Error.
 */
#include "LWCUserDocumentSettingsSchema.h"
#include "LWRecordTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Value = LWCUserDocumentSettingValue;

// Builds a raw stored record with just a name and an integer, so that a test can put together
// record lists a settings dictionary could not hold.
std::shared_ptr<_LWCUserDocumentSetting> setting(const QString& name, qint64 integer)
{
    auto record = std::make_shared<_LWCUserDocumentSetting>();
    record->name = name;
    record->integerValue = integer;
    return record;
}

} // namespace

TEST(LWCUserDocumentSettingsSchema, EmptySettingsAreAnEmptyContainer)
{
    const LWCUserDocumentSettingsSchema schema;
    const std::optional<QByteArray> bytes = schema.serializeUserDocumentSettings(LWCUserDocumentSettings());
    ASSERT_TRUE(bytes);
    // Tag 0a, a count of zero and the end byte. The count is written even without records, which
    // is why the cursor ends at 3 below.
    EXPECT_EQ(bytes->toHex(' '), "0a 00 00");

    quint64 cursor = 0;
    const auto parsed = schema.parseSettingsAsNextObjectIn(bytes, cursor);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->settings().isEmpty());
    EXPECT_EQ(cursor, 3u);
}

TEST(LWCUserDocumentSettingsSchema, TextDateAndBooleanSettingsAreByteExactAndReadBack)
{
    const QString text = QStringLiteral("Test.Schema.A");
    const QString date = QStringLiteral("Test.Schema.B");
    const QString flag = QStringLiteral("Test.Schema.C");
    LWCUserDocumentSettings settings;
    settings.setStringSetting(QStringLiteral("x"), text);
    // 12,700 ms is stored as 12 whole seconds, the 0c after tag 0d below. The integer 1 that
    // stands for true is stored as 02, so the two number fields are encoded differently.
    settings.setDateSetting(QDateTime::fromMSecsSinceEpoch(12'700, Qt::UTC), date);
    settings.setBoolSetting(true, flag);

    const LWCUserDocumentSettingsSchema schema;
    const std::optional<QByteArray> bytes = schema.serializeUserDocumentSettings(settings);
    ASSERT_TRUE(bytes);
    // Container tag 10 with three records; each record: name (11), text (12) or date (13), and the
    // integer (14), which numbers always write; then the end bytes.
    const QByteArray expected = hex("0a 03"
                                    "0b 0d 546573742e536368656d612e41 0c 01 78 0e 00 00"
                                    "0b 0d 546573742e536368656d612e42 0d 0c 0e 00 00"
                                    "0b 0d 546573742e536368656d612e43 0e 02 00"
                                    "00");
    EXPECT_EQ(bytes->toHex(' '), expected.toHex(' '));

    // Another record after the settings stays unread.
    const QByteArray stream = hex("ff") + *bytes + hex("0a");
    // Starts past the ff, so parsing has to honour the position it is given. The settings take 62
    // bytes: 2 for tag and count, 21 + 20 + 18 for the records and 1 end byte. That puts the
    // cursor at 63, on the trailing 0a.
    quint64 cursor = 1;
    const auto parsed = schema.parseSettingsAsNextObjectIn(stream, cursor);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(cursor, quint64(1 + bytes->size()));
    EXPECT_EQ(parsed->stringSettingForKey(text), QStringLiteral("x"));
    EXPECT_EQ(parsed->dateSettingForKey(date), QDateTime::fromSecsSinceEpoch(12, Qt::UTC)); // fraction lost
    EXPECT_EQ(parsed->settings().value(flag), Value(qint64(1))); // Booleans come back as integers
    EXPECT_TRUE(parsed->boolSettingForKey(flag));
}

TEST(LWCUserDocumentSettingsSchema, ParsingDropsValuesEqualToDefaultsRegisteredAtReadTime)
{
    const QString zoom = QStringLiteral("Test.Schema.Zoom");
    const QString speak = QStringLiteral("Test.Schema.Speak");
    LWCUserDocumentSettings settings;
    settings.setIntegerSetting(10000, zoom);
    settings.setBoolSetting(true, speak);
    const LWCUserDocumentSettingsSchema schema;
    const std::optional<QByteArray> bytes = schema.serializeUserDocumentSettings(settings);
    ASSERT_TRUE(bytes);

    // Registered only after serializing, so the bytes still hold both values and it is parsing
    // that drops them. The comparison has to work across number types: the stored integer 10000
    // equals the default 10000.0, and the stored 1 equals true.
    LWCUserDocumentSettings::registerDefaultSettings({ { zoom, 10000.0 }, { speak, true } });
    quint64 cursor = 0;
    const auto parsed = schema.parseSettingsAsNextObjectIn(bytes, cursor);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->settings().isEmpty());
    // With no settings left in the parsed object, these values can only come from the registered
    // defaults.
    EXPECT_EQ(parsed->integerSettingForKey(zoom), 10000);
    EXPECT_TRUE(parsed->boolSettingForKey(speak));
}

TEST(LWCUserDocumentSettingsSchema, LaterDuplicatesWinAndNamelessRecordsAreSkipped)
{
    const QString key = QStringLiteral("Test.Schema.Duplicate");
    auto container = std::make_shared<_LWCSettingsContainer>();
    container->settings = { setting(key, 1), std::make_shared<_LWCUserDocumentSetting>(), setting(key, 2) };
    const LWCUserDocumentSettingsSchema schema;
    // Serializes the container directly, because settings keyed by name could not carry two
    // records with one name or a record without any.
    const std::optional<QByteArray> bytes = schema.serialize(rv::Value(rv::ObjectPtr(container)));
    ASSERT_TRUE(bytes);

    quint64 cursor = 0;
    const auto parsed = schema.parseSettingsAsNextObjectIn(bytes, cursor);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->settings(), (LWCUserDocumentSettingsDictionary { { key, qint64(2) } }));
}

TEST(LWCUserDocumentSettingsSchema, HostileOrForeignBytesFailWithAnError)
{
    // Each row breaks one rule. For example, "0a 05 00" claims five records with one byte left,
    // the huge count is 4294967295, and the last row's integer runs to eleven bytes although a
    // 64-bit varint needs ten at most.
    const struct {
        const char* name;
        std::optional<QByteArray> data;
    } rows[] = {
        { "no data", std::nullopt },
        { "empty data", QByteArray() },
        { "lone end byte", hex("00") },
        { "count beyond the data", hex("0a 05 00") },
        { "huge count", hex("0a ff ff ff ff 0f") },
        { "cut inside a name", hex("0a 01 0b 05 41 42") },
        { "setting record instead of a container", hex("0b 01 41 0e 02 00") },
        { "container inside the list", hex("0a 01 0a 00 00 00") },
        { "string record", hex("02 01 41 00") },
        { "unknown tag", hex("0a 00 2a 00") },
        { "eleven-byte varint", hex("0a 01 0b 01 41 0e ff ff ff ff ff ff ff ff ff ff 01 00 00") },
    };
    const LWCUserDocumentSettingsSchema schema;
    for (const auto& row : rows) {
        quint64 cursor = 0;
        // Made anew for each row, so an error left by an earlier row cannot satisfy the checks.
        Error error;
        EXPECT_EQ(schema.parseSettingsAsNextObjectIn(row.data, cursor, &error), nullptr) << row.name;
        EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet")) << row.name;
        EXPECT_EQ(error.code(), -1) << row.name;
    }
}
