#pragma once

#include <cstdint>

namespace kiva {

// What the jukebox knows about playing: the current positions in both lists
// and the switches that decide what plays next.
struct PlayerState {
    int32_t CurrentIndex1 = 0; // position in list 1, kept across runs
    int32_t CurrentIndex2 = 0; // position in list 2
    uint8_t PlayMode = 0;      // 1: the end of a song starts the next one
    bool ShuffleStatus = false;
    bool AutoCue = false;
    uint8_t WinampStatus = 0;  // play state as last read: 1 playing, 3 paused
};

} // namespace kiva
