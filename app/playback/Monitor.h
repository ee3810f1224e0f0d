#pragma once

#include "platform/TextLine.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

namespace kiva {

class Playlists;
class Transport;
class WinampModule;
class PlayerState;
struct DisplayState;

// Whole minutes, ":" and two-digit seconds; a negative time becomes 0, in
// the caller's variable too.
QString FormatTime(int16_t &seconds);

// The volume label while the volume knob moves: "VOLUME:78%" for 200.
QString volumeCaption(int value);

// What follows a song that ended while play mode is on.
struct AfterSong {
    enum class Step {
        Play,      // the entry `index` of list `list`
        Draw,      // the weighted draw in the active list
        EndOfList, // play mode ends
        PowerOff,  // list 2 has played to its real end: the computer goes off
    };
    Step step = Step::EndOfList;
    int list = 0;
    int32_t index = -1;
    bool operator==(const AfterSong &) const = default;
};

// The one decision about what comes after the current song, from the
// lists and the player state as they are now. The computer is switched off
// only when the song was started from list 2, list 2 has not been replaced
// since, and it is list 2's last entry.
AfterSong decideAfterSong(const Playlists &lists, const PlayerState &state);

// The playback monitor: every tick of tmrTime reads the player, starts the
// next song when one has ended, and keeps the display current.
class PlaybackMonitor : public QObject {
    Q_OBJECT
public:
    PlaybackMonitor(Playlists &lists, PlayerState &state, DisplayState &display,
                    WinampModule &winamp, Transport &transport, TextLine &status, TextLine &test2,
                    QObject *parent = nullptr);

    // Display lines: lblTrackName, lblTime, LMP3Bitrate, LMP3Samplerate.
    TextLine trackName;
    TextLine time;
    TextLine bitrate;
    TextLine sampleRate;

    QTimer tmrTime;        // 750 ms, from start to end
    QTimer tmrTitleScroll; // 250 ms, while the title is too long to show whole

    void tick();
    void scrollTick();
    void RestoreCaption();

    // The volume knob.
    void volumePressed();
    void volumeChanged(int value);
    void volumeReleased();

    // The position knob: held, then let go at a position (jump false when
    // the position names no time of the song).
    void positionPressed();
    void positionReleased(bool jump, int32_t seconds);

    // The name of the song that plays.
    QString currentSongName() const;

signals:
    // The song position display: its range and its value, in seconds.
    void positionRangeChanged(int maxSeconds);
    void positionChanged(int seconds);
    // The point of the tick where windows docked at the main window follow it.
    void dockWindows();
    // List 2 has played to its end and the computer is to be switched off.
    void shutdownRequested();
    // The user set the volume with the knob.
    void volumeTaken();

private:
    void endOfSong();
    void refreshDisplay();

    Playlists &lists_;
    PlayerState &state_;
    DisplayState &display_;
    WinampModule &winamp_;
    Transport &transport_;
    TextLine &status_;
    TextLine &test2_;
};

} // namespace kiva
