/*
 * Decides by the platform's name first and asks the X server only under xcb, probing the screens
 * in turn until one has an owner for its compositor selection. Nothing is cached: each call asks
 * afresh, with blocking round trips to the server on X11, so the answer can change when a
 * compositor starts or stops. Failed requests count as no compositor.
 */
#include "LWWindowCompositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace {

bool x11ScreenHasCompositingManager(xcb_connection_t* connection, int screen)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The argument 1 is only-if-exists: an unknown name gives XCB_ATOM_NONE instead of creating
    // the atom. The caller owns the reply, so its field is copied out before it is freed.
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false; // nobody ever announced a compositor on this display
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_NONE;
    free(owner);
    return owned;
}

} // namespace

bool LWWindowSystemSupportsTranslucency()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen"))
        return true;
    if (platform != QLatin1String("xcb"))
        return false;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    // One composited screen is enough for a yes, whichever screen a window will open on.
    for (int screen = 0; screen < screens; ++screen)
        if (x11ScreenHasCompositingManager(connection, screen))
            return true;
    return false;
}
