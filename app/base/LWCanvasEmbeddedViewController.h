#pragma once
// LWCanvasEmbeddedViewController: the base of the pages a canvas window shows one after another
// (welcome page, what's-new slides, first-launch slides, upgrade wizard). A page is a widget that the
// canvas puts into its content box; when the page is done it tells its delegate (the canvas), which
// shows the next page or closes.
//
// A page builds its contents once, in viewDidLoad(), the first time the canvas shows it (or when a
// caller asks with loadViewIfNeeded()), so that a page later in the sequence does its work only when
// it is reached.
//
// The canvas forwards four optional operations; a page answers one by overriding it and returning
// true. The defaults answer none of them, and the canvas then beeps (arrows) or does nothing (pointer).
//
// Ownership: the canvas owns its pages (Qt parent); the delegate is not owned and outlives the page.
// Main thread only.

#include <QWidget>

class LWCanvasEmbeddedViewController;

class LWCanvasEmbeddedViewControllerDelegate {
public:
    virtual ~LWCanvasEmbeddedViewControllerDelegate() = default;
    virtual void embeddedViewControllerDidComplete(LWCanvasEmbeddedViewController* page) = 0;
};

class LWCanvasEmbeddedViewController : public QWidget {
    Q_OBJECT
public:
    // wantsBackground YES, canUserCloseWindow NO, no delegate.
    explicit LWCanvasEmbeddedViewController(QWidget* parent = nullptr);

    // The canvas box draws its background behind this page.
    bool wantsBackground() const { return m_wantsBackground; }
    void setWantsBackground(bool flag) { m_wantsBackground = flag; }
    // The user may close the canvas while this page shows.
    bool canUserCloseWindow() const { return m_canUserCloseWindow; }
    void setCanUserCloseWindow(bool flag) { m_canUserCloseWindow = flag; }
    LWCanvasEmbeddedViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LWCanvasEmbeddedViewControllerDelegate* delegate) { m_delegate = delegate; }

    bool isViewLoaded() const { return m_isViewLoaded; }
    // Calls viewDidLoad() the first time.
    void loadViewIfNeeded();

    // Forwarded by the canvas: the arrow keys and the pointer entering or leaving the page area.
    // True when the page answers the operation.
    virtual bool moveLeft() { return false; }
    virtual bool moveRight() { return false; }
    virtual bool mouseDidEnter() { return false; }
    virtual bool mouseDidExit() { return false; }

protected:
    // Builds the page's contents; called once.
    virtual void viewDidLoad() { }
    // Tells the delegate (if any) that the page is done.
    void completePage();

private:
    bool m_wantsBackground = true;
    bool m_canUserCloseWindow = false;
    bool m_isViewLoaded = false;
    LWCanvasEmbeddedViewControllerDelegate* m_delegate = nullptr;
};
