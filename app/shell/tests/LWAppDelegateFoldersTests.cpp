/*
 * Checks that the log, data, legacy and deck store paths combine the test-mode trees with the
 * bundle identifier, and that the upgrade check follows the presence of the legacy folder. The
 * single test works on real directories and on a value shared through BundleInfo. It therefore
 * puts the identifier back and removes the folder before it ends.
 */
#include "BundleInfo.h"
#include "LWAppDelegate.h"
#include "LWApplicationFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

TEST(LWAppDelegateFoldersTests, FoldersLieInTestModeTreesAndFollowTheBundleIdentifier)
{
    // Stops the test at once if test mode is off, since directories are created and deleted
    // further down and must not lie in the user's own data tree.
    ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
    const QString home = QDir::homePath();
    EXPECT_EQ(LWApplicationFolders::applicationLogFilePath(),
        home + QStringLiteral("/.qttest/state/com.lernwick.tests/LernwickTests.log"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_TRUE(data.startsWith(home + QStringLiteral("/.qttest/"))) << data.toStdString();
    EXPECT_EQ(LWApplicationFolders::applicationDataDirectoryURL(),
        QUrl::fromLocalFile(data + QStringLiteral("/com.lernwick.tests")));
    EXPECT_EQ(LWApplicationFolders::versionOneAppDataDirectoryURL(), LWApplicationFolders::applicationDataDirectoryURL());
    EXPECT_EQ(LWApplicationFolders::legacyStudydecksDirectoryURL(),
        QUrl::fromLocalFile(data + QStringLiteral("/com.lernwick.tests/decks")));
    EXPECT_EQ(LWApplicationFolders::deckStoreV1Path(), data + QStringLiteral("/com.lernwick.tests/DeckLibrary_v1"));

    // Only a folder there means decks wait for their upgrade.
    const QString legacy = LWApplicationFolders::legacyStudydecksDirectoryURL()->toLocalFile();
    EXPECT_FALSE(LWAppDelegate::needsToUpgrade_v2_to_g3());
    ASSERT_TRUE(QDir().mkpath(legacy));
    EXPECT_TRUE(LWAppDelegate::needsToUpgrade_v2_to_g3());

    const std::optional<QVariant> identifier = BundleInfo::value(QStringLiteral("CFBundleIdentifier"));
    BundleInfo::setValueForTesting(QStringLiteral("CFBundleIdentifier"), std::nullopt);
    EXPECT_EQ(LWApplicationFolders::applicationDataDirectoryURL(), std::nullopt);
    EXPECT_EQ(LWApplicationFolders::legacyStudydecksDirectoryURL(), std::nullopt);
    EXPECT_EQ(LWApplicationFolders::deckStoreV1Path(), std::nullopt);
    // The legacy folder still exists on disk here, so the answer comes from the missing identifier
    // alone.
    EXPECT_FALSE(LWAppDelegate::needsToUpgrade_v2_to_g3());
    BundleInfo::setValueForTesting(QStringLiteral("CFBundleIdentifier"), identifier);
    QDir(legacy).removeRecursively();
}

} // namespace
