#include "UserGestureWatch.h"

#include <QCoreApplication>
#include <QEvent>

UserGestureWatch::UserGestureWatch(ViewLookup view, QObject* parent)
    : QObject(parent)
    , m_view(std::move(view))
{
    // Input events reach the view's children through the application.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool UserGestureWatch::hasRecentGesture() const
{
    return m_lastInput.isValid() && m_lastInput.elapsed() <= qint64(kWindow.count());
}

bool UserGestureWatch::isOpenableOutside(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

namespace {

bool isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

bool UserGestureWatch::isInputOnView(const QObject* receiver, const QEvent* event, const QObject* view)
{
    if (!isUserInput(event) || !view || !receiver || !receiver->isWidgetType())
        return false;
    for (const QObject* object = receiver; object; object = object->parent()) {
        if (object == view)
            return true;
    }
    return false;
}

bool UserGestureWatch::eventFilter(QObject* watched, QEvent* event)
{
    // The view is looked up only for input: every other event of the application passes at once, and
    // the events a page's view gets while the page is being taken down never reach the look-up.
    if (m_view && isUserInput(event) && isInputOnView(watched, event, m_view()))
        noteGesture();
    return QObject::eventFilter(watched, event);
}
