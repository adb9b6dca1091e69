#pragma once
// Views of a deck's standing:
//
//   LWCircularDeckStatusView  a ring chart: a grey disc, a green slice (the learned share) from
//                             twelve o'clock counter-clockwise, a red slice (the share still to
//                             learn) after it, a "B9B9B9" centre disc of half the radius and an
//                             optional "67%" label; pale when both shares are 0
//   LWCircularProgressView    a full disc in a colour (its percentage only asks for a redraw)
//
// Geometry: centre C = (round(width / 2), round(height / 2)), radius R = min(C.x, C.y). Angles in
// degrees counter-clockwise from three o'clock, as Qt's pie angles run. Setting the percentage
// label redraws (it would otherwise show a stale value). Main thread only.

#include <QColor>
#include <QSizeF>
#include <QFont>
#include <QWidget>
#include <optional>

class LWCircularDeckStatusView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Width: the green share in percent; height: the red share in percent.
    QSizeF progress() const { return m_progress; }
    void setProgress(const QSizeF& progress);
    double overallPercentage() const { return m_overallPercentage; }
    void setOverallPercentage(double percentage);

    // "67%" for 66.6 (rounded half away from zero); nothing at 0 and below.
    static std::optional<QString> labelText(double overallPercentage);
    // The label's font for a circle of `radius`: 0.6 of the radius high, made smaller where the text
    // would be wider than the circle's grey middle.
    static QFont labelFont(QFont font, const QString& label, double radius);
    struct Angles {
        double greenEnd; // 90 + round(green share of 360)
        double redEnd; // greenEnd + red share of 360
    };
    static Angles anglesFor(const QSizeF& progress);

    QSize sizeHint() const override { return { 32, 32 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF m_progress;
    double m_overallPercentage = 0;
};

class LWCircularProgressView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    const std::optional<QColor>& pieColor() const { return m_pieColor; }
    void setPieColor(std::optional<QColor> color);
    double progessUpToOneHundredPercent() const { return m_progress; }
    void setProgessUpToOneHundredPercent(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_pieColor;
    double m_progress = 0;
};
