/*
 * Turns mouse presses on a file's icon into either a drag or a reveal in the file manager. A left
 * press only arms a single-shot timer; a double click stops it and reveals the file, and the timer
 * running out starts the drag. Without a file path both handlers leave the event to QLabel.
 */
#include "_PMFileDraggingImageView.h"

#include "PMDesktopFiles.h"

#include <QApplication>
#include <QDrag>
#include <QFileIconProvider>
#include <QStyle>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QUrl>

_PMFileDraggingImageView::_PMFileDraggingImageView(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    m_pendingDrag.setSingleShot(true);
    connect(&m_pendingDrag, &QTimer::timeout, this, &_PMFileDraggingImageView::startDrag);
}

void _PMFileDraggingImageView::setFilePath(const QString& path)
{
    m_filePath = path;
    QPixmap icon = QFileIconProvider().icon(QFileInfo(path)).pixmap(64, 64);
    // Without an icon theme (a desktop without one, or none at all) the provider has no picture:
    // the style's own file icon stands in, so that there is always something to drag.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon).pixmap(64, 64);
    setPixmap(icon);
    setToolTip(QFileInfo(path).fileName());
}

void _PMFileDraggingImageView::mousePressEvent(QMouseEvent* event)
{
    if (m_filePath.isEmpty() || event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    m_pendingDrag.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void _PMFileDraggingImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_filePath.isEmpty())
        return QLabel::mouseDoubleClickEvent(event);
    // Without this stop the first click's timer would still run out and start a drag after the
    // reveal.
    m_pendingDrag.stop();
    if (m_reveal)
        m_reveal(m_filePath);
    else
        pmRevealInFileManager(m_filePath);
}

void _PMFileDraggingImageView::startDrag()
{
    // Allocated on the heap because Qt disposes of the drag itself once it is over; the drag in
    // turn owns the mime data.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(m_filePath) });
    drag->setMimeData(data);
    drag->setPixmap(pixmap());
    drag->setHotSpot(QPoint(pixmap().width() / 2, pixmap().height() / 2));
    // exec() returns only when the drag has ended, so the label stays empty meanwhile and the kept
    // copy brings the icon back, whether or not the file was dropped.
    const QPixmap shown = pixmap();
    setPixmap(QPixmap());
    drag->exec(Qt::CopyAction);
    setPixmap(shown);
}
