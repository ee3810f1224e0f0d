// The song after the one that plays, decided shortly before its end and
// handed to the (fake) player ahead: what queues, what withdraws or decides
// again, and that the song's start shows only when the player starts it.
#include "CoreRig.h"
#include "playback/Monitor.h"
#include "playback/Transport.h"
#include "playlist/Playlists.h"
#include "playlist/Priorities.h"

#include <QIcon>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace kiva;
using State = platform::FakePlayerWindow::State;

namespace {

const QStringList kList1 = {"/m/a/Eins.mp3:5", "/m/a/Zwei.mp3:5", "/m/a/Drei.mp3:5", "/m/a/Vier.mp3:5"};
const QStringList kList2 = {"/m/b/Rot.mp3:5", "/m/b/Gelb.mp3:5", "/m/b/Blau.mp3:5"};

class QueueTest : public ::testing::Test {
public: // the cases of a table act on it
    test::CoreRig rig;
    platform::FakePlayerWindow &player = rig.playerWindow;
    KivaCore &core = rig.core;
    Playlists &lists = core.playlists;
    PlayerState &state = core.player;
    Transport &transport = core.transport;
    PlaybackMonitor &monitor = core.monitor;

    void SetUp() override { reset(); }

    // Both lists as at the start, list 1 active, every switch off, the
    // player's playlist empty: one case of a table after another.
    void reset()
    {
        player.running = true;
        player.lengthSeconds = 200;
        player.playlist.clear();
        player.entries.clear();
        player.current = -1;
        player.state = State::Stopped;
        core.winamp.WinampWindow = player.handle;
        state.setShuffle(false);
        state.setAutoCue(false);
        state.setShutdownOnPL2End(false);
        state.CurrentIndex2 = 0;
        lists.SongList = kList1;
        lists.FuncDisplayPlaylist(true, 1);
        lists.SongList2 = kList2;
        lists.FuncDisplayPlaylist(true, 2);
        lists.setActiveList(1);
        // Drei played before.
        transport.ResetPrevSongs();
        transport.AddToPrevSongs(2);
    }

