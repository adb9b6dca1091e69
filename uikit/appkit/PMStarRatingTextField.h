#pragma once
// PMStarRatingTextField: five stars, "★" for each point of the rating and "☆" for the rest, that
// light up under the moving pointer. Each star is kStarWidth pixels wide; the pointer at x gives the
// rating ceil(x / kStarWidth), at most 5; a pointer left of the field (negative x) gives 0.
//
// Keyboard: the field takes focus; Left/Right (or Down/Up) step the rating, Home and End give 0 and
// 5, the digits 0 to 5 set it. Screen readers get the name "Rating" and the rating as its value
// ("3 of 5 stars"). Main thread only.

#include <QLabel>

class PMStarRatingTextField : public QLabel {
    Q_OBJECT
    Q_PROPERTY(quint64 rating READ rating WRITE setRating NOTIFY ratingChanged)
public:
    static constexpr quint64 kMaximumRating = 5;
    static constexpr double kStarWidth = 14;
    static constexpr int kFontPixelSize = 14;

    explicit PMStarRatingTextField(QWidget* parent = nullptr);

    quint64 rating() const { return m_rating; }
    // Does nothing for the current value; otherwise the rating becomes min(value, 5).
    void setRating(quint64 rating);

    static QString textForRating(quint64 rating);
    static quint64 ratingForPointerX(double x);

signals:
    void ratingChanged(quint64 rating);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    quint64 m_rating = 0;
};
