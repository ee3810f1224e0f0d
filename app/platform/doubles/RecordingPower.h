#pragma once

#include "../SystemPower.h"

namespace kiva::platform {

// Counts the requests to switch the machine off; switches nothing.
class RecordingPower final : public SystemPower {
public:
    int powerOffs = 0;

    void powerOff() override { ++powerOffs; }
};

} // namespace kiva::platform
