/*
 * Draws a bitmap button and turns mouse and keyboard input into its signals. A face travels from
 * loadFace through setPicture to ApplyPicture, which either fits it into the present shape or lets
 * shapeFrom set a new size and mask. Mouse input is split by captionRect: a press on the caption
 * raises Click directly, while one beside it goes through QAbstractButton, whose clicked signal
 * the constructor turns into Click. The enabled_ flag is the control's own and holds back the
 * input signals, not the hover face.
 */
#include "SkinControl.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace kiva {

namespace {

// The caption's height and its distance from the middle, in twips.
constexpr int kCaptionHeightTwips = 255;
constexpr int kCaptionShiftTwips = 20;
// Room beside a caption on its face, in pixels.
constexpr int kCaptionMargin = 6;

} // namespace

QRegion BuildMaskRegion(const QImage &face, QRgb maskColor)
{
    // RGB32 stores each pixel as one QRgb, which the scan line cast below relies on.
    const QImage image = face.convertToFormat(QImage::Format_RGB32);
    const QRgb mask = maskColor & RGB_MASK;
    const auto masked = [mask](QRgb pixel) { return (pixel & RGB_MASK) == mask; };
    QRegion region;
    const int columns = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int x = 0;
        while (x < columns) {
            while (x < columns && masked(line[x]))
                ++x;
            // The row ended in mask pixels, so there is no further run to add.
            if (x >= columns)
                break;
            const int start = x;
            while (x < columns && !masked(line[x]))
                ++x;
            // With M for mask and A for face, the row M M A A M A adds a run at 2, two pixels
            // wide, and one at 5, one pixel wide.
            region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

SkinControl::SkinControl(QWidget *parent)
    : QAbstractButton(parent)
{
    setText(QStringLiteral("Label"));
    // Without tracking, moves arrive only while a button is held, and hovering would not change
    // the face.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The caption shows in the highlighted-text colour until it gets one.
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, p.color(QPalette::HighlightedText));
    setPalette(p);
    // Every way of pressing it (mouse, Space, Enter, an accessibility
    // tool's press) ends here.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Qt knows nothing of enabled_ and still emits clicked while it is false, so the check has
        // to be here.
        if (enabled_)
            emit Click();
    });
}

// Widening calls shapeFrom directly, so it also works with ChangeMask off. A shorter caption does
// not narrow the control at once.
void SkinControl::setLabel(const QString &caption)
{
    setText(caption);
    // A longer caption than the face has room for widens the face.
    if (hasFace_ && neededWidth() > width())
        shapeFrom(picture_);
    updateGeometry();
    update();
}

void SkinControl::setImage(const QString &path)
{
    // The path is kept even when loading fails, so the next return from the hover face tries it
    // again.
    imagePath_ = path;
    loadFace(path);
}

void SkinControl::setImageOver(const QString &path)
{
    // Only noted here: the file is read when setOver next switches to it.
    imageOverPath_ = path;
}

void SkinControl::dress(const QString &image, const QString &imageOver)
{
    setImage(image);
    setImageOver(imageOver);
}

void SkinControl::setOver(bool over)
{
    // Mouse moves call this over and over; without the check each one would read the file again.
    if (over == over_)
        return;
    loadFace(over ? imageOverPath_ : imagePath_);
    // Changes even if the load failed, so a missing file is reported once per change of state and
    // not with every move.
    over_ = over;
}

void SkinControl::setForeColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, color);
    setPalette(p);
}

QColor SkinControl::foreColor() const
{
    return palette().color(QPalette::ButtonText);
}

void SkinControl::setMaskColor(const QColor &color)
{
    maskColor_ = color;
    ApplyPicture();
}

void SkinControl::setChangeMask(bool change)
{
    changeMask_ = change;
    ApplyPicture();
}

void SkinControl::setEnabledProperty(bool enabled)
{
    enabled_ = enabled;
    emit EnabledChange(enabled);
}

void SkinControl::setPicture(const QImage &picture)
{
    // Kept without the widening, so that each new caption or font is fitted from the original
    // face.
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    ApplyPicture();
}

bool SkinControl::loadFace(const QString &path)
{
    // No file named, nothing to load: a button that never got a face for
    // the mouse keeps the one it has.
    if (path.isEmpty())
        return false;
    QImageReader reader(path);
    const QImage face = reader.read();
    if (face.isNull()) {
        ShowImageError(path);
        return false;
    }
    setPicture(face);
    return true;
}

void SkinControl::ShowImageError(const QString &path)
{
    emit imageFailed(QStringLiteral("Fehler beim Laden von Button Bild \"") + path + QStringLiteral("\"!"));
}

