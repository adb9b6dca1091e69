#pragma once
// The application's named images: resources under ":/images/" named "<name>.svg" (drawn sharp at
// every scale) or "<name>.png" with an optional "<name>@2x.png" for double resolution. The pixmap
// carries the device pixel ratio asked for. Nothing when no such resource exists. Main thread only.

#include <QPainter>
#include <QPixmap>
#include <QString>
#include <optional>

std::optional<QPixmap> pmImageNamed(const QString& name, qreal devicePixelRatio = 1.0);

// The pixel ratio of what `painter` draws on: the screen's in a paint event, an image's when a widget
// is rendered into one (where the widget's own ratio would still be the screen's). For asking for a
// named image at the pixels it will land on. 1 for a painter that is not active.
qreal pmPixelRatioOf(const QPainter& painter);
