#pragma once

#include "../Clock.h"

namespace kiva::platform {

// A time of day that moves only when told to; each reading may advance it
// by a fixed step so that elapsed times are predictable.
class ManualClock final : public Clock {
public:
    mutable double now = 36000.0;
    double stepPerReading = 0.0;

    double secondsSinceMidnight() const override
    {
        double t = now;
        now += stepPerReading;
        return t;
    }
};

} // namespace kiva::platform
