#pragma once

#include "../SystemPower.h"

namespace kiva::platform {

// Counts the requests to switch the machine off; switches nothing. A test
// makes the system refuse with refuse().
class RecordingPower final : public SystemPower {
public:
    int powerOffs = 0;

    void powerOff() override { ++powerOffs; }
    void refuse(const QString &reason) const { reportRefusal(reason); }
};

} // namespace kiva::platform
