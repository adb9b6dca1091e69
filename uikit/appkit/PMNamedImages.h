#pragma once
// The application's named images: resources under ":/images/" named "<name>.svg" (drawn sharp at
// every scale) or "<name>.png" with an optional "<name>@2x.png" for double resolution. The pixmap
// carries the device pixel ratio asked for. Nothing when no such resource exists. Main thread only.

#include <QPixmap>
#include <QString>
#include <optional>

std::optional<QPixmap> pmImageNamed(const QString& name, qreal devicePixelRatio = 1.0);
