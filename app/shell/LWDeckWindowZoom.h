#pragma once
// LWDeckWindowZoom: the zoom factor of a deck window (1.0 = 100 %, from 0.5 to 2.0) and its form in
// the document's settings: the integer setting LWZoomLevel, the factor times 10000 rounded half
// away from zero, whose registered default is the number 10000.0 (so 100 % is never stored).
//
// Pure; any thread.

#include <QString>
#include <QtGlobal>
#include <optional>

class LWDeckWindowZoom {
public:
    static inline const QString kZoomLevelSettingKey = QStringLiteral("LWZoomLevel");
    static constexpr double kDefaultZoomLevelSetting = 10000.0;
    static constexpr double kMinimumZoomLevel = 0.5;
    static constexpr double kMaximumZoomLevel = 2.0;
    static constexpr double kZoomStep = 0.05;
    // The tags of the custom-size menu items are percentages in this range.
    static constexpr int kMinimumCustomSizeTag = 50;
    static constexpr int kMaximumCustomSizeTag = 200;

    // Registers the default of LWZoomLevel with the per-document settings (once is enough; again
    // does no harm).
    static void registerDefaultSetting();

    static double zoomedIn(double zoomLevel); // + step, at most the maximum
    static double zoomedOut(double zoomLevel); // − step, at least the minimum
    // tag / 100 for a tag in 50 ... 200; nothing for any other tag.
    static std::optional<double> zoomLevelForCustomSizeTag(int tag);
    // The percentage a custom-size item is checked at: zoom × 100 rounded half away from zero.
    static qint64 customSizeTagForZoomLevel(double zoomLevel);

    static qint64 settingForZoomLevel(double zoomLevel);
    // Setting / 10000, kept within 0.5 ... 2.0: a damaged or foreign file cannot make the cards
    // vanish or explode.
    static double zoomLevelForSetting(qint64 setting);
};
