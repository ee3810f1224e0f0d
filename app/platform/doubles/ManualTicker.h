#pragma once

#include "../Ticker.h"

namespace kiva::platform {

// A timer that ticks only when the test says so, and only while started.
class ManualTicker final : public Ticker {
public:
    int interval = 0;
    bool active = false;

    void start(int intervalMs) override
    {
        interval = intervalMs;
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    void fire(int times = 1)
    {
        for (int i = 0; i < times && active; ++i)
            emit tick();
    }
};

} // namespace kiva::platform
