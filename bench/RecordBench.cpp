// Encoding and decoding a deck-sized record stream, against what any reader or writer of the same bytes
// must pay anyway.
//
// The stream: 100,000 study cards, top and bottom about 150 bytes of HTML each, forward statistics with
// a 20-rating history and a date, empty reverse statistics; written delimited and snappy-compressed, as a
// deck document stores its cards.
//
//   record_decode_ratio = (decompress + parseDelimited)
//                         / (snappy decompression of the same stream + UTF-8 to UTF-16 of all its strings)
//   record_encode_ratio = serializeDelimitedAndCompress
//                         / (UTF-16 to UTF-8 of the strings + snappy compression of the encoded stream)
//
// Each side is timed in every round, interleaved, after one round that is not counted (it brings the
// heap to the state the rounds leave it in, whatever ran before); each figure is the median of the
// rounds' ratios, so a busy machine disturbs both sides alike. Both sides keep what they produce (objects, strings, buffers) until the timing ends. Also reported: record_decode_mb_s and record_encode_mb_s over the uncompressed stream.
#include "BenchCardText.h"
#include "BenchMetrics.h"
#include "RVClassBuilder.h"
#include "RVDocumentSchema.h"
#include "RVSnappy.h"

#include <QList>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <random>

namespace {

// Card-shaped record classes of the benchmark's own (the model's classes live above this library).
class BenchStats : public rv::Object {
public:
    std::optional<QDateTime> lastStudied;
    std::optional<QByteArray> pastResults;
    static const rv::ClassInfo& rvClassInfo()
    {
        static const rv::ClassInfo info = rv::ClassBuilder<BenchStats>(QStringLiteral("LWStudyStats"))
                                              .property(QStringLiteral("lastStudied"), &BenchStats::lastStudied,
                                                  [](BenchStats& s, std::optional<QDateTime> v) { s.lastStudied = std::move(v); })
                                              .property(QStringLiteral("pastResultsBinaryData"), &BenchStats::pastResults,
                                                  [](BenchStats& s, std::optional<QByteArray> v) { s.pastResults = std::move(v); })
                                              .build();
        return info;
    }
};

// Sides held as the model's cards hold them: as UTF-8, sharing the decoded stream (RVUtf8Text.h).
class BenchCard : public rv::Object {
public:
    rv::Utf8Text top;
    rv::Utf8Text bottom;
    std::shared_ptr<BenchStats> studyStats;
    std::shared_ptr<BenchStats> reverseStudyStats;
    static const rv::ClassInfo& rvClassInfo()
    {
        using C = BenchCard;
        static const rv::ClassInfo info
            = rv::ClassBuilder<C>(QStringLiteral("LWStudyCard"))
                  .property(QStringLiteral("top"), &C::top, [](C& c, rv::Utf8Text v) { c.top = std::move(v); })
                  .property(QStringLiteral("bottom"), &C::bottom, [](C& c, rv::Utf8Text v) { c.bottom = std::move(v); })
                  .property(QStringLiteral("studyStats"), &C::studyStats,
                      [](C& c, std::shared_ptr<BenchStats> v) { c.studyStats = std::move(v); })
                  .property(QStringLiteral("reverseStudyStats"), &C::reverseStudyStats,
                      [](C& c, std::shared_ptr<BenchStats> v) { c.reverseStudyStats = std::move(v); })
                  .build();
        return info;
    }
};

class BenchSchema : public RVDocumentSchema {
public:
    BenchSchema()
    {
        mapNSStringProperty(QStringLiteral("top"), 10, &BenchCard::rvClassInfo());
        mapNSStringProperty(QStringLiteral("bottom"), 11, &BenchCard::rvClassInfo());
        mapObjectProperty(QStringLiteral("studyStats"), 12, &BenchCard::rvClassInfo());
        mapObjectProperty(QStringLiteral("reverseStudyStats"), 13, &BenchCard::rvClassInfo());
        mapNSDateWithSecondsPrecisionProperty(QStringLiteral("lastStudied"), 16, &BenchStats::rvClassInfo());
        mapNSDataProperty(QStringLiteral("pastResultsBinaryData"), 17, &BenchStats::rvClassInfo());
    }
};

constexpr int kCards = 100000;
constexpr int kRounds = 7;

rv::Array makeCards()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> rating(1, 3);
    rv::Array cards;
    cards.reserve(kCards);
    for (int i = 0; i < kCards; ++i) {
        auto card = std::make_shared<BenchCard>();
        card->top = rv::Utf8Text::fromString(benchCardHtml(random, "question"));
        card->bottom = rv::Utf8Text::fromString(benchCardHtml(random, "answer"));
        auto stats = std::make_shared<BenchStats>();
        QByteArray packed(5, '\0'); // 20 ratings, four per byte
        for (int r = 0; r < 20; ++r)
            packed[r / 4] = char(packed[r / 4] | (rating(random) << (2 * (r % 4))));
        stats->pastResults = packed;
        stats->lastStudied = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
        card->studyStats = stats;
        card->reverseStudyStats = std::make_shared<BenchStats>();
        cards.push_back(rv::ObjectPtr(card));
    }
    return cards;
}

