/*
 * Draws a group's header row: pie slice, title and study button side by side. The pie asks its
 * widget for an update when it needs display, and the widget then has it paint into the widget's
 * current size. Callers reach the children through their tags.
 */
#include "LWRatingsGroupCellView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

LWPieSliceWidget::LWPieSliceWidget(QWidget* parent)
    : QWidget(parent)
{
    m_pie.awakeFromNib();
    // The handler captures this widget, which owns m_pie, so the pie cannot outlive it.
    m_pie.setNeedsDisplayHandler([this] { update(); });
    setFixedSize(sizeHint());
}

void LWPieSliceWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_pie.setFrame(QRectF(QPointF(0, 0), QSizeF(size())));
    m_pie.drawRect(painter);
}

LWRatingsGroupCellView::LWRatingsGroupCellView(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_studyButton(new QPushButton(this))
    , m_pie(new LWPieSliceWidget(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_studyButton->setProperty("tag", kStudyButtonTag);
    m_studyButton->setFocusPolicy(Qt::NoFocus);
    m_pie->setProperty("tag", kPieSliceTag);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(m_pie);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_studyButton);
}

void LWRatingsGroupCellView::setObjectValue(const QString& title)
{
    m_title->setText(title);
}

QString LWRatingsGroupCellView::objectValue() const
{
    return m_title->text();
}

QWidget* LWRatingsGroupCellView::viewWithTag(int tag) const
{
    for (QWidget* child : findChildren<QWidget*>()) {
        // A child without the property reads as 0, so 0 must not serve as a tag here.
        if (child->property("tag").toInt() == tag)
            return child;
    }
    return nullptr;
}
