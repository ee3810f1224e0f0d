#pragma once

#include <memory>

namespace kiva {

namespace platform {
struct Platform;
class SettingsStore;
}

class KivaMP3PlayerMain;

// The program entry: reads the command words, loads the main window shown or
// hidden and returns it; nullptr when the program must end at once.
std::unique_ptr<KivaMP3PlayerMain> SubMain(const platform::Platform &platform,
                                           platform::SettingsStore &settings);

} // namespace kiva
