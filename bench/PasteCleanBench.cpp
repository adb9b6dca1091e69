// Cleaning pasted content stays linear in the size of the markup.
//
// Reports paste_clean_ratio = (median time to clean a 1 MB HTML fragment copied from an office
// document, LWPastedContentCleaner) / (median time of one pass over the same text that only counts its
// tags), both measured in this run over kRounds rounds, a counting pass and a cleaning in turn, so that
// what else the machine does weighs on both alike (the counting pass takes well under a millisecond). The fragment is a whole document as word processors
// put it on the clipboard: a head with styles, paragraphs with classes and inline styles, fonts and
// spans, empty paragraph marks, conditional comments, lists and tables.
#include "BenchMetrics.h"
#include "LWPastedContentCleaner.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int kRounds = 15;
constexpr qsizetype kFragmentLength = 1024 * 1024;

QString officeFragment()
{
    const QString head = QStringLiteral(
        "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><head><meta charset=\"utf-8\">"
        "<title>Notes</title><style>p.MsoNormal { margin: 0cm; font-size: 12pt; } li { margin-left: 18pt; }</style>"
        "</head><body lang=\"en-GB\" style=\"tab-interval:35.4pt\"><!--StartFragment-->");
    const QString piece = QStringLiteral(
        "<p class=\"MsoNormal\" align=\"center\" style=\"text-align: center; line-height: 115%\">"
        "<span lang=\"EN-US\" style=\"font-size:12.0pt;font-family:'Liberation Serif'\"><b>Photosynthesis</b> "
        "turns light into <i>chemical</i> energy &amp; stores it.<o:p></o:p></span></p>\n"
        "<p class=\"MsoListParagraph\" style=\"text-indent:-18.0pt;mso-list:l0 level1 lfo1\"><![if !supportLists]>"
        "<span style=\"font-family:Symbol\">&middot;<span style=\"font:7.0pt 'Times New Roman'\">&nbsp;&nbsp; "
        "</span></span><![endif]><font face=\"Arial\" color=\"#333333\">Chlorophyll absorbs red and blue light"
        "</font><o:p>&nbsp;</o:p></p>\n"
        "<ol><li><p style=\"margin-bottom: 0cm\">light reactions</p></li><li><p>Calvin cycle <sup>1</sup></p></li></ol>\n"
        "<table width=\"100%\" cellpadding=\"4\"><tr valign=\"top\"><td width=\"50%\"><p>C<sub>6</sub>H"
        "<sub>12</sub>O<sub>6</sub></p></td><td><p><u>glucose</u></p></td></tr></table>\n");
    QString text = head;
    while (text.size() < kFragmentLength)
        text += piece;
    return text + QStringLiteral("<!--EndFragment--></body></html>");
}

// One pass that only counts tags: "<" followed by a letter, "/" or "!".
qsizetype countTags(const QString& text)
{
    qsizetype tags = 0;
    const QChar* characters = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (characters[i] != u'<')
            continue;
        const char16_t next = characters[i + 1].unicode();
        if ((next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z') || next == u'/' || next == u'!')
            ++tags;
    }
    return tags;
}

template <typename Work>
double secondsOf(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size()) / 2, values.end());
    return values[values.size() / 2];
}

void PasteClean(benchmark::State& state)
{
    const QString fragment = officeFragment();
    LWPastedContentCleaner cleaner;
    for (auto _ : state) {
        std::vector<double> countingRounds, cleaningRounds;
        for (int round = 0; round < kRounds; ++round) {
            countingRounds.push_back(secondsOf([&] { benchmark::DoNotOptimize(countTags(fragment)); }));
            cleaningRounds.push_back(secondsOf([&] {
                LWCleanedContent cleaned = cleaner.cleanedContent({ fragment, std::nullopt, {} });
                benchmark::DoNotOptimize(cleaned);
            }));
        }
        const double counting = median(countingRounds);
        const double cleaning = median(cleaningRounds);
        state.counters["ratio"] = cleaning / counting;
        benchReportMetric("paste_clean_ratio", cleaning / counting);
    }
}

} // namespace

BENCHMARK(PasteClean)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
