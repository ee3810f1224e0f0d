/*
 * Draws a slider whose knob position lags behind a target, both in twips. SetValue and the mouse
 * only set the target; the timer's ticks move the knob towards it, repaint, and stop the timer
 * once nothing moves and no drag is on. A left press emits pressed(), and the drag it starts ends
 * either in a normal release or through dropDrag(), which reports a release without a jump.
 */
#include "KivaSlider.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <limits>

namespace kiva {

namespace {

// The range a Line's BorderWidth accepts.
constexpr int kMaxLineWidth = 8192;

bool fitsInt16(int32_t v)
{
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

} // namespace

QColor colorFromRgbNumber(int32_t value)
{
    // Unsigned, so a negative number splits into bytes like any other. Red is the lowest byte:
    // 65280 gives red 0, green 255, blue 0.
    const auto v = static_cast<uint32_t>(value);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

int32_t rgbNumber(const QColor &color)
{
    // The default knob colour (0, 0, 192) gives 65536 × 192 = 12582912. Alpha is not carried.
    return color.red() + 256 * color.green() + 65536 * color.blue();
}

int KivaSlider::lineBorderColor() const
{
    return rgbNumber(lineColor_);
}

int KivaSlider::shapeBackFillColor() const
{
    return rgbNumber(backColor_);
}

int KivaSlider::shape1FillColor() const
{
    return rgbNumber(knobColor_);
}

KivaSlider::KivaSlider(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("TimerSlider"));
    timer_->setInterval(kGlideIntervalMs);
    connect(timer_, &QTimer::timeout, this, &KivaSlider::glideTick);
    timer_->start();
}

void KivaSlider::SetValue(const QString &name, int32_t value)
{
    if (name == QLatin1String("SliderWidth")) {
        // A negative width cannot be drawn; the old one stays.
        if (value < 0 || !fitsInt16(value))
            return;
        // sliderWidth_ serves the conversions between position and value, widthTwips_ the drawing.
        // They start apart, at 5000 and 4995, and agree once a width has been set.
        sliderWidth_ = static_cast<int16_t>(value);
        widthTwips_ = value;
        applyWidth();
    } else if (name == QLatin1String("LineBorderColor")) {
        lineColor_ = colorFromRgbNumber(value);
        update();
    } else if (name == QLatin1String("LineBorderWidth")) {
        if (value < 1 || value > kMaxLineWidth)
            return;
        lineWidth_ = value;
        update();
    } else if (name == QLatin1String("ShapeBackFillColor")) {
        backColor_ = colorFromRgbNumber(value);
        update();
    } else if (name == QLatin1String("Shape1FillColor")) {
        knobColor_ = colorFromRgbNumber(value);
        update();
    } else if (name == QLatin1String("SliderMax")) {
        // A new maximum leaves the target where it is; it counts from the next SliderValue or
        // release on, so set it before the value.
        if (fitsInt16(value))
            sliderMax_ = static_cast<int16_t>(value);
    } else if (name == QLatin1String("SliderValue")) {
        setTarget(slider::valueTarget(value, sliderWidth_, sliderMax_));
    }
}

void KivaSlider::setTarget(float target)
{
    target_ = target;
    // The timer sleeps while the knob rests: 50 wake-ups a second for
    // nothing would cost more than the whole playback monitor.
    if (!timer_->isActive())
        timer_->start();
}

void KivaSlider::glideTick()
{
    // A release lost to another window must not keep the monitor stopped.
    if (dragging_ && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        dropDrag();
    // During a drag the timer runs on even with the knob at rest, because the check above is what
    // notices a lost release.
    if (slider::glideStep(glide_, target_))
        update();
    else if (!dragging_)
        timer_->stop();
}

void KivaSlider::dropDrag()
{
    if (!dragging_)
        return;
    // Cleared before the signal, so a slot that hides the slider can't cause a second release.
    dragging_ = false;
    emit released(false, 0);
}

void KivaSlider::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    dropDrag();
}

bool KivaSlider::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        dropDrag();
    return QWidget::event(event);
}

QSize KivaSlider::sizeHint() const
{
    // At 96 dpi a pixel is 15 twips, so the design size of 4995 × 285 becomes 333 × 19 pixels.
    return QSize(static_cast<int>(std::lround(px(widthTwips_))),
                 static_cast<int>(std::lround(px(kDesignHeightTwips))));
}

void KivaSlider::applyWidth()
{
    updateGeometry();
    resize(sizeHint());
    update();
}

double KivaSlider::dpi() const
{
    // The horizontal dpi serves both directions, which keeps the knob round.
    return logicalDpiX();
}

double KivaSlider::px(double twips) const
{
    return slider::twipsToPixels(twips, dpi());
}

float KivaSlider::twipsAt(const QMouseEvent *event) const
{
    return static_cast<float>(slider::pixelsToTwips(event->position().x(), dpi()));
}

void KivaSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double right = px(widthTwips_);
    p.fillRect(QRectF(0.0, 0.0, right, px(kBackHeightTwips)), backColor_);

    QPen line(lineColor_, lineWidth_);
    // Qt's default square cap would lengthen the line by half its width at both ends.
    line.setCapStyle(Qt::FlatCap);
    p.setPen(line);
    p.drawLine(QPointF(0.0, px(kLineYTwips)), QPointF(right, px(kLineYTwips)));

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(knobColor_);
    const double knob = px(kKnobSizeTwips);
    p.drawEllipse(QRectF(px(glide_.knobLeft), 0.0, knob, knob));
}

void KivaSlider::mousePressEvent(QMouseEvent *event)
{
    // Any button moves the target, but only the left one starts a drag.
    setTarget(twipsAt(event));
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        emit pressed();
    }
}

void KivaSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        setTarget(twipsAt(event));
}

void KivaSlider::mouseReleaseEvent(QMouseEvent *event)
{
    const float x = twipsAt(event);
    dragging_ = false;
    setTarget(x);
    // Without a value here the signal carries false and 0, so the seconds count only when jump is
    // true.
    const std::optional<int32_t> seconds = slider::jumpSeconds(sliderMax_, x, sliderWidth_);
    emit released(seconds.has_value(), seconds.value_or(0));
}

} // namespace kiva
