#include "LWTocSplitView.h"

#include "PMColorAdditions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace {
// A thin divider is hard to hit: the draggable one reaches this far to either side of its line.
constexpr int kDividerGrabMargin = 2;
} // namespace

// A divider line; the draggable one moves the outline's edge while the mouse button is down.
class LWTocSplitView::Divider : public QWidget {
public:
    Divider(LWTocSplitView* splitView, bool draggable)
        : QWidget(splitView)
        , m_splitView(splitView)
        , m_draggable(draggable)
    {
        if (draggable)
            setCursor(Qt::SplitHCursor);
    }

    // Places the divider over the drawn line from x, with its grab margin when it can be dragged.
    void placeAt(double x, double thickness, double height)
    {
        const int margin = m_draggable ? kDividerGrabMargin : 0;
        setGeometry(int(x) - margin, 0, int(thickness) + 2 * margin, int(height));
        m_margin = margin;
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(m_margin, 0, width() - 2 * m_margin, height()), m_splitView->dividerColor());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_dragging = m_draggable && event->button() == Qt::LeftButton;
        m_grabOffset = event->position().x() - m_margin;
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_dragging)
            m_splitView->moveOutlineDivider(mapToParent(event->position()).x() - m_grabOffset);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_dragging = false; }

private:
    LWTocSplitView* m_splitView;
    bool m_draggable;
    bool m_dragging = false;
    int m_margin = 0;
    double m_grabOffset = 0;
};

LWTocSplitView::LWTocSplitView(QWidget* outline, QWidget* page, QWidget* sidebar, QWidget* parent)
    : QWidget(parent)
    , m_panes { outline, page, sidebar }
    , m_outlineDivider(new Divider(this, true))
    , m_sidebarDivider(new Divider(this, false))
{
    for (QWidget* pane : m_panes)
        pane->setParent(this);
    m_frames[0] = QRectF(0, 0, kInitialOutlineWidth, 0);
    // No minimum width of its own: the deck window asks for the full layout's width only where the
    // screen has room, and narrower the page gives way (see the delegate).
}

LWTocSplitView::~LWTocSplitView() = default;

QColor LWTocSplitView::dividerColor()
{
    if (!m_lwDividerColor)
        m_lwDividerColor = pmColorWithRGBColorSpaceHexString(QStringLiteral("9da3a9"));
    return m_lwDividerColor.value_or(QColor());
}

LWTOCSplitViewState LWTocSplitView::splitViewState() const
{
    return { QSizeF(size()), kDividerThickness, m_rightSidebarCollapsed, m_frames };
}

void LWTocSplitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyFrames(LWTOCSplitViewDelegate::splitViewResizeSubviewsWithOldSize(splitViewState(), event->oldSize()));
}

void LWTocSplitView::toggleRightSidebar()
{
    m_rightSidebarCollapsed = !m_rightSidebarCollapsed;
    applyFrames(LWTOCSplitViewDelegate::splitViewResizeSubviewsWithOldSize(splitViewState(), QSizeF()));
}

void LWTocSplitView::moveOutlineDivider(double position)
{
    using D = LWTOCSplitViewDelegate;
    const LWTOCSplitViewState state = splitViewState();
    const double maximum = D::splitViewConstrainMaxCoordinate(state, position, 0);
    const double outlineWidth
        = std::max(D::splitViewConstrainMinCoordinate(state, position, 0), std::min(position, maximum));
    const double reserved = m_rightSidebarCollapsed ? 0 : D::kSidebarWidth + kDividerThickness;
    std::array<QRectF, 3> frames = m_frames;
    frames[0].setWidth(outlineWidth);
    frames[1] = QRectF(outlineWidth + kDividerThickness, 0,
        std::max(0.0, width() - outlineWidth - kDividerThickness - reserved), height());
    applyFrames(frames);
}

void LWTocSplitView::applyFrames(const std::array<QRectF, 3>& frames)
{
    m_frames = frames;
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        m_panes[i]->setGeometry(frames[i].toRect());
    m_panes[2]->setVisible(!m_rightSidebarCollapsed);

    const LWTOCSplitViewState state = splitViewState();
    m_outlineDivider->placeAt(frames[0].right(), kDividerThickness, height());
    m_sidebarDivider->placeAt(frames[2].left() - kDividerThickness, kDividerThickness, height());
    m_sidebarDivider->setVisible(!LWTOCSplitViewDelegate::splitViewShouldHideDividerAtIndex(state, 1));
}
