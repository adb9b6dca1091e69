// lernwick-preview IN.flashcards OUT.pdf: the preview of a deck as a PDF of 455 by 320 point pages:
// the cover, the cards up to the hundredth study card, and a page telling how many were left out.
// The pages are rendered offscreen by the web engine with no script, no file access and no network.
// Exits 0 when the PDF was written, 1 when nothing was rendered (the file could not be read, or the
// rendering failed or took too long, or a bound was reached), 2 for wrong arguments. It keeps its own
// time and memory bounds (kLWPreviewLimits, stated by --help).

#include "LWPluginCommandSupport.h"
#include "LWPluginRequests.h"
#include "LWPreviewPDFRenderer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace {

int run(const QStringList& arguments);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LWRegisterPreviewSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    return LWRunBoundedCommand({ "lernwick-preview [--max-seconds N] [--max-memory-mb N] IN.flashcards OUT.pdf",
                                    "Writes a PDF preview of a deck file.", kLWPreviewLimits },
        run);
}

namespace {

int run(const QStringList& arguments)
{
    const std::optional<QString> input
        = arguments.size() == 3 ? LWLocalPathFromArgument(arguments.at(1)) : std::nullopt;
    if (!input || arguments.at(2).isEmpty()) {
        std::fprintf(stderr, "usage: lernwick-preview IN.flashcards OUT.pdf\n");
        return 2;
    }
    if (!QFileInfo(*input).isFile()) {
        LWCommandComplain(QStringLiteral("no such file: %1").arg(*input));
        return 1;
    }
    const std::unique_ptr<LWPluginInterface> plugin = LWLoadPluginOrComplain(
        QStringLiteral("QuickLookGenerator"), kQLGeneratorTypeID, kQLGeneratorCallbacksInterfaceID);
    if (!plugin)
        return 1;
    LWPreviewPDFRenderer renderer(QFileInfo(arguments.at(2)).absoluteFilePath());
    LWPreviewRequest request;
    request.renderer = &renderer;
    plugin->table<QLGeneratorInterfaceStruct>()->GeneratePreviewForURL(
        plugin->interface(), &request, LWFileURLText(*input).constData(), kLWDeckContentType, nullptr);
    if (!request.flushed || !request.rendered) {
        LWCommandComplain(renderer.errorText().isEmpty() ? QStringLiteral("nothing rendered for %1").arg(*input)
                                                         : renderer.errorText());
        return 1;
    }
    return 0;
}

} // namespace
