// Applying a colour preset to every window that shows colours (the main
// window and the four secondary windows, all nine roles), next to one
// repaint of the main window.
#include "BenchSupport.h"
#include "SilentDialogs.h"
#include "appearance/WindowColors.h"
#include "platform/RealPlatform.h"
#include "platform/SettingsStore.h"
#include "playlist/SongListView.h"
#include "search/KivaMP3QuickSearch.h"
#include "shell/KivaCore.h"
#include "shell/KivaMP3About.h"
#include "shell/KivaMP3ID3.h"
#include "shell/KivaMP3News.h"
#include "shell/MainWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace kiva;

namespace {

// The colour the bench stores for role `i` of preset `n`.
QColor stored(int n, int i)
{
    // For preset 1 and role 3 this is red 61, green 101, blue 170. With nine roles the parts stay
    // within 0 to 255: the last one of preset 2 is 162, 102, 120.
    return QColor(20 * i + n, 100 + n, 200 - 10 * i);
}

// Fields paint their area with Base and their text with Text; QListView and QPlainTextEdit count
// through QAbstractScrollArea.
bool isField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractScrollArea *>(w)
           || qobject_cast<const QComboBox *>(w);
}

// Read from the palette, not from pixels, so a sample needs no painting first.
QColor backgroundOf(const QWidget *w)
{
    return w->palette().color(isField(w) ? QPalette::Base : w->backgroundRole());
}

