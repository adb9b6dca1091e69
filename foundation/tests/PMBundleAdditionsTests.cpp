/*
 * Checks the bundle lookups by changing keys of the main bundle for the length of a scope.
 * BundleKey writes the value on construction and restores the old one on destruction, so the
 * blocks do not affect each other although they share the same global bundle data.
 */
#include "BundleInfo.h"
#include "PMBundleAdditions.h"

#include <gtest/gtest.h>

namespace {
// Changes a key of the main bundle for one test and puts the old value back.
class BundleKey {
public:
    // m_saved is read through m_key, which must be declared first, and before the body overwrites
    // the value. A missing key is saved as an empty optional.
    BundleKey(QString key, std::optional<QVariant> value)
        : m_key(std::move(key))
        , m_saved(BundleInfo::value(m_key))
    {
        BundleInfo::setValueForTesting(m_key, value);
    }
    ~BundleKey() { BundleInfo::setValueForTesting(m_key, m_saved); }

private:
    QString m_key;
    std::optional<QVariant> m_saved;
};
} // namespace

TEST(PMBundleAdditions, NamesAndVersionsComeFromTheBundleKeys)
{
    // Read before any override, so this is the test program's own name, which the fallback below
    // expects too.
    EXPECT_EQ(pmBundleName(), QStringLiteral("LernwickTests"));
    EXPECT_TRUE(pmBundleVersion().has_value());
    {
        BundleKey version(QStringLiteral("CFBundleVersion"), QStringLiteral("1234"));
        BundleKey shortVersion(QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.1"));
        EXPECT_EQ(pmBundleVersion(), QStringLiteral("1234"));
        EXPECT_EQ(pmBundleShortVersionString(), QStringLiteral("3.1"));
    }
    {
        BundleKey display(QStringLiteral("CFBundleDisplayName"), QStringLiteral("Lernwick Tests"));
        EXPECT_EQ(pmApplicationName(), QStringLiteral("Lernwick Tests"));
    }
    {
        // Without a display name the bundle name is used; once that key is removed as well,
        // nothing is left to answer.
        BundleKey display(QStringLiteral("CFBundleDisplayName"), std::nullopt);
        EXPECT_EQ(pmApplicationName(), QStringLiteral("LernwickTests"));
        BundleKey name(QStringLiteral("CFBundleName"), std::nullopt);
        EXPECT_FALSE(pmApplicationName().has_value());
    }
}

TEST(PMBundleAdditions, LanguageCodeIsTheFirstPreferredLocalization)
{
    {
        BundleKey none(QStringLiteral("CFBundleLocalizations"), std::nullopt);
        EXPECT_EQ(pmCurrentAppLanguageCode(), QStringLiteral("en"));
    }
    {
        // An empty list counts like a missing one: both give "en".
        BundleKey empty(QStringLiteral("CFBundleLocalizations"), QString());
        EXPECT_EQ(pmCurrentAppLanguageCode(), QStringLiteral("en"));
    }
    {
        // The tests run with LANG=C.UTF-8, which prefers none of these: the bundle's order holds.
        BundleKey list(QStringLiteral("CFBundleLocalizations"), QStringLiteral("pt_BR,de"));
        // The first entry wins, and its underscore becomes a hyphen.
        EXPECT_EQ(pmCurrentAppLanguageCode(), QStringLiteral("pt-BR"));
    }
}
