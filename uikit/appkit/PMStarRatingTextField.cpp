/*
 * Shows a rating as a row of star characters and lets the pointer or the keyboard change it. Both
 * kinds of input end in setRating(), which limits the value, then updates the text and the spoken
 * description and emits ratingChanged.
 */
#include "PMStarRatingTextField.h"

#include "PMViewAdditions.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

PMStarRatingTextField::PMStarRatingTextField(QWidget* parent)
    : QLabel(parent)
{
    QFont starFont = font();
    starFont.setPixelSize(kFontPixelSize);
    setFont(starFont);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    // Without tracking, moves would arrive only while a button is held; here hovering is enough to
    // set the rating.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Rating"));
    setText(textForRating(0));
    setAccessibleDescription(tr("%1 of %2 stars").arg(0).arg(kMaximumRating));
}

void PMStarRatingTextField::setRating(quint64 rating)
{
    if (rating == m_rating)
        return;
    m_rating = std::min(rating, kMaximumRating);
    setText(textForRating(m_rating));
    setAccessibleDescription(tr("%1 of %2 stars").arg(m_rating).arg(kMaximumRating));
    emit ratingChanged(m_rating);
}

QString PMStarRatingTextField::textForRating(quint64 rating)
{
    QString text;
    for (quint64 i = 0; i < kMaximumRating; ++i)
        text += i < rating ? QChar(0x2605) : QChar(0x2606);
    return text;
}

// Rounds up, so touching any part of a star counts it: 0.2 star widths give 1 and 1.5 give 2. The
// upper limit is applied before the conversion, since a double too large for the integer type has
// no defined result.
quint64 PMStarRatingTextField::ratingForPointerX(double x)
{
    // Left of the field counts as no star (a negative quotient must not wrap into a huge rating).
    if (!(x > 0))
        return 0;
    const double stars = std::ceil(x / kStarWidth);
    return stars >= double(kMaximumRating) ? kMaximumRating : quint64(stars);
}

void PMStarRatingTextField::mouseMoveEvent(QMouseEvent* event)
{
    setRating(ratingForPointerX(pmLocalPointForEvent(this, *event).x()));
    QLabel::mouseMoveEvent(event);
}

void PMStarRatingTextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        // The rating is unsigned: 0 - 1 would wrap to a huge number, which setRating() would turn
        // into the maximum.
        setRating(m_rating == 0 ? 0 : m_rating - 1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Up:
        setRating(m_rating + 1);
        return;
    case Qt::Key_Home:
        setRating(0);
        return;
    case Qt::Key_End:
        setRating(kMaximumRating);
        return;
    default:
        if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_5) {
            setRating(quint64(event->key() - Qt::Key_0));
            return;
        }
    }
    // Keys not handled above go to the base class, so the parent can still receive them.
    QLabel::keyPressEvent(event);
}