double SkinControl::pixelsPerTwip() const
{
    // At 96 dpi this is 1/15 pixel per twip.
    return logicalDpiY() / 1440.0;
}

int SkinControl::captionHeight() const
{
    // 255 twips are 17 pixels at 96 dpi; a taller font takes its own height, so its text is not
    // cut.
    return std::max(int(std::lround(kCaptionHeightTwips * pixelsPerTwip())), fontMetrics().height());
}

QRect SkinControl::captionRect() const
{
    // Without a face the caption sits a little above the middle, on a face
    // a little below it.
    const int shift = int(std::lround(kCaptionShiftTwips * pixelsPerTwip()));
    // For a height of 22, a caption of 17 and a shift of 1, the top is 11 - 8 + 1 = 4 on a face
    // and 2 without one.
    const int top = height() / 2 - captionHeight() / 2 + (hasFace_ ? shift : -shift);
    return QRect(0, top, width(), captionHeight());
}

int SkinControl::neededWidth() const
{
    return fontMetrics().horizontalAdvance(text()) + 2 * kCaptionMargin;
}

QImage SkinControl::fitted(const QImage &face, int minWidth) const
{
    const int needed = std::max(neededWidth(), minWidth);
    if (face.isNull() || needed <= face.width())
        return face;
    // The ends stay as drawn; the middle column repeats.
    const int half = face.width() / 2;
    // A face 86 wide that needs 100 has half 43 and extra 14: columns 0 to 42 stay, column 43
    // fills 43 to 56, and the right half starts at 57.
    const int extra = needed - face.width();
    QImage wide(needed, face.height(), QImage::Format_RGB32);
    QPainter p(&wide);
    p.drawImage(0, 0, face, 0, 0, half, face.height());
    p.drawImage(QRect(half, 0, extra, face.height()), face, QRect(half, 0, 1, face.height()));
    p.drawImage(half + extra, 0, face, half, 0, face.width() - half, face.height());
    return wide;
}

void SkinControl::ApplyPicture()
{
    if (picture_.isNull()) {
        shown_ = QImage();
        hasFace_ = false;
        clearMask();
        // Lifts the fixed size an earlier face set through shapeFrom; otherwise the control would
        // stay that size without a face.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        updateGeometry();
        update();
        return;
    }
    // Before the first face there is no shape to keep, so that one goes on to shapeFrom even with
    // ChangeMask off.
    if (!changeMask_ && hasFace_) {
        // Passing the present width stretches a narrower face across the whole control.
        shown_ = fitted(picture_, width());
        update();
        return;
    }
    shapeFrom(picture_);
}

void SkinControl::shapeFrom(const QImage &picture)
{
    const QImage face = fitted(picture, 0);
    pixelColumns_ = face.width();
    pixelRows_ = face.height();
    setFixedSize(face.size());
    // Taken from the widened face, so the mask matches the size just set.
    const QRegion region = BuildMaskRegion(face, maskColor_.rgb());
    // An empty mask would mean none at all: a region beside the control
    // shows nothing of it and lets no mouse reach it.
    setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
    hasFace_ = true;
    shown_ = face;
    updateGeometry();
    update();
}

QSize SkinControl::sizeHint() const
{
    // The face has fixed the size, so layouts are given exactly that.
    if (hasFace_)
        return size();
    const int width = fontMetrics().horizontalAdvance(text()) + 4 * kCaptionMargin;
    return QSize(std::max(width, 60), std::max(22, captionHeight() + 4));
}

void SkinControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Shows wherever the face does not reach, and everywhere when there is none.
    p.fillRect(rect(), palette().button());
    if (!shown_.isNull())
        p.drawImage(0, 0, shown_);
    QRect caption = captionRect();
    if (isDown())
        caption.translate(1, 1);
    // Started on a whole pixel, as a label's text is: centring it again in
    // its rounded box would shift every glyph by a fraction of a pixel.
    const QRect textRect = style()->itemTextRect(fontMetrics(), caption, Qt::AlignCenter, true, text());
    // Passing true as the enabled state keeps the caption from being greyed out.
    style()->drawItemText(&p, textRect, Qt::AlignLeft | Qt::AlignVCenter, palette(), true, text(),
                          QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect.adjusted(-2, 0, 2, 0) & rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void SkinControl::mousePressEvent(QMouseEvent *event)
{
    if (captionRect().contains(event->position().toPoint())) {
        // On the caption a press clicks at once.
        captionPressed_ = true;
        if (enabled_)
            emit Click();
        event->accept();
        return;
    }
    captionPressed_ = false;
    if (!enabled_) {
        // Accepted so that the press does not travel on to the parent widget.
        event->accept();
        return;
    }
    emit MouseDown(event->button(), event->modifiers(), event->position());
    QAbstractButton::mousePressEvent(event);
}

void SkinControl::mouseReleaseEvent(QMouseEvent *event)
{
    // The release of a press on the caption belongs to the caption.
    if (captionPressed_) {
        captionPressed_ = false;
        event->accept();
        return;
    }
    if (!enabled_) {
        event->accept();
        return;
    }
    if (!captionRect().contains(event->position().toPoint()))
        emit MouseUp(event->button(), event->modifiers(), event->position());
    // The base class must see this release wherever it lands: it ends the pressed state and emits
    // clicked if the position passes hitButton.
    QAbstractButton::mouseReleaseEvent(event);
}

void SkinControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Not handed to the base class, which would treat the second press as an ordinary one.
    if (enabled_)
        emit DblClick();
    event->accept();
}