QColor textOf(const QWidget *w)
{
    return w->palette().color(isField(w) ? QPalette::Text : w->foregroundRole());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared before the settings, the core and the window, so the folder with the settings file
    // is removed only after they are destroyed.
    QTemporaryDir dir;
    platform::RealPlatform real;
    bench::SilentDialogs dialogs;
    dialogs.echo = false;
    platform::Platform platform = real.bundle();
    // Replaced before the core is built from this bundle, so that a message cannot block an
    // unattended run.
    platform.dialogs = &dialogs;
    platform::IniSettingsStore settings(dir.filePath(QStringLiteral("KivaMP3Player.ini")));
    // Two presets that differ in every role, so that every target changes.
    for (int n = 1; n <= 2; ++n) {
        const QString section = QStringLiteral("Preset%1").arg(n);
        settings.save(section, QStringLiteral("PresetName"), QStringLiteral("Preset %1").arg(n));
        // Each part is padded to three digits: role 3 of preset 1 is saved as "061 101 170".
        for (int i = 0; i < kColorRoleCount; ++i)
            settings.save(section, QLatin1String(colorRoles()[size_t(i)].key),
                          QStringLiteral("%1 %2 %3")
                              .arg(stored(n, i).red(), 3, 10, QChar('0'))
                              .arg(stored(n, i).green(), 3, 10, QChar('0'))
                              .arg(stored(n, i).blue(), 3, 10, QChar('0')));
    }

    KivaCore core(platform, settings);
    // With this timer stopped, its ticks cannot run while events are processed below.
    core.monitor.tmrTime.stop();
    KivaMP3PlayerMain window(core);
    window.show();
    KivaMP3QuickSearch *search = window.windows().showQuickSearch(QChar('a'));
    KivaMP3News *news = window.windows().small().showNews();
    KivaMP3About *about = window.windows().small().showAbout();
    KivaMP3ID3 *id3 = window.windows().small().showId3(dir.filePath(QStringLiteral("lied.mp3")));
    QApplication::processEvents();
    // The figures mean something only if these windows are there to colour.
    QStringList problems;
    // The element type is spelled out because the four pointers differ in type and no common one
    // would be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{search, news, about, id3}) {
        if (!w || !w->isVisible())
            problems << QStringLiteral("a secondary window is missing or hidden");
    }

    // Shared by the two timed lambdas below; only its parity matters.
    int turn = 0;
    const auto loadPreset = [&] {
        // The first call loads preset 2, the next preset 1 and so on, so that each load really
        // changes the colours.
        core.presets.LoadPreset(QString::number(1 + (++turn % 2)), QStringLiteral("LoadPresetClick"));
    };
    // Untimed loads first, so that one-time costs stay out of the median.
    for (int i = 0; i < 5; ++i)
        loadPreset();
    const double load = bench::medianSeconds(41, loadPreset);
    const double apply = bench::medianSeconds(41, [&] {
        const PresetColors c = core.presets.colors();
        PresetColors other = c;
        // The mask is 0x010101 or 0x020202, chosen anew for each value. As nine values are an odd
        // number, a role that gets one mask in this run gets the other in the next, so its colour
        // changes every time; an even number would repeat the same colours.
        for (int32_t &v : other.values)
            v ^= 0x010101 * (1 + (++turn % 2));
        for (QWidget *w : QApplication::topLevelWidgets())
            applyColors(w, other, kAllColorRoles);
    });
    // The whole window drawn once, into a picture, as a repaint draws it.
    const double repaint = bench::medianSeconds(41, [&] { (void)window.grab(); });
    // A preset with the drawing it causes on every window.
    const double shown = bench::medianSeconds(21, [&] {
        // A palette change only schedules painting for the event loop; repaint() draws at once,
        // which brings the drawing into the measured time.
        loadPreset();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->repaint();
    });

    // Each preset in turn, loaded once more: every window must show its
    // colours, a sample of each window's targets of four roles.
    enum { Text = 0, Background = 1, FieldText = 2, FieldBackground = 3 };
    // A missing window ends the check before its pointer is used below, and a wrong colour in
    // preset 1 skips preset 2.
    for (int n = 1; n <= 2 && problems.isEmpty(); ++n) {
        core.presets.LoadPreset(QString::number(n), QStringLiteral("LoadPresetClick"));
        // Built anew for each preset, because the shown colours are read while the array is
        // initialised, which must come after the load.
        const struct {
            const char *what;
            QColor shown;
            int role;
        } samples[] = {
            {"main window background", backgroundOf(window.centralWidget()), Background},
            {"main window Label1 text", textOf(window.findChild<QLabel *>(QStringLiteral("Label1"))), Text},
            {"main window FPlaylist background", backgroundOf(window.FPlaylist), FieldBackground},
            {"main window FStatus text", textOf(window.FStatus), FieldText},
            {"quick search background", backgroundOf(search), Background},
            {"quick search FSearchtext background", backgroundOf(search->FSearchtext), FieldBackground},
            {"news background", backgroundOf(news), Background},
            {"news FHistory text", textOf(news->FHistory), FieldText},
            {"about background", backgroundOf(about), Background},
            {"about Title text", textOf(about->Title), Text},
            {"ID3 background", backgroundOf(id3), Background},
            {"ID3 FileName background", backgroundOf(id3->FileName), FieldBackground},
        };
        for (const auto &c : samples) {
            // The match must be exact: the two presets differ by just 1 in red and in green.
            // FPlaylist's background must be #3d65aa with preset 1 and #3e66aa with preset 2.
            if (c.shown != stored(n, c.role))
                problems << QStringLiteral("preset %1: %2 is %3, not %4")
                                .arg(n)
                                .arg(QLatin1String(c.what), c.shown.name(), stored(n, c.role).name());
        }
    }
    const bool coloured = problems.isEmpty();

    std::printf("applying a colour preset to the main window and four secondary windows\n");
    std::printf("  LoadPreset (store read, nine roles, all windows): %8.2f ms\n", load * 1e3);
    std::printf("  the nine roles on every window alone:             %8.2f ms\n", apply * 1e3);
    std::printf("  one repaint of the main window:                   %8.2f ms  (preset = %.2f x repaint)\n",
                repaint * 1e3, load / repaint);
    std::printf("  LoadPreset and repainting every window:           %8.2f ms\n", shown * 1e3);
    for (const QString &p : problems)
        std::printf("  not coloured: %s\n", qPrintable(p));
    bench::verdict("every window took each preset's colours", coloured);
    // The load time is in seconds. It counts only if the colours arrived, since a load that left
    // windows unchanged would be fast for nothing.
    bench::verdict("a preset on all windows under 20 ms", coloured && load < 0.020);
    // A verdict that is not met shows in the output only, not in the exit status.
    return 0;
}
