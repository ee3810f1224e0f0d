// The playback monitor against the real player: one tick next to one bare
// request round trip, and the CPU the whole jukebox uses over a minute while
// a song plays with the title scrolling and the position knob gliding.
#include "BareMpvClient.h"
#include "BenchSupport.h"
#include "SilentDialogs.h"
#include "appearance/KivaSlider.h"
#include "platform/RealPlatform.h"
#include "platform/SettingsStore.h"
#include "shell/KivaCore.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>

using namespace kiva;

namespace {


double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop, idle between events as the program is, for ms.
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;

    // A long silent song whose name is too long for the display.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF), frame[1] = char(0xFB), frame[2] = char(0x90), frame[3] = char(0x64);
    const QString song = dir.filePath(
        QStringLiteral("Ein Interpret mit langem Namen - Ein Lied mit einem sehr langen Titel.mp3"));
    {
        QFile f(song);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(frame.repeated(20000)); // about nine minutes
    }
    const QString list = dir.filePath(QStringLiteral("liste.txt"));
    {
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QFile::encodeName(song) + ":5\r\n");
    }

    platform::MpvPlayerOptions options;
    options.socketPath = dir.filePath(QStringLiteral("player.sock"));
    options.extraArguments = {QStringLiteral("--ao=null"), QStringLiteral("--no-config")};
    platform::RealPlatform real(options);
    bench::SilentDialogs dialogs;
    platform::Platform platform = real.bundle();
    platform.dialogs = &dialogs;
    platform::IniSettingsStore settings(dir.filePath(QStringLiteral("KivaMP3Player.ini")));
    settings.save(QStringLiteral("Settings"), QStringLiteral("WinampPath"), QStringLiteral("/usr/bin/mpv"));
    settings.save(QStringLiteral("Settings"), QStringLiteral("UserMP3Directory"), dir.path());
    settings.save(QStringLiteral("Settings"), QStringLiteral("PlaylistFile"), list);

    // The whole jukebox runs, so that the CPU figure is the program's; the
    // tick is timed on the core alone.
    KivaCore core(platform, settings);
    KivaMP3PlayerMain window(core);
    window.load(true);
    if (core.winamp.WinampWindow == 0)
        qFatal("bench: the player did not start");
    core.transport.PlaySong(0, 1);
    runEvents(1500); // the song starts, the title begins to scroll

    // One tick, timed by hand, against the bare round trip.
    core.monitor.tmrTime.stop();
    bench::BareClient bare(options.socketPath);
    for (int i = 0; i < 100; ++i)
        bare.getTimePos();
    const double trip = bench::medianSeconds(1001, [&] { bare.getTimePos(); });
    // A tick times something only when it read the player and filled the
    // display: every timed tick must have had the player's answers.
    int ticksUnanswered = 0;
    core.monitor.bitrate.setText({});
    core.monitor.sampleRate.setText({});
    core.monitor.time.setText({});
    const double tick = bench::medianSeconds(301, [&] {
        core.monitor.tick();
        ticksUnanswered += core.winamp.lastReply() != platform::PlayerReply::Answered;
    });
    const bool ticked = ticksUnanswered == 0 && core.player.WinampStatus == 1
                        && core.monitor.bitrate.text() == QStringLiteral("128 kbps")
                        && core.monitor.sampleRate.text() == QStringLiteral("44 kHz") && !core.monitor.time.text().isEmpty();
    core.monitor.tmrTime.start();

    // CPU over the measured time, everything running as in daily use. The
    // figure says something only while the title scrolls: every step of it
    // is counted.
    const bool scrolling = core.monitor.tmrTitleScroll.isActive();
    int scrollSteps = 0;
    QString lastShown = core.monitor.trackName.text();
    QObject::connect(&core.monitor.trackName, &TextLine::textChanged, [&](const QString &text) {
        // One step moves the title by one character.
        if (text.size() == lastShown.size() && text.mid(0, text.size() - 1) == lastShown.mid(1))
            ++scrollSteps;
        lastShown = text;
    });
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    int glides = 0;
    QTimer seek;
    // Every ten seconds the knob gets a far target, so that it glides.
    QObject::connect(&seek, &QTimer::timeout, [&] {
        window.KivaSlider1->SetValue(QStringLiteral("SliderValue"), (++glides % 2) ? 0 : 500);
    });
    seek.start(10000);
    runEvents(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0;
    const double share = cpu / (double(wall.elapsed()) / 1000.0);

    std::printf("playback monitor against the real player\n");
    std::printf("  bare get_property round trip: %8.1f us\n", trip * 1e6);
    std::printf("  one monitor tick:             %8.1f us  (%.2f x the round trip)\n", tick * 1e6, tick / trip);
    std::printf("  the timed ticks: %d of 301 without the player's answer; display \"%s\", \"%s\", \"%s\"\n",
                ticksUnanswered, qPrintable(core.monitor.time.text()), qPrintable(core.monitor.bitrate.text()),
                qPrintable(core.monitor.sampleRate.text()));
    // The scroll ticks every 250 ms; most of its steps must have been seen.
    const bool scrolled = scrolling && scrollSteps >= seconds * 3;
    std::printf("  title scrolling during the run: %s (%d steps); knob sent gliding %d times\n",
                scrolled ? "yes" : "no", scrollSteps, glides);
    std::printf("  CPU over %.0f s of play: %.3f s = %.2f %% of one core\n", double(wall.elapsed()) / 1000.0, cpu,
                share * 100);
    bench::verdict("every timed tick read the playing song into the display", ticked);
    bench::verdict("the title scrolled all through the run", scrolled);
    // The tick timed is the one of a program in daily use: its song
    // playing, its title scrolling.
    bench::verdict("one tick within 10x one bare round trip", ticked && scrolled && tick <= 10 * trip);
    bench::verdict("below 1 % of one core while a song plays", scrolled && share < 0.01);
    core.winamp.SendWinampCommand(40001);
    return 0;
}
