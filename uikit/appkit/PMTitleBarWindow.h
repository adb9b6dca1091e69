#pragma once
// PMTitleBarWindow: a window with a taller title bar of its own. The window is frameless; the view
// given as titlebarView goes across its top in a _PMTitleBarView container, with the close, minimise
// and zoom buttons at x = 13, 33 and 53, centred vertically in it; the content view fills the rest.
// Dragging the title bar moves the window through the window system (QWindow::startSystemMove), which
// works on Wayland too, where a client cannot place its own window. In full screen the title bar is
// hidden and the content takes its height; leaving full screen gives the content its height back.
//
// Layout checks only log, as the window goes on with what it has: no title bar view ("WARNING:
// Window.titlebarView outlet not connected in Interface Builder.", the buttons are still placed, in
// a title bar of height 0), or a content view holding more or fewer than one view.
//
// Main thread only.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;
class QWindow;

// One of the window's round buttons; draws a circle in the palette's colours with its glyph.
class PMTitleBarWindowButton : public QAbstractButton {
    Q_OBJECT
public:
    enum Kind { Close, Minimise, Zoom };
    static constexpr int kSize = 14;

    PMTitleBarWindowButton(Kind kind, QWidget* parent);
    Kind kind() const { return m_kind; }
    QSize sizeHint() const override { return { kSize, kSize }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

class _PMTitleBarView : public QWidget {
    Q_OBJECT
public:
    // What starts a move; QWindow::startSystemMove unless a test hands in its own.
    using SystemMove = std::function<bool(QWindow*)>;

    explicit _PMTitleBarView(QWidget* parent = nullptr);
    void setSystemMoveForTesting(SystemMove move) { m_systemMove = std::move(move); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    SystemMove m_systemMove;
};

class PMTitleBarWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCloseButtonX = 13;
    static constexpr int kMinimiseButtonX = 33;
    static constexpr int kZoomButtonX = 53;

    explicit PMTitleBarWindow(QWidget* parent = nullptr);

    // The title bar view (owned from here on); its height is the title bar's height.
    QWidget* titlebarView() const { return m_titlebarView; }
    void setTitlebarView(QWidget* view);
    // The content view (owned from here on), placed below the title bar.
    QWidget* contentView() const { return m_contentView; }
    void setContentView(QWidget* view);

    // Checks the layout and logs what to fix; run once the views are set (show does it too).
    void awakeFromNib();

    _PMTitleBarView* titleBarContainer() const { return m_container; }
    PMTitleBarWindowButton* closeButton() const { return m_buttons[0]; }
    PMTitleBarWindowButton* minimiseButton() const { return m_buttons[1]; }
    PMTitleBarWindowButton* zoomButton() const { return m_buttons[2]; }
    int titlebarHeight() const;
    double deltaHeightEnteringFullScreen() const { return m_deltaHeightEnteringFullScreen; }

    // The buttons' top in a title bar of that height: centred, the odd pixel below.
    static int windowButtonY(int titlebarHeight, int buttonHeight);
    // The layout warnings for a content view with that many child views and a title bar view or not.
    static QStringList layoutWarnings(int contentChildViews, bool hasTitlebarView);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _positionWindowButtons();

    QVBoxLayout* m_layout;
    _PMTitleBarView* m_container;
    QPointer<QWidget> m_titlebarView;
    QPointer<QWidget> m_contentView;
    PMTitleBarWindowButton* m_buttons[3];
    double m_deltaHeightEnteringFullScreen = 0;
    bool m_awoken = false;
};
