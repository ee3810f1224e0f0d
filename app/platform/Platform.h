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
class SystemPower;
class TcpClient;
class Ticker;
class SessionBus;
class SessionEnd;

// The platform effects the program uses, handed in from the entry point
// (RealPlatform) or from a test (doubles). Not owned; none is null.
struct Platform {
    Dialogs *dialogs = nullptr;
    Clock *clock = nullptr;
    ProgramEnvironment *environment = nullptr;
    PlayerWindowApi *player = nullptr;
    RandomSource *random = nullptr;
    Mp3Probe *mp3probe = nullptr;
    TrayIcon *tray = nullptr;
    ProgramLauncher *launcher = nullptr;
    SystemPower *power = nullptr;
    TcpClient *tcp = nullptr;          // the update download's connection
    Ticker *downloadTimer = nullptr;   // TimerTimeout of the download
    Ticker *updateCheckTimer = nullptr; // TimerCheck of the update schedule
    SessionBus *sessionBus = nullptr;
    SessionEnd *sessionEnd = nullptr; // the end of the session from outside
};

} // namespace kiva::platform