    // A song of the list plays, `left` milliseconds before its end, and the
    // monitor has ticked.
    void playNearItsEnd(int32_t index, int list, int left = 3000)
    {
        transport.PlaySong(index, int16_t(list));
        player.positionMs = player.lengthSeconds * 1000 - left;
        monitor.tick();
    }
    // The file queued in the player after the one that plays; "" for none.
    QString queuedFile() const
    {
        const qsizetype at = player.entries.indexOf(transport.queued().entry);
        return transport.hasQueued() && at > player.current ? player.playlist.at(at) : QString();
    }
    static QString file(const QStringList &songs, int i) { return songs.at(i).chopped(2); }
};

TEST_F(QueueTest, NextSongIsHandedOverAheadAndStartsWhenThePlayerStartsIt)
{
    QSignalSpy started(&transport, &Transport::songStarted);
    core.addTrayIcon(QIcon());
    // Far from the end nothing is decided yet.
    playNearItsEnd(0, 1, kQueueAheadMs + 2000);
    EXPECT_FALSE(transport.hasQueued());
    player.positionMs = player.lengthSeconds * 1000 - 3000;
    monitor.tick();
    ASSERT_EQ(queuedFile(), file(kList1, 1));
    // Queued is not started: the display, the history and the tooltip still
    // name the song that plays.
    EXPECT_EQ(state.CurrentIndex1, 0);
    EXPECT_EQ(lists.selection(1).currentIndex().row(), 0);
    EXPECT_EQ(transport.PrevSongs.slot(1), 0);
    EXPECT_EQ(rig.tray.toolTips.last(), "Kiva MP3 Player!: Eins");
    EXPECT_EQ(started.count(), 1);
    // Another tick keeps the one decision.
    monitor.tick();
    EXPECT_EQ(player.playlist.size(), 2);

    player.finishSong();
    EXPECT_EQ(player.playing(), file(kList1, 1));
    EXPECT_EQ(state.CurrentIndex1, 1);
    EXPECT_EQ(lists.selection(1).currentIndex().row(), 1);
    EXPECT_EQ(transport.PrevSongs.slot(1), 1);
    EXPECT_EQ(core.display.ScrollText, "Zwei");
    EXPECT_EQ(rig.tray.toolTips.last(), "Kiva MP3 Player!: Zwei");
    ASSERT_EQ(started.count(), 2);
    EXPECT_EQ(started.last().at(1).toInt(), 1);
    EXPECT_FALSE(transport.hasQueued());
    // The player moved on by itself: no play command, nothing stopped.
    EXPECT_EQ(state.PlayMode, 1);
    monitor.tick();
    EXPECT_EQ(player.playing(), file(kList1, 1));
}

TEST_F(QueueTest, WhatTheUserDoesBetweenQueuedAndStartedWithdrawsOrDecidesAgain)
{
    struct Case {
        const char *what;
        std::function<void(QueueTest &)> act;
        QString queuedAfter; // file queued after the act, "" for none
        QString playingAfter;  // what the player plays right after the act
    };
    const std::vector<Case> cases = {
        {"Next plays the next song at once", [](QueueTest &t) { t.transport.next(); }, {}, file(kList1, 1)},
        {"Stop", [](QueueTest &t) { t.transport.stop(); }, {}, {}},
        {"Previous from the tray", [](QueueTest &t) { t.transport.previousFromTray(); }, {}, file(kList1, 2)},
        {"Play of another entry",
         [](QueueTest &t) {
             t.lists.SelectSong(3, 1);
             t.transport.play();
         },
         {}, file(kList1, 3)},
        {"AUTOCUE: the song that plays is the last",
         [](QueueTest &t) { t.transport.toggleAutoCue(); }, {}, file(kList1, 0)},
        {"the entry after it deleted",
         [](QueueTest &t) {
             t.lists.SelectSong(1, 1);
             DeleteSelectedSongs(t.lists, 1);
         },
         file(kList1, 2), file(kList1, 0)},
        {"a new playlist",
         [](QueueTest &t) {
             t.lists.SongList = {"/m/n/Neu1.mp3:5", "/m/n/Neu2.mp3:5"};
             t.lists.FuncDisplayPlaylist(true, 1);
         },
         "/m/n/Neu2.mp3", file(kList1, 0)},
        {"list 2 becomes the active list", [](QueueTest &t) { t.lists.setActiveList(2); },
         file(kList2, 1), file(kList1, 0)},
        {"shuffle on draws",
         [](QueueTest &t) {
             t.rig.random.numbers = {0.9, 0.1}; // entry 3, accepted at once
             t.transport.toggleShuffle();
         },
         file(kList1, 3), file(kList1, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        playNearItsEnd(0, 1);
        ASSERT_EQ(queuedFile(), file(kList1, 1));
        const platform::PlayerEntry first = transport.queued().entry;

        c.act(*this);
        EXPECT_TRUE(player.removed.contains(first));
        EXPECT_FALSE(player.entries.contains(first));
        EXPECT_EQ(queuedFile(), c.queuedAfter);
        EXPECT_EQ(player.playing(), c.playingAfter);
        // The next tick keeps what was decided anew.
        monitor.tick();
        EXPECT_EQ(queuedFile(), c.queuedAfter);
    }
}

TEST_F(QueueTest, APriorityChangeDrawsAgain)
{
    state.setShuffle(true);
    rig.random.numbers = {0.3, 0.5}; // Zwei (priority 5)
    transport.PlaySong(0, 1);
    player.positionMs = player.lengthSeconds * 1000 - 3000;
    monitor.tick();
    ASSERT_EQ(queuedFile(), file(kList1, 1));
    // The draw's texts come with the song's start, not with its queueing.
    EXPECT_TRUE(core.test.text().isEmpty());

    // Zwei gets priority 0: the draw is made again, over the changed list.
    rig.random.numbers = {0.3, 0.5, 0.6, 0.2};
    lists.SelectSong(1, 1);
    setPriorityOfSelected(lists, 0);
    EXPECT_EQ(queuedFile(), file(kList1, 2));
    EXPECT_EQ(rig.random.drawn, 6);

    player.finishSong();
    EXPECT_EQ(state.CurrentIndex1, 2);
    EXPECT_EQ(core.test.text(), QString::fromUtf8("gewonnen - Liedpriorität=100   Schicksalswürfel=20    Versuche=2"));
    EXPECT_TRUE(core.status.text().contains("    Zeit: ")) << core.status.text().toStdString();
}

TEST_F(QueueTest, TheEndOfAListTheShutdownAndTheSleepModeQueueNothing)
{
    struct Case {
        const char *what;
        std::function<void(QueueTest &)> arrange;
        int list;
        int index;
    };
    const std::vector<Case> cases = {
        {"the last entry of list 1", [](QueueTest &) {}, 1, 3},
        {"the last entry of list 2", [](QueueTest &t) { t.lists.setActiveList(2); }, 2, 2},
        {"the last entry of list 2 with the power-off box",
         [](QueueTest &t) {
             t.lists.setActiveList(2);
             t.state.setShutdownOnPL2End(true);
         },
         2, 2},
        {"after the sleep mode asked for the power-off",
         [](QueueTest &t) {
             t.core.sleep.FSleepmodeClick(true, "1 min");
             t.core.sleep.tick();
         },
         1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.arrange(*this);
        playNearItsEnd(c.index, c.list);
        EXPECT_FALSE(transport.hasQueued());
        EXPECT_EQ(player.playlist.size(), 1);
        // The end itself is taken as it always was.
        player.finishSong();
        monitor.tick();
        EXPECT_EQ(player.playlist.size(), c.index == 0 ? 2 : 1);
    }
    // The end of list 2 with the box switched the machine off, once per
    // ended tick; the sleep mode once.
    EXPECT_EQ(rig.power.powerOffs, 2);
}

TEST_F(QueueTest, AQueuedSongThePlayerAlreadyStartedIsTakenAsItComes)
{
    playNearItsEnd(0, 1);
    ASSERT_TRUE(transport.hasQueued());
    // The player moved on before the list changed; its start is told late.
    platform::PlayerEntry started = 0;
    player.setEntryStartedHandler([&](platform::PlayerEntry e) { started = e; });
    player.finishSong();
    lists.SongList.prepend("/m/a/Null.mp3:5");
    lists.FuncDisplayPlaylist(true, 1);
    // Not withdrawn: it plays.
    EXPECT_TRUE(transport.hasQueued());
    EXPECT_TRUE(player.removed.isEmpty());
    ASSERT_NE(started, 0);
    transport.playerStartedEntry(started);
    // Shown where that entry stands now.
    EXPECT_EQ(state.CurrentIndex1, 2);
    EXPECT_EQ(core.display.ScrollText, "Zwei");
}

TEST_F(QueueTest, AGonePlayerTakesItsQueueWithIt)
{
    playNearItsEnd(0, 1);
    ASSERT_TRUE(transport.hasQueued());
    player.running = false;
    monitor.tick();
    EXPECT_FALSE(transport.hasQueued());
    EXPECT_EQ(state.PlayMode, 0);
}

} // namespace
