// Opening and saving a big deck document, against the least any reader or writer of the same file
// must do.
//
// Two decks, of 20,000 and 200,000 study cards (top and bottom about 150 bytes of HTML, half of them
// rated), with one image of 250 KB for every 500 cards. Each is saved once by the application and then
// rewritten by another zip writer (BenchForeignArchive.h). Every round starts from that foreign file:
//   document_first_save_ratio = (rate one card of the freshly opened foreign file; save, until the file
//                                on disk holds the rating)
//                               / (copy the foreign file once and sync it, as `cp` followed by `sync`;
//                                  a save must sync too, or a crash could lose it)
//   document_save_ratio       = (rate another card; save again: the steady state)
//                               / (copy and sync the file that save wrote)
//   document_open_ratio       = (open the application's file until its deck is ready)
//                               / (read "All cards.lwick" from the zip + snappy decompression + record
//                                  decoding of the same bytes)
//   document_save_bytes_written = bytes the process wrote during the steady save (/proc/self/io wchar)
//   document_bytes_per_card     = heap bytes in use for the open deck, per card (mallinfo2: small
//                                 blocks and mapped ones alike, as a decoded stream that the cards
//                                 share is one mapped block)
//   model_bytes_per_card        = the same figure for the 200,000-card deck: what the model holds per
//                                 card once a big deck is open
// Each figure is the median of kRounds rounds (BenchMetrics.h prints the rounds too); a ratio is taken
// within each round, against the baseline measured beside it. Names end in "_20k" or "_200k"; the
// names without a suffix repeat the 200,000-card figures. After each round the saved file is opened
// again (that is the opening timed) and must hold both ratings.
#include "BenchCardText.h"
#include "BenchForeignArchive.h"
#include "BenchMetrics.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCUserDocumentSettingsSchema.h"
#include "LWDeck.h"
#include "LWDeckMetadataSchema.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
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

constexpr int kCardsPerImage = 500;
constexpr int kImageBytes = 250 * 1000;
constexpr int kRounds = 5;

std::shared_ptr<LWDeck> makeDeck(int cardCount)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> rating(1, 3);
    LWCardList cards;
    cards.reserve(cardCount);
    for (int i = 0; i < cardCount; ++i) {
        QString top = benchCardHtml(random, "question");
        if (i < cardCount / kCardsPerImage)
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

// The deck file as the application writes it, with its images.
bool writeDeckFile(int cardCount, const QString& path)
{
    LWFlashcardsDocument document;
    document.initWithLegacyDeck(makeDeck(cardCount));
    std::mt19937 random(5);
    QByteArray image(kImageBytes, Qt::Uninitialized);
    for (int i = 0; i < cardCount / kCardsPerImage; ++i) {
        for (char& c : image)
            c = char(random());
        document.addNewAttachmentWithData(image, QStringLiteral("image-%1.png").arg(i));
    }
    const bool saved = waitForSave(document, path);
    document.close();
    return saved;
}

// Bytes of the heap in use: small blocks and blocks mapped on their own.
size_t heapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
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

// `cp` and `sync` of one file into a new file: the least a save of that file does. The target is
// removed first, outside the timing, so that freeing its blocks is not counted.
double secondsToCopyAndSync(const QString& from, const QString& to)
{
    QFile::remove(to);
    bool ok = false;
    const double seconds = benchSecondsOf([&] {
        QFile in(from);
        QFile out(to);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return;
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
            if (out.write(buffer.constData(), n) != n)
                return;
        ok = out.flush() && ::fsync(out.handle()) == 0;
    });
    return ok ? seconds : -1;
}

// What any reader of the file must do: the entry's bytes, decompression, decoding.
bool readLeast(const QString& path, int cardCount)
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
    if (!bytes || !metadataSchema.parseNextObjectIn(bytes, cursor)
        || !settingsSchema.parseSettingsAsNextObjectIn(bytes, cursor))
        return false;
    const auto cards = cardsSchema.parseDelimited(RVSnappy::uncompressData(bytes, cursor));
    return cards && cards->size() == size_t(cardCount);
}

std::unique_ptr<LWFlashcardsDocument> openDocument(const QString& path, Error* error)
{
    auto document = std::make_unique<LWFlashcardsDocument>();
    document->setAutosavingDelay(std::chrono::hours(1));
    if (!document->initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), error)
        || !document->deck())
        return nullptr;
    return document;
}

