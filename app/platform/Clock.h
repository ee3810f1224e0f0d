#pragma once

#include <atomic>

namespace kiva::platform {

// The time of day, which every "elapsed seconds" text is measured with.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since midnight, with fractions.
    virtual double secondsSinceMidnight() const = 0;
};

// The local time of day; may be read from any thread.
class SystemClock final : public Clock {
public:
    double secondsSinceMidnight() const override;

private:
    // The zone's offset from UTC in ms, and when it was looked up.
    mutable std::atomic<long long> offsetMs_ = 0;
    mutable std::atomic<long long> offsetCheckedAt_ = -1;
};

// Seconds from t0 to t1 on the time-of-day clock; a run across midnight
// still gives the positive difference.
double elapsedSeconds(double t0, double t1);

} // namespace kiva::platform
