/*
 * Checks the per-document settings, which hold a document's own values on top of defaults
 * registered for the whole process. Setting a value equal to its default removes the key, reading
 * falls back from the own value to the default, and enumeration visits own values alone. The
 * comparison behind this is tested first and without the fixture, since it needs no defaults. The
 * other tests use the fixture, whose defaults are registered once before them.
 */
#include "LWCUserDocumentSettings.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using Value = LWCUserDocumentSettingValue;

const QDateTime kInstant = QDateTime::fromMSecsSinceEpoch(1'400'000'000'250, Qt::UTC);

// The defaults of the document settings in use, plus keys of these tests. The registry lives as long as
// the process, so tests use keys of their own wherever they register something new.
class LWCUserDocumentSettingsTest : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the fixture. The defaults cover each
    // kind of value: LWZoomLevel is a double and Test.Settings.IntegerOne an integer, so that the
    // tests can set a value of one kind against a default of another.
    static void SetUpTestSuite()
    {
        LWCUserDocumentSettings::registerDefaultSettings({
            { "LWAutoSpeakTop", false },
            { "LWCoverAnswer", true },
            { "LWPreferredStudyMethod", QStringLiteral("memorize") },
            { "LWZoomLevel", 10000.0 },
            { "Test.Settings.Date", kInstant },
            { "Test.Settings.IntegerOne", qint64(1) },
        });
    }
};

} // namespace

TEST(LWCUserDocumentSettingsEquality, NumbersCompareByValueOtherKindsByContent)
{
    // The same instant shown one hour east of UTC. Dates must compare by instant, not by the clock
    // time they display.
    const QDateTime sameInstantElsewhere = kInstant.toTimeZone(QTimeZone(3600));
    // Booleans count as 1 and 0 beside numbers; texts and dates equal nothing of another kind. The
    // large integers guard against comparing through double: 2^53 + 1 would round to 2^53, and the
    // greatest qint64, 2^63 - 1, to 2^63, so both pairs would wrongly match.
    const struct {
        Value a, b;
        bool equal;
    } rows[] = {
        { true, qint64(1), true },
        { false, qint64(0), true },
        { true, qint64(2), false },
        { true, 1.0, true },
        { 10000.0, qint64(10000), true },
        { 10000.5, qint64(10000), false },
        { qint64(9007199254740993), 9007199254740992.0, false }, // 2^53 + 1 has no exact double
        { qint64(std::numeric_limits<qint64>::max()), 9223372036854775808.0, false },
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), false },
        { QStringLiteral("a"), QStringLiteral("a"), true },
        { QStringLiteral("a"), QStringLiteral("A"), false },
        { QStringLiteral("1"), qint64(1), false },
        { QStringLiteral(""), false, false },
        { kInstant, sameInstantElsewhere, true },
        { kInstant, kInstant.addMSecs(1), false },
        { kInstant, qint64(0), false },
    };
    for (const auto& row : rows) {
        // The number printed on failure is the index of the row.
        EXPECT_EQ(LWCUserDocumentSettings::isEqualSettingValue(row.a, row.b), row.equal) << &row - rows;
        // The comparison has to be symmetric, so each pair is also tried swapped.
        EXPECT_EQ(LWCUserDocumentSettings::isEqualSettingValue(row.b, row.a), row.equal) << &row - rows;
    }
}

