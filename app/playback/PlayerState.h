#pragma once

#include <QObject>
#include <QString>
#include <algorithm>
#include <cstdint>

namespace kiva {

// What the jukebox knows about playing: the current positions in both lists
// and the switches that decide what plays next. The switches announce every
// change, so that each view of them follows.
class PlayerState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int32_t CurrentIndex1 = 0; // position in list 1, kept across runs
    int32_t CurrentIndex2 = 0; // position in list 2
    // The list the song in the player was started from; 0 when none was
    // yet, or when list 2 has been replaced under its song since.
    int PlayingList = 0;
    uint8_t PlayMode = 0;      // 1: the end of a song starts the next one
    bool ShuffleStatus = false;
    bool AutoCue = false;
    uint8_t WinampStatus = 0;  // play state as last read: 1 playing, 3 paused
    int32_t Volume = 200;      // the volume knob, 0-255
    bool ShutdownOnPL2End = false;

    void setShuffle(bool on)
    {
        ShuffleStatus = on;
        emit shuffleChanged(on);
    }
    void setAutoCue(bool on)
    {
        AutoCue = on;
        emit autoCueChanged(on);
    }
    void setVolume(int32_t value)
    {
        Volume = std::clamp<int32_t>(value, 0, 255);
        emit volumeChanged(Volume);
    }
    // The play state as the monitor reads it; announced when it changes.
    void setWinampStatus(uint8_t status)
    {
        const bool changed = status != WinampStatus;
        WinampStatus = status;
        if (changed)
            emit winampStatusChanged(status);
    }
    void setShutdownOnPL2End(bool on)
    {
        ShutdownOnPL2End = on;
        emit shutdownOnPL2EndChanged(on);
    }

signals:
    void shuffleChanged(bool on);
    void autoCueChanged(bool on);
    void volumeChanged(int value);
    void winampStatusChanged(int status);
    void shutdownOnPL2EndChanged(bool on);
};

// A number of seconds the player reports, held in 16 bits: a longer time
// shows as the longest one, never wrapped round to a negative one.
inline int16_t clampToInt16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// The display of the song that plays, shared by the transport, which
// starts songs, and the monitor, which follows them.
struct DisplayState {
    QString ScrollText;            // the title as it scrolls
    int16_t TrackLength = 0;       // seconds
    int32_t LastPositionSeconds = 0;
    QString LastTrackName;         // the name the title was last built from
    int16_t ScrollWidth = 43;      // characters the title label shows
    bool TitleScrollPaused = false;
    bool PositionDragging = false;
    // The song started last, which the title names: its list (0 before the
    // first) and its position there. It may belong to the list that is not
    // active (a song of the history, a list switched while it plays).
    int PlayingList = 0;
    int32_t PlayingIndex = -1;
};

} // namespace kiva
