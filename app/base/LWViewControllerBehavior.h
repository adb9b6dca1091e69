#pragma once
// LWViewControllerBehavior: the base of behaviour objects attached to a view controller (a view of
// the application, such as the card editor). A behaviour adds a piece of conduct to the view it
// extends (the cover-style controls of the editor, say) without being part of the view's class.
//
// Life cycle: whoever builds the view makes the behaviour, sets extendedViewController, and then
// calls awakeFromNib() once the wiring is complete; a behaviour that observes something starts
// observing there. When the view lets go of its behaviours it calls stopBehavior(): the first call
// marks the behaviour stopped and runs removeKeyValueObservers(), where a subclass disconnects what
// it connected; later calls do nothing, so nothing is removed twice.
//
// Ownership: the behaviour does not own the view it extends and is told when that view is gone
// (extendedViewController becomes null). isStopped may be read from any thread; everything else is
// main thread only.

#include <QPointer>
#include <QWidget>
#include <atomic>

class LWViewControllerBehavior {
public:
    LWViewControllerBehavior() = default;
    virtual ~LWViewControllerBehavior() = default;
    LWViewControllerBehavior(const LWViewControllerBehavior&) = delete;
    LWViewControllerBehavior& operator=(const LWViewControllerBehavior&) = delete;

    // The view this behaviour extends (required).
    QWidget* extendedViewController() const { return m_extendedViewController; }
    void setExtendedViewController(QWidget* viewController) { m_extendedViewController = viewController; }

    bool isStopped() const { return m_isStopped.load(); }

    // Called once the behaviour is wired. Writes "Warning: Required outlet not set: ..." to the
    // system log when extendedViewController is not set; subclasses call this first.
    virtual void awakeFromNib();

    // The first call sets isStopped and calls removeKeyValueObservers(); later calls do nothing.
    void stopBehavior();

protected:
    // Removes what the behaviour observes; nothing here.
    virtual void removeKeyValueObservers() { }

    // The class name of the behaviour, as the warnings name it.
    QString className() const;

private:
    QPointer<QWidget> m_extendedViewController;
    std::atomic<bool> m_isStopped { false };
};
