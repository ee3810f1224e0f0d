#include "Clock.h"

#include <QTime>

namespace kiva::platform {

double SystemClock::secondsSinceMidnight() const
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

double elapsedSeconds(double t0, double t1)
{
    double d = t1 - t0;
    if (d < 0)
        d += 86400.0;
    return d;
}

} // namespace kiva::platform
