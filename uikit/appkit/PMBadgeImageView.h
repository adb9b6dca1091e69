#pragma once
// PMBadgeImageView: an image view that shows the red unread-count badge (PMMessageBadge) made for its
// bounds. A count below 1 shows no image. The badge is made when the count is set, for the view's
// size at that moment. Main thread only.

#include "PMMessageBadge.h"

#include <QLabel>
#include <optional>

class PMBadgeImageView : public QLabel {
    Q_OBJECT
    Q_PROPERTY(qint64 badgeValue READ badgeValue WRITE setBadgeValue)
public:
    explicit PMBadgeImageView(QWidget* parent = nullptr);

    qint64 badgeValue() const { return m_badgeValue; }
    void setBadgeValue(qint64 value);
    // The badge shown, or nothing for a count below 1.
    const std::optional<PMMessageBadge>& badge() const { return m_badge; }

private:
    qint64 m_badgeValue = 0;
    std::optional<PMMessageBadge> m_badge;
};
