#pragma once

namespace kiva::platform {

class Dialogs;
class Clock;
class ProgramEnvironment;
class PlayerWindowApi;

// The platform effects the windows use, handed in from the entry point (real
// ones) or from a test (doubles). Not owned.
struct Platform {
    Dialogs *dialogs = nullptr;
    Clock *clock = nullptr;
    ProgramEnvironment *environment = nullptr;
    PlayerWindowApi *player = nullptr;
};

} // namespace kiva::platform
