#pragma once
// LWDotsProgressView: a row of small red dots that shows where a sequence of pages stands (the
// what's-new slides, the upgrade wizard). The width is cut into numberOfDots equal whole-pixel slots
// from the left; each slot holds a 5-pixel disc centred in it and in the view's height, except the
// selected one, a 7-pixel ring. What is left of the width stays empty at the right. An index outside
// the range selects nothing; no dots draw nothing.
//
// Main thread only.

#include <QList>
#include <QRectF>
#include <QWidget>

class LWDotsProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDotSize = 5;
    static constexpr double kSelectedDotSize = 7;

    explicit LWDotsProgressView(QWidget* parent = nullptr);

    qint64 numberOfDots() const { return m_numberOfDots; }
    void setNumberOfDots(qint64 count); // redraws
    qint64 selectedDotIndex() const { return m_selectedDotIndex; }
    void setSelectedDotIndex(qint64 index); // redraws

    // The dots' rectangles in Qt's (y-down) coordinates of a view of that size, in order; whole
    // numbers, rounded half away from zero on the y-up surface the layout is defined on.
    static QList<QRectF> dotRectsForSize(const QSizeF& size, qint64 numberOfDots, qint64 selectedDotIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_numberOfDots = 0;
    qint64 m_selectedDotIndex = 0;
};
