#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace kiva {

// The program's icon, drawn rather than shipped: a green note on black, the
// colours of the display.
inline QIcon appIcon()
{
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        p.setBrush(QColor(0, 192, 0));
        const double u = size / 16.0;
        p.drawEllipse(QRectF(3 * u, 10 * u, 5 * u, 4 * u));
        p.drawRect(QRectF(7 * u, 2.5 * u, 1.3 * u, 9.5 * u));
        p.drawRect(QRectF(7 * u, 2.5 * u, 5 * u, 1.6 * u));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace kiva
