// Shared main() of the test executables: test-mode folders, the offscreen platform, and a Qt
// application object so that code needing one (event loops, clipboard) works.
#include <QStandardPaths>
#include <gtest/gtest.h>

#ifdef LW_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    // Keep tests away from the user's real settings and folders.
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Death tests re-run the binary; the threadsafe style copes with Qt's helper threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
