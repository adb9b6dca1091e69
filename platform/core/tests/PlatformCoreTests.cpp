/*
 * Checks four small services that other code builds on: error values, the system log sink, the
 * table of bundle values and the stored user defaults. The defaults get the most attention: which
 * value wins, how types come back from the file, when changes are signalled, who may read the file
 * and which keys count as secret. Several tests open a second UserDefaults on the same path, so
 * that what they see comes from the file. Sinks and test values that apply to the whole process
 * are put back before a test ends.
 */
#include "BundleInfo.h"
#include "Error.h"
#include "SystemLog.h"
#include "UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Error, EntriesArePresentOnlyWhenGiven)
{
    const Error bare = Error::make(QStringLiteral("D"), 7, std::nullopt);
    // No description was given, so the entry must be absent altogether and not present with an
    // empty text.
    EXPECT_FALSE(bare.userInfo().contains(Error::kLocalizedDescriptionKey));
    EXPECT_FALSE(bare.localizedDescription().has_value());

    Error e = Error::make(QStringLiteral("D"), -1, QStringLiteral("broken"));
    e.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey, QStringLiteral("try again"));
    e.setUnderlyingError(bare);
    EXPECT_EQ(e.localizedDescription(), QStringLiteral("broken"));
    EXPECT_EQ(e.localizedRecoverySuggestion(), QStringLiteral("try again"));
    ASSERT_NE(e.underlyingError(), nullptr);
    EXPECT_EQ(e.underlyingError()->code(), 7);
    // The form is domain, code, description, and then the suggestion in brackets.
    EXPECT_EQ(e.toString(), QStringLiteral("D -1: broken (try again)"));

    Error copy = e;
    EXPECT_EQ(copy, e);
    // Passing nullopt removes the entry. It is done on the copy, which must then differ from the
    // original.
    copy.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey, std::nullopt);
    EXPECT_FALSE(copy.localizedRecoverySuggestion().has_value());
    EXPECT_FALSE(copy == e);
}

TEST(SystemLog, SinkSeesLinesVerbatim)
{
    QStringList seen;
    auto previous = setSystemLogSink([&](const QString& l) { seen << l; });
    // The percent signs would be changed or misread if the line were used as a format string.
    systemLogLine(QStringLiteral("100% %@ %s"));
    // Put back before the list goes out of scope, because the sink refers to it.
    setSystemLogSink(previous);
    EXPECT_EQ(seen, QStringList{QStringLiteral("100% %@ %s")});
}

TEST(BundleInfo, ReadsCompiledTableAndTestOverrides)
{
    EXPECT_EQ(BundleInfo::identifier(), QStringLiteral("com.lernwick.tests"));
    EXPECT_EQ(BundleInfo::name(), QStringLiteral("LernwickTests"));
    EXPECT_FALSE(BundleInfo::value(QStringLiteral("PMConfigLogLevel")).has_value());
    BundleInfo::setValueForTesting(QStringLiteral("PMConfigLogLevel"), QVariant(QStringLiteral("3")));
    EXPECT_EQ(BundleInfo::string(QStringLiteral("PMConfigLogLevel")), QStringLiteral("3"));
    // Passing nullopt takes the test value away again, so other tests find the key absent as
    // before.
    BundleInfo::setValueForTesting(QStringLiteral("PMConfigLogLevel"), std::nullopt);
    EXPECT_FALSE(BundleInfo::value(QStringLiteral("PMConfigLogLevel")).has_value());
    EXPECT_EQ(BundleInfo::preferredLocalizations().value(0), QStringLiteral("en"));
}

// Each test gets a new fixture object and with it an empty folder, so no values carry over.
class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The folder "sub" does not exist at first, so the store has to create it when it saves.
    QString path() const { return dir.filePath(QStringLiteral("sub/defaults.json")); }
};

TEST_F(UserDefaultsTest, PersistentDomainWinsOverRegistration)
{
    UserDefaults d(path());
    d.registerDefaults({{QStringLiteral("boxes"), 5}, {QStringLiteral("anim"), true}});
    EXPECT_EQ(d.integerForKey(QStringLiteral("boxes")), 5);
    // A registered default can be read but does not count as stored.
    EXPECT_FALSE(d.hasPersistentValue(QStringLiteral("boxes")));
    d.setInteger(QStringLiteral("boxes"), 7);
    EXPECT_EQ(d.integerForKey(QStringLiteral("boxes")), 7);
    // Removes only the stored 7, which lets the registered 5 show through again.
    d.removeObjectForKey(QStringLiteral("boxes"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("boxes")), 5);
    EXPECT_FALSE(d.objectForKey(QStringLiteral("missing")).has_value());
    EXPECT_FALSE(d.stringForKey(QStringLiteral("missing")).has_value());
}

