#pragma once
// Whether the window system can show translucent windows: a frameless window with a transparent
// background and a soft shadow needs a compositing manager. Without one (a plain X11 session) the
// transparent parts would show up black, so windows fall back to an opaque look.
//
// Wayland always composites; on X11 a compositing manager owns the selection "_NET_WM_CM_S<screen>".
// The offscreen platform (tests) renders translucency itself. Any other platform: no.
//
// Main thread, after the QGuiApplication exists.

bool LWWindowSystemSupportsTranslucency();
