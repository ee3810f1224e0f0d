/*
 * Works out the slider's knob movement, its jump target and its unit conversions as plain
 * functions. Only glideStep changes anything: the caller's Glide, which carries the knob from tick
 * to tick.
 */
#include "SliderMath.h"

#include <cmath>
#include <limits>

namespace kiva::slider {

bool glideStep(Glide &glide, float target)
{
    const float left = glide.knobLeft;
    if (!(target - kRestDistance > left || target + kRestDistance < left))
        return false;
    // The knob follows the value just smoothed. From 0 towards 100, the first tick gives 40 and a
    // knob at 4, the second 64 and 10.
    glide.smoothedTarget = (1.0f - kTargetFactor) * target + kTargetFactor * glide.smoothedTarget;
    glide.knobLeft = (1.0f - kKnobFactor) * glide.smoothedTarget + kKnobFactor * left;
    return glide.knobLeft != left;
}

float valueTarget(int32_t value, int16_t sliderWidth, int16_t sliderMax)
{
    if (sliderMax == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(value) * sliderWidth / sliderMax);
}

std::optional<int32_t> jumpSeconds(int16_t sliderMax, double x, int16_t sliderWidth)
{
    if (sliderWidth == 0)
        return std::nullopt;
    const double seconds = roundHalfEven(sliderMax * x / sliderWidth);
    // Checked before the cast, since converting an out-of-range double to an integer is undefined.
    if (!std::isfinite(seconds) || seconds < std::numeric_limits<int32_t>::min()
        || seconds > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(seconds);
}

double roundHalfEven(double v)
{
    const double down = std::floor(v);
    const double rest = v - down;
    if (rest > 0.5)
        return down + 1.0;
    if (rest < 0.5)
        return down;
    // 2.5 gives 2 and 3.5 gives 4; -2.5 has down at -3, which is odd, and gives -2.
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

namespace {
double usableDpi(double dpi)
{
    return dpi > 0.0 ? dpi : kDefaultDpi;
}
} // namespace

double twipsToPixels(double twips, double dpi)
{
    return twips * usableDpi(dpi) / kTwipsPerInch;
}

double pixelsToTwips(double pixels, double dpi)
{
    return pixels * kTwipsPerInch / usableDpi(dpi);
}

} // namespace kiva::slider
