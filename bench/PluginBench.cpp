// The document plug-ins on a big deck, against the least any reader of the same file must do.
//
// One deck of 100,000 study cards (top and bottom about 150 bytes of HTML each, half of them rated)
// with 50 MB of images (fifty attachments of 1 MB) and a custom cover picture, written as the
// application writes decks. Each round measures, through the plug-ins' C entry points as the
// commands call them:
//   thumbnail_ratio = (a 256-pixel thumbnail: the metadata record, the cover picture, the drawing
//                      and the PNG, as lernwick-thumbnailer makes it)
//                     / (reading the metadata record's entry and the cover picture's entry from the
//                        zip archive, nothing else)
//   extract_ratio   = (the search attributes: the text of every card, the counts, as lernwick-extract
//                      gets them)
//                     / (opening the deck with the model: LWFlashcardsDocument until its deck is ready)
// Each figure is the median of kRounds rounds, the ratio taken within each round. After the rounds
// both commands run once as processes on the same deck: thumbnail_peak_rss_mb and
// extract_peak_rss_mb are their peak resident sizes.
#include "BenchCardText.h"
#include "BenchMetrics.h"
#include "LWFlashcardsDocument.h"
#include "LWPluginLoader.h"
#include "LWPluginRequests.h"
#include "LWStudyCard.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "LWZipReadArchive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kCards = 100000;
constexpr int kImages = 50;
constexpr int kImageBytes = 1000 * 1000;
constexpr int kRounds = 7;
const QString kCoverName = QStringLiteral("cover.png");

struct UnblockingDelegate : LWZipBackedBinaryDocumentPersistenceDelegate {
    void isReadyToUnblockUserInteractionNow() override { }
};

QByteArray coverPicture()
{
    QImage image(455, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 455, 320);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeBigDeck(const QString& path)
{
    std::mt19937 random(17);
    std::uniform_int_distribution<int> rating(1, 3);
    LWCardList cards;
    cards.reserve(kCards);
    for (int i = 0; i < kCards; ++i) {
        QString top = benchCardHtml(random, "question");
        if (i < kImages)
            top += QStringLiteral("<img src=\"card-attachment://image-%1.jpg\">").arg(i);
        auto card = LWStudyCard::studyCardWithTop(top, benchCardHtml(random, "answer"), 0);
        if (i % 2 == 0)
            for (int r = 0; r < 10; ++r)
                card->rate(rating(random));
        cards.append(card);
    }
    auto deck = std::make_shared<LWDeck>();
    deck->setCards(std::move(cards));
    auto style = LWCoverStyle::defaultStyle();
    style->setCustomImageName(kCoverName);
    deck->setCoverStyle(style);
    deck->finishInitialization();

    LWZipBackedBinaryDocumentPersistence storage;
    QByteArray image(kImageBytes, Qt::Uninitialized);
    for (int i = 0; i < kImages; ++i) {
        for (char& c : image)
            c = char(random());
        storage.addNewAttachmentWithData(image, QStringLiteral("image-%1.jpg").arg(i));
    }
    storage.addNewAttachmentWithData(coverPicture(), kCoverName);
    UnblockingDelegate delegate;
    LWCUserDocumentSettings settings;
    const bool ok = storage.writeDeck(deck, &settings, QUrl::fromLocalFile(path),
        LWFlashcardsDocument::flashcardsDocumentUTI(), std::nullopt, &delegate, nullptr);
    storage.closeAndRemoveCachedFile();
    return ok;
}

// The least a thumbnailer reads: the entry holding the metadata record, and the cover picture.
bool readMetadataAndCoverEntries(const QString& path)
{
    const std::shared_ptr<LWZipReadArchive> archive = LWZipReadArchive::open(path);
    if (!archive)
        return false;
    bool found = false;
    for (const LWZipEntryInfo& entry : archive->entries()) {
        if (entry.name == QLatin1String("All cards.lwick")
            || entry.name == QStringLiteral("Data/Files/") + kCoverName) {
            const std::optional<QByteArray> contents = archive->contentsOfEntry(entry);
            benchmark::DoNotOptimize(contents);
            found = contents.has_value();
        }
    }
    return found;
}

// The peak resident size of a run of the program, in MB; -1 when it failed. The child's own peak
// (VmHWM of its memory after exec) is read when it stops at its exit under ptrace: its resource
// usage would report the peak of this big process, which it inherits across fork and exec.
double peakResidentMegabytesOfRun(const QString& program, const QStringList& arguments)
{
    QList<QByteArray> bytes { QFile::encodeName(program) };
    for (const QString& argument : arguments)
        bytes.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    int status = 0;
    double peak = -1;
    // Stopped at the exec: from here on, stop again at the exit.
    if (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
            if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
                QFile statusFile(QStringLiteral("/proc/%1/status").arg(pid));
                if (statusFile.open(QIODevice::ReadOnly)) {
                    for (const QByteArray& line : statusFile.readAll().split('\n'))
                        if (line.startsWith("VmHWM:"))
                            peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
                }
                ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            } else {
                // Pass other signals on.
                ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(intptr_t(WSTOPSIG(status))));
            }
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return peak;
}

