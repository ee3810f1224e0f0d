/*
 * Exercises KivaCore without any window, on a rig whose settings store, player window, tray,
 * dialogs and MP3 probe are doubles that record what reaches them. Each test builds its own rig,
 * so nothing carries over between tests; TempDir supplies real files where a playlist or player
 * path is needed. A test prepares the stored settings or lists, calls the core as the program
 * would, and compares the core's state with what the doubles recorded.
 */
#include "CoreRig.h"
#include "TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kiva;

namespace {

TEST(Core, SettingsSavedInTheSettingsWindowAreTakenOverInOrder)
{
    test::TempDir dir;
    test::CoreRig rig;
    KivaCore &core = rig.core;
    const QString player = dir.write("bin/player", "#!/bin/sh\n");
    core.player.Volume = 99;
    QStringList seen; // the schedule and the music roots as the player starts
    // Runs while the core looks for the player, which makes the order visible: the values are
    // taken at that moment, not after the save has finished. Only the first search counts, since
    // later ones could see values put in place afterwards.
    rig.playerWindow.onFind = [&] {
        if (seen.isEmpty())
            seen << QString::number(core.updateSchedule.UpdateInterval) << core.musicRoots.join('|');
    };

    // The music folders arrive as one text separated by CR LF and end up as a list of two, shown
    // joined by ", ". In {1, 30, 0} the first number is the update mode and the second the
    // interval.
    core.settingsSession.announceSaved({player, {}, "/musik/a\r\n/musik/b", {1, 30, 0}, {}});

    EXPECT_EQ(core.updateSchedule.UpdateMode, 1);
    EXPECT_EQ(core.updateSchedule.UpdateInterval, 30);
    EXPECT_EQ(core.browsePath.text(), "/musik/a, /musik/b");
    EXPECT_EQ(core.musicRoots, QStringList({"/musik/a", "/musik/b"}));
    EXPECT_EQ(core.winamp.WinampPath, player); // read again from the store
    EXPECT_EQ(core.status.text(), "Einstellungen gespeichert!");
    // Everything else is in place before the player starts.
    EXPECT_EQ(seen, QStringList({"30", "/musik/a|/musik/b"}));
    EXPECT_EQ(rig.playerWindow.started, QStringList{player});
    EXPECT_EQ(rig.playerWindow.volume, 99);
}

TEST(Core, TheLoudnessSettingsGoToThePlayerAtStartAndWhenSaved)
{
    test::TempDir dir;
    test::CoreRig rig;
    KivaCore &core = rig.core;
    rig.settings.values[{"Settings", "LevelLoudness"}] = "2";
    rig.settings.values[{"Settings", "LevelUntaggedSongs"}] = "True";
    core.readPlayerSettings();
    // The stored texts "2" and "True" become album mode with untagged songs included.
    EXPECT_EQ(rig.playerWindow.loudness, (platform::Loudness{platform::LoudnessMode::Album, true}));

    const QString player = dir.write("bin/player", "#!/bin/sh\n");
    core.settingsSession.announceSaved({player, {}, "/musik", {}, {platform::LoudnessMode::Off, false}});
    // Off and false equal a default Loudness, so this shows that the save replaced the album
    // setting both in the player and in the core.
    EXPECT_EQ(rig.playerWindow.loudness, platform::Loudness{});
    EXPECT_EQ(core.winamp.loudness(), platform::Loudness{});
}

// Files read ahead while the windows are built are shown only when the
// settings still name them once the start-up sequence reads them.
TEST(Core, PlaylistsReadAheadAreShownOnlyWhileTheSettingsNameThem)
{
    test::TempDir dir;
    test::CoreRig rig;
    KivaCore &core = rig.core;
    const QString first = dir.write("eins.txt", "/m/Eins.mp3:5\r\n");
    const QString second = dir.write("zwei.txt", "/m/Zwei.mp3:5\r\n/m/Drei.mp3:4\r\n");
    rig.settings.values[{"Settings", "PlaylistFile"}] = first;
    rig.settings.values[{"Settings", "PlaylistFile2"}] = first;
    // Both settings name the first file at this point. Changing only PlaylistFile afterwards makes
    // the copy read ahead out of date for list 1 while it still holds for list 2.
    core.readPlaylistsAhead();
    rig.settings.values[{"Settings", "PlaylistFile"}] = second;

    core.readPlayerSettings();
    int step = 0;
    core.startPlayerAndPlaylists(step);
    EXPECT_EQ(core.playlists.SongList, QStringList({"/m/Zwei.mp3:5", "/m/Drei.mp3:4"}));
    // The titles follow from the new entries, without folder, extension and priority:
    // "/m/Zwei.mp3:5" gives "Zwei".
    EXPECT_EQ(core.playlists.TitleList, QStringList({"Zwei", "Drei"}));
    EXPECT_EQ(core.playlists.SongList2, QStringList{"/m/Eins.mp3:5"});
    EXPECT_EQ(core.fileName1.text(), second);
}

TEST(Core, TheTrayTooltipFollowsTheSongThatStartsWhileTheIconIsThere)
{
    test::CoreRig rig;
    KivaCore &core = rig.core;
    // No start-up sequence runs here, so the running player and its window handle are set by hand
    // before a song is played.
    rig.playerWindow.running = true;
    core.winamp.WinampWindow = rig.playerWindow.handle;
    core.playlists.SongList = {"/m/Eins.mp3:5", "/m/Zwei.mp3:5"};
    core.playlists.FuncDisplayPlaylist(true, 1);

    core.transport.PlaySong(0, 1); // no icon yet
    EXPECT_TRUE(rig.tray.toolTips.isEmpty());
    ASSERT_TRUE(core.addTrayIcon({}));
    core.transport.PlaySong(1, 1);
    // Adding the icon gives the plain program name, although "Eins" was started before; only the
    // song started afterwards appears in the tooltip.
    EXPECT_EQ(rig.tray.toolTips, QStringList({"Kiva MP3 Player!", "Kiva MP3 Player!: Zwei"}));
}

} // namespace

