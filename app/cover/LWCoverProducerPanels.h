#pragma once
// The developer tools' front ends for the cover icon and style sheet producers: each asks for a
// place (a panel over the given window), runs its producer there and shows the result in the file
// manager. Cancelling writes nothing. The hidden debug menu calls them.
//
// The style sheet is made from the icon files the program carries (":/web/cards/cover/", the ones
// the build wrote with LWIconProducer); a missing one is shown as an alert with a beep, and then
// nothing is written.
//
// Main thread only.

#include "LWCoverStylesheetProducer.h"

class QWidget;

class LWCoverProducerPanels {
public:
    LWCoverProducerPanels() = delete;

    // Folder panel, then the icon files, then the folder is opened.
    static void produceIcons(QWidget* window);
    // Save panel, then the style sheet, then its folder is opened.
    static void produceCoverStylesheet(QWidget* window);

    // Sizes of the icon images the program carries, by image name ("LeafCoverIconTemplate_1x").
    static LWCoverStylesheetProducer::ImageSizeLookup bundledIconImageSizes();
};