void PluginThumbnailAndExtract(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString deck = folder.filePath(QStringLiteral("Big.flashcards"));
    if (!writeBigDeck(deck)) {
        state.SkipWithError("could not write the deck");
        return;
    }
    const QByteArray url = QUrl::fromLocalFile(deck).toEncoded();
    const char* const type = "application/x-lernwick-flashcards";
    Error error;
    const auto generator = LWPluginInterface::load(LWPluginManifestPath(QStringLiteral("QuickLookGenerator")),
        kQLGeneratorTypeID, kQLGeneratorCallbacksInterfaceID, &error);
    const auto importer = LWPluginInterface::load(
        LWPluginManifestPath(QStringLiteral("SpotlightImporter")), kMDImporterTypeID, kMDImporterInterfaceID, &error);
    if (!generator || !importer) {
        state.SkipWithError(error.toString().toStdString().c_str());
        return;
    }
    std::vector<double> thumbnailRatios;
    std::vector<double> extractRatios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            bool ok = true;
            const double baseline = benchSecondsOf([&] { ok = readMetadataAndCoverEntries(deck) && ok; });
            const double thumbnail = benchSecondsOf([&] {
                LWThumbnailRequest request;
                generator->table<QLGeneratorInterfaceStruct>()->GenerateThumbnailForURL(
                    generator->interface(), &request, url.constData(), type, nullptr, LWSize { 256, 256 });
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                // As lernwick-thumbnailer writes it.
                ok = request.flushedImage && request.flushedImage->save(&buffer, "PNG", 70) && ok;
            });
            const double open = benchSecondsOf([&] {
                LWFlashcardsDocument document;
                ok = document.initWithContentsOfURL(deck, LWFlashcardsDocument::flashcardsDocumentUTI())
                    && document.deck() && ok;
                document.close();
            });
            const double extract = benchSecondsOf([&] {
                LWAttributes attributes;
                ok = importer->table<MDImporterInterfaceStruct>()->ImporterImportData(
                         importer->interface(), &attributes, type, deck.toUtf8().constData())
                    && attributes.values.value(QStringLiteral("com_lernwick_cards")).toLongLong() == kCards && ok;
            });
            if (!ok) {
                state.SkipWithError("a plug-in failed on the deck");
                return;
            }
            thumbnailRatios.push_back(thumbnail / baseline);
            extractRatios.push_back(extract / open);
        }
    }
    benchReportRounds("thumbnail_ratio", thumbnailRatios);
    benchReportRounds("extract_ratio", extractRatios);
    const QDir programs(QCoreApplication::applicationDirPath());
    benchReportMetric("thumbnail_peak_rss_mb",
        peakResidentMegabytesOfRun(programs.filePath(QStringLiteral("lernwick-thumbnailer")),
            { QStringLiteral("-s"), QStringLiteral("256"), QString::fromUtf8(url),
                folder.filePath(QStringLiteral("t.png")) }));
    benchReportMetric("extract_peak_rss_mb",
        peakResidentMegabytesOfRun(programs.filePath(QStringLiteral("lernwick-extract")), { deck }));
}

} // namespace

BENCHMARK(PluginThumbnailAndExtract)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
