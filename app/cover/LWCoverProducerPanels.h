#pragma once
// The developer tools' front ends for the cover icon and style sheet producers: each asks for a
// place (a panel over the given window), runs its producer there and shows the result in the file
// manager. Cancelling writes nothing. The hidden debug menu calls them.
//
// The style sheet is made from the icon files the program carries (":/web/cards/cover/", the ones
// the build wrote with LWIconProducer); missing ones are shown in one alert that lists them all
// ("Icon: ...\nExpected size: ..." each), with a beep, and then nothing is written.
//
// Main thread only.

#include "LWCoverStylesheetProducer.h"

#include <functional>

class QWidget;
struct AlertContent;

class LWCoverProducerPanels {
public:
    LWCoverProducerPanels() = delete;

    // Folder panel, then the icon files, then the folder is opened.
    static void produceIcons(QWidget* window);
    // Save panel, then the style sheet, then its folder is opened.
    static void produceCoverStylesheet(QWidget* window);
    // The style sheet at `path` from the icons of `imageSizes`; false when an icon is missing, and
    // then `presentAlert` gets one alert naming every missing icon.
    static bool produceCoverStylesheetAt(const QString& path, const LWCoverStylesheetProducer::ImageSizeLookup& imageSizes,
        const std::function<void(const AlertContent&)>& presentAlert);

    // Sizes of the icon images the program carries, by image name ("LeafCoverIconTemplate_1x").
    static LWCoverStylesheetProducer::ImageSizeLookup bundledIconImageSizes();
};
