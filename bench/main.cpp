// lernwick-bench: runs the registered benchmarks (Google Benchmark flags apply, for example
// --benchmark_filter=Snappy), then prints the headline figures as "METRIC <name> <value>" lines.
#include "BenchMetrics.h"

#include <QCoreApplication>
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
    QCoreApplication app(argc, argv);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchPrintMetrics(std::cout);
    return 0;
}
