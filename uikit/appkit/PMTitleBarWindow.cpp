/*
 * Builds a frameless window from a vertical layout with two rows: a fixed-height container for the
 * caller's title bar view, and the content view, which takes the remaining space. The three round
 * buttons are children of the container but stand outside its layout, so they are placed by hand
 * when the title bar view is set, at the first show and on resizing. A left press that reaches the
 * container is handed to the window system as a move, and window state changes hide or show the
 * container.
 */
#include "PMTitleBarWindow.h"

#include "PMWindowAdditions.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

PMTitleBarWindowButton::PMTitleBarWindowButton(Kind kind, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setFixedSize(kSize, kSize);
    setFocusPolicy(Qt::TabFocus);
    // Indexed by kind, so the order must follow the Kind enum. QT_TR_NOOP only marks the texts for
    // translation; tr() looks them up.
    static const char* const names[] = { QT_TR_NOOP("Close"), QT_TR_NOOP("Minimise"), QT_TR_NOOP("Zoom") };
    setAccessibleName(tr(names[kind]));
    setToolTip(tr(names[kind]));
}

void PMTitleBarWindowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const bool active = underMouse() || hasFocus() || isDown();
    painter.setPen(QPen(colors.color(QPalette::Mid), 1));
    painter.setBrush(active ? colors.color(QPalette::Highlight) : colors.color(QPalette::Button));
    // The half-pixel inset keeps the 1-pixel outline inside the widget: with kSize 14 the circle
    // spans 0.5 to 13.5.
    painter.drawEllipse(QRectF(0.5, 0.5, kSize - 1, kSize - 1));
    painter.setPen(QPen(active ? colors.color(QPalette::HighlightedText) : colors.color(QPalette::ButtonText), 1.2));
    const QPointF c(kSize / 2.0, kSize / 2.0);
    const double r = 3;
    switch (m_kind) {
    case Close:
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        break;
    // The plus sign is this vertical stroke and the horizontal one of Minimise, reached by falling
    // through.
    case Zoom:
        painter.drawLine(c + QPointF(0, -r), c + QPointF(0, r));
        [[fallthrough]];
    case Minimise:
        painter.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
        break;
    }
}

_PMTitleBarView::_PMTitleBarView(QWidget* parent)
    : QWidget(parent)
    , m_systemMove([](QWindow* window) { return window && window->startSystemMove(); })
{
}

void _PMTitleBarView::mousePressEvent(QMouseEvent* event)
{
    // In full screen the window stays where it is.
    if (event->button() != Qt::LeftButton || pmIsFullScreen(window())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // False means no move was started, as with a null handle before the native window exists; the
    // press then gets the default handling.
    if (m_systemMove(window()->windowHandle()))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

PMTitleBarWindow::PMTitleBarWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_layout(new QVBoxLayout(this))
    , m_container(new _PMTitleBarView(this))
    , m_buttons { new PMTitleBarWindowButton(PMTitleBarWindowButton::Close, m_container),
        new PMTitleBarWindowButton(PMTitleBarWindowButton::Minimise, m_container),
        new PMTitleBarWindowButton(PMTitleBarWindowButton::Zoom, m_container) }
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_container);
    m_container->setFixedHeight(0);
    new QVBoxLayout(m_container);
    m_container->layout()->setContentsMargins(0, 0, 0, 0);
    connect(closeButton(), &QAbstractButton::clicked, this, &QWidget::close);
    connect(minimiseButton(), &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(zoomButton(), &QAbstractButton::clicked, this, [this] { isMaximized() ? showNormal() : showMaximized(); });
}

void PMTitleBarWindow::setTitlebarView(QWidget* view)
{
    if (m_titlebarView)
        m_titlebarView->deleteLater();
    m_titlebarView = view;
    if (!view)
        return;
    // The height is read once, so the caller must size the view before handing it over.
    m_container->setFixedHeight(view->height());
    m_container->layout()->addWidget(view);
    // The view joins the container after the buttons and would otherwise be stacked above them.
    for (PMTitleBarWindowButton* button : m_buttons)
        button->raise();
    _positionWindowButtons();
}

void PMTitleBarWindow::setContentView(QWidget* view)
{
    if (m_contentView)
        m_contentView->deleteLater();
    m_contentView = view;
    // Stretch 1 gives the content view all the height the container leaves.
    if (view)
        m_layout->addWidget(view, 1);
}

int PMTitleBarWindow::titlebarHeight() const
{
    return m_titlebarView ? m_container->height() : 0;
}

int PMTitleBarWindow::windowButtonY(int titlebarHeight, int buttonHeight)
{
    // Centred with the spare pixel above the button, as on a surface whose y grows upwards.
    const int spare = titlebarHeight - buttonHeight;
    // A bar of 37 and a button of 14 leave 23 spare; floor(11.5) is 11, so the top is at 12 with
    // 11 below. A bar of height 0 gives -7.
    return spare - int(std::floor(spare / 2.0));
}

QStringList PMTitleBarWindow::layoutWarnings(int contentChildViews, bool hasTitlebarView)
{
    QStringList warnings;
    if (contentChildViews != 1)
        warnings << QStringLiteral(
            "WARNING: TitleBar window is expected to have only a single view inside the contentView, but has %1.")
                        .arg(contentChildViews);
    if (!hasTitlebarView)
        warnings << QStringLiteral("WARNING: Window.titlebarView outlet not connected in Interface Builder.");
    return warnings;
}

void PMTitleBarWindow::awakeFromNib()
{
    // Set here and not in showEvent, so a caller who ran the checks earlier does not get the
    // warnings again on show.
    m_awoken = true;
    const int contentViews = m_contentView ? 1 : 0;
    for (const QString& warning : layoutWarnings(contentViews, m_titlebarView != nullptr))
        qWarning("%s", qUtf8Printable(warning));
    _positionWindowButtons();
}

void PMTitleBarWindow::_positionWindowButtons()
{
    const int xs[] = { kCloseButtonX, kMinimiseButtonX, kZoomButtonX };
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->move(xs[i], windowButtonY(titlebarHeight(), m_buttons[i]->height()));
}

void PMTitleBarWindow::showEvent(QShowEvent* event)
{
    if (!m_awoken)
        awakeFromNib();
    QWidget::showEvent(event);
}

void PMTitleBarWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _positionWindowButtons();
}

void PMTitleBarWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // The content takes the title bar's height in full screen and gives it back afterwards.
        const bool fullScreen = isFullScreen();
        // A further state change during full screen finds the container hidden and leaves the
        // recorded height alone.
        if (fullScreen && m_container->isVisible())
            m_deltaHeightEnteringFullScreen = m_container->height();
        m_container->setVisible(!fullScreen);
    }
    QWidget::changeEvent(event);
}
