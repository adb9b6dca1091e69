#pragma once
// PMMessageBadge: the red disc with a count that marks unread messages (on the inbox button). A badge
// is an image with two representations, one at twice the size for high-density screens and one at the
// size itself; badges wider than 32 pixels get a soft shadow. Drawn once when made; immutable.
//
// Needs a QGuiApplication (fonts). Main thread.

#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QSizeF>

class PMMessageBadge {
public:
    // The badge for a rectangle: side w for widths up to 32, else floor(0.4 w); shadow above 32.
    static PMMessageBadge makeBadgeInRect(const QRectF& rect, qint64 openTasks);
    PMMessageBadge(const QSizeF& size, qint64 openTasks, bool drawShadow);

    QSizeF size() const { return m_size; }
    bool drawsShadow() const { return m_drawShadow; }
    // The representations, the double-size one first; one that cannot be made is left out.
    const QList<QImage>& representations() const { return m_representations; }
    QIcon icon() const;

    // Draws the badge at the top right of `rect` (whose origin is not used).
    void drawAtTopRightOf(QPainter& painter, const QRectF& rect) const;
    // `icon` with the badge: representations up to 32 pixels become the badge alone, larger ones get
    // the badge drawn over their top right.
    static QIcon addBadgeTo(const QList<QImage>& icon, qint64 openTasks);

    // The parts of one bitmap of w by h pixels for a count n.
    static int insetForWidth(int w, bool drawShadow);
    static int fontPixelSize(int h, qint64 n);
    static QImage bitmap(int w, int h, qint64 n, bool drawShadow);

private:
    QSizeF m_size;
    bool m_drawShadow = false;
    QList<QImage> m_representations;
};

// The rectangle moved in by `inset` on all four sides.
QRectF TBShrinkRect(const QRectF& rect, qreal inset);