TEST_F(UserDefaultsTest, TypedValuesSurviveAReload)
{
    // The odd 123 milliseconds must survive as well, so a date stored in whole seconds would fail.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    {
        UserDefaults d(path());
        d.setBool(QStringLiteral("b"), true);
        // This is 2^53 + 1. Stored as a double it would come back as 9007199254740992.
        d.setInteger(QStringLiteral("i"), Q_INT64_C(9007199254740993)); // beyond double precision
        // A whole number on purpose: it must come back as a double and not turn into an integer.
        d.setDouble(QStringLiteral("d"), 2.0);
        d.setString(QStringLiteral("s"), QStringLiteral("héllo"));
        d.setObject(QStringLiteral("t"), when);
        // The length is given because the first byte is zero, which would otherwise end the data
        // at once.
        d.setObject(QStringLiteral("x"), QByteArray("\x00\x01", 2));
        d.setObject(QStringLiteral("l"), QVariantList{1, QStringLiteral("two")});
        d.setObject(QStringLiteral("m"), QVariantMap{{QStringLiteral("k"), 3.5}});
    }
    // The first store is gone by now, so all values below come from the file.
    UserDefaults d(path());
    EXPECT_EQ(d.objectForKey(QStringLiteral("b"))->typeId(), QMetaType::Bool);
    EXPECT_EQ(d.integerForKey(QStringLiteral("i")), Q_INT64_C(9007199254740993));
    EXPECT_EQ(d.objectForKey(QStringLiteral("d"))->typeId(), QMetaType::Double);
    EXPECT_EQ(d.stringForKey(QStringLiteral("s")), QStringLiteral("héllo"));
    EXPECT_EQ(d.dateForKey(QStringLiteral("t")), when);
    EXPECT_EQ(d.dataForKey(QStringLiteral("x")), QByteArray("\x00\x01", 2));
    EXPECT_EQ(d.arrayForKey(QStringLiteral("l")), (QVariantList{1, QStringLiteral("two")}));
    EXPECT_EQ(d.dictionaryForKey(QStringLiteral("m"))->value(QStringLiteral("k")).toDouble(), 3.5);
}

TEST_F(UserDefaultsTest, TextsReadAsBooleansAndIntegersThePlatformWay)
{
    UserDefaults d(path());
    // Integers skip leading blanks, take a sign and stop at the first character that is no digit:
    // "  -007" gives -7 and "12abc" gives 12. Words like "YES" are true as a boolean but 0 as an
    // integer. For texts with digits the boolean follows the number, so "00" is false.
    const struct {
        const char* text;
        bool asBool;
        qint64 asInt;
    } rows[] = {
        {"YES", true, 0}, {"NO", false, 0}, {"true", true, 0}, {"false", false, 0}, {"  -007", true, -7},
        {"0", false, 0}, {"", false, 0}, {"12abc", true, 12}, {" +3", true, 3}, {"00", false, 0},
    };
    for (const auto& r : rows) {
        d.setString(QStringLiteral("k"), QString::fromUtf8(r.text));
        EXPECT_EQ(d.boolForKey(QStringLiteral("k")), r.asBool) << r.text;
        EXPECT_EQ(d.integerForKey(QStringLiteral("k")), r.asInt) << r.text;
    }
}

TEST_F(UserDefaultsTest, ChangesAreSignalledAndDamagedFilesIgnored)
{
    UserDefaults d(path());
    QSignalSpy spy(&d, &UserDefaults::valueChanged);
    d.setBool(QStringLiteral("a"), true);
    d.removeObjectForKey(QStringLiteral("a"));
    d.removeObjectForKey(QStringLiteral("a")); // nothing to remove: no signal
    // One signal for setting and one for the first removal.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("a"));

    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{ not json");
    f.close();
    // Keeps the complaint about the damaged file out of the test output.
    auto previous = setSystemLogSink([](const QString&) {});
    UserDefaults damaged(path());
    // A file that cannot be parsed counts as empty, and opening it does not fail.
    EXPECT_FALSE(damaged.objectForKey(QStringLiteral("a")).has_value());
    setSystemLogSink(previous);
}

TEST_F(UserDefaultsTest, TheFileIsTheOwnersAloneEvenWhenItWasWider)
{
    // Masks out the file type and keeps the permission bits. A missing file gives -1, which
    // matches no mode.
    const auto mode = [this] {
        struct stat status {};
        return ::stat(QFile::encodeName(path()).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
    };
    {
        UserDefaults d(path());
        d.setString(UserDefaults::kCramClientIdKey, QStringLiteral("secret"));
    }
    EXPECT_EQ(mode(), 0600) << "a new file";

    // A file of an earlier version, readable by everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    UserDefaults d(path());
    // Any write will do, even of an unrelated key, since it is the write that narrows the
    // permissions.
    d.setInteger(QStringLiteral("boxes"), 5);
    EXPECT_EQ(mode(), 0600) << "an existing file, after the next write";
    // Read by a new store, which shows that the rewrite kept the older value.
    EXPECT_EQ(UserDefaults(path()).stringForKey(UserDefaults::kCramClientIdKey), QStringLiteral("secret"));
}

TEST_F(UserDefaultsTest, TheViewsWithoutSecretsLeaveOutEveryClientIdentifier)
{
    UserDefaults d(path());
    // One secret is registered and others are stored, so that both sources are covered.
    d.registerDefaults({ { UserDefaults::kQuizletClientIdKey, QStringLiteral("registered secret") },
        { QStringLiteral("boxes"), 5 } });
    d.setString(UserDefaults::kCramClientIdKey, QStringLiteral("stored secret"));
    d.setString(UserDefaults::kFacebookAppIdKey, QStringLiteral("app id"));
    d.setBool(QStringLiteral("anim"), true);
    // "boxes" is missing here because it is only registered; the next check, which includes
    // registered values, has it.
    EXPECT_EQ(d.persistentDomainWithoutSecrets().keys(), QStringList { QStringLiteral("anim") });
    EXPECT_EQ(d.dictionaryRepresentationWithoutSecrets().keys(),
        (QStringList { QStringLiteral("anim"), QStringLiteral("boxes") }));
    EXPECT_TRUE(UserDefaults::isSecretKey(QStringLiteral("LWQuizletClientId")));
    // Shares its beginning with the secret key above, so the beginning alone must not decide.
    EXPECT_FALSE(UserDefaults::isSecretKey(QStringLiteral("LWQuizletSite")));
}
