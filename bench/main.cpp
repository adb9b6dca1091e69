// lernwick-bench: runs the registered benchmarks (Google Benchmark flags apply, for example
// --benchmark_filter=Snappy), then prints the headline figures as "METRIC <name> <value>" lines.
#include "BenchMetrics.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <iostream>
#include <malloc.h>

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
    QGuiApplication app(argc, argv);
    // Measure work, not the virtual machine's page faults: keep freed memory in the heap instead of
    // handing it back to the system after every run, so that a benchmark and its baseline both work on a
    // warm heap (on this kind of machine a fresh page costs more than decoding the bytes placed in it).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchPrintMetrics(std::cout);
    return 0;
}
