#pragma once
// LWCoverStylesheetProducer: a developer tool that writes the cover part of the card page's style
// sheet from the cover vocabulary (LWCoverStyle), so that colours and icons are defined in one
// place: one gradient class ".color-<start>" per colour pair (end colour at the top, start colour at
// the bottom, as on the native cover), one rule ".cover.icon-<name>:after" per icon naming the
// icon's file "<image name>_1x.png" with its size, and, in a block for high-density screens, the
// same rules naming "<image name>_2x.png" (the files of LWIconProducer).
//
// Icon sizes come from an image-size look-up by image name ("LeafCoverIconTemplate_1x"; see
// imagesInFolder). When an icon image is missing, the producer reports "Cover icon with correct size
// not found." with "Icon: <image name>\nExpected size: <240 or 480>" to its reporter (the
// application shows it as an alert and beeps; the default logs it) and writes nothing. The file is
// replaced atomically in UTF-8; write errors are not reported (developer-only output). Numbers are
// written with the C locale.
//
// No widgets: safe on any thread, given a reporter that is.

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class LWCoverStylesheetProducer {
public:
    // The pixel size of the image of that name, or nothing when there is none.
    using ImageSizeLookup = std::function<std::optional<QSize>(const QString& imageName)>;
    // Told about a missing icon image: the message and the informative text.
    using MissingIconReporter = std::function<void(const QString& messageText, const QString& informativeText)>;

    explicit LWCoverStylesheetProducer(ImageSizeLookup imageSize, MissingIconReporter reportMissingIcon = {});

    // Sizes of the "<name>.png" files in the folder (read from their headers).
    static ImageSizeLookup imagesInFolder(const QString& folderPath);

    // The whole style sheet; nothing (reported) when an icon image is missing.
    std::optional<QString> stylesheetText() const;
    // Writes stylesheetText() to the path; false (nothing written) when an icon image is missing.
    bool _produceStylesheetSaveAsFile(const QString& path) const;
    // Appends the rule of one icon; false (reported, nothing appended) when its image is missing.
    bool _appendIcon(const QString& iconName, bool isRetina, QString& text) const;
    // Appends the gradient rule of one [start, end] colour pair.
    static void _appendColors(const QStringList& colors, QString& text);

private:
    ImageSizeLookup m_imageSize;
    MissingIconReporter m_reportMissingIcon;
};
