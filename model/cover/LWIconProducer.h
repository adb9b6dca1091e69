#pragma once
// LWIconProducer: a developer tool that renders every cover icon (the fourteen of
// LWCoverStyle::allIconNames() and the welcome deck's icon) pressed into the surface, with the inner
// shadow of the cover drawing, into PNG files at two sizes: "<image name>_1x.png" 240 pixels wide
// and "<image name>_2x.png" 480 wide, each as high as the icon's proportion makes it. The card
// page's cover icons are these files (the build writes them with the page's cover style sheet, see
// LWCoverStylesheetProducer), so the page, thumbnails and exported covers draw the same templates.
//
// The images come from an image look-up (by default the compiled-in templates, rendered at the
// width asked for, so large files stay sharp). A missing image is logged ("Icon not found in bundle:
// %@") and gets no file; write errors are not reported (developer-only output).
//
// No widgets: safe on any thread; the folder panel of the debug menu is the application's.

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class LWIconProducer {
public:
    static constexpr int kNormalWidth = 240;

    // The image of that name at (about) that width, or nothing.
    using ImageLookup = std::function<std::optional<QImage>(const QString& imageName, int width)>;

    // An empty look-up uses the compiled-in templates (LWCoverStyle::templateImageNamed).
    explicit LWIconProducer(ImageLookup lookup = {});

    // allIconNames() followed by the welcome deck's icon name: fifteen names.
    static QStringList iconNames();

    // Writes the two files of each icon into the folder; answers the paths of the images it made
    // (whether or not writing them worked).
    QStringList _produceIconsSaveInFolder(const QString& folderPath) const;
    // The icon of that image name `width` pixels wide, drawn with the inner shadow into the whole
    // image; nothing (logged) when the look-up has no such image.
    std::optional<QImage> _produceIcon(const QString& imageName, int width) const;

private:
    ImageLookup m_lookup;
};
