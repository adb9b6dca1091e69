/*
 * Renders the badge's icon into the label's pixmap at the view's device pixel ratio; after a
 * resize the old picture stays until setBadgeValue runs again.
 */
#include "PMBadgeImageView.h"

PMBadgeImageView::PMBadgeImageView(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void PMBadgeImageView::setBadgeValue(qint64 value)
{
    m_badgeValue = value;
    if (value < 1) {
        m_badge.reset();
        clear();
        return;
    }
    m_badge = PMMessageBadge::makeBadgeInRect(QRectF(rect()), value);
    setPixmap(m_badge->icon().pixmap(m_badge->size().toSize(), devicePixelRatioF()));
}
