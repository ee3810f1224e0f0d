#include "ShellWindows.h"

#include "KivaCore.h"
#include "appearance/KivaMP3Settings.h"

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

} // namespace kiva
