#pragma once
// LWCanvasWindow: the frameless window of a canvas. It holds a content box for the page on show and,
// when the window system composites, draws its own soft shadow in a transparent margin around the
// box (LWShadowView); otherwise it is an opaque window the size of the box.
//
// The window asks its delegate (the canvas window controller) before it closes, whichever way the
// close comes (Ctrl+W, the window manager, close()); closeUnconditionally() is the controller's own
// way out. It hands the left and right arrow keys (window shortcuts, so that a focused button does not
// swallow them; a text field that moves its cursor with them keeps them) and the pointer entering or leaving the box to the
// delegate, and drags itself when the user presses on its background.
//
// Ownership: the delegate is not owned and must outlive the window. Main thread only.

#include <QWidget>

class LWCanvasWindow;
class LWShadowView;

class LWCanvasWindowDelegate {
public:
    virtual ~LWCanvasWindowDelegate() = default;
    // Whether the user may close the window now.
    virtual bool windowShouldClose(LWCanvasWindow* window) = 0;
    // The window is about to close (after the delegate agreed, or unconditionally).
    virtual void windowWillClose(LWCanvasWindow* window) = 0;
    virtual void moveLeft() = 0;
    virtual void moveRight() = 0;
    virtual void mouseDidEnter() = 0;
    virtual void mouseDidExit() = 0;
};

class LWCanvasWindow : public QWidget {
    Q_OBJECT
public:
    // The size of the content box.
    static constexpr QSize kContentSize { 780, 480 };

    // `translucent`: draw the shadow margin and leave the box's surroundings transparent.
    explicit LWCanvasWindow(bool translucent, QWidget* parent = nullptr);

    LWCanvasWindowDelegate* delegate() const { return m_delegate; }
    void setDelegate(LWCanvasWindowDelegate* delegate) { m_delegate = delegate; }

    bool isTranslucent() const { return m_translucent; }
    // The area that holds the page on show.
    QWidget* contentBox() const { return m_contentBox; }
    // Puts `view` into the box (nullptr: none); the previous view is hidden, not deleted.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return m_contentView; }
    // Whether the box paints its background behind the page (the page is transparent otherwise).
    void setContentBoxDrawsBackground(bool flag);

    // Closes without asking the delegate (it is still told that the window closes).
    void closeUnconditionally();
    // Centres the window on the screen that holds the pointer (a Wayland compositor may ignore it),
    // inside the screen's available area; a smaller area makes the window smaller.
    void centerOnScreen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_translucent;
    bool m_closingUnconditionally = false;
    LWCanvasWindowDelegate* m_delegate = nullptr;
    LWShadowView* m_shadowView = nullptr;
    QWidget* m_contentBox = nullptr;
    QWidget* m_contentView = nullptr;
};
