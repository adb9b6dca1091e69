// Shared main() of the test executables: test-mode folders, the offscreen platform, and a Qt
// application object so that code needing one (event loops, clipboard) works.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#ifdef LW_TEST_WEB
#include "LWCoverRegistration.h"
#include "LWDeckViewRegistry.h"
#include "LWRemoteControlRegistration.h"
#include "LWStudyScreenRegistration.h"
#include "LWWebSchemes.h"
#endif
#ifdef LW_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    // Keep tests away from the user's real settings and folders, and from each other: CTest runs every
    // test in a process of its own and in parallel, so each process gets a home folder of its own for
    // its settings, caches and documents.
    // A death test's child process keeps its parent's home (and cannot clean up after an abort).
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild = deathTestChild || QByteArray(argv[i]).startsWith("--gtest_internal_run_death_test");
    std::optional<QTemporaryDir> home;
    if (!deathTestChild) {
        home.emplace(QDir::tempPath() + QStringLiteral("/lernwick-test-home-XXXXXX"));
        if (home->isValid())
            qputenv("HOME", QFile::encodeName(home->path()));
    }
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Web pages in tests run as root on CI machines, where Chromium's sandbox cannot start.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Death tests re-run the binary; the threadsafe style copes with Qt's helper threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
#ifdef LW_TEST_WEB
    LWRegisterWebSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    TestApplication app(argc, argv);
#ifdef LW_TEST_WEB
    // Deck windows in tests make the card editor and the study screen, and study screens the pairing
    // sheet, as they do in the application.
    LWRegisterCardEditorWithCover(LWDeckViewRegistry::sharedRegistry());
    LWRegisterStudyScreen(LWDeckViewRegistry::sharedRegistry());
    LWRegisterRemotePairingSheet();
#endif
    return RUN_ALL_TESTS();
}
