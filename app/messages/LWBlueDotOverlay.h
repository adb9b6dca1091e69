#pragma once
// LWBlueDotOverlay: the guided tour's dot on screen. It is a child of the target window laid over all
// of it that lets every mouse event through (a separate window placed over another is not possible
// on Wayland), so it follows the window's resizes by itself; the dot is clipped at the window's edge.
// It runs the script's entries as animations over the LWBlueDot progress functions, converting the
// script's y-up dot-window coordinates (window + 50) into its own. The burst plays the "Plop
// sound", loaded and played silently when the overlay is made so that it is ready in time. The dot is
// the image "BlueDot" over its soft grey ground shadow.
//
// Main thread only; owned by its window, closed (deleted) by the script.

#include "LWAddDeckDotScript.h"
#include "Sound.h"

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>
#include <optional>

class LWBlueDotOverlay : public QWidget, public LWBlueDotRunner {
    Q_OBJECT
public:
    static constexpr QSize kDotViewSize { 30, 60 };

    LWBlueDotOverlay(QWidget* window, LWAddDeckDotScript& script, const QPointF& startPoint);

    void start(const LWBlueDot::Entry& entry, int token) override;
    void stop() override;
    void close() override;

    double elevation() const { return m_elevation; }
    QPointF dotOrigin() const { return m_origin; }
    // The dot, the named image "BlueDot" (none when the application has no such image).
    const std::optional<QPixmap>& dotImage() const { return m_dotImage; }
    // The burst's sound (nullptr when the application has none).
    Sound* plopSound() const { return m_plop.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(double p);

    LWAddDeckDotScript& m_script;
    QPointer<QVariantAnimation> m_animation;
    LWBlueDot::Entry m_entry;
    int m_token = 0;
    QPointF m_origin; // dot view origin, y-up dot-window coordinates
    QPointF m_startPoint;
    QRectF m_startFrame;
    QRectF m_frame;
    double m_elevation = 0;
    bool m_hideShadow = false;
    std::optional<QPixmap> m_dotImage; // at the pixel ratio it was last drawn at
    std::unique_ptr<Sound> m_plop;
    bool m_plopped = false; // this burst has played its sound
};
