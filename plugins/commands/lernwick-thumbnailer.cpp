// lernwick-thumbnailer -s SIZE URI OUT: the freedesktop thumbnailer of deck files. Writes one PNG of
// the deck's cover with its progress, SIZE pixels wide and round(SIZE * 320 / 455) high, to OUT.
// Exits 0 when the PNG was written, 1 when the deck gave no thumbnail or OUT could not be written,
// and 2 for wrong arguments. File managers run it in a sandbox with no display and only the input
// (and the output's folder) visible: it uses the offscreen platform and reads only the deck's
// metadata and cover picture. It keeps its own time and memory bounds (kLWThumbnailerLimits, stated
// by --help).

#include "LWPluginCommandSupport.h"
#include "LWPluginRequests.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: lernwick-thumbnailer [--max-seconds N] [--max-memory-mb N] -s SIZE URI OUT\n");
    return 2;
}

int run(const QStringList& arguments);

} // namespace

int main(int argc, char** argv)
{
    // Never a display connection, whatever the session offers.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return LWRunBoundedCommand({ "lernwick-thumbnailer [--max-seconds N] [--max-memory-mb N] -s SIZE URI OUT",
                                    "Writes a PNG thumbnail of a deck file, SIZE pixels wide.", kLWThumbnailerLimits },
        run);
}

namespace {

int run(const QStringList& arguments)
{
    if (arguments.size() != 5 || arguments.at(1) != QLatin1String("-s"))
        return usage();
    bool sizeOK = false;
    const int size = arguments.at(2).toInt(&sizeOK);
    const std::optional<QString> input = LWLocalPathFromArgument(arguments.at(3));
    const QString output = arguments.at(4);
    if (!sizeOK || size < 1 || size > kLWMaximumThumbnailSide || !input || output.isEmpty())
        return usage();

    const std::unique_ptr<LWPluginInterface> plugin = LWLoadPluginOrComplain(
        QStringLiteral("QuickLookGenerator"), kQLGeneratorTypeID, kQLGeneratorCallbacksInterfaceID);
    if (!plugin)
        return 1;
    LWThumbnailRequest request;
    plugin->table<QLGeneratorInterfaceStruct>()->GenerateThumbnailForURL(plugin->interface(), &request,
        LWFileURLText(*input).constData(), kLWDeckContentType, nullptr, LWSize { double(size), double(size) });
    // The entry point answers 0 in any case; only a flushed picture is a thumbnail.
    if (!request.flushedImage) {
        LWCommandComplain(QStringLiteral("no thumbnail for %1").arg(*input));
        return 1;
    }
    QSaveFile file(output);
    QImageWriter writer(&file, "png");
    // Light compression: a few kilobytes more per cached thumbnail, written in a third of the time.
    writer.setQuality(70);
    if (!file.open(QIODevice::WriteOnly) || !writer.write(*request.flushedImage) || !file.commit()) {
        LWCommandComplain(QStringLiteral("cannot write %1").arg(output));
        return 1;
    }
    return 0;
}

} // namespace
