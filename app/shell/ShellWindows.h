#pragma once

#include "SecondaryWindows.h"

#include <QChar>
#include <QRect>
#include <QPointer>
#include <initializer_list>
#include <optional>

class QWidget;

namespace kiva {

class KivaCore;
class KivaMP3Playlist2;
class KivaMP3QuickSearch;
class KivaMP3Settings;
class KivaMP3Update;
class SkinControl;

// The windows beside the main one. Each is created on first use from the
// core's pieces it shows, and only one of each exists at a time.
class ShellWindows {
public:
    ShellWindows(KivaCore &core, QWidget *mainWindow);

    // Shows the settings window in front, creating it when it does not exist.
    KivaMP3Settings *showSettings();
    KivaMP3Settings *settings() const;

    // The second playlist window, created hidden on first use.
    KivaMP3Playlist2 *playlist2();
    // The main window's button: shows the second window docked beside the
    // main window (at its right edge where the screen has room) with list 2
    // active, or hides it with list 1 active.
    void togglePlaylist2();
    // The main window became the active window: the second window the user
    // wants beside it shows again.
    void mainActivated();

    // The update window: a view of the core's update session.
    KivaMP3Update *showUpdate();
    KivaMP3Update *update() const;

    // About, news and the ID3 window.
    SecondaryWindows &small() { return small_; }
    // The ID3 window for the current entry of playlist 1; nothing without one.
    void showId3ForCurrentEntry();

    // Opens a fresh search window with the typed character beside nextTo
    // (the list; the main window without it); one still open closes.
    KivaMP3QuickSearch *showQuickSearch(QChar typed, const QWidget *nextTo = nullptr);
    KivaMP3QuickSearch *quickSearch() const;

private:
    void showPlaylist2();
    // Keeps the visible second window docked beside the main window, and
    // hides it while the main window is minimised or in the tray.
    void dockPlaylist2();
    // Gives a window's buttons the narrow faces; a face that cannot be
    // loaded is reported in the status line.
    void dressNarrow(std::initializer_list<SkinControl *> buttons);

    KivaCore &core_;
    QWidget *main_;
    SecondaryWindows small_;
    QPointer<KivaMP3Settings> settings_;
    QPointer<KivaMP3Update> update_;
    QPointer<KivaMP3QuickSearch> quickSearch_;
    QPointer<KivaMP3Playlist2> playlist2_;
    std::optional<QRect> dockedAt_; // the main window's frame the second window was last docked at
    int settlingTicks_ = 0;         // ticks after showing it in which the second window is put back in place
};

} // namespace kiva
