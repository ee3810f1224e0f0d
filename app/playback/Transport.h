#pragma once

#include "PlayerState.h"
#include "PrevSongs.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace kiva {

class Playlists;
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
// list 1. The main window owns the controls and calls in here.
class Transport {
public:
    // What the window does for the transport.
    struct Hooks {
        std::function<bool()> list1Active;                 // PL(1) is set
        std::function<void(int nr)> focusList;             // give a list view the focus
        std::function<void()> updateColors;                // SHUFFLE / AUTOCUE labels
        std::function<void()> updatePreviousMenu;          // MenuPrev items
        std::function<void()> showSelectedPriority;
        std::function<void(bool on)> setShuffleCheck;      // MenuShuffleStatus
        std::function<void(const QString &)> setTrayTooltip;
    };

    Transport(Playlists &lists, PlayerState &state, WinampModule &winamp, TextLine &status,
              TextLine &test, const platform::Clock &clock, platform::RandomSource &random,
              Hooks hooks);

    PrevSongsHistory PrevSongs;
    QString ScrollText;
    int16_t TrackLength = 0;
    QString TrayTooltip;

    // False when the entry does not exist (play mode is then off).
    bool PlaySong(int32_t index, int16_t list);
    void PickRandomSong();

    // The song name of entry index of a list, as its list view shows it.
    QString songName(int32_t index, int list) const;
    int activeList() const;

    // Buttons and tray items.
    void play();
    void next();
    void pause();
    void stop();
    void previousFromTray();
    void playlistDoubleClicked();
    void toggleShuffle();
    void toggleAutoCue();
    void previousMenuChosen(int n);

    // History.
    void AddToPrevSongs(int32_t index);
    void ResetPrevSongs();

private:
    void call(const std::function<void()> &hook) const
    {
        if (hook)
            hook();
    }
    void focus(int nr) const
    {
        if (hooks_.focusList)
            hooks_.focusList(nr);
    }

    Playlists &lists_;
    PlayerState &state_;
    WinampModule &winamp_;
    TextLine &status_;
    TextLine &test_;
    const platform::Clock &clock_;
    platform::RandomSource &random_;
    Hooks hooks_;
};

} // namespace kiva
