#include "Clock.h"

#include <QDateTime>

namespace kiva::platform {

namespace {
constexpr long long kMsPerDay = 86400000;
constexpr long long kOffsetRecheckMs = 60000;
} // namespace

double SystemClock::secondsSinceMidnight() const
{
    const long long now = QDateTime::currentMSecsSinceEpoch();
    // Looking the zone up reads its file on every call, which a report timing
    // each of thousands of songs would pay each time; once a minute is enough
    // to follow a change to or from summer time.
    // Two threads that look it up at once both store a valid offset.
    const long long checkedAt = offsetCheckedAt_.load(std::memory_order_relaxed);
    long long offset = offsetMs_.load(std::memory_order_relaxed);
    if (checkedAt < 0 || now < checkedAt || now - checkedAt >= kOffsetRecheckMs) {
        offset = QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc() * 1000LL;
        offsetMs_.store(offset, std::memory_order_relaxed);
        offsetCheckedAt_.store(now, std::memory_order_relaxed);
    }
    return double(((now + offset) % kMsPerDay + kMsPerDay) % kMsPerDay) / 1000.0;
}

double elapsedSeconds(double t0, double t1)
{
    double d = t1 - t0;
    if (d < 0)
        d += 86400.0;
    return d;
}

} // namespace kiva::platform
