#pragma once

#include "SliderMath.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>

class QTimer;

namespace kiva {

// The song position slider: a black bar with a green track and a round knob
// that glides to its target instead of jumping. Geometry is kept in twips
// and drawn at the screen's logical dpi.
class KivaSlider : public QWidget {
    Q_OBJECT
    // The three colours under the names SetValue takes, as colour values,
    // so that a table of colour targets can name them.
    Q_PROPERTY(int LineBorderColor READ lineBorderColor WRITE setLineBorderColor)
    Q_PROPERTY(int ShapeBackFillColor READ shapeBackFillColor WRITE setShapeBackFillColor)
    Q_PROPERTY(int Shape1FillColor READ shape1FillColor WRITE setShape1FillColor)
public:
    static constexpr int16_t kInitialSliderWidth = 5000;
    static constexpr int kDesignWidthTwips = 4995;
    static constexpr int kDesignHeightTwips = 285;
    static constexpr int kBackHeightTwips = 255;
    static constexpr int kLineYTwips = 120;
    static constexpr int kKnobSizeTwips = 255;
    static constexpr int kGlideIntervalMs = 20;

    explicit KivaSlider(QWidget *parent = nullptr);

    // "SliderWidth", "LineBorderColor", "LineBorderWidth",
    // "ShapeBackFillColor", "Shape1FillColor", "SliderMax", "SliderValue";
    // other names, and values the setting cannot hold, change nothing.
    void SetValue(const QString &name, int32_t value);

    // One tick of TimerSlider.
    void glideTick();

    int16_t sliderWidth() const { return sliderWidth_; }
    int16_t sliderMax() const { return sliderMax_; }
    float targetPosition() const { return target_; }
    float smoothedTarget() const { return glide_.smoothedTarget; }
    float knobLeft() const { return glide_.knobLeft; }
    int widthTwips() const { return widthTwips_; }
    QColor lineColor() const { return lineColor_; }
    int lineWidth() const { return lineWidth_; }
    QColor backColor() const { return backColor_; }
    QColor knobColor() const { return knobColor_; }
    int lineBorderColor() const;
    int shapeBackFillColor() const;
    int shape1FillColor() const;
    void setLineBorderColor(int value) { SetValue(QStringLiteral("LineBorderColor"), value); }
    void setShapeBackFillColor(int value) { SetValue(QStringLiteral("ShapeBackFillColor"), value); }
    void setShape1FillColor(int value) { SetValue(QStringLiteral("Shape1FillColor"), value); }
    const QTimer *glideTimer() const { return timer_; }

    QSize sizeHint() const override;

signals:
    // The left button went down on the knob's bar.
    void pressed();
    // The button came up; jump says whether the place names a position of
    // the song, seconds which one. Also, without a jump, when a drag ends
    // without its release (the window hid or lost the input, or a glide
    // tick finds the left button up).
    void released(bool jump, int32_t seconds);

public:
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    double dpi() const;
    double px(double twips) const;
    float twipsAt(const QMouseEvent *event) const;
    void applyWidth();
    QTimer *timer_ = nullptr;
    slider::Glide glide_;
    void setTarget(float target);
    // Ends a drag whose release never came.
    void dropDrag();
    bool dragging_ = false;
    float target_ = 0.0f;
    int16_t sliderMax_ = 0;
    int16_t sliderWidth_ = kInitialSliderWidth;
    // The drawn width of the bar and the track; the design size until
    // "SliderWidth" arrives.
    int widthTwips_ = kDesignWidthTwips;
    QColor backColor_{0, 0, 0};
    QColor lineColor_{0, 255, 0};
    int lineWidth_ = 1; // pixels at any dpi, like a line's border width
    QColor knobColor_{0, 0, 192};
};

// A colour number red + 256 × green + 65536 × blue; the top byte is not
// looked at.
QColor colorFromRgbNumber(int32_t value);
// The colour number of a colour.
int32_t rgbNumber(const QColor &color);

} // namespace kiva
