// lw_make_cover_resources: writes the card page's cover icons and the cover style sheet that names
// them, from the cover vocabulary and the icon templates, at build time, with the developer tools
// that make them (LWIconProducer, LWCoverStylesheetProducer).
//
// Usage: lw_make_cover_resources <output folder> <icon name>...
// Writes "<image name>_1x.png" and "_2x.png" for each cover icon and "cover.css". The icon names are
// those the build expects to find; the tool fails when they are not the vocabulary's.

#include "LWCoverStylesheetProducer.h"
#include "LWIconProducer.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // Icons are rendered, which needs a GUI application but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lw_make_cover_resources <output folder> <icon name>...\n");
        return 2;
    }
    QStringList expected;
    for (int index = 2; index < argc; ++index)
        expected << QString::fromLocal8Bit(argv[index]);
    if (expected != LWIconProducer::iconNames()) {
        std::fprintf(stderr, "lw_make_cover_resources: the build expects other icons than %s\n",
            qPrintable(LWIconProducer::iconNames().join(QLatin1Char(' '))));
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "lw_make_cover_resources: cannot make %s\n", argv[1]);
        return 1;
    }
    const QStringList icons = LWIconProducer()._produceIconsSaveInFolder(folder);
    bool missing = icons.size() != 2 * LWIconProducer::iconNames().size();
    const LWCoverStylesheetProducer stylesheet(LWCoverStylesheetProducer::imagesInFolder(folder),
        [&missing](const QString& message, const QString& information) {
            std::fprintf(stderr, "lw_make_cover_resources: %s %s\n", qPrintable(message), qPrintable(information));
            missing = true;
        });
    if (!stylesheet._produceStylesheetSaveAsFile(QDir(folder).filePath(QStringLiteral("cover.css"))) || missing)
        return 1;
    return 0;
}
