/*
 * Tests whether an image file decodes and paints such a picture, unscaled from the top left
 * corner, as a widget's background. pictureProblem gives the reason for a failure as German text,
 * empty on success; LoadBGImage decodes separately and reports nothing.
 */
#include "PictureBackdrop.h"

#include <QImageReader>
#include <QPainter>

namespace kiva {

QString pictureProblem(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // Qt refuses to decode beyond its allocation limit (in MiB); four bytes
    // a pixel is what a shown picture takes.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // Widening to qint64 first keeps the product from overflowing int. With a limit of 256 MiB,
    // 8192 x 8192 pixels fill it exactly and pass; one more column is refused. An unknown size, or
    // a limit of 0 (none), leaves the verdict to read().
    if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
        return QStringLiteral("Das Bild ist zu groß (%1 x %2 Pixel)").arg(size.width()).arg(size.height());
    if (!reader.read().isNull())
        return {};
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("Die Datei wurde nicht gefunden");
    case QImageReader::DeviceError:
        return QStringLiteral("Die Datei kann nicht gelesen werden");
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("Die Datei ist kein Bild, das das Programm lesen kann");
    case QImageReader::InvalidDataError:
        return QStringLiteral("Die Bilddaten sind beschädigt oder zu groß");
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("Das Bild kann nicht gelesen werden (") + reader.errorString() + QLatin1Char(')');
}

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
    // A failed read keeps the picture shown so far; only an empty path clears it.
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
