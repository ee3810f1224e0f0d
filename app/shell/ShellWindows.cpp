/*
 * Builds the windows around the main one from the core's pieces and keeps them in QPointers, which
 * turn null when a window is destroyed, so that the next request builds a new one. The second
 * playlist window also follows the main window: the monitor's dockWindows signal runs
 * dockPlaylist2(), which compares the main frame with the one it last docked at. showPlaylist2()
 * starts a short countdown that dockPlaylist2() uses up, correcting the position meanwhile.
 */
#include "ShellWindows.h"

#include "KivaCore.h"
#include "WindowPlacement.h"
#include "appearance/KivaMP3Settings.h"
#include "appearance/SkinControl.h"
#include "appearance/WindowColors.h"
#include "platform/ProgramEnvironment.h"
#include "update/KivaMP3Update.h"
#include "playlist/SongEntry.h"
#include "search/KivaMP3Playlist2.h"
#include "search/KivaMP3QuickSearch.h"

#include <QWidget>

namespace kiva {

ShellWindows::ShellWindows(KivaCore &core, QWidget *mainWindow)
    : core_(core),
      main_(mainWindow),
      small_(kVersionMajor, kVersionMinor, core.settings(), *core.platform().dialogs, mainWindow)
{
    // Connected before any small window can exist, so each one gets its colours between its
    // construction and its first show.
    QObject::connect(&small_, &SecondaryWindows::created, &small_,
                     [this](QWidget *window) { followColors(window, core_.presets); });
    QObject::connect(&core_.monitor, &PlaybackMonitor::dockWindows, main_, [this] { dockPlaylist2(); });
}

void ShellWindows::showId3ForCurrentEntry()
{
    // The current index may be invalid or point past the end of the list; both are caught before
    // at(), which requires a row in range.
    const QModelIndex current = core_.playlists.selection(1).currentIndex();
    if (!current.isValid() || current.row() >= core_.playlists.SongList.size())
        return;
    small_.showId3(entryPath(core_.playlists.SongList.at(current.row())));
}

KivaMP3Settings *ShellWindows::settings() const
{
    return settings_;
}

KivaMP3Update *ShellWindows::update() const
{
    return update_;
}

KivaMP3Update *ShellWindows::showUpdate()
{
    if (!update_)
        update_ = new KivaMP3Update(core_.update, main_);
    // Placed only while hidden, so a visible window stays where the user has moved it.
    if (!update_->isVisible())
        placeBeside(update_, main_->frameGeometry(), main_);
    update_->show();
    update_->raise();
    update_->activateWindow();
    return update_;
}

KivaMP3Settings *ShellWindows::showSettings()
{
    if (!settings_)
        settings_ = new KivaMP3Settings(core_.settings(), *core_.platform().dialogs, core_.settingsSession,
                                        core_.presets, main_);
    settings_->present();
    return settings_;
}

KivaMP3QuickSearch *ShellWindows::quickSearch() const
{
    return quickSearch_;
}

KivaMP3QuickSearch *ShellWindows::showQuickSearch(QChar typed, const QWidget *nextTo)
{
    // The old window is closed while the pointer still refers to it; the assignment below would
    // lose it.
    if (quickSearch_)
        quickSearch_->close();
    quickSearch_ = new KivaMP3QuickSearch(core_.search, typed, main_);
    dressNarrow({quickSearch_->OKButton, quickSearch_->CancelButton});
    followColors(quickSearch_, core_.presets);
    // Beside the list, which shows the hit, not wherever the window manager
    // puts a new window.
    const QWidget *anchor = nextTo ? nextTo : main_;
    // A child widget's frameGeometry() is relative to its parent, so its global rectangle is put
    // together from its mapped corner and its size.
    placeBeside(quickSearch_, anchor->isWindow() ? anchor->frameGeometry()
                                                 : QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()),
                main_);
    quickSearch_->present();
    return quickSearch_;
}

KivaMP3Playlist2 *ShellWindows::playlist2()
{
    if (!playlist2_) {
        playlist2_ = new KivaMP3Playlist2(core_.playlist2, core_.playlists, core_.player, core_.fileName2, main_);
        dressNarrow({playlist2_->BPLOpen, playlist2_->BPLSave});
        followColors(playlist2_, core_.presets);
    }
    return playlist2_;
}

void ShellWindows::dressNarrow(std::initializer_list<SkinControl *> buttons)
{
    const ButtonFaces faces(core_.platform().environment->programDirectory());
    for (SkinControl *b : buttons) {
        // Connected before dress(), so that a failure reported during that call already reaches
        // the status line.
        QObject::connect(b, &SkinControl::imageFailed, &core_.status,
                         [this](const QString &text) { core_.status.setText(text); });
        b->dress(faces.narrow, faces.narrowOver);
    }
}

void ShellWindows::showPlaylist2()
{
    KivaMP3Playlist2 *w = playlist2();
    placeBeside(w, main_->frameGeometry(), main_);
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    // Shown again after a hide, the window manager may map it a title bar
    // away from where it was put, and Qt learns its frame only later: the
    // first ticks put it back in place.
    settlingTicks_ = 4;
}

void ShellWindows::togglePlaylist2()
{
    // The call to playlist2() creates the window if need be, which makes the direct use of
    // playlist2_ below valid.
    if (playlist2()->isVisible()) {
        playlist2_->hide();
        core_.playlist2.hiddenFromMain();
    } else {
        core_.playlist2.shownFromMain();
        showPlaylist2();
    }
    // Whether it was shown or hidden, the main window ends up active, with the focus requested for
    // list 1.
    main_->activateWindow();
    core_.playlists.requestFocus(1);
}

void ShellWindows::mainActivated()
{
    // A null pointer means the window was never asked for; activating the main window does not
    // create it.
    if (playlist2_ && core_.playlist2.ShowWithMain && !playlist2_->isVisible())
        showPlaylist2();
}

void ShellWindows::dockPlaylist2()
{
    if (!playlist2_ || !playlist2_->isVisible())
        return;
    // Docked anew only when the main window moved or changed its size: the
    // user may have moved the second window meanwhile.
    const QRect mainFrame = main_->frameGeometry();
    const QPoint dock =
        dockBeside(mainFrame, playlist2_->frameGeometry().size(), areaFor(mainFrame, screenAreas())).topLeft();
    // Counted down on each tick that finds the window visible, even if it is already in place.
    // With 4 set, the fifth such tick moves it only if the main frame has changed.
    const bool settling = settlingTicks_ > 0;
    if (settling)
        --settlingTicks_;
    // Before the first docking dockedAt_ is empty and so differs from every frame, which forces
    // the first move.
    if (dockedAt_ != mainFrame || (settling && playlist2_->frameGeometry().topLeft() != dock))
        playlist2_->move(dock);
    dockedAt_ = mainFrame;
    // Hidden without hiddenFromMain(), unlike in togglePlaylist2(), so the core is not told of a
    // hide by the button; mainActivated() shows the window again if ShowWithMain is set.
    if (main_->isMinimized() || !main_->isVisible())
        playlist2_->hide();
}

} // namespace kiva
