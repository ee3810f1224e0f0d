#pragma once

#include <cstdint>

namespace kiva {

// When the program looks for a new version: read at start-up, changed by the
// settings window. Mode 1 checks every UpdateInterval minutes, mode 2
// reminds every UpdateIntervalRemind days, any other mode never checks.
struct UpdateSchedule {
    uint8_t UpdateMode = 0;
    int16_t UpdateInterval = 0;
    int16_t UpdateIntervalRemind = 0;
};

} // namespace kiva
