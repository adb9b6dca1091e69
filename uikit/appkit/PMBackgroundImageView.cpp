/*
 * Setters store state and schedule a repaint, and paintEvent reads that state to either tile the
 * image or draw it once. Opacity is worked out afresh at each paint, and only for the single
 * image.
 */
#include "PMBackgroundImageView.h"

#include "PMNamedImages.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

PMBackgroundImageView::PMBackgroundImageView(QWidget* parent)
    : QWidget(parent)
{
    // A change of application state alone need not repaint the view, yet the faded opacity depends
    // on it.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] {
        if (m_fadeWhenNotActiveApplication)
            update();
    });
}

void PMBackgroundImageView::setImage(const std::optional<QPixmap>& image)
{
    m_image = image;
    setIsPattern(m_isPattern);
}

void PMBackgroundImageView::setImageName(const QString& name)
{
    m_imageName = name;
    const std::optional<QPixmap> image = pmImageNamed(name, devicePixelRatioF());
    if (!image)
        qWarning("Warning: Image not found for name: %s", qUtf8Printable(name));
    // A failed lookup passes nullopt on, which clears the previous image.
    setImage(image);
}

void PMBackgroundImageView::setIsPattern(bool isPattern)
{
    m_isPattern = isPattern;
    update();
}

double PMBackgroundImageView::drawingOpacity(double imageOpacity, bool fadeWhenNotActiveApplication, bool applicationIsActive)
{
    // Replaces imageOpacity rather than scaling it: 20 gives 0.2 while active but 0.4 while
    // inactive.
    if (fadeWhenNotActiveApplication && !applicationIsActive)
        return kInactiveOpacity;
    return imageOpacity > 0 ? imageOpacity / 100.0 : 1.0;
}

void PMBackgroundImageView::paintEvent(QPaintEvent* event)
{
    if (!m_image || m_image->isNull())
        return;
    QPainter painter(this);
    if (m_isPattern) {
        // Anchored to the window's top left corner: the tiles do not move with the view.
        const QPoint inWindow = mapTo(window(), QPoint(0, 0));
        // With the view at (30, 10) in its window and a dirty rect starting at (5, 5), tiling
        // starts from pattern offset (35, 15).
        painter.drawTiledPixmap(event->rect(), *m_image, event->rect().topLeft() + inWindow);
        return;
    }
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    painter.setOpacity(drawingOpacity(m_imageOpacity, m_fadeWhenNotActiveApplication, active));
    painter.drawPixmap(QPoint(0, 0), *m_image);
}
