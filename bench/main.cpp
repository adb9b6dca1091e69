// lernwick-bench: runs the registered benchmarks (Google Benchmark flags apply, for example
// --benchmark_filter=Snappy), then prints the headline figures as "METRIC <name> <value>" lines.
#include "BenchMetrics.h"
#include "LWWebSchemes.h"

#include <QApplication>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <iostream>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Benchmarks that save documents or settings must not touch the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    // Documents draw thumbnails when they save: a GUI application, on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The card page runs for real: web schemes and shared contexts before the application object, and
    // no Chromium sandbox, which cannot start when the benchmarks run as root.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    LWRegisterWebSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The allocator keeps the C library's defaults, as the application does: figures of time and
    // memory are those a user gets.

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchPrintMetrics(std::cout);
    return 0;
}
