#include "LWApplicationFolders.h"

#include "BundleInfo.h"
#include "LWDeckStoreV1.h"
#include "PMFileSystem.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// Qt 6.4 has no QStandardPaths::StateLocation, so the state folder follows the XDG rules by hand,
// including test mode's private tree beside the other test-mode folders.
QString stateHome()
{
    // $HOME may be relative; the folder is made absolute like every other folder of the program.
    const QString home = PMFileSystem::absolutePath(QDir::homePath());
    if (QStandardPaths::isTestModeEnabled())
        return home + QStringLiteral("/.qttest/state");
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return home + QStringLiteral("/.local/state");
}

} // namespace

QString LWApplicationFolders::applicationLogFilePath()
{
    return stateHome() + QLatin1Char('/') + BundleInfo::identifier() + QLatin1Char('/') + BundleInfo::name()
        + QStringLiteral(".log");
}

std::optional<QUrl> LWApplicationFolders::applicationDataDirectoryURL()
{
    const std::optional<QString> identifier = BundleInfo::string(QStringLiteral("CFBundleIdentifier"));
    if (!identifier || identifier->isEmpty())
        return std::nullopt;
    const QString data = PMFileSystem::writableLocation(QStandardPaths::GenericDataLocation);
    return QUrl::fromLocalFile(data + QLatin1Char('/') + *identifier);
}

std::optional<QUrl> LWApplicationFolders::versionOneAppDataDirectoryURL()
{
    return applicationDataDirectoryURL();
}

std::optional<QUrl> LWApplicationFolders::legacyStudydecksDirectoryURL()
{
    const std::optional<QUrl> versionOne = versionOneAppDataDirectoryURL();
    if (!versionOne)
        return std::nullopt;
    return QUrl::fromLocalFile(versionOne->toLocalFile() + QStringLiteral("/decks"));
}

std::optional<QString> LWApplicationFolders::deckStoreV1Path()
{
    const std::optional<QUrl> versionOne = versionOneAppDataDirectoryURL();
    if (!versionOne)
        return std::nullopt;
    return LWDeckStoreV1::storePathForParentPath(versionOne->toLocalFile());
}
