/*
 * Works out where a window goes in plain rectangle arithmetic and applies the result to widgets
 * only at the end. placeBeside() turns the client size into a frame size, picks the anchor's
 * screen with areaFor(), lets dockBeside() choose a side and keepInside() correct it, then takes
 * the margins off again.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace kiva {

namespace {

// The distance between two rectangles, 0 when they touch or overlap.
qint64 distance(const QRect &a, const QRect &b)
{
    const qint64 dx = std::max<qint64>({0, qint64(b.left()) - a.right(), qint64(a.left()) - b.right()});
    const qint64 dy = std::max<qint64>({0, qint64(b.top()) - a.bottom(), qint64(a.top()) - b.bottom()});
    // The squared distance, enough for comparing: gaps of 3 and 4 give 25. Computed in 64 bits so
    // that the squares do not overflow.
    return dx * dx + dy * dy;
}

qint64 overlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The frame around a window's client area, as the window manager draws it.
QMargins frameMargins(const QWidget *w)
{
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

} // namespace

QRect keepInside(const QRect &frame, const QRect &area)
{
    if (area.isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(area.size());
    // The size was cut first, so the upper limit is never below the lower one, as std::clamp
    // requires. In an area from 0 to 1920 a frame 400 wide at x 1700 moves to 1520.
    const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(x, y), size};
}

QRect dockBeside(const QRect &anchor, const QSize &frameSize, const QRect &area)
{
    const int right = anchor.left() + anchor.width();
    const int left = anchor.left() - frameSize.width();
    // With an anchor at 1000, 600 wide, in an area from 0 to 1920, a window 400 wide would end at
    // 2000, so it goes left to 600. If neither side fits, the right one stands and keepInside()
    // pulls it back.
    int x = right;
    if (!area.isEmpty() && right + frameSize.width() > area.left() + area.width())
        x = left >= area.left() ? left : right;
    return keepInside(QRect(QPoint(x, anchor.top()), frameSize), area);
}

QRect areaFor(const QRect &frame, const QList<QRect> &areas)
{
    QRect best;
    qint64 bestOverlap = 0;
    for (const QRect &a : areas) {
        // Strictly greater, so the earlier area wins a tie.
        if (const qint64 o = overlap(frame, a); o > bestOverlap) {
            best = a;
            bestOverlap = o;
        }
    }
    if (bestOverlap > 0)
        return best;
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (const QRect &a : areas) {
        if (const qint64 d = distance(frame, a); d < nearest) {
            best = a;
            nearest = d;
        }
    }
    return best;
}

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    for (const QScreen *s : QGuiApplication::screens())
        areas << s->availableGeometry();
    return areas;
}

void placeBeside(QWidget *window, const QRect &anchor, const QWidget *frameLike)
{
    // A window never given a size takes its size from its contents first, since docking depends on
    // the width.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    // Placed by its client area: a window that never showed has no frame to
    // place yet.
    const QMargins margins = frameMargins(frameLike);
    // With margins of 4 at the sides and bottom and 30 on top, a 400 x 300 client docks as a 408 x
    // 334 frame; docked at (1600, 100), its client area starts at (1604, 130).
    const QRect frame = dockBeside(anchor, window->size().grownBy(margins), areaFor(anchor, screenAreas()));
    window->setGeometry(frame.marginsRemoved(margins));
}

} // namespace kiva
