/*
 * Keeps one decoded picture in memory and paints it on each repaint, so the file is read only when
 * a path is set.
 */
#include "PictureBackdrop.h"

#include <QImageReader>
#include <QPainter>

namespace kiva {

PictureBackdrop::PictureBackdrop(QWidget *parent)
    : QWidget(parent)
{
    // The background colour shows where the picture does not reach.
    setAutoFillBackground(true);
}

void PictureBackdrop::LoadBGImage(const QString &path)
{
    if (path.isEmpty()) {
        picture_ = QImage();
        update();
        return;
    }
    QImageReader reader(path);
    const QImage picture = reader.read();
    // Decoding went into a local image, so a failed read leaves picture_ untouched.
    if (picture.isNull())
        return;
    picture_ = picture;
    update();
}

void PictureBackdrop::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

} // namespace kiva
