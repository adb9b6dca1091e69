#include "LWCoverPreviewView.h"

#include <QPainter>

LWCoverPreviewView::LWCoverPreviewView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kPreferredSize);
}

void LWCoverPreviewView::setCoverStyle(
    std::shared_ptr<const LWCoverStyle> coverStyle, LWAttachmentDataReader dataForAttachmentWithName)
{
    m_coverStyle = std::move(coverStyle);
    m_dataForAttachmentWithName = std::move(dataForAttachmentWithName);
    update();
}

void LWCoverPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LWCoverDrawing drawing(m_coverStyle, 0, m_dataForAttachmentWithName);
    drawing.drawCoverInRect(painter, QRectF(QPointF(0, 0), QSizeF(size())), false);
}
