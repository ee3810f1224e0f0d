#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace kiva {

// Where windows go on the screens. Rectangles are window frames in global
// pixels; areas are the screens' available areas (without panels).

// The frame moved into the area, as little as needed; a frame larger than
// the area is cut to its size first.
QRect keepInside(const QRect &frame, const QRect &area);

// A window of frameSize docked beside anchor, level with its top: at its
// right edge where it fits into the area, otherwise at its left edge,
// otherwise as far to the right as the area allows. Always inside the area.
QRect dockBeside(const QRect &anchor, const QSize &frameSize, const QRect &area);

// The area a frame belongs to: the one it covers most, otherwise the one
// nearest to it. An empty area when there is none.
QRect areaFor(const QRect &frame, const QList<QRect> &areas);

// The available areas of the screens that exist now.
QList<QRect> screenAreas();

// Places a window that is about to show beside the anchor (a global frame
// rectangle) on the anchor's screen. A window that never showed has no frame
// yet: it is taken to get the same frame as frameLike.
void placeBeside(QWidget *window, const QRect &anchor, const QWidget *frameLike);

} // namespace kiva
