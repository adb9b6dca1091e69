#pragma once
// Headline figures of a benchmark run.
//
// A benchmark reports the few numbers worth tracking between runs with benchReportMetric; after all
// benchmarks have run, main() prints them in first-report order as lines "METRIC <name> <value>",
// the value written with the C locale. Google Benchmark may call a benchmark function more than
// once; a name reported again keeps its place and takes the latest value.
//
// A figure measured in several rounds is reported with benchReportRounds: its median becomes the
// metric, and a comment line "# <name> rounds: <value> ..." before it keeps every round in view.
//
// Safe to call from any thread.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// The wall-clock seconds the work takes.
inline double benchSecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void benchReportMetric(const std::string& name, double value);
// Reports the median of `rounds` (the mean of the middle two for an even count) as `name`.
void benchReportRounds(const std::string& name, std::vector<double> rounds);

// Writes every reported metric as "METRIC <name> <value>\n", then forgets them.
void benchPrintMetrics(std::ostream& out);
