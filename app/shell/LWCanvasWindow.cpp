#include "LWCanvasWindow.h"

#include "LWShadowView.h"
#include "LWWindowPlacement.h"
#include "StandardShortcuts.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The box under the page: transparent, or filled with the window colour in the shadow's outline.
class CanvasContentBox final : public QWidget {
public:
    explicit CanvasContentBox(QWidget* parent)
        : QWidget(parent)
    {
    }
    void setDrawsBackground(bool flag)
    {
        m_drawsBackground = flag;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_drawsBackground)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(QRectF(rect()), LWShadowView::kCornerRadius, LWShadowView::kCornerRadius);
    }

private:
    bool m_drawsBackground = true;
};

} // namespace

LWCanvasWindow::LWCanvasWindow(bool translucent, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_translucent(translucent)
{
    const int margin = translucent ? LWShadowView::kShadowMargin : 0;
    if (translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
        m_shadowView = new LWShadowView(this);
    } else {
        // Without a compositor the transparent parts would turn black: paint the whole window.
        setAutoFillBackground(true);
    }
    auto* box = new CanvasContentBox(this);
    m_contentBox = box;
    m_contentBox->setGeometry(QRect(QPoint(margin, margin), kContentSize));
    auto* layout = new QVBoxLayout(m_contentBox);
    layout->setContentsMargins(0, 0, 0, 0);
    // The box is the page area whose pointer enter and exit the pages hear about.
    m_contentBox->installEventFilter(this);
    setFixedSize(kContentSize + QSize(2 * margin, 2 * margin));

    // There is no menu bar on the canvas: the close command is a window shortcut.
    auto* closeAction = new QAction(this);
    // Ctrl+W everywhere, plus whatever the desktop's key scheme calls closing.
    withStandardShortcuts(QKeySequence::Close, closeAction);
    closeAction->setShortcutContext(Qt::WindowShortcut);
    addAction(closeAction);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);

    // The arrows are window shortcuts, not key presses: a focused button would take a plain key press
    // for moving the focus, so the canvas would never see it. A shortcut still yields to a control
    // that claims the key for itself (a text field moving its cursor asks for it first).
    const auto addArrow = [this](Qt::Key key, void (LWCanvasWindowDelegate::*move)()) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setAutoRepeat(true);
        addAction(action);
        connect(action, &QAction::triggered, this, [this, move] {
            if (m_delegate)
                (m_delegate->*move)();
        });
    };
    addArrow(Qt::Key_Left, &LWCanvasWindowDelegate::moveLeft);
    addArrow(Qt::Key_Right, &LWCanvasWindowDelegate::moveRight);
}

void LWCanvasWindow::setContentView(QWidget* view)
{
    if (m_contentView == view)
        return;
    if (m_contentView) {
        m_contentBox->layout()->removeWidget(m_contentView);
        m_contentView->hide();
    }
    m_contentView = view;
    if (view) {
        view->setParent(m_contentBox);
        m_contentBox->layout()->addWidget(view);
        view->show();
    }
}

void LWCanvasWindow::setContentBoxDrawsBackground(bool flag)
{
    // Without translucency the window paints the background anyway.
    static_cast<CanvasContentBox*>(m_contentBox)->setDrawsBackground(flag || !m_translucent);
}

void LWCanvasWindow::closeUnconditionally()
{
    m_closingUnconditionally = true;
    close();
    m_closingUnconditionally = false;
}

void LWCanvasWindow::centerOnScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // A screen smaller than the canvas (a small or scaled display) gets a smaller window: the
    // shadow margin goes first, then the box and its page shrink.
    const int margin = m_translucent ? LWShadowView::kShadowMargin : 0;
    const QSize full = kContentSize + QSize(2 * margin, 2 * margin);
    const QSize fitting = full.boundedTo(available.size());
    if (fitting != size()) {
        const QSize box = kContentSize.boundedTo(fitting);
        setFixedSize(fitting);
        m_contentBox->setGeometry(
            QRect(QPoint((fitting.width() - box.width()) / 2, (fitting.height() - box.height()) / 2), box));
    }
    QRect frame = geometry();
    frame.moveCenter(available.center());
    // The frameless window draws no frame of the window manager's around it.
    setGeometry(LWGeometryInsideArea(frame, QMargins(), available));
}

void LWCanvasWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closingUnconditionally && m_delegate && !m_delegate->windowShouldClose(this)) {
        event->ignore();
        return;
    }
    if (m_delegate)
        m_delegate->windowWillClose(this);
    event->accept();
}

void LWCanvasWindow::keyPressEvent(QKeyEvent* event)
{
    if (m_delegate && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Left) {
            m_delegate->moveLeft();
            return;
        }
        if (event->key() == Qt::Key_Right) {
            m_delegate->moveRight();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void LWCanvasWindow::mousePressEvent(QMouseEvent* event)
{
    // Presses that no page control took land here: drag the window by its background. A system move
    // also works on Wayland, where a window cannot place itself.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void LWCanvasWindow::resizeEvent(QResizeEvent* event)
{
    if (m_shadowView) {
        m_shadowView->setGeometry(rect());
        m_shadowView->lower();
    }
    QWidget::resizeEvent(event);
}

bool LWCanvasWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_contentBox && m_delegate) {
        if (event->type() == QEvent::Enter)
            m_delegate->mouseDidEnter();
        else if (event->type() == QEvent::Leave)
            m_delegate->mouseDidExit();
    }
    return QWidget::eventFilter(watched, event);
}
