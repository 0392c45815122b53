#pragma once

#include <QColor>
#include <QMouseEvent>
#include <QPoint>

// What the owner-drawn lists and the symbol view draw and read alike.
namespace glenta {

// The pen of the lines between cells and below rows.
inline constexpr QColor kEdgeShadow(160, 160, 160);

// The mouse position of an event in whole pixels of the widget it went to.
inline QPoint eventPoint(const QMouseEvent* event) { return event->position().toPoint(); }

} // namespace glenta
