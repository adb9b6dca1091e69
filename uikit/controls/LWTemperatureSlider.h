#pragma once
// LWTemperatureSlider: a gauge that shows a temperature in percent as a knob on a scale. The scale
// starts at x = 9; the knob's left edge is at round(percent / 100 × (scale width − 9)); both are
// centred vertically. The images are the named images "TemperatureSliderBackground" and
// "TemperatureSliderKnob" (SVG, sharp at every scale); without them nothing is drawn. It takes no
// input; screen readers read "<percent> %". Main thread only.

#include <QPixmap>
#include <QWidget>
#include <optional>

class LWTemperatureSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double temperatureInPercent READ temperatureInPercent WRITE setTemperatureInPercent)
public:
    static constexpr int kBackgroundX = 9;

    explicit LWTemperatureSlider(QWidget* parent = nullptr);

    double temperatureInPercent() const { return m_temperatureInPercent; }
    void setTemperatureInPercent(double percent); // redraws

    static int knobX(double percent, double backgroundWidth);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_temperatureInPercent = 100;
};
