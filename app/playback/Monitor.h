#pragma once

#include "platform/TextLine.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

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

// How long before the end of a song the one after it is decided and handed
// to the player: well over a tick, so that the player has it in time.
inline constexpr int kQueueAheadMs = 5000;

// The playback monitor: every tick of tmrTime reads the player, starts the
// next song when one has ended, and keeps the display current. Shortly
// before a song ends it decides the next one the same way and queues it in
// the player, which then moves on without a gap.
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

    // The one decision of what follows the song that plays, at its end and
    // ahead of it.
    AfterSong decideNextSong() const;
    // Something the decision rests on changed (a list, a priority, shuffle,
    // the active list): the queued song is withdrawn and decided anew.
    void redecide();
    // While this answers true nothing is queued (the sleep mode has asked
    // for the power-off).
    void setQueueHold(std::function<bool()> held) { queueHeld_ = std::move(held); }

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
    // Queues the next song when the one that plays is about to end.
    void queueAhead();
    // Whether the queued song is still what the decision would give.
    bool queuedStillHolds() const;

    Playlists &lists_;
    PlayerState &state_;
    DisplayState &display_;
    WinampModule &winamp_;
    Transport &transport_;
    TextLine &status_;
    TextLine &test2_;
    std::function<bool()> queueHeld_;
    int32_t positionMs_ = -1; // as the display last read it
    // What the queued decision rested on.
    struct Basis {
        int activeList = 1;
        bool shuffle = false;
        int32_t current1 = 0;
        int32_t current2 = 0;
        bool shutdownOnPL2End = false;
        int playingList = 0;
    } basis_;
};

} // namespace kiva
