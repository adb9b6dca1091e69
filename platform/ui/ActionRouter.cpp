/*
 * Finds the receiver of a named action through Qt's meta-object data and calls it. targetForAction
 * walks the chain to the first object that takes the action; send then looks up the method in that
 * object again and invokes it. walkChain alone holds the order of the chain and actionMethod alone
 * the rule for taking an action, so asking and sending agree.
 */
#include "ActionRouter.h"

#include "WindowController.h"

#include <QApplication>
#include <QMetaMethod>
#include <QWidget>

namespace {

const char* const kWindowControllerProperty = "_actionRouterWindowController";

// The method of `target` that takes `action`, preferring the one taking the sender; invalid if none.
QMetaMethod actionMethod(const QObject* target, const QByteArray& action)
{
    const QMetaObject* meta = target->metaObject();
    // indexOfMethod compares normalized signatures, hence no spaces. For "zoomIn" this tries
    // "zoomIn(QObject*)", then "zoomIn()".
    for (const QByteArray& signature : { action + "(QObject*)", action + "()" }) {
        const int index = meta->indexOfMethod(signature.constData());
        if (index < 0)
            continue;
        const QMetaMethod method = meta->method(index);
        // The search starts at the most derived class, so a class with its own close() slot is
        // named here and accepted, while an inherited QWidget::close() is passed over.
        const QMetaObject* declaredBy = method.enclosingMetaObject();
        if (method.access() != QMetaMethod::Public || method.methodType() == QMetaMethod::Signal
            || declaredBy == &QObject::staticMetaObject || declaredBy == &QWidget::staticMetaObject)
            continue;
        return method;
    }
    return {};
}

// Walks the chain from `start` and answers the first object for which `visit` answers true.
template <typename Visit>
QObject* walkChain(QWidget* start, const QList<QPointer<QObject>>& applicationTargets, Visit visit)
{
    // A null start skips this loop and goes straight to the application targets.
    for (QWidget* widget = start; widget; widget = widget->parentWidget()) {
        if (visit(widget))
            return widget;
        if (!widget->isWindow())
            continue;
        QObject* controller = ActionRouter::windowController(widget);
        if (controller && visit(controller))
            return controller;
        // A controller of another class, or none, gives null here and adds no document to the
        // chain.
        if (auto* windowController = qobject_cast<WindowController*>(controller)) {
            Document* document = windowController->document();
            if (document && visit(document))
                return document;
        }
    }
    for (const QPointer<QObject>& target : applicationTargets) {
        if (target && visit(target.data()))
            return target.data();
    }
    return nullptr;
}

} // namespace

ActionRouter& ActionRouter::sharedInstance()
{
    // An object behind a static pointer gets no destructor call at exit, so code running that late
    // can still use it.
    static ActionRouter* shared = new ActionRouter;
    return *shared;
}

void ActionRouter::addApplicationTarget(QObject* target)
{
    // Adding a target again keeps its first place in the order.
    if (target && !m_applicationTargets.contains(target))
        m_applicationTargets.append(target);
}

void ActionRouter::removeApplicationTarget(QObject* target)
{
    m_applicationTargets.removeAll(target);
}

QWidget* ActionRouter::chainStart()
{
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

bool ActionRouter::send(const QByteArray& action, QObject* sender) const
{
    return send(action, sender, chainStart());
}

bool ActionRouter::send(const QByteArray& action, QObject* sender, QWidget* from) const
{
    QObject* target = targetForAction(action, from);
    if (!target)
        return false;
    // Valid here, since targetForAction returns only objects that have such a method.
    const QMetaMethod method = actionMethod(target, action);
    // A direct connection runs the method before send returns. The answer tells whether the call
    // was made, not what the method returned.
    if (method.parameterCount() == 1)
        return method.invoke(target, Qt::DirectConnection, Q_ARG(QObject*, sender));
    return method.invoke(target, Qt::DirectConnection);
}

QObject* ActionRouter::targetForAction(const QByteArray& action) const
{
    return targetForAction(action, chainStart());
}

QObject* ActionRouter::targetForAction(const QByteArray& action, QWidget* from) const
{
    return walkChain(from, m_applicationTargets, [&](QObject* candidate) { return takesAction(candidate, action); });
}

void ActionRouter::setWindowController(QWidget* window, QObject* controller)
{
    if (window)
        window->setProperty(kWindowControllerProperty, QVariant::fromValue(QPointer<QObject>(controller)));
}

QObject* ActionRouter::windowController(const QWidget* window)
{
    if (!window)
        return nullptr;
    // A window without the property yields an invalid QVariant, which converts to a null pointer.
    return window->property(kWindowControllerProperty).value<QPointer<QObject>>().data();
}

bool ActionRouter::takesAction(const QObject* target, const QByteArray& action)
{
    return target && !action.isEmpty() && actionMethod(target, action).isValid();
}
