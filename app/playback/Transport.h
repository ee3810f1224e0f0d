#pragma once

#include "PlayerState.h"
#include "PrevSongs.h"
#include "RandomPick.h"
#include "platform/PlayerWindow.h"

#include <QObject>
#include <QString>
#include <cstdint>

namespace kiva {

class Playlists;
class PriorityControl;
class TextLine;
class WinampModule;
namespace platform {
class Clock;
class RandomSource;
}

// The tray tooltip for a song that starts: cut so that at most 63
// characters show.
QString trayTooltipFor(const QString &songName);

// Choosing and starting songs: the single road from a list entry to the
// player, the weighted draw, the transport commands and the history of
// list 1.
class Transport : public QObject {
    Q_OBJECT
public:
    Transport(Playlists &lists, PlayerState &state, DisplayState &display, WinampModule &winamp,
              PriorityControl &priorities, TextLine &status, TextLine &test,
              const platform::Clock &clock, platform::RandomSource &random,
              QObject *parent = nullptr);
    ~Transport() override;

    PrevSongsHistory PrevSongs;

    // False when the entry does not exist (play mode is then off).
    bool PlaySong(int32_t index, int16_t list);
    void PickRandomSong();

    // The song after the one that plays, handed to the player ahead so that
    // it moves on by itself without a gap. Its start (selection, history,
    // texts) comes when the player starts it.
    struct Queued {
        int list = 0;              // 0: nothing queued
        int32_t index = -1;
        QString line;              // the entry as it was when decided
        platform::PlayerEntry entry = 0;
        bool drawn = false;        // by the weighted draw, whose texts show at the start
        WeightedDraw draw;
        float drawSeconds = 0;
    };
    const Queued &queued() const { return queued_; }
    bool hasQueued() const { return queued_.list != 0; }
    // Hands entry index of list to the player after the song that plays;
    // false when the entry or the player is not there.
    bool queueSong(int32_t index, int list);
    // The weighted draw made ahead; a draw that finds nothing queues nothing
    // (the end of the song draws again and reports it).
    bool queueDrawnSong();
    // Takes the queued song back from the player. False when the player has
    // already started it: it stays queued, and its start is taken as it comes.
    bool withdrawQueued();
    // Forgets the queued song, whether the player still has it or not; for
    // a song the user starts instead.
    void dropQueued();
    // The player started an entry of its playlist.
    void playerStartedEntry(platform::PlayerEntry entry);

    // The song name of entry index of a list, as its list view shows it.
    QString songName(int32_t index, int list) const;
    int activeList() const;

    // Buttons, keys and tray items.
    void play();
    void next();
    void pause();
    void stop();
    void previousFromTray();
    // A double click or Enter in list 1's view: list 1 becomes the active
    // list and its current entry plays.
    void playlistDoubleClicked();
    // The current entry of list nr's view.
    void playCurrentEntry(int nr);
    void toggleShuffle();
    void toggleAutoCue();
    void previousMenuChosen(int n);
    // Space in a list view: 20 s on, when more than 25 s remain.
    void skipForward();
    // A position the user chose; one the player cannot take is dropped.
    void jumpTo(int32_t seconds, int32_t milliseconds = 0);

    // History.
    void AddToPrevSongs(int32_t index);
    void ResetPrevSongs();

signals:
    void songStarted(int list, int index, const QString &name);
    void historyChanged();
    // The player took a position jumped to, in milliseconds.
    void jumped(qint64 milliseconds);

private:
    // PlaySong's report of a position that names no song.
    void songMissing(qint64 index);
    // PlaySong of the position after index.
    bool playFollowing(int32_t index, int16_t list);
    // The start of entry index of list nr as far as the jukebox shows it:
    // selection, position, history; handOver also gives it to the player
    // to play now.
    void startEntry(int32_t index, int nr, bool handOver);
    // The rest of a start: the title, the length, play mode, the tooltip.
    void finishStart(int32_t index, int nr);
    // A draw of the active list, timed; its seconds in drawSeconds.
    WeightedDraw drawSong(float &drawSeconds);
    // A draw that found nothing: its status text, and play mode as it says.
    void reportFailedDraw(const WeightedDraw &d, int nr);
    void showAcceptedDraw(const WeightedDraw &d, int nr);
    void showDrawTime(float seconds);

    Playlists &lists_;
    PlayerState &state_;
    DisplayState &display_;
    WinampModule &winamp_;
    PriorityControl &priorities_;
    TextLine &status_;
    TextLine &test_;
    const platform::Clock &clock_;
    platform::RandomSource &random_;
    Queued queued_;
};

} // namespace kiva
