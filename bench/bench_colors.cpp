// Applying a colour preset to every window that shows colours (the main
// window and the four secondary windows, all nine roles), next to one
// repaint of the main window.
#include "BenchSupport.h"
#include "SilentDialogs.h"
#include "appearance/WindowColors.h"
#include "platform/RealPlatform.h"
#include "platform/SettingsStore.h"
#include "shell/KivaCore.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace kiva;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    platform::RealPlatform real;
    bench::SilentDialogs dialogs;
    dialogs.echo = false;
    platform::Platform platform = real.bundle();
    platform.dialogs = &dialogs;
    platform::IniSettingsStore settings(dir.filePath(QStringLiteral("KivaMP3Player.ini")));
    // Two presets that differ in every role, so that every target changes.
    for (int n = 1; n <= 2; ++n) {
        const QString section = QStringLiteral("Preset%1").arg(n);
        settings.save(section, QStringLiteral("PresetName"), QStringLiteral("Preset %1").arg(n));
        for (int i = 0; i < kColorRoleCount; ++i)
            settings.save(section, QLatin1String(colorRoles()[size_t(i)].key),
                          QStringLiteral("%1 %2 %3").arg(20 * i + n, 3, 10, QChar('0')).arg(100 + n, 3, 10, QChar('0')).arg(200 - 10 * i, 3, 10, QChar('0')));
    }

    KivaCore core(platform, settings);
    core.monitor.tmrTime.stop();
    KivaMP3PlayerMain window(core);
    window.show();
    window.windows().showQuickSearch(QChar('a'));
    window.windows().small().showNews();
    window.windows().small().showAbout();
    window.windows().small().showId3(dir.filePath(QStringLiteral("lied.mp3")));
    QApplication::processEvents();

    int turn = 0;
    const auto loadPreset = [&] {
        core.presets.LoadPreset(QString::number(1 + (++turn % 2)), QStringLiteral("LoadPresetClick"));
    };
    for (int i = 0; i < 5; ++i)
        loadPreset();
    const double load = bench::medianSeconds(41, loadPreset);
    const double apply = bench::medianSeconds(41, [&] {
        const PresetColors c = core.presets.colors();
        PresetColors other = c;
        for (int32_t &v : other.values)
            v ^= 0x010101 * (1 + (++turn % 2));
        for (QWidget *w : QApplication::topLevelWidgets())
            applyColors(w, other, kAllColorRoles);
    });
    // The whole window drawn once, into a picture, as a repaint draws it.
    const double repaint = bench::medianSeconds(41, [&] { (void)window.grab(); });
    // A preset with the drawing it causes on every window.
    const double shown = bench::medianSeconds(21, [&] {
        loadPreset();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->repaint();
    });

    std::printf("applying a colour preset to the main window and four secondary windows\n");
    std::printf("  LoadPreset (store read, nine roles, all windows): %8.2f ms\n", load * 1e3);
    std::printf("  the nine roles on every window alone:             %8.2f ms\n", apply * 1e3);
    std::printf("  one repaint of the main window:                   %8.2f ms  (preset = %.2f x repaint)\n",
                repaint * 1e3, load / repaint);
    std::printf("  LoadPreset and repainting every window:           %8.2f ms\n", shown * 1e3);
    bench::verdict("a preset on all windows under 20 ms", load < 0.020);
    return 0;
}
