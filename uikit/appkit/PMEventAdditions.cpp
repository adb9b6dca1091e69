#include "PMEventAdditions.h"

std::unique_ptr<QMouseEvent> pmMouseEventWithNewLocation(const QMouseEvent& event, const QPointF& windowPosition)
{
    // The global position moves with the window position by the same amount.
    const QPointF shift = windowPosition - event.scenePosition();
    auto copy = std::make_unique<QMouseEvent>(event.type(), event.position() + shift, windowPosition,
        event.globalPosition() + shift, event.button(), event.buttons(), event.modifiers(), event.source(),
        event.pointingDevice());
    copy->setTimestamp(event.timestamp());
    return copy;
}
