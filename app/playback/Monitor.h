#pragma once

#include "platform/TextLine.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace kiva {

class Playlists;
class Transport;
class WinampModule;
struct PlayerState;

// Whole minutes, ":" and two-digit seconds; a negative time becomes 0, in
// the caller's variable too.
QString FormatTime(int16_t &seconds);

// The volume label while the volume knob moves: "VOLUME:78%" for 200.
QString volumeCaption(int value);

// The playback monitor: every tick reads the player, starts the next song
// when one has ended, and keeps the display current. The window shows the
// four display lines and drives the timers.
class PlaybackMonitor {
public:
    struct Hooks {
        std::function<bool()> list1Active;
        std::function<bool()> shutdownOnPL2End;      // the second window's check box
        std::function<void()> shutdownComputer;
        std::function<void()> switchShuffleOffShown; // clear the menu check, recolour
        std::function<void(bool)> setTitleScrollRunning;
        std::function<void(const QString &, int)> sliderSetValue;
        std::function<void()> dockSecondWindow;
        std::function<void()> focusPlaylist;
    };

    PlaybackMonitor(Playlists &lists, PlayerState &state, WinampModule &winamp,
                    Transport &transport, TextLine &status, TextLine &test2, Hooks hooks);

    // Display lines: lblTrackName, lblTime, LMP3Bitrate, LMP3Samplerate.
    TextLine trackName;
    TextLine time;
    TextLine bitrate;
    TextLine sampleRate;

    QString LastTrackName;
    int16_t ScrollWidth = 43;
    int32_t LastPositionSeconds = 0;
    bool TitleScrollPaused = false;
    bool PositionDragging = false;

    void tick();            // tmrTime, every 750 ms
    void scrollTick();      // tmrTitleScroll, every 250 ms
    void RestoreCaption();

    // The volume slider.
    void volumePressed();
    void volumeChanged(int value);
    void volumeReleased();

    // The name of the current song of the active list.
    QString currentSongName() const;

private:
    bool list1Active() const { return !hooks_.list1Active || hooks_.list1Active(); }
    void endOfSong();
    void refreshDisplay();

    Playlists &lists_;
    PlayerState &state_;
    WinampModule &winamp_;
    Transport &transport_;
    TextLine &status_;
    TextLine &test2_;
    Hooks hooks_;
};

} // namespace kiva
