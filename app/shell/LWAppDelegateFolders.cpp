// The class initialisation and the folder services of LWAppDelegate.
#include "BundleInfo.h"
#include "LWAppDelegate.h"

#include "LWApplicationLogFile.h"
#include "LWDataStoreUpgrade_v2_to_g3_ViewController.h"
#include "LWDeckStoreV1.h"
#include "PMFileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>
#include <unistd.h>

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

void LWAppDelegate::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString logFile = applicationLogFilePath();
        QDir().mkpath(QFileInfo(logFile).absolutePath());
        if (!isatty(STDERR_FILENO)) {
            LWRotateLogFileIfLarger(logFile, kLWApplicationLogFileMaximumSize);
            LWRedirectStandardErrorToLogFile(logFile);
        }
        // Card images reach web views through the "lwdocument" scheme, registered in main() before
        // the QApplication and answered by each view's scheme handler: nothing to install here.
    });
}

QString LWAppDelegate::applicationLogFilePath()
{
    return stateHome() + QLatin1Char('/') + BundleInfo::identifier() + QLatin1Char('/') + BundleInfo::name()
        + QStringLiteral(".log");
}

std::optional<QUrl> LWAppDelegate::applicationDataDirectoryURL()
{
    const std::optional<QString> identifier = BundleInfo::string(QStringLiteral("CFBundleIdentifier"));
    if (!identifier || identifier->isEmpty())
        return std::nullopt;
    const QString data = PMFileSystem::writableLocation(QStandardPaths::GenericDataLocation);
    return QUrl::fromLocalFile(data + QLatin1Char('/') + *identifier);
}

std::optional<QUrl> LWAppDelegate::versionOneAppDataDirectoryURL()
{
    return applicationDataDirectoryURL();
}

std::optional<QUrl> LWAppDelegate::legacyStudydecksDirectoryURL()
{
    const std::optional<QUrl> versionOne = versionOneAppDataDirectoryURL();
    if (!versionOne)
        return std::nullopt;
    return QUrl::fromLocalFile(versionOne->toLocalFile() + QStringLiteral("/decks"));
}

std::optional<QString> LWAppDelegate::deckStoreV1Path()
{
    const std::optional<QUrl> versionOne = versionOneAppDataDirectoryURL();
    if (!versionOne)
        return std::nullopt;
    return LWDeckStoreV1::storePathForParentPath(versionOne->toLocalFile());
}

bool LWAppDelegate::needsToUpgrade_v2_to_g3()
{
    return LWDataStoreUpgrade_v2_to_g3_ViewController::needsToUpgrade();
}

std::optional<QUrl> LWAppDelegate::sessionTemporaryDirectoryURL() const
{
    std::lock_guard lock(m_sessionFolderMutex);
    if (!m_sessionTemporaryDirectoryPath)
        return std::nullopt;
    return QUrl::fromLocalFile(*m_sessionTemporaryDirectoryPath);
}

std::optional<QString> LWSessionTemporaryDirectoryPath()
{
    const LWAppDelegate* delegate = LWAppDelegate::sharedDelegate();
    if (!delegate)
        return std::nullopt;
    const std::optional<QUrl> url = delegate->sessionTemporaryDirectoryURL();
    if (!url)
        return std::nullopt;
    return url->toLocalFile();
}
