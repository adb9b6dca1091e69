// Importing a tab-separated text file into an open deck, against only reading and splitting it.
//
// The file: 200,000 lines of UTF-8, each a question and an answer with a few accented letters. One
// round of the import reads the file, decodes it piece by piece into the delimited-text reader (tab,
// quoting, sanitising, no record limit), makes the preview rows and card sides (HTML-escaped, line
// breaks as "<br />"), one study card per row, and inserts them all into an open deck after its
// selection as one undoable step, through the editor's card operations over a plain page (no
// rendering). The baseline reads the same file and splits it on line breaks and tabs into QStrings.
//   import_ratio = the median over the rounds of import / baseline (target <= 3)
//   import_cards_per_second = 200,000 / median import
// The median of kRounds rounds each; every import round goes into a fresh deck.
#include "BenchMetrics.h"
#include "BenchSupport.h"
#include "ImportCsvSheetController.h"
#include "LWCardsPagePlainView.h"
#include "LWCsvParserWrapper.h"
#include "LWDeckTreeController.h"
#include "LWFlashcardsDocument.h"
#include "LWImportCardsFromCSVActivity.h"
#include "LWStudyCard.h"
#include "LWTableOfContentsCardOperations.h"
#include "UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 200000;
constexpr int kRounds = 9;

QString writeFile(const QString& folder)
{
    const QString path = folder + QStringLiteral("/cards.tsv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QString text;
    for (int i = 1; i <= kLines; ++i)
        text += QStringLiteral("Wörterbuch %1: die Haltestelle\tthe (bus) stop, noun, feminine; plural: die Haltestellen "
                               "(%1)\n")
                    .arg(i);
    file.write(text.toUtf8());
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An open deck with one card, selected, its tree controller over a plain page, and the editor's operations.
struct TargetDeck {
    std::unique_ptr<LWFlashcardsDocument> document = std::make_unique<LWFlashcardsDocument>();
    LWDeckTreeController tree;
    LWCardsPagePlainView page { tree };
    LWTableOfContentsCardOperations operations { &tree };

    explicit TargetDeck(UserDefaults& defaults)
    {
        document->setUserDefaults(&defaults);
        auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Target"), std::nullopt);
        deck->setCards({ LWStudyCard::studyCardWithTop(QStringLiteral("q"), QStringLiteral("a"), 0) });
        document->initWithLegacyDeck(deck);
        tree.setCardsPage(&page);
        tree.setContent(document->deck());
        tree.didLoadCards();
        operations.setFlashcardsDocument(document.get());
    }
    ~TargetDeck()
    {
        tree.setCardsPage(nullptr);
        document->close();
    }
};

void DelimitedTextImport(benchmark::State& state)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    const QString path = writeFile(folder.path());
    std::vector<double> importSeconds;
    std::vector<double> baselineSeconds;
    qsizetype imported = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            baselineSeconds.push_back(benchSecondsOf([&] {
                const QString text = QString::fromUtf8(readFile(path));
                QList<QStringList> lines;
                for (const QStringView line : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                    QStringList fields;
                    for (const QStringView field : line.split(QLatin1Char('\t')))
                        fields << field.toString();
                    lines << std::move(fields);
                }
                benchmark::DoNotOptimize(lines);
            }));

            TargetDeck target(defaults);
            importSeconds.push_back(benchSecondsOf([&] {
                const LWCsvParserWrapper::Reading reading = LWCsvParserWrapper::parseData(
                    readFile(path), QStringLiteral("UTF-8"), true, QStringLiteral("\t"), 0);
                const LWCardList cards = LWImportCardsFromCSVActivity::studyCardsForSides(
                    ImportCsvSheetController::cardsToImport(
                        ImportCsvSheetController::importedCardsForRecords(reading.records, false)));
                target.operations.addExternalCards(cards, {});
                imported = cards.size();
            }));
            if (target.document->deck()->cards().size() != kLines + 1)
                state.SkipWithError("not every line became a card");
        }
    }
    benchmark::DoNotOptimize(imported);
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round)
        ratios.push_back(importSeconds[round] / baselineSeconds[round]);
    benchReportRounds("import_ratio", ratios);
    benchReportMetric("import_cards_per_second", kLines / benchMedian(importSeconds));
    state.counters["ratio"] = benchMedian(ratios);
}

} // namespace

BENCHMARK(DelimitedTextImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