// Rates the card, then saves; the seconds from the start of the save until the file holds the
// rating, or -1 when the save failed. The rating (and the deck's recount it causes) happens when the
// user rates, seconds before an autosave runs, so it is not part of the save's time.
double secondsToRateAndSave(
    LWFlashcardsDocument& document, const std::shared_ptr<LWStudyCard>& card, const QString& path)
{
    card->rate(1);
    document.didUpdateStudyStatsForMultipleCards_recordChange({ card });
    bool saved = false;
    const double seconds = benchSecondsOf([&] { saved = waitForSave(document, path); });
    return saved ? seconds : -1;
}

qint64 ratingsOf(const LWFlashcardsDocument& document, qsizetype index)
{
    const auto card = std::dynamic_pointer_cast<LWStudyCard>(document.deck()->cards().value(index));
    return card ? card->studyStats()->numberOfRatings() : -1;
}

void DocumentOpenAndSave(benchmark::State& state)
{
    const int cardCount = int(state.range(0));
    QTemporaryDir folder;
    const QString ours = folder.filePath(QStringLiteral("Ours.flashcards"));
    const QString foreign = folder.filePath(QStringLiteral("Foreign.flashcards"));
    const QString path = folder.filePath(QStringLiteral("Benchmark.flashcards"));
    const QString copy = folder.filePath(QStringLiteral("copy"));
    if (!writeDeckFile(cardCount, ours) || !rewriteWithOtherWriter(ours, foreign)) {
        state.SkipWithError("writing the deck files failed");
        return;
    }

    std::vector<double> openRatios, firstSaveRatios, saveRatios, openMs, firstSaveMs, saveMs, copyMs;
    qint64 bytesPerSave = 0;
    double bytesPerCard = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // The foreign file, copied into place: the copy is the first save's baseline.
            const double copyForeign = secondsToCopyAndSync(foreign, path);
            Error error;
            auto document = openDocument(path, &error);
            if (copyForeign < 0 || !document) {
                state.SkipWithError(qPrintable(QStringLiteral("opening failed: ") + error.toString()));
                return;
            }
            const qsizetype index = round + 1;
            const auto card = std::dynamic_pointer_cast<LWStudyCard>(document->deck()->cards().value(index));
            const qint64 ratings = card->studyStats()->numberOfRatings() + 2;
            const double firstSave = secondsToRateAndSave(*document, card, path);
            const qint64 written = bytesWrittenByProcess();
            const double save = secondsToRateAndSave(*document, card, path);
            bytesPerSave = bytesWrittenByProcess() - written;
            document->close();
            document.reset();
            const double copyOurs = secondsToCopyAndSync(path, copy);
            if (firstSave < 0 || save < 0 || copyOurs < 0) {
                state.SkipWithError("saving failed");
                return;
            }

            bool leastRead = false;
            const double openBase = benchSecondsOf([&] { leastRead = readLeast(path, cardCount); });
            const size_t heapBefore = heapBytesInUse();
            const double open = benchSecondsOf([&] { document = openDocument(path, &error); });
            if (!leastRead || !document || ratingsOf(*document, index) != ratings) {
                state.SkipWithError("the saved file does not hold the ratings");
                return;
            }
            bytesPerCard = double(heapBytesInUse() - heapBefore) / cardCount;
            document->close();

            openRatios.push_back(open / openBase);
            firstSaveRatios.push_back(firstSave / copyForeign);
            saveRatios.push_back(save / copyOurs);
            openMs.push_back(open * 1e3);
            firstSaveMs.push_back(firstSave * 1e3);
            saveMs.push_back(save * 1e3);
            copyMs.push_back(copyOurs * 1e3);
        }
    }
    const std::string size = "_" + std::to_string(cardCount / 1000) + "k";
    // The biggest deck's figures also go under the names without a size.
    for (const std::string& suffix :
        cardCount == 200000 ? std::vector<std::string> { size, "" } : std::vector { size }) {
        benchReportRounds("document_open_ratio" + suffix, openRatios);
        benchReportRounds("document_save_ratio" + suffix, saveRatios);
        benchReportRounds("document_first_save_ratio" + suffix, firstSaveRatios);
        benchReportMetric("document_save_bytes_written" + suffix, double(bytesPerSave));
        benchReportMetric("document_bytes_per_card" + suffix, bytesPerCard);
        benchReportMetric("document_file_mb" + suffix, double(QFileInfo(path).size()) / 1e6);
        benchReportRounds("document_open_ms" + suffix, openMs);
        benchReportRounds("document_first_save_ms" + suffix, firstSaveMs);
        benchReportRounds("document_save_ms" + suffix, saveMs);
        benchReportRounds("document_copy_ms" + suffix, copyMs);
    }
    if (cardCount == 200000)
        benchReportMetric("model_bytes_per_card", bytesPerCard);
}

} // namespace

BENCHMARK(DocumentOpenAndSave)->Arg(20000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