TEST_F(LWCUserDocumentSettingsTest, SettersStoreOnlyValuesThatDifferFromTheDefault)
{
    // Each row names a key, the setter call and what must be stored afterwards. Integer 1 equals
    // the default true of LWCoverAnswer and is removed, while 0 differs and is stored as an
    // integer, not as false. The text "1" differs in kind from the default integer 1 and is
    // stored. Without a default even false, 0 and an empty text are stored.
    const struct {
        const char* key;
        std::function<void(LWCUserDocumentSettings&, const QString&)> set;
        std::optional<Value> stored; // absent: the key is removed
    } rows[] = {
        { "LWAutoSpeakTop", [](auto& s, auto& k) { s.setBoolSetting(true, k); }, Value(true) },
        { "LWAutoSpeakTop", [](auto& s, auto& k) { s.setBoolSetting(false, k); }, std::nullopt },
        { "LWCoverAnswer", [](auto& s, auto& k) { s.setBoolSetting(true, k); }, std::nullopt },
        { "LWCoverAnswer", [](auto& s, auto& k) { s.setIntegerSetting(1, k); }, std::nullopt },
        { "LWCoverAnswer", [](auto& s, auto& k) { s.setIntegerSetting(0, k); }, Value(qint64(0)) },
        { "LWZoomLevel", [](auto& s, auto& k) { s.setIntegerSetting(10000, k); }, std::nullopt },
        { "LWZoomLevel", [](auto& s, auto& k) { s.setIntegerSetting(12500, k); }, Value(qint64(12500)) },
        { "LWPreferredStudyMethod", [](auto& s, auto& k) { s.setStringSetting(QStringLiteral("memorize"), k); },
            std::nullopt },
        { "LWPreferredStudyMethod", [](auto& s, auto& k) { s.setStringSetting(QStringLiteral("blurred"), k); },
            Value(QStringLiteral("blurred")) },
        { "Test.Settings.IntegerOne", [](auto& s, auto& k) { s.setStringSetting(QStringLiteral("1"), k); },
            Value(QStringLiteral("1")) },
        { "Test.Settings.Date", [](auto& s, auto& k) { s.setDateSetting(kInstant.toLocalTime(), k); }, std::nullopt },
        { "Test.Settings.Date", [](auto& s, auto& k) { s.setDateSetting(kInstant.addSecs(1), k); },
            Value(kInstant.addSecs(1)) },
        { "Test.Settings.NoDefault", [](auto& s, auto& k) { s.setBoolSetting(false, k); }, Value(false) },
        { "Test.Settings.NoDefault", [](auto& s, auto& k) { s.setIntegerSetting(0, k); }, Value(qint64(0)) },
        { "Test.Settings.NoDefault", [](auto& s, auto& k) { s.setStringSetting(QString(), k); }, Value(QString()) },
        // Absent values, as page script may send them, remove the key and are never stored.
        { "Test.Settings.NoDefault", [](auto& s, auto& k) { s.setStringSetting(std::nullopt, k); }, std::nullopt },
        { "Test.Settings.NoDefault", [](auto& s, auto& k) { s.setDateSetting(std::nullopt, k); }, std::nullopt },
        { "Test.Settings.NoDefault", [](auto& s, auto& k) { s.setDateSetting(QDateTime(), k); }, std::nullopt },
    };
    for (const auto& row : rows) {
        const QString key = QString::fromLatin1(row.key);
        LWCUserDocumentSettings settings;
        // A different value first, so that a removal is visible.
        settings.setSettings({ { key, QStringLiteral("earlier") } });
        // The setter runs on settings that hold nothing but the earlier value.
        row.set(settings, key);
        const auto it = settings.settings().constFind(key);
        if (row.stored) {
            // Asserted rather than expected, because the next lines dereference the iterator.
            ASSERT_NE(it, settings.settings().constEnd()) << &row - rows;
            // The kind is checked apart from the value: the comparison below takes true and 1 as
            // equal and would not notice a value stored in another kind.
            EXPECT_EQ(it->index(), row.stored->index()) << &row - rows;
            EXPECT_TRUE(LWCUserDocumentSettings::isEqualSettingValue(*it, *row.stored)) << &row - rows;
        } else {
            EXPECT_EQ(it, settings.settings().constEnd()) << &row - rows;
        }
    }
}

