#include "ShellWindows.h"

#include "KivaCore.h"
#include "appearance/KivaMP3Settings.h"
#include "appearance/SkinControl.h"
#include "appearance/WindowColors.h"
#include "platform/ProgramEnvironment.h"
#include "update/KivaMP3Update.h"
#include "playlist/SongEntry.h"
#include "search/KivaMP3QuickSearch.h"

namespace kiva {

ShellWindows::ShellWindows(KivaCore &core, QWidget *mainWindow)
    : core_(core),
      main_(mainWindow),
      small_(kVersionMajor, kVersionMinor, core.settings(), *core.platform().dialogs, mainWindow)
{
    QObject::connect(&small_, &SecondaryWindows::created, &small_,
                     [this](QWidget *window) { followColors(window, core_.presets); });
}

void ShellWindows::showId3ForCurrentEntry()
{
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

KivaMP3QuickSearch *ShellWindows::showQuickSearch(QChar typed)
{
    if (quickSearch_)
        quickSearch_->close();
    quickSearch_ = new KivaMP3QuickSearch(core_.search, typed, main_);
    const ButtonFaces faces(core_.platform().environment->programDirectory());
    for (SkinControl *b : {quickSearch_->OKButton, quickSearch_->CancelButton}) {
        QObject::connect(b, &SkinControl::imageFailed, &core_.status,
                         [this](const QString &text) { core_.status.setText(text); });
        b->dress(faces.narrow, faces.narrowOver);
    }
    followColors(quickSearch_, core_.presets);
    quickSearch_->present();
    return quickSearch_;
}

} // namespace kiva
