#include "ShellWindows.h"

#include "KivaCore.h"
#include "appearance/KivaMP3Settings.h"
#include "search/KivaMP3QuickSearch.h"

namespace kiva {

ShellWindows::ShellWindows(KivaCore &core, QWidget *mainWindow) : core_(core), main_(mainWindow) {}

KivaMP3Settings *ShellWindows::settings() const
{
    return settings_;
}

KivaMP3Settings *ShellWindows::showSettings()
{
    if (!settings_)
        settings_ = new KivaMP3Settings(core_.settings(), *core_.platform().dialogs, core_.settingsSession, main_);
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
    quickSearch_->present();
    return quickSearch_;
}

} // namespace kiva
