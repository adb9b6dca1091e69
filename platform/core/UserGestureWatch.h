#pragma once
// UserGestureWatch: whether the user just gave input to a view (a web view showing a page), so that
// the page may hand a link to the desktop only for a real click. Page script reaches web pages'
// navigation handlers as "link clicked" too, and its synthetic DOM events never leave the renderer,
// so the watch looks at the input events the application delivers: a mouse button pressed or
// released, a touch begun or ended, or a key pressed on the view or on any widget below it (Chromium
// draws into a child widget of the view) counts as a gesture for kWindow afterwards.
//
// Also the one rule for what may be opened outside at all: http, https and mailto addresses.
//
// Uses QtCore only (widgets are recognised as QObjects, "below the view" by their parent chain, so a
// window the view parents, such as its context menu, counts too), so every library with web pages
// can link it, the Dawnpane library included.
// Main thread only; the watch filters the application's events from construction until it goes.

#include <QElapsedTimer>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>

class UserGestureWatch : public QObject {
public:
    // The view whose input counts; asked on every input event (it may change or be absent).
    using ViewLookup = std::function<const QObject*()>;

    // How long after the user's last input on the view a link may still open outside.
    static constexpr std::chrono::milliseconds kWindow { 1000 };

    UserGestureWatch(ViewLookup view, QObject* parent);

    // Whether the user gave input on the view within kWindow.
    bool hasRecentGesture() const;
    // Records user input on the view now (the watch itself calls it; tests too).
    void noteGesture() { m_lastInput.start(); }

    // Whether an address may be handed to the desktop's browser or mail program: http, https, mailto.
    static bool isOpenableOutside(const QUrl& url);
    // Whether `event` delivered to `receiver` is the user's input on `view` or a widget below it.
    static bool isInputOnView(const QObject* receiver, const QEvent* event, const QObject* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ViewLookup m_view;
    QElapsedTimer m_lastInput;
};
