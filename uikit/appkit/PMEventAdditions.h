#pragma once
// Additions to events: a copy of a mouse event at another place in its window (type, button,
// buttons, modifiers, time stamp, device and click source kept). Main thread only.

#include <QMouseEvent>
#include <memory>

std::unique_ptr<QMouseEvent> pmMouseEventWithNewLocation(const QMouseEvent& event, const QPointF& windowPosition);
