// lw_make_desktop_icons FOLDER: writes the desktop's pictures of Lernwick at the usual icon sizes:
// "<n>/lernwick.png" (the program: a cover in the default colours with the Lernwick icon) and
// "<n>/application-x-lernwick-flashcards.png" (deck files: a white cover with the same icon), each
// the cover drawing of the model centred on a transparent square of n pixels. The build installs
// them into the hicolor icon theme.

#include "LWCoverDrawing.h"
#include "LWCoverStyle.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

QImage iconOfSize(const std::shared_ptr<const LWCoverStyle>& style, int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const std::optional<QImage> cover = LWCoverDrawing(style, 0, {}).makeThumbnailImageOfSize(size);
    if (cover) {
        QPainter painter(&icon);
        painter.drawImage(QPointF(0, (size - cover->height()) / 2.0), *cover);
    }
    return icon;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lw_make_desktop_icons FOLDER\n");
        return 2;
    }
    auto program = LWCoverStyle::defaultStyle();
    program->setIconName(LWCoverStyle::welcomeDeckCoverIconName());
    auto deckFile = LWCoverStyle::defaultStyle();
    deckFile->setIconName(LWCoverStyle::welcomeDeckCoverIconName());
    deckFile->setStartHexColor(QStringLiteral("#FFFFFF"));
    deckFile->setEndHexColor(QStringLiteral("#EEEEEE"));
    bool ok = true;
    for (const int size : { 16, 32, 48, 64, 128, 256, 512 }) {
        const QDir folder(QDir(QString::fromLocal8Bit(argv[1])).filePath(QString::number(size)));
        ok = QDir().mkpath(folder.path()) && ok;
        ok = iconOfSize(program, size).save(folder.filePath(QStringLiteral("lernwick.png")), "PNG") && ok;
        ok = iconOfSize(deckFile, size)
                 .save(folder.filePath(QStringLiteral("application-x-lernwick-flashcards.png")), "PNG")
            && ok;
    }
    return ok ? 0 : 1;
}
