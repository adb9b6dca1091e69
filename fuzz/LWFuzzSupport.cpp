#include "LWFuzzSupport.h"

#include "SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir* scratch = nullptr;
QString scratchPath;

void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

void lwFuzzStart(LWFuzzApplication kind)
{
    static bool started = false;
    if (started)
        return;
    started = true;

    // Deleted at exit (QTemporaryDir removes the folder in its destructor); after a crash the caller's
    // TMPDIR cleanup takes it (scripts/fuzz.sh gives each run a TMPDIR of its own).
    scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/lernwick-fuzz-XXXXXX"));
    if (!scratch->isValid()) {
        std::fprintf(stderr, "no scratch folder under %s\n", qPrintable(QDir::tempPath()));
        std::abort();
    }
    std::atexit([] { delete scratch; });
    scratchPath = scratch->path();
    const QByteArray folder = QFile::encodeName(scratchPath);
    qputenv("XDG_CONFIG_HOME", folder + "/config");
    qputenv("XDG_CACHE_HOME", folder + "/cache");
    qputenv("XDG_DATA_HOME", folder + "/data");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);

    // Every rejected input logs a warning; at a few thousand inputs a second that would drown the
    // fuzzer's own output. LW_FUZZ_VERBOSE=1 keeps the logs, for replaying one input.
    if (qEnvironmentVariableIntValue("LW_FUZZ_VERBOSE") == 0) {
        setSystemLogSink([](const QString&) {});
        qInstallMessageHandler(quietQtMessages);
    }

    static int argc = 1;
    static char name[] = "lernwick-fuzz";
    static char* argv[] = { name, nullptr };
    // Never destroyed: libFuzzer leaves through exit(), and Qt's application object must not be torn
    // down from an exit handler.
    if (kind == LWFuzzApplication::Gui)
        new QGuiApplication(argc, argv);
    else
        new QCoreApplication(argc, argv);
}

const QString& lwFuzzScratchFolder()
{
    return scratchPath;
}

bool lwFuzzWriteFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 written = size ? file.write(reinterpret_cast<const char*>(data), qint64(size)) : 0;
    return written == qint64(size);
}

void lwFuzzRemoveFolder(const QString& path)
{
    // QDir::removeRecursively removes links themselves and never descends into them.
    QDir(path).removeRecursively();
}

void lwFuzzFail(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    std::fflush(stderr);
    std::abort();
}
