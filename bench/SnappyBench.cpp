// Throughput of RVSnappy on card-like HTML, the shape of what a deck save compresses.
//
// Reports snappy_compress_mb_s and snappy_decompress_mb_s: megabytes (10^6 bytes) of uncompressed
// data per second of wall time, through the public calls (decompression includes the validation pass
// that guards against crafted input).
#include "BenchMetrics.h"
#include "RVSnappy.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

namespace {

constexpr qsizetype kInputBytes = 20 * 1000 * 1000;
constexpr benchmark::IterationCount kIterations = 8;

// About 20 MB of card markup: repeated structure and a small vocabulary, with varying numbers, so it
// compresses about as well as real decks do. Fixed seed, so every run measures the same bytes.
const QByteArray& htmlInput()
{
    static const QByteArray input = [] {
        static const char* const kWords[] = { "the", "heart", "pumps", "blood", "through", "arteries", "veins",
            "capital", "of", "France", "is", "Paris", "mitochondria", "powerhouse", "cell", "verb", "conjugation",
            "present", "tense", "photosynthesis", "light", "energy", "glucose", "equation", "derivative", "integral",
            "theorem", "proof", "river", "mountain", "century", "treaty", "signed", "in" };
        std::mt19937 random(2024);
        std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
        std::uniform_int_distribution<int> length(3, 14);
        auto sentence = [&](QByteArray& out) {
            for (int i = length(random); i > 0; --i) {
                out += kWords[word(random)];
                out += i > 1 ? ' ' : '.';
            }
        };
        QByteArray html;
        html.reserve(kInputBytes + 1024);
        for (int card = 0; html.size() < kInputBytes; ++card) {
            html += "<div class=\"card\" id=\"card-" + QByteArray::number(card) + "\"><p class=\"question\">";
            sentence(html);
            html += "</p><p class=\"answer\"><b>";
            sentence(html);
            html += "</b> <img src=\"card-attachment://image-" + QByteArray::number(random() % 5000)
                + ".png\"></p></div>\n";
        }
        html.truncate(kInputBytes);
        return html;
    }();
    return input;
}

template <typename Work> void measureThroughput(benchmark::State& state, const char* metric, Work work)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double bytes = double(state.iterations()) * double(htmlInput().size());
    state.SetBytesProcessed(int64_t(bytes));
    if (elapsed.count() > 0)
        benchReportMetric(metric, bytes / 1e6 / elapsed.count());
}

void SnappyCompress(benchmark::State& state)
{
    const QByteArray& input = htmlInput();
    measureThroughput(state, "snappy_compress_mb_s", [&] {
        auto compressed = RVSnappy::compressData(input);
        benchmark::DoNotOptimize(compressed);
    });
}

void SnappyDecompress(benchmark::State& state)
{
    const std::optional<QByteArray> compressed = RVSnappy::compressData(htmlInput());
    if (!compressed) {
        state.SkipWithError("compression failed");
        return;
    }
    measureThroughput(state, "snappy_decompress_mb_s", [&] {
        auto restored = RVSnappy::uncompressData(compressed);
        benchmark::DoNotOptimize(restored);
    });
}

} // namespace

BENCHMARK(SnappyCompress)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SnappyDecompress)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();
