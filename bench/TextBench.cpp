// How unescaping HTML references scales with the length of the text.
//
// Reports html_unescape_scaling_ratio = (median time to unescape 2,000,000 characters of references) /
// (median time for 200,000 characters), both measured in this run. Ten times the text should take
// about ten times as long: a ratio near 10 is linear, near 100 quadratic.
#include "BenchMetrics.h"
#include "PMStringAdditions.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int kRounds = 5;

// Named, numeric and unknown references mixed with plain text, `characters` long.
QString referenceText(qsizetype characters)
{
    const QString piece = QStringLiteral("&lt;b&gt;&#65;&amp;x&bogus;&#x2764;");
    QString text = piece.repeated(characters / piece.size() + 1);
    text.truncate(characters);
    return text;
}

double medianSecondsToUnescape(const QString& text)
{
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        QString unescaped = pmStringByUnescapingHTML(text);
        benchmark::DoNotOptimize(unescaped);
        rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end());
    return rounds[kRounds / 2];
}

void HtmlUnescapeScaling(benchmark::State& state)
{
    const QString small = referenceText(200000);
    const QString large = referenceText(2000000);
    for (auto _ : state) {
        const double smallSeconds = medianSecondsToUnescape(small);
        const double largeSeconds = medianSecondsToUnescape(large);
        state.counters["scaling_ratio"] = largeSeconds / smallSeconds;
        benchReportMetric("html_unescape_scaling_ratio", largeSeconds / smallSeconds);
    }
}

} // namespace

BENCHMARK(HtmlUnescapeScaling)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
