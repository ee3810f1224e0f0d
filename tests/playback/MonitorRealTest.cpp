// The monitor driving a real (silent) player through a list of generated songs.
#include "CoreRig.h"
#include "PlayerTestKit.h"
#include "TempDir.h"
#include "platform/MpvPlayerWindow.h"
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "platform/doubles/ScriptedRandom.h"
#include "playback/Monitor.h"
#include "playback/Transport.h"
#include "playback/WinampModule.h"
#include "playlist/Playlists.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace kiva;

namespace {

// Plays three songs of 2 s in real time. The monitor's texts change from tick to tick, so they are
// collected and the checks look for a wanted reading among them.
TEST(RealMonitor, PlaysThroughTheListAndStopsAtItsEnd)
{
    test::TempDir dir;
    platform::MpvPlayerWindow bridge(test::testPlayerOptions(dir.path()));
    // Locals are destroyed in reverse order: the rig goes first, then this list kills the player,
    // and the bridge and dir follow.
    test::StartedProcesses processes;
    test::CoreRig rig(&bridge);
    KivaCore &core = rig.core;
    TextLine &status = core.status;
    Playlists &lists = core.playlists;
    PlayerState &state = core.player;
    WinampModule &winamp = core.winamp;
    Transport &transport = core.transport;
    PlaybackMonitor &monitor = core.monitor;

    QStringList lines;
    for (int i = 1; i <= 3; ++i)
        lines << dir.write(QStringLiteral("songs/Lied Nummer %1.mp3").arg(i), test::silentMp3(2.0)) + ":5";
    lists.SongList = lines;
    lists.FuncDisplayPlaylist(true, 1);

    winamp.StartWinamp(QStringLiteral("/usr/bin/mpv"));
    // Registered before the assertion, so a test that ends there still kills the player.
    processes.add(bridge.lastStartedPid());
    ASSERT_NE(winamp.WinampWindow, 0u);

    transport.PlaySong(0, 1);
    QStringList bitrates;
    QStringList rates;
    QStringList times;
    QElapsedTimer timer;
    timer.start();
    // Ticks as the window's timer gives them, until play mode ends.
    while (state.PlayMode == 1 && timer.elapsed() < 30000) {
        monitor.tick();
        if (!monitor.bitrate.text().isEmpty())
            bitrates << monitor.bitrate.text();
        rates << monitor.sampleRate.text();
        times << monitor.time.text();
        // About eight readings per 2 s song. The 30 s limit in the loop condition ends a run that
        // is stuck, and the PlayMode check then fails.
        QThread::msleep(250);
    }
    EXPECT_EQ(state.PlayMode, 0);
    EXPECT_EQ(status.text(), "Playlistende erreicht - Playmodus gestoppt.");
    // Indexes count from 0, so 2 is the third and last song.
    EXPECT_EQ(state.CurrentIndex1, 2);
    EXPECT_TRUE(bitrates.contains("128 kbps")) << bitrates.join('|').toStdString();
    EXPECT_TRUE(rates.contains("44 kHz")) << rates.join('|').toStdString();
    // silentMp3(2.0) lasts about 2.01 s, hence 0:02. Which second a tick catches varies, so either
    // reading will do.
    EXPECT_TRUE(times.contains("0:01/0:02") || times.contains("0:00/0:02")) << times.join('|').toStdString();
    EXPECT_EQ(monitor.trackName.text(), "Lied Nummer 3");

    winamp.SendWinampCommand(40001);
}

} // namespace

namespace {

TEST(RealMonitor, AKilledPlayerStopsPlayModeAndPlayStartsANewOne)
{
    test::TempDir dir;
    platform::MpvPlayerWindow bridge(test::testPlayerOptions(dir.path()));
    test::StartedProcesses processes;
    test::CoreRig rig(&bridge);
    KivaCore &core = rig.core;
    // At 20 s each, the first song cannot run out during the 10 s wait below and pass for a stop
    // caused by the kill.
    core.playlists.SongList = {dir.write(QStringLiteral("songs/Eins.mp3"), test::silentMp3(20.0)) + ":5",
                               dir.write(QStringLiteral("songs/Zwei.mp3"), test::silentMp3(20.0)) + ":5"};
    core.playlists.FuncDisplayPlaylist(true, 1);
    // The path is kept in the core too, as play() further down is called without one.
    core.winamp.WinampPath = QStringLiteral("/usr/bin/mpv");
    core.winamp.StartWinamp(core.winamp.WinampPath);
    const qint64 first = bridge.lastStartedPid();
    processes.add(first);
    ASSERT_NE(core.winamp.WinampWindow, 0u);
    core.transport.PlaySong(0, 1);
    ASSERT_TRUE(test::waitUntil([&] { core.monitor.tick(); return core.player.WinampStatus == 1; }, 10000));

    // Returns true once the process is gone, so the single tick that follows has to notice the
    // loss.
    ASSERT_TRUE(processes.kill(first));
    core.monitor.tick();
    EXPECT_EQ(core.player.PlayMode, 0);
    // Play mode ends without moving on to the next song: the interrupted one stays current.
    EXPECT_EQ(core.player.CurrentIndex1, 0);
    EXPECT_TRUE(core.status.text().startsWith("Fehler: Der Player")) << core.status.text().toStdString();

    core.playlists.SelectSong(1, 1);
    core.transport.play();
    processes.add(bridge.lastStartedPid());
    EXPECT_NE(bridge.lastStartedPid(), first);
    EXPECT_EQ(core.player.PlayMode, 1);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            core.monitor.tick();
            // The status alone would not tell which song is playing, so the name has to match in
            // the same tick.
            return core.player.WinampStatus == 1 && core.monitor.trackName.text() == "Zwei";
        },
        10000))
        << core.monitor.trackName.text().toStdString();
    core.winamp.SendWinampCommand(40001);
}

} // namespace
