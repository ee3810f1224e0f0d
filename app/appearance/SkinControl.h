#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QRegion>
#include <QString>

namespace kiva {

// The region of a face without its mask colour: for each row, every run of
// pixels that differ from maskColor (all three components compared) is one
// rectangle one pixel high. The alpha channel is not looked at.
QRegion BuildMaskRegion(const QImage &face, QRgb maskColor);

// The magenta the program's button faces are cut out with.
inline constexpr QRgb kButtonMaskColor = qRgb(255, 0, 255);

// The program's button: a bitmap face in the shape of its non-mask pixels,
// a caption centred on it, and a second face while the mouse is over the
// caption. It takes the keyboard like a push button (Tab, Space, Enter) and
// is a push button with its caption as name to accessibility tools.
//
// Its own Enabled decides whether it raises its events; a disabled one
// still changes its face under the mouse and keeps its look.
class SkinControl : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledProperty)
    Q_PROPERTY(bool Over READ Over WRITE setOver)
public:
    explicit SkinControl(QWidget *parent = nullptr);

    // The caption.
    void setLabel(const QString &caption);
    // Loads the normal face from the file; a failure is reported, the face
    // stays.
    void setImage(const QString &path);
    // The face for the mouse over the caption, loaded when it is needed.
    void setImageOver(const QString &path);
    // Both faces at once, normal first.
    void dress(const QString &image, const QString &imageOver);
    QString ImagePath() const { return imagePath_; }
    QString ImageOverPath() const { return imageOverPath_; }

    // Whether the mouse-over face shows. Writing the other state loads that
    // state's face; writing the current one does nothing.
    bool Over() const { return over_; }
    void setOver(bool over);

    // The caption's colour.
    void setForeColor(const QColor &color);
    QColor foreColor() const;

    QColor MaskColor() const { return maskColor_; }
    void setMaskColor(const QColor &color);
    // Whether a new face also reshapes the control. When false, only the
    // first face shapes it; later faces are drawn into that shape.
    bool ChangeMask() const { return changeMask_; }
    void setChangeMask(bool change);
    bool Enabled() const { return enabled_; }
    // Raises EnabledChange every time, also with the value it had.
    void setEnabledProperty(bool enabled);
    // The face shown now; null for none.
    QImage Picture() const { return picture_; }
    void setPicture(const QImage &picture);
    Qt::CursorShape MousePointer() const { return cursor().shape(); }
    void setMousePointer(Qt::CursorShape shape) { setCursor(shape); }
    void setMouseIcon(const QPixmap &icon) { setCursor(QCursor(icon)); }

    // The size in pixels of the face that shaped the control last.
    int PixelRows() const { return pixelRows_; }
    int PixelColumns() const { return pixelColumns_; }
    // Where the caption lies: hovering it swaps the face, pressing it clicks.
    QRect captionRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // All but EnabledChange and imageFailed only while Enabled.
    void Click();
    void DblClick();
    void KeyDown(int key, Qt::KeyboardModifiers shift);
    void KeyPress(int character);
    void KeyUp(int key, Qt::KeyboardModifiers shift);
    // Outside the caption; positions in pixels.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF pos);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPointF pos);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF pos);
    void EnabledChange(bool enabled);
    // A face file could not be loaded: the text for the status line.
    void imageFailed(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void changeEvent(QEvent *event) override;

private:
    void ApplyPicture();
    void ShowImageError(const QString &path);
    // Loads a face file into Picture; false when it could not be read.
    bool loadFace(const QString &path);
    // Sizes and shapes the control after the face.
    void shapeFrom(const QImage &face);
    // The width the caption needs on a face.
    int neededWidth() const;
    // The face as drawn: widened in its middle to the caption's width, and
    // to at least minWidth.
    QImage fitted(const QImage &face, int minWidth) const;
    int captionHeight() const;
    double pixelsPerTwip() const;

    QImage picture_;
    QImage shown_; // the face as drawn, fitted to the caption
    QColor maskColor_{0, 0, 0};
    bool changeMask_ = true;
    bool enabled_ = true;
    bool hasFace_ = false;
    bool over_ = false;
    bool captionPressed_ = false;
    QString imagePath_;
    QString imageOverPath_;
    int pixelRows_ = 0;
    int pixelColumns_ = 0;
};

// A button as the program's windows have them: named, with its caption,
// magenta cut out, and shaped by its first face only.
SkinControl *makeSkinButton(const QString &name, const QString &caption, QWidget *parent);
// The same, reached with Tab: a click leaves the keyboard where it was.
SkinControl *makeTabSkinButton(const QString &name, const QString &caption, QWidget *parent);

// Where the program's button faces lie: beside the program.
struct ButtonFaces {
    explicit ButtonFaces(const QString &programDirectory);
    QString wide, wideOver, narrow, narrowOver;
};

// Makes each button of the window whose face changes under the mouse show
// its normal face again when the mouse moves over the window's own surface.
void resetHoverOnMouseMove(QWidget *surface);

} // namespace kiva
