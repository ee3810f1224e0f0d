#pragma once

namespace kiva::platform {

// The time of day, which every "elapsed seconds" text is measured with.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since midnight, with fractions.
    virtual double secondsSinceMidnight() const = 0;
};

// The local time of day. Used from one thread.
class SystemClock final : public Clock {
public:
    double secondsSinceMidnight() const override;

private:
    // The zone's offset from UTC in ms, and when it was looked up.
    mutable long long offsetMs_ = 0;
    mutable long long offsetCheckedAt_ = -1;
};

// Seconds from t0 to t1 on the time-of-day clock; a run across midnight
// still gives the positive difference.
double elapsedSeconds(double t0, double t1);

} // namespace kiva::platform