TEST_F(LWCUserDocumentSettingsTest, GettersFallBackFromOwnValueToDefaultToNothing)
{
    // Nothing is stored yet, so the first group of answers comes from the registered defaults. The
    // default zoom is the double 10000.0 and reads as the integer 10000.
    LWCUserDocumentSettings settings;
    EXPECT_TRUE(settings.boolSettingForKey("LWCoverAnswer"));
    EXPECT_EQ(settings.integerSettingForKey("LWZoomLevel"), 10000);
    EXPECT_EQ(settings.stringSettingForKey("LWPreferredStudyMethod"), QStringLiteral("memorize"));
    EXPECT_EQ(settings.dateSettingForKey("Test.Settings.Date"), kInstant);
    EXPECT_TRUE(settings.hasValueForSetting("LWZoomLevel"));

    settings.setBoolSetting(false, "LWCoverAnswer");
    settings.setIntegerSetting(15000, "LWZoomLevel");
    settings.setStringSetting(QStringLiteral("multiplechoice"), "LWPreferredStudyMethod");
    EXPECT_FALSE(settings.boolSettingForKey("LWCoverAnswer"));
    EXPECT_EQ(settings.integerSettingForKey("LWZoomLevel"), 15000);
    EXPECT_EQ(settings.stringSettingForKey("LWPreferredStudyMethod"), QStringLiteral("multiplechoice"));

    // Neither an own value nor a default.
    const QString unknown = QStringLiteral("Test.Settings.Unknown");
    EXPECT_FALSE(settings.hasValueForSetting(unknown));
    // Texts and dates can report a missing value as nullopt. Booleans and integers give false and
    // 0, which look like stored values; hasValueForSetting tells the difference.
    EXPECT_EQ(settings.stringSettingForKey(unknown), std::nullopt);
    EXPECT_EQ(settings.dateSettingForKey(unknown), std::nullopt);
    EXPECT_FALSE(settings.boolSettingForKey(unknown));
    EXPECT_EQ(settings.integerSettingForKey(unknown), 0);

    // Values of another kind than asked for.
    settings.setSettings({ { "n", 2.9 }, { "m", -2.9 }, { "h", 1e300 }, { "t", QStringLiteral("7") } });
    // Fractions are cut off towards zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would
    // give -3.
    EXPECT_EQ(settings.integerSettingForKey("n"), 2);
    EXPECT_EQ(settings.integerSettingForKey("m"), -2);
    // 1e300 is far beyond qint64 and gives its maximum. A plain cast of such a double is undefined
    // in C++.
    EXPECT_EQ(settings.integerSettingForKey("h"), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(settings.boolSettingForKey("n"));
    // A number is not turned into text, nor is the text "7" below parsed as a number: it reads as
    // 0 and false.
    EXPECT_EQ(settings.stringSettingForKey("n"), std::nullopt);
    EXPECT_EQ(settings.integerSettingForKey("t"), 0);
    EXPECT_FALSE(settings.boolSettingForKey("t"));
    EXPECT_EQ(settings.dateSettingForKey("t"), std::nullopt);
}

TEST_F(LWCUserDocumentSettingsTest, ADefaultRegisteredLaterKeepsStoredValuesUntilTheNextSet)
{
    const QString key = QStringLiteral("Test.Settings.LateDefault");
    LWCUserDocumentSettings settings;
    // Without a default for this key yet, 5 is stored as an own value.
    settings.setIntegerSetting(5, key);
    LWCUserDocumentSettings::registerDefaultSettings({ { key, qint64(5) } });
    // Registering an equal default leaves existing settings objects as they are, so the key is
    // still there.
    EXPECT_TRUE(settings.settings().contains(key));
    EXPECT_EQ(LWCUserDocumentSettings::_defaultUserDocumentSettings().settings().value(key), Value(qint64(5)));

    // The same call now finds the value equal to the default and drops the key; reading still
    // gives 5, from the default.
    settings.setIntegerSetting(5, key);
    EXPECT_FALSE(settings.settings().contains(key));
    EXPECT_TRUE(settings.hasValueForSetting(key));
    EXPECT_EQ(settings.integerSettingForKey(key), 5);

    // Registering again replaces the default.
    LWCUserDocumentSettings::registerDefaultSettings({ { key, qint64(6) } });
    // With no own value left, the object follows the new default at once, from 5 to 6.
    EXPECT_EQ(settings.integerSettingForKey(key), 6);
}

TEST_F(LWCUserDocumentSettingsTest, EnumerationVisitsOwnValuesOnlyAndStops)
{
    LWCUserDocumentSettings settings;
    settings.setBoolSetting(true, "LWCoverAnswer"); // equals its default: not an own value
    settings.setBoolSetting(true, "LWAutoSpeakTop");
    settings.setStringSetting(QStringLiteral("leitner"), "LWPreferredGroupingStrategy");

    QStringList visited;
    settings.enumerateSettingKeysAndSettingValuesUsingBlock(
        [&](const QString& key, const Value&, bool&) { visited.append(key); });
    // The order of setting and the order of the keys both give this list, so it does not tell
    // which of them the enumeration follows.
    EXPECT_EQ(visited, (QStringList { "LWAutoSpeakTop", "LWPreferredGroupingStrategy" }));

    visited.clear();
    // Setting stop during the first call must prevent a second one, though two own values are
    // present.
    settings.enumerateSettingKeysAndSettingValuesUsingBlock([&](const QString& key, const Value&, bool& stop) {
        visited.append(key);
        stop = true;
    });
    EXPECT_EQ(visited.size(), 1);
}
