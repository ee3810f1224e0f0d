#include "KivaCore.h"
#include "MainWindow.h"
#include "QtTexts.h"
#include "SubMain.h"
#include "platform/RealPlatform.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivaMP3Player"));
    // The menu entry the desktop matches the windows and the sound menu to.
    QApplication::setDesktopFileName(QStringLiteral("kivamp3player"));
    // The program ends only through the main window's closing steps: a
    // secondary window closed while the main one sits in the tray must not
    // end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The program speaks German; so do the standard dialogs and buttons.
    QTranslator qtTexts;
    kiva::installGermanQtTexts(qtTexts);

    kiva::platform::RealPlatform real;
    kiva::platform::IniSettingsStore settings;
    const kiva::platform::Platform platform = real.bundle();

    kiva::Program program = kiva::SubMain(platform, settings);
    if (!program.window)
        return 1;
    real.dialogs().setParent(program.window.get());
    // From here on SIGTERM, SIGHUP, SIGINT and the end of the desktop
    // session run the closing steps without a question.
    real.sessionEnd().watch();
    QObject::connect(program.core.get(), &kiva::KivaCore::endRequested, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
