/*
 * Builds a page at most once, on demand, and reports its completion to the delegate.
 */
#include "LWCanvasEmbeddedViewController.h"

LWCanvasEmbeddedViewController::LWCanvasEmbeddedViewController(QWidget* parent)
    : QWidget(parent)
{
}

void LWCanvasEmbeddedViewController::loadViewIfNeeded()
{
    if (m_isViewLoaded)
        return;
    // Set before the call, so a nested loadViewIfNeeded() returns at once.
    m_isViewLoaded = true;
    viewDidLoad();
}

void LWCanvasEmbeddedViewController::completePage()
{
    if (m_delegate)
        m_delegate->embeddedViewControllerDidComplete(this);
}
