#pragma once
// ActionRouter: actions sent without a target. A button or menu item names an action ("openDocument",
// "zoomIn"); the router finds who takes it, the way a responder chain does:
//
//   1. the widget the chain starts from (the focus widget, else the active window), then each of its
//      ancestors up to and across top-level windows (a dialog's parent window comes after it);
//   2. after each window: the controller registered for it (setWindowController), then that
//      controller's document when it is a WindowController with one;
//   3. the application targets, in the order they were added.
//
// An object takes an action when its class has a public slot or Q_INVOKABLE method of that name
// taking the sender (QObject*) or nothing; the one taking the sender is preferred. Slots that QObject
// and QWidget declare themselves (close, hide, show, raise, update, deleteLater, ...) never take an
// action: a routed "close" must not hide the focused field. Slots of other Qt classes do (a focused
// line edit takes "selectAll").
//
// Main thread only. The router owns nothing: window controllers and application targets are held
// weakly and skipped once destroyed.

#include <QByteArray>
#include <QList>
#include <QPointer>

class QObject;
class QWidget;

class ActionRouter {
public:
    ActionRouter() = default;

    // The application's router (never destroyed).
    static ActionRouter& sharedInstance();

    // Targets asked after every window, in the order added (say, the application delegate, then the
    // document windowing that opens and makes documents).
    void addApplicationTarget(QObject* target);
    void removeApplicationTarget(QObject* target);

    // Sends `action` along the chain that starts at the focus widget (else the active window), or at
    // `from`. Answers whether someone took it.
    bool send(const QByteArray& action, QObject* sender) const;
    bool send(const QByteArray& action, QObject* sender, QWidget* from) const;

    // Who would take `action`, without sending it (menu validation); nullptr when nobody would.
    QObject* targetForAction(const QByteArray& action) const;
    QObject* targetForAction(const QByteArray& action, QWidget* from) const;
    bool canHandle(const QByteArray& action) const { return targetForAction(action) != nullptr; }
    bool canHandle(const QByteArray& action, QWidget* from) const { return targetForAction(action, from) != nullptr; }

    // The controller of a top-level window (kept with the window; nullptr clears it).
    static void setWindowController(QWidget* window, QObject* controller);
    static QObject* windowController(const QWidget* window);

    // Whether `target` itself takes `action` (the rule above).
    static bool takesAction(const QObject* target, const QByteArray& action);

private:
    static QWidget* chainStart();

    QList<QPointer<QObject>> m_applicationTargets;
};
