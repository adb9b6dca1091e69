/*
 * Steps, converts and bounds a deck window's zoom factor, with no state kept between calls.
 */
#include "LWDeckWindowZoom.h"

#include "LWCUserDocumentSettings.h"

#include <algorithm>
#include <cmath>

void LWDeckWindowZoom::registerDefaultSetting()
{
    LWCUserDocumentSettings::registerDefaultSettings({ { kZoomLevelSettingKey, kDefaultZoomLevelSetting } });
}

double LWDeckWindowZoom::zoomedIn(double zoomLevel)
{
    // Near the top the step is cut short: 1.97 would reach 2.02 and gives 2.0 instead.
    return zoomLevel + kZoomStep < kMaximumZoomLevel ? zoomLevel + kZoomStep : kMaximumZoomLevel;
}

double LWDeckWindowZoom::zoomedOut(double zoomLevel)
{
    return zoomLevel - kZoomStep > kMinimumZoomLevel ? zoomLevel - kZoomStep : kMinimumZoomLevel;
}

std::optional<double> LWDeckWindowZoom::zoomLevelForCustomSizeTag(int tag)
{
    if (tag < kMinimumCustomSizeTag || tag > kMaximumCustomSizeTag)
        return std::nullopt;
    return tag / 100.0;
}

qint64 LWDeckWindowZoom::customSizeTagForZoomLevel(double zoomLevel)
{
    return std::llround(zoomLevel * 100);
}

qint64 LWDeckWindowZoom::settingForZoomLevel(double zoomLevel)
{
    return std::llround(zoomLevel * 10000);
}

double LWDeckWindowZoom::zoomLevelForSetting(qint64 setting)
{
    // A stored 12500 gives 1.25, the reverse of settingForZoomLevel; 30000 would be 3.0 and comes
    // back as 2.0, and 0 comes back as 0.5.
    return std::clamp(setting / 10000.0, kMinimumZoomLevel, kMaximumZoomLevel);
}
