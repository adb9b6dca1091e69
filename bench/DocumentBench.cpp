// Opening and saving a big deck document, against the least any reader or writer of the same file
// must do.
//
// The deck: 100,000 study cards (top and bottom about 150 bytes of HTML, half of them rated) and 200
// images of 250 KB, saved once as a .flashcards file. Then:
//   document_open_ratio  = (open the document until its deck is ready)
//                          / (read "All cards.lwick" from the zip + snappy decompression + record
//                             decoding of the same bytes)
//   document_save_ratio  = (rate one card, save, until the file on disk holds the rating)
//                          / (copy the archive file once and sync it, as `cp` followed by `sync`;
//                             a save must sync too, or a crash could lose it)
//   document_save_bytes_written = bytes the process wrote during that save (/proc/self/io wchar)
//   document_bytes_per_card     = heap bytes in use for the open deck, per card (mallinfo2)
// The save figure is the steady state: the first save after opening also unpacks the archive into
// the cache folder once (reported as document_first_save_ratio). Saves keep the cards' encoded
// records and the archive's unchanged entries from one save to the next, so after the timed saves
// the file is read back, untimed, to check that it holds every rating.
#include "BenchCardText.h"
#include "BenchMetrics.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCUserDocumentSettingsSchema.h"
#include "LWDeck.h"
#include "LWDeckMetadataSchema.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "LWZipBackedFileWrapper.h"
#include "RVSnappy.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <malloc.h>
#include <random>
#include <unistd.h>

namespace {

constexpr int kCards = 100000;
constexpr int kImages = 200;
constexpr int kImageBytes = 250 * 1000;
constexpr int kRounds = 3;

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::shared_ptr<LWDeck> makeDeck()
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> rating(1, 3);
    LWCardList cards;
    cards.reserve(kCards);
    for (int i = 0; i < kCards; ++i) {
        QString top = benchCardHtml(random, "question");
        if (i < kImages)
            top += QStringLiteral("<img src=\"card-attachment://image-%1.png\">").arg(i);
        auto card = LWStudyCard::studyCardWithTop(top, benchCardHtml(random, "answer"), 0);
        if (i % 2 == 0)
            for (int r = 0; r < 20; ++r)
                card->rate(rating(random));
        cards.append(card);
    }
    auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Benchmark"), std::nullopt);
    deck->setCards(std::move(cards));
    return deck;
}

bool waitForSave(LWFlashcardsDocument& document, const QString& path)
{
    QEventLoop loop;
    bool ok = false;
    document.saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&](const std::optional<Error>& error) {
        ok = !error;
        loop.quit();
    });
    loop.exec();
    return ok;
}

qint64 bytesWrittenByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

bool copyAndSync(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
        if (out.write(buffer.constData(), n) != n)
            return false;
    out.flush();
    return ::fsync(out.handle()) == 0;
}

// What any reader of the file must do: the entry's bytes, decompression, decoding.
bool readLeast(const QString& path)
{
    static const LWDeckMetadataSchema metadataSchema;
    static const LWCUserDocumentSettingsSchema settingsSchema;
    static const LWCCardsDocumentSchema cardsSchema;
    const auto root = LWZipBackedFileWrapper::initWithZipFileURL(QUrl::fromLocalFile(path));
    if (!root)
        return false;
    const auto entry = root->fileWrappers().value(QStringLiteral("All cards.lwick"));
    const std::optional<QByteArray> bytes = entry ? entry->regularFileContents() : std::nullopt;
    quint64 cursor = 0;
    if (!bytes || !metadataSchema.parseNextObjectIn(bytes, cursor) || !settingsSchema.parseSettingsAsNextObjectIn(bytes, cursor))
        return false;
    const auto cards = cardsSchema.parseDelimited(RVSnappy::uncompressData(bytes, cursor));
    return cards && cards->size() == size_t(kCards);
}

// Whether the file holds all cards and, for the card at `index`, `ratings` ratings.
bool fileHoldsRatings(const QString& path, qsizetype index, qint64 ratings)
{
    LWZipBackedBinaryDocumentPersistence reader;
    const auto deck = reader.readFromURL(QUrl::fromLocalFile(path), nullptr);
    const auto card = deck ? std::dynamic_pointer_cast<LWStudyCard>(deck->cards().value(index)) : nullptr;
    return card && deck->cards().size() == kCards && card->studyStats()->numberOfRatings() == ratings;
}

void DocumentOpenAndSave(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Benchmark.flashcards"));
    const QString type = LWFlashcardsDocument::flashcardsDocumentUTI();
    {
        LWFlashcardsDocument document;
        document.initWithLegacyDeck(makeDeck());
        std::mt19937 random(5);
        QByteArray image(kImageBytes, Qt::Uninitialized);
        for (int i = 0; i < kImages; ++i) {
            for (char& c : image)
                c = char(random());
            document.addNewAttachmentWithData(image, QStringLiteral("image-%1.png").arg(i));
        }
        if (!waitForSave(document, path)) {
            state.SkipWithError("saving the deck failed");
            return;
        }
        document.close();
    }

    double open = 1e9, openBase = 1e9, firstSave = 0, save = 1e9, copy = 1e9;
    qint64 bytesPerSave = 0;
    double bytesPerCard = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            openBase = std::min(openBase, secondsOf([&] { benchmark::DoNotOptimize(readLeast(path)); }));
            copy = std::min(copy, secondsOf([&] { copyAndSync(path, folder.filePath(QStringLiteral("copy"))); }));

            const size_t heapBefore = mallinfo2().uordblks;
            auto document = std::make_unique<LWFlashcardsDocument>();
            document->setAutosavingDelay(std::chrono::hours(1));
            Error error;
            bool opened = false;
            open = std::min(open, secondsOf([&] { opened = document->initWithContentsOfURL(path, type, &error); }));
            if (!opened || !document->deck()) {
                state.SkipWithError(qPrintable(error.toString()));
                return;
            }
            bytesPerCard = double(mallinfo2().uordblks - heapBefore) / kCards;

            // Two single ratings: the first save unpacks the archive once, the second is the steady state.
            const auto card = std::dynamic_pointer_cast<LWStudyCard>(document->deck()->cards().value(round + 1));
            for (int step = 0; step < 2; ++step) {
                const qint64 written = bytesWrittenByProcess();
                const double seconds = secondsOf([&] {
                    card->rate(1);
                    document->didUpdateStudyStatsForMultipleCards_recordChange({ card });
                    waitForSave(*document, path);
                });
                if (step == 0) {
                    firstSave = std::max(firstSave, seconds);
                } else {
                    save = std::min(save, seconds);
                    bytesPerSave = bytesWrittenByProcess() - written;
                }
            }
            const qint64 ratings = card->studyStats()->numberOfRatings();
            document->close();
            if (!fileHoldsRatings(path, round + 1, ratings)) {
                state.SkipWithError("the saved file does not hold the ratings");
                return;
            }
        }
    }
    benchReportMetric("document_open_ratio", open / openBase);
    benchReportMetric("document_save_ratio", save / copy);
    benchReportMetric("document_first_save_ratio", firstSave / copy);
    benchReportMetric("document_save_bytes_written", double(bytesPerSave));
    benchReportMetric("document_bytes_per_card", bytesPerCard);
    benchReportMetric("document_file_mb", double(QFileInfo(path).size()) / 1e6);
    benchReportMetric("document_open_ms", open * 1e3);
    benchReportMetric("document_save_ms", save * 1e3);
    benchReportMetric("document_copy_ms", copy * 1e3);
}

} // namespace

BENCHMARK(DocumentOpenAndSave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
