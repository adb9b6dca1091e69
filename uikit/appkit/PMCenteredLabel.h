#pragma once
// PMCenteredLabel: a one-line label whose text sits centred horizontally and vertically in the
// label; a text too long for it is cut with an ellipsis at its end. The text's origin is
// (round((W − w) / 2), round((H − h) / 2)), halves away from zero. Main thread only.

#include <QLabel>

class PMCenteredLabel : public QLabel {
    Q_OBJECT
public:
    explicit PMCenteredLabel(QWidget* parent = nullptr);
    explicit PMCenteredLabel(const QString& text, QWidget* parent = nullptr);

    static QRect centeredTextRect(const QSize& frame, const QSize& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};