template <typename Work> double elapsedSeconds(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RecordCodecRatios(benchmark::State& state)
{
    const BenchSchema schema;
    const rv::Array cards = makeCards();
    QList<QString> strings;
    for (const rv::Value& v : cards) {
        const auto card = rv::objectAs<BenchCard>(v);
        strings << card->top.toStringOrEmpty() << card->bottom.toStringOrEmpty();
    }
    QList<QByteArray> utf8Strings;
    for (const QString& s : strings)
        utf8Strings << s.toUtf8();

    Error error;
    const std::optional<QByteArray> stream = schema.serializeDelimited(cards, &error);
    const std::optional<QByteArray> compressed = schema.serializeDelimitedAndCompress(cards, &error);
    if (!stream || !compressed) {
        state.SkipWithError(qPrintable(error.toString()));
        return;
    }
    {
        const auto check = schema.parseDelimited(RVSnappy::uncompressData(compressed, quint64(0)), &error);
        if (!check || check->size() != cards.size()) {
            state.SkipWithError("decoded stream differs");
            return;
        }
    }

    // Results are dropped outside the timed regions on both sides: a decoder has to produce every
    // string (and the baseline keeps its converted strings for the same reason), but freeing them is
    // the caller's business.
    // Round 0 warms the heap and the caches for both sides and is not counted, so the figures do not
    // depend on what ran before in the process; each later round gives a ratio of its own.
    std::vector<double> decodeRatios, encodeRatios, decodeSeconds, encodeSeconds;
    for (auto _ : state) {
        for (int round = 0; round <= kRounds; ++round) {
            double decode = 0, decodeBase = 0, encode = 0, encodeBase = 0;
            // Both decoding sides start from a heap that holds no freed memory, as when a deck is opened:
            // otherwise whichever side follows the other's large frees finds them handed back to the
            // system (the C library trims its heap once the free top passes its threshold) and pays page
            // faults for memory the other side got for free, and which side that is depends on the
            // heap's history in the process.
            malloc_trim(0);
            {
                std::optional<QByteArray> raw;
                QList<QString> converted;
                converted.reserve(utf8Strings.size());
                decodeBase = elapsedSeconds([&] {
                    raw = RVSnappy::uncompressData(compressed, quint64(0));
                    for (const QByteArray& b : utf8Strings)
                        converted.append(QString::fromUtf8(b));
                });
                benchmark::DoNotOptimize(raw);
                benchmark::DoNotOptimize(converted);
            }
            malloc_trim(0);
            {
                std::optional<rv::Array> list;
                decode = elapsedSeconds([&] { list = schema.parseDelimited(RVSnappy::uncompressData(compressed, quint64(0))); });
                benchmark::DoNotOptimize(list);
            }
            {
                QList<QByteArray> converted;
                converted.reserve(strings.size());
                std::optional<QByteArray> packed;
                encodeBase = elapsedSeconds([&] {
                    for (const QString& s : strings)
                        converted.append(s.toUtf8());
                    packed = RVSnappy::compressData(stream);
                });
                benchmark::DoNotOptimize(converted);
                benchmark::DoNotOptimize(packed);
            }
            {
                std::optional<QByteArray> packed;
                encode = elapsedSeconds([&] { packed = schema.serializeDelimitedAndCompress(cards); });
                benchmark::DoNotOptimize(packed);
            }
            if (round == 0)
                continue;
            decodeRatios.push_back(decode / decodeBase);
            encodeRatios.push_back(encode / encodeBase);
            decodeSeconds.push_back(decode);
            encodeSeconds.push_back(encode);
        }
    }
    const double megabytes = double(stream->size()) / 1e6;
    std::vector<double> decodeRates, encodeRates;
    for (double seconds : decodeSeconds)
        decodeRates.push_back(megabytes / seconds);
    for (double seconds : encodeSeconds)
        encodeRates.push_back(megabytes / seconds);
    benchReportRounds("record_decode_ratio", decodeRatios);
    benchReportRounds("record_encode_ratio", encodeRatios);
    benchReportRounds("record_decode_mb_s", decodeRates);
    benchReportRounds("record_encode_mb_s", encodeRates);
    benchReportMetric("record_stream_mb", megabytes);
}

} // namespace

BENCHMARK(RecordCodecRatios)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
