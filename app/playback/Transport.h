#pragma once

#include "PlayerState.h"
#include "PrevSongs.h"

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

    PrevSongsHistory PrevSongs;

    // False when the entry does not exist (play mode is then off).
    bool PlaySong(int32_t index, int16_t list);
    void PickRandomSong();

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

    Playlists &lists_;
    PlayerState &state_;
    DisplayState &display_;
    WinampModule &winamp_;
    PriorityControl &priorities_;
    TextLine &status_;
    TextLine &test_;
    const platform::Clock &clock_;
    platform::RandomSource &random_;
};

} // namespace kiva
