// The class initialisation, the upgrade question and the session folder of LWAppDelegate.
#include "LWAppDelegate.h"

#include "LWApplicationFolders.h"
#include "LWApplicationLogFile.h"
#include "LWDataStoreUpgrade_v2_to_g3_ViewController.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <unistd.h>

void LWAppDelegate::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString logFile = LWApplicationFolders::applicationLogFilePath();
        QDir().mkpath(QFileInfo(logFile).absolutePath());
        if (!isatty(STDERR_FILENO)) {
            LWRotateLogFileIfLarger(logFile, kLWApplicationLogFileMaximumSize);
            LWRedirectStandardErrorToLogFile(logFile);
        }
        // Card images reach web views through the "lwdocument" scheme, registered in main() before
        // the QApplication and answered by each view's scheme handler: nothing to install here.
    });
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
