#pragma once
// PMDPBackgroundBox: the backdrop of the first-launch window's slides. It draws one picture, the
// library's own "SlideBackground" unless another was set, unscaled with its lower left corner at the
// box's lower left, replacing what was below (no blending); nothing else. The picture is loaded on
// first drawing, drawn from its SVG for the screen's pixel ratio so it stays sharp at every scale; a
// missing picture leaves the box without one. As the picture is light in every theme, text on the
// slides inside the box is dark.
//
// Main thread only.

#include <QImage>
#include <QWidget>

class PMDPBackgroundBox : public QWidget {
    Q_OBJECT
public:
    explicit PMDPBackgroundBox(QWidget* parent = nullptr);

    QImage backgroundImage() const { return m_backgroundImage; }
    // A picture of the caller's; an empty one lets the box load "SlideBackground" again.
    void setBackgroundImage(const QImage& image);

    // "SlideBackground" drawn for that pixel ratio (its size in points stays 560 × 360); empty when
    // the resource is missing.
    static QImage slideBackground(qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_backgroundImage;
    bool m_isOwnPicture = false; // set by the caller, not loaded here
};
