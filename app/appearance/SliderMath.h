#pragma once

#include <cstdint>
#include <optional>

// The position slider's arithmetic, apart from any widget. Positions are in
// twips and single-precision, as the slider keeps them.
namespace kiva::slider {

constexpr float kKnobFactor = 0.9f;
constexpr float kTargetFactor = 0.6f;
// The knob counts as arrived within this many twips of the target.
constexpr float kRestDistance = 5.0f;

constexpr double kTwipsPerInch = 1440.0;
constexpr double kDefaultDpi = 96.0;

struct Glide {
    float knobLeft = 0.0f;
    float smoothedTarget = 0.0f;
};

// One timer tick: both first-order filters advance unless the knob is
// already within kRestDistance of target. True when the knob's position
// changed; a float that can no longer move (a far-off target beyond float
// resolution) reads as unchanged, so the widget does not repaint for it.
bool glideStep(Glide &glide, float target);

// Where "SliderValue" sends the knob's left edge. Before a song length is
// known (sliderMax 0) the knob goes to the left end.
float valueTarget(int32_t value, int16_t sliderWidth, int16_t sliderMax);

// The seconds a release at x twips jumps to: sliderMax × x / sliderWidth,
// halves to even. Nothing when sliderWidth is 0 or the result does not
// fit 32 bits.
std::optional<int32_t> jumpSeconds(int16_t sliderMax, double x, int16_t sliderWidth);

// Halves go to the even neighbour, as the jump's rounding wants.
double roundHalfEven(double v);

// 15 twips per pixel at 96 dpi; a dpi of 0 or less stands for 96.
double twipsToPixels(double twips, double dpi);
double pixelsToTwips(double pixels, double dpi);

} // namespace kiva::slider
