#pragma once

namespace kiva::platform {

class Dialogs;
class Clock;
class ProgramEnvironment;
class PlayerWindowApi;
class RandomSource;
class Mp3Probe;
class TrayIcon;
class ProgramLauncher;

// The platform effects the windows use, handed in from the entry point (real
// ones) or from a test (doubles). Not owned.
struct Platform {
    Dialogs *dialogs = nullptr;
    Clock *clock = nullptr;
    ProgramEnvironment *environment = nullptr;
    PlayerWindowApi *player = nullptr;
    RandomSource *random = nullptr;
    Mp3Probe *mp3probe = nullptr;
    TrayIcon *tray = nullptr;
    ProgramLauncher *launcher = nullptr;
};

} // namespace kiva::platform
