/*
 * Ties the page's size signal to the view's minimum height, scaling by the zoom on the way; the
 * height reached so far is kept in the view itself, not here.
 */
#include "PMWebViewResizeToFitDelegate.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <cmath>

PMWebViewResizeToFitDelegate::PMWebViewResizeToFitDelegate(QWebEngineView* webView, QObject* parent)
    : QObject(parent)
    , m_webView(webView)
{
    if (!webView) {
        qWarning("Warning: Required outlet not set: self.webViewHeightConstraint in PMWebViewResizeToFitDelegate.");
        return;
    }
    // Follows the page the view has now; a page set on the view later is not connected.
    connect(webView->page(), &QWebEnginePage::contentsSizeChanged, this,
        [this](const QSizeF& size) { pageHeightChanged(size.height()); });
}

double PMWebViewResizeToFitDelegate::heightAfterLoad(double currentHeight, double documentHeight)
{
    return documentHeight > currentHeight ? documentHeight : currentHeight;
}

void PMWebViewResizeToFitDelegate::pageHeightChanged(double cssHeight)
{
    if (!m_webView)
        return;
    const double height = cssHeight * m_webView->zoomFactor();
    // Rounds up so that no part of a pixel row is cut off: 600.5 at zoom 1.5 is 900.75 and needs
    // 901.
    m_webView->setMinimumHeight(int(std::ceil(heightAfterLoad(m_webView->minimumHeight(), height))));
}
