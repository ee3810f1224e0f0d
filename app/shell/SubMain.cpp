/*
 * Runs the start-up in a fixed order: command words first, then the core, then the main window
 * built on that core. Exceptions derived from std::exception end up in one message, and the
 * returned Program tells the caller by its window whether start-up got far enough to run.
 */
#include "SubMain.h"

#include "CommandLine.h"
#include "MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/ProgramEnvironment.h"

#include <stdexcept>

namespace kiva {

Program SubMain(const platform::Platform &platform, platform::SettingsStore &settings)
{
    // Names the step reached, for the error message. From the building of the core onwards it
    // stays at 7.
    int line = 0;
    Program program;
    try {
        line = 2;
        bool show = true;

        line = 3;
        const QString updaterPath =
            platform.environment->programDirectory() + QStringLiteral("/KivaMP3Update");

        line = 5;
        const std::optional<QStringList> words =
            splitCommandWords(platform.environment->commandLine());
        // Thrown so that a failed split reaches the same message as other start-up errors, here
        // with step 5.
        if (!words)
            throw std::overflow_error("Überlauf");

        line = 6;
        const StartOptions options = interpretCommandWords(*words);
        show = options.show;

        line = 7;
        program.core = std::make_unique<KivaCore>(platform, settings);
        // These values are set before the window is built and loaded, since it receives the core
        // and may read them.
        program.core->UpdaterPath = updaterPath;
        program.core->UpdatePending = false;
        program.core->PlayAtStart = options.playAtStart;
        program.core->readPlaylistsAhead();
        program.window = std::make_unique<KivaMP3PlayerMain>(*program.core);
        KivaMP3PlayerMain *window = program.window.get();
        window->load(show);
        // Also after a failed start-up sequence: shown, or in the tray when
        // there is one to come back from.
        if (show)
            window->show();
        else
            window->hideToTray();
        // Without a tray icon a hidden window could not be reached by the user, so it is shown
        // despite the start option.
        if (!window->isVisible() && !window->trayPresent())
            window->show();
        program.core->publishMediaControls();
    } catch (const std::exception &e) {
        platform.dialogs->message(QStringLiteral("Fehler in Submain in Zeile ") + QString::number(line)
                                  + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        // A window that was loaded lives on; without one the program ends.
    }
    // A core without a window is of no use to the caller, so both pointers come back null.
    if (!program.window)
        program.core.reset();
    return program;
}

} // namespace kiva
