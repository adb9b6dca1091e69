#pragma once
// PMWebViewResizeToFitDelegate: lets a web view grow to the height of its page. Whenever the page's
// contents size changes (its main frame; Qt reports no other), the view's minimum height becomes the
// page's height when that is greater: the view shows its whole page and never shrinks.
//
// The view stands in for the height constraint: its minimum height is the constraint's constant.
// Without a view the delegate logs "Warning: Required outlet not set: self.webViewHeightConstraint in
// PMWebViewResizeToFitDelegate." and does nothing. Main thread only.

#include <QObject>
#include <QPointer>

class QWebEngineView;

class PMWebViewResizeToFitDelegate : public QObject {
    Q_OBJECT
public:
    explicit PMWebViewResizeToFitDelegate(QWebEngineView* webView, QObject* parent = nullptr);

    // The height constraint after a page of `documentHeight` finished: never lower than before.
    static double heightAfterLoad(double currentHeight, double documentHeight);
    // What a page of that height does to the view (the page's own heights are CSS pixels, which the
    // view's zoom scales).
    void pageHeightChanged(double cssHeight);

private:
    QPointer<QWebEngineView> m_webView;
};