namespace {

TEST(Core, APlayerPathIsKeptOnlyOnceAPlayerAnsweredThere)
{
    test::TempDir dir;
    test::CoreRig rig;
    KivaCore &core = rig.core;
    const QString notAPlayer = dir.write("bin/true", "#!/bin/sh\nexit 0\n");
    // The double now behaves like a program that ends right after its start, as the script above
    // would.
    rig.playerWindow.startedProgramExits = true;

    EXPECT_FALSE(core.settingsSession.announceSaved({notAPlayer, {}, "/musik", {}, {}}));
    const QString refusal = "Fehler: Der Player \"" + notAPlayer
                            + "\" hat nicht geantwortet. Bitte wählen Sie den Player (mpv) aus und speichern die "
                              "Einstellungen!";
    EXPECT_EQ(core.settingsSession.refusal().toStdString(), refusal.toStdString());
    EXPECT_EQ(core.status.text().toStdString(), refusal.toStdString());
    // The refused path must not reach the store, or the next start would try it again.
    EXPECT_FALSE(rig.settings.has("Settings", "WinampPath"));
    ASSERT_EQ(rig.dialogs.messages.size(), 1u); // the time-out message, and the program goes on

    // The same session is used again after the refusal, so an earlier failure must not block a
    // path where a player answers.
    const QString player = dir.write("bin/player", "#!/bin/sh\n");
    rig.playerWindow.startedProgramExits = false;
    EXPECT_TRUE(core.settingsSession.announceSaved({player, {}, "/musik", {}, {}}));
    EXPECT_EQ(rig.settings.get("Settings", "WinampPath", {}), player);
    EXPECT_EQ(core.winamp.WinampPath, player);
    EXPECT_EQ(core.status.text(), "Einstellungen gespeichert!");
}

} // namespace

namespace {

TEST(Core, EveryChangeOfTheCurrentEntryIsAnalysedOnce)
{
    test::CoreRig rig;
    KivaCore &core = rig.core;
    core.checkMp3Probe();
    core.playlists.SongList = {"/m/Eins.mp3:5", "/m/Zwei.mp3:3"};
    core.playlists.FuncDisplayPlaylist(true, 1);
    platform::ScriptedMp3Probe::Answer answer;
    answer.result.histogram[9] = 400; // 400 frames of 128 kbit/s
    rig.mp3probe.answers.insert("/m/Zwei.mp3", answer);
    QList<int> shown; // the count of the 128 kbit/s bar of each histogram
    // Collects one number per histogram delivered, so a repeated delivery would show up as a
    // second 400.
    QObject::connect(&core.songInfo, &SongInfo::histogramReady,
                     [&](const SongInfo::Histogram &h) { shown << h[9]; });

    // Rows count from 0, so this is the second entry, "Zwei".
    core.playlists.SelectSong(1, 1);                 // the program selects
    // waitForIdle() lets the analysis finish and processEvents() delivers results that are still
    // queued. The pair is repeated after the second selection, so that a second analysis could not
    // go unnoticed by ending late.
    core.songInfo.waitForIdle();
    QCoreApplication::processEvents();
    core.playlists.SelectSong(1, 1);                 // the same entry again
    core.songInfo.waitForIdle();
    QCoreApplication::processEvents();
    // One probe for two selections of the same entry, and none for "Eins", which was listed but
    // not selected.
    EXPECT_EQ(rig.mp3probe.probed, QStringList{"/m/Zwei.mp3"});
    EXPECT_EQ(shown, QList<int>{400});
}

} // namespace
