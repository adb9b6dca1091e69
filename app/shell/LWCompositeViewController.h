#pragma once
// LWCompositeViewController: a plain holder of child views (view controllers) and of the one that
// is selected among them. It has no behaviour of its own: it neither shows nor lays out its
// children; whoever uses it decides what the selection means.
//
// Ownership: viewControllers() is a copy of the list given; the widgets in it stay owned by their
// Qt parents. The selected view controller is not owned and reads nullptr once it is destroyed.
// Main thread only.

#include <QList>
#include <QPointer>
#include <QWidget>

class LWCompositeViewController : public QWidget {
    Q_OBJECT
public:
    explicit LWCompositeViewController(QWidget* parent = nullptr);
    ~LWCompositeViewController() override;

    const QList<QWidget*>& viewControllers() const { return m_viewControllers; }
    void setViewControllers(const QList<QWidget*>& viewControllers) { m_viewControllers = viewControllers; }

    QWidget* selectedViewController() const { return m_selectedViewController; }
    void setSelectedViewController(QWidget* viewController) { m_selectedViewController = viewController; }

private:
    QList<QWidget*> m_viewControllers;
    QPointer<QWidget> m_selectedViewController;
};