void SkinControl::mouseMoveEvent(QMouseEvent *event)
{
    // Leaving the caption for the rest of the button does not reset the face here; leaveEvent or
    // the filter of resetHoverOnMouseMove does that.
    if (captionRect().contains(event->position().toPoint()))
        setOver(true);
    else if (enabled_)
        emit MouseMove(event->buttons(), event->modifiers(), event->position());
    if (event->buttons() & Qt::LeftButton)
        QAbstractButton::mouseMoveEvent(event);
    // Not passed on: the window below would take the face back at once.
    event->accept();
}

void SkinControl::leaveEvent(QEvent *event)
{
    // Also when the mouse leaves for a neighbouring control rather than
    // the window's surface.
    setOver(false);
    QAbstractButton::leaveEvent(event);
}

void SkinControl::keyPressEvent(QKeyEvent *event)
{
    if (!enabled_) {
        // An ignored key goes on to the parent widget.
        event->ignore();
        return;
    }
    emit KeyDown(event->key(), event->modifiers());
    // Keys without text, such as the arrows, raise KeyDown alone.
    if (!event->text().isEmpty())
        emit KeyPress(event->text().at(0).unicode());
    // Holding Enter clicks once, as repeats fail this test. The return below keeps the base class
    // from handling the same key as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SkinControl::keyReleaseEvent(QKeyEvent *event)
{
    if (!enabled_) {
        event->ignore();
        return;
    }
    emit KeyUp(event->key(), event->modifiers());
    QAbstractButton::keyReleaseEvent(event);
}

bool SkinControl::hitButton(const QPoint &pos) const
{
    // Without a face there is no mask, and the whole rectangle counts.
    return mask().isEmpty() ? rect().contains(pos) : mask().contains(pos);
}

void SkinControl::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A larger font can need more room, just as a longer caption does in setLabel.
    if (event->type() == QEvent::FontChange && hasFace_ && neededWidth() > width())
        shapeFrom(picture_);
}

SkinControl *makeSkinButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new SkinControl(parent);
    b->setObjectName(name);
    b->setLabel(caption);
    // Both settings come before any face, so the first one is cut out with this colour. Once a
    // face is there and ChangeMask is off, a new mask colour no longer reshapes the control.
    b->setMaskColor(QColor::fromRgb(kButtonMaskColor));
    b->setChangeMask(false);
    return b;
}

SkinControl *makeTabSkinButton(const QString &name, const QString &caption, QWidget *parent)
{
    SkinControl *b = makeSkinButton(name, caption, parent);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

ButtonFaces::ButtonFaces(const QString &programDirectory)
    : wide(programDirectory + QStringLiteral("/Button129x22.bmp")),
      wideOver(programDirectory + QStringLiteral("/Button129x22over.bmp")),
      narrow(programDirectory + QStringLiteral("/Button86x22.bmp")),
      narrowOver(programDirectory + QStringLiteral("/Button86x22over.bmp"))
{
}

namespace {

// Watches one surface and resets the hover state of the buttons in its window. It is a child of
// that surface and is deleted with it, so surface_ stays valid for as long as the filter runs.
class HoverReset : public QObject {
public:
    explicit HoverReset(QWidget *surface) : QObject(surface), surface_(surface) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove) {
            QWidget *window = surface_->window();
            for (SkinControl *b : window->findChildren<SkinControl *>())
                if (b->window() == window)
                    b->setOver(false);
        }
        // The event is only observed; the surface still receives it.
        return false;
    }

private:
    QWidget *surface_;
};

} // namespace

void resetHoverOnMouseMove(QWidget *surface)
{
    surface->setMouseTracking(true);
    surface->installEventFilter(new HoverReset(surface));
}

} // namespace kiva
