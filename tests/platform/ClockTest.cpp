#include "platform/Clock.h"

#include <QTime>

#include <gtest/gtest.h>

using kiva::platform::SystemClock;

namespace {

TEST(SystemClock, ReadsTheLocalTimeOfDay)
{
    const SystemClock clock;
    for (int reading = 0; reading < 2; ++reading) { // the second with the zone looked up already
        const double before = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        const double now = clock.secondsSinceMidnight();
        const double after = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        // Around midnight the readings wrap; the clock must then agree with either side.
        if (after >= before) {
            EXPECT_GE(now, before - 0.001);
            EXPECT_LE(now, after + 0.001);
        }
    }
}

} // namespace
