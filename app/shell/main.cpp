#include "MainWindow.h"
#include "SubMain.h"
#include "platform/Clock.h"
#include "platform/Mp3ProbeLibrary.h"
#include "platform/MpvPlayerWindow.h"
#include "platform/Platform.h"
#include "platform/ProgramEnvironment.h"
#include "platform/ProgramLauncher.h"
#include "platform/QtDialogs.h"
#include "platform/Random.h"
#include "platform/SettingsStore.h"
#include "platform/TrayIcon.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivaMP3Player"));
    // The program ends only through the main window's closing steps: a
    // secondary window closed while the main one sits in the tray must not
    // end it.
    QApplication::setQuitOnLastWindowClosed(false);

    kiva::platform::QtDialogs dialogs;
    kiva::platform::SystemClock clock;
    kiva::platform::ProcessEnvironment environment;
    kiva::platform::IniSettingsStore settings;
    kiva::platform::MpvPlayerWindow player;
    kiva::platform::SystemRandom random;
    kiva::platform::Mp3ProbeLibrary mp3probe(environment.programDirectory());
    kiva::platform::SystemTrayIcon tray;
    kiva::platform::DetachedLauncher launcher;
    kiva::platform::Platform platform{&dialogs, &clock,    &environment, &player,
                                      &random,  &mp3probe, &tray,        &launcher};

    std::unique_ptr<kiva::KivaMP3PlayerMain> window = kiva::SubMain(platform, settings);
    if (!window)
        return 1;
    dialogs.setParent(window.get());
    return app.exec();
}
