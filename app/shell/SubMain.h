#pragma once

#include <memory>

namespace kiva {

namespace platform {
struct Platform;
class SettingsStore;
}

class KivaCore;
class KivaMP3PlayerMain;

// The running program: the core and its main window, which is destroyed
// first.
struct Program {
    std::unique_ptr<KivaCore> core;
    std::unique_ptr<KivaMP3PlayerMain> window;
};

// The program entry: reads the command words, builds the core, loads the
// main window shown or hidden. Without a window the program must end at once.
Program SubMain(const platform::Platform &platform, platform::SettingsStore &settings);

} // namespace kiva
