/*
 * Checks the playback monitor, its time and volume texts and the decision taken after a song, with
 * a fake player window, scripted random numbers and a counting power double behind the core. A
 * test fills a list, starts a song through the transport, sets the fake's state or position by
 * hand and calls tick, which reads the player and updates labels, list index and play mode. The
 * tests drive the ticks themselves and need no event loop. The core must hold the fake's handle
 * before a song is started, which the fixture sees to.
 */
#include "CoreRig.h"
#include "TempDir.h"
#include "platform/doubles/FakePlayerWindow.h"
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "platform/doubles/ScriptedRandom.h"
#include "playback/Monitor.h"
#include "playback/Transport.h"
#include "playback/WinampModule.h"
#include "playlist/Playlists.h"

#include <gtest/gtest.h>

using namespace kiva;
using State = platform::FakePlayerWindow::State;

namespace {

// FormatTime takes its argument by reference and corrects it: -5 gives "0:00" and leaves 0 behind.
// Minutes do not roll over into hours, so 3600 reads "60:00", and the largest 16-bit value is 546
// * 60 + 7, hence "546:07".
TEST(FormatTime, MinutesAndTwoDigitSeconds)
{
    struct Case {
        int16_t in;
        const char *text;
        int16_t after;
    };
    for (const Case &c : {Case{0, "0:00", 0}, Case{75, "1:15", 75}, Case{3600, "60:00", 3600},
                          Case{59, "0:59", 59}, Case{-5, "0:00", 0}, Case{32767, "546:07", 32767}}) {
        // A copy is needed because the cases are const and the function may write to its argument.
        int16_t s = c.in;
        EXPECT_EQ(FormatTime(s), c.text) << c.in;
        EXPECT_EQ(s, c.after);
    }
}

// 255 is full volume. 51 of 255 is exactly 20 percent, while 200 of 255 is 78.4 and loses its
// fraction.
TEST(VolumeCaption, WholePercent)
{
    EXPECT_EQ(volumeCaption(200), "VOLUME:78%");
    EXPECT_EQ(volumeCaption(255), "VOLUME:100%");
    EXPECT_EQ(volumeCaption(0), "VOLUME:0%");
    EXPECT_EQ(volumeCaption(51), "VOLUME:20%");
}

// googletest builds a new fixture for each test, so lists, counters and player state start afresh.
// The rig is declared before the references, since they are bound to its parts.
class MonitorTest : public ::testing::Test {
protected:
    test::CoreRig rig;
    platform::FakePlayerWindow &player = rig.playerWindow;
    platform::ScriptedRandom &random = rig.random;
    KivaCore &core = rig.core;
    TextLine &status = core.status;
    TextLine &test = core.test;
    TextLine &test2 = core.test2;
    Playlists &lists = core.playlists;
    PlayerState &state = core.player;
    DisplayState &display = core.display;
    WinampModule &winamp = core.winamp;
    Transport &transport = core.transport;
    PlaybackMonitor &monitor = core.monitor;
    // A reference and not a copy, so it follows the power double's counter as requests come in.
    const int &shutdowns = rig.power.powerOffs; // the machine switched off
    int shuffleOffShown = 0;
    // -1 here and in sliderValue means that the monitor has not reported a range or a position
    // yet.
    int sliderMax = -1;
    int sliderValue = -1;

    MonitorTest()
    {
        // Counts only announcements of shuffle being off, so a test can tell one from none or
        // several.
        QObject::connect(&state, &PlayerState::shuffleChanged, [this](bool on) { shuffleOffShown += on ? 0 : 1; });
        QObject::connect(&monitor, &PlaybackMonitor::positionRangeChanged, [this](int v) { sliderMax = v; });
        QObject::connect(&monitor, &PlaybackMonitor::positionChanged, [this](int v) { sliderValue = v; });
    }

    bool scrolling() const { return monitor.tmrTitleScroll.isActive(); }

    void SetUp() override
    {
        // Hands the core the fake's handle directly, so tests can play without StartWinamp. The
        // fake must also count as running, or the next tick in play mode would treat it as gone.
        player.running = true;
        winamp.WinampWindow = player.handle;
    }

    void setList1(const QStringList &lines)
    {
        // The raw lines have to be in place before the call, which displays list 1 from them.
        lists.SongList = lines;
        lists.FuncDisplayPlaylist(true, 1);
    }

    // The song the player was last given.
    QString lastHandedOver() const { return player.playlist.isEmpty() ? QString() : player.playlist.last(); }
};

TEST_F(MonitorTest, EndedSongStartsTheNextOneInOrderUntilTheEnd)
{
    setList1({"/m/a/Eins.mp3:5", "/m/a/Zwei.mp3:5", "/m/a/Drei.mp3:5"});
    transport.PlaySong(0, 1);
    monitor.tick();
    EXPECT_EQ(test2.text(), "Winamp Status = 1 / Playmode = 1");
    EXPECT_EQ(lastHandedOver(), "/m/a/Eins.mp3");

    // Starting a song sets the fake playing, as the status 1 above shows without any help from the
    // test. Stopped therefore has to be set anew for every song that is to end.
    player.state = State::Stopped; // the song ended
    monitor.tick();
    EXPECT_EQ(lastHandedOver(), "/m/a/Zwei.mp3");
    EXPECT_EQ(state.CurrentIndex1, 1);

    // Paused never advances.
    player.state = State::Paused;
    for (int i = 0; i < 3; ++i)
        monitor.tick();
    EXPECT_EQ(state.CurrentIndex1, 1);

    player.state = State::Stopped;
    monitor.tick();
    EXPECT_EQ(state.CurrentIndex1, 2);
    player.state = State::Stopped;
    monitor.tick();
    EXPECT_EQ(state.PlayMode, 0);
    EXPECT_EQ(status.text(), "Playlistende erreicht - Playmodus gestoppt.");
    // The player is still stopped here, which in play mode would bring on the next song. The
    // unchanged count shows that PlayMode 0 holds the monitor back.
    const auto handed = player.playlist.size();
    monitor.tick();
    EXPECT_EQ(player.playlist.size(), handed); // nothing more starts
}

TEST_F(MonitorTest, ShuffleDrawsTheNextSong)
{
    setList1({"/m/a/Eins.mp3:5", "/m/a/Zwei.mp3:5", "/m/a/Drei.mp3:5"});
    state.ShuffleStatus = true;
    // Play mode is set without PlaySong: nothing plays yet, so the first tick goes straight to
    // choosing a song.
    state.PlayMode = 1;
    // 0.7 times three entries is 2.1, cut to index 2, which is Drei. The 10 from the second number
    // lies under the song's priority of 100, so the first draw is kept.
    random.numbers = {0.7, 0.1}; // line 2, dice 10
    monitor.tick();
    EXPECT_EQ(lastHandedOver(), "/m/a/Drei.mp3");
    EXPECT_TRUE(test.text().startsWith("gewonnen - Liedpriorität=100"));
}

TEST_F(MonitorTest, AGonePlayerStopsPlayModeAndPlayStartsItAgain)
{
    test::TempDir dir;
    winamp.WinampPath = dir.write("bin/player", "#!/bin/sh\n");
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("/m/a/Lied %1.mp3:5").arg(i);
    setList1(lines);
    transport.PlaySong(0, 1);
    // Kept for comparison: if the lost connection were taken for the end of a song, three ticks
    // would start further songs, and both the history and CurrentIndex1 would move.
    const QList<int> history{transport.PrevSongs.slot(1), transport.PrevSongs.slot(2)};
    player.running = false; // killed: the connection is gone

    for (int i = 0; i < 3; ++i)
        monitor.tick();
    EXPECT_EQ(state.PlayMode, 0);
    EXPECT_EQ(state.CurrentIndex1, 0); // the list did not run through
    EXPECT_EQ(QList<int>({transport.PrevSongs.slot(1), transport.PrevSongs.slot(2)}), history);
    EXPECT_TRUE(status.text().startsWith("Fehler: Der Player läuft nicht mehr")) << status.text().toStdString();
    // The monitor only reports the loss and ends play mode; the player is started again by play()
    // and not by a tick.
    EXPECT_TRUE(player.started.isEmpty());

    // Play starts the player at the stored path and plays.
    lists.SelectSong(4, 1);
    transport.play();
    EXPECT_EQ(player.started, QStringList{winamp.WinampPath});
    EXPECT_EQ(lastHandedOver(), "/m/a/Lied 4.mp3");
    EXPECT_EQ(state.PlayMode, 1);
    // The newly started player must be brought to the volume the program holds.
    EXPECT_EQ(player.volume, state.Volume);
}

TEST_F(MonitorTest, ASlowPlayerIsNeitherStoppedNorSkipped)
{
    setList1({"/m/a/Eins.mp3:5", "/m/a/Zwei.mp3:5"});
    player.lengthSeconds = 200;
    transport.PlaySong(0, 1);
    player.positionMs = 30000;
    monitor.tick();
    const QString shown = monitor.time.text();

    player.stalled = true; // the connection stays, the answers do not come
    // Unlike a gone player, a stalled one is no reason to end play mode. Status, index and time
    // keep what the last answered tick gave them, so missing answers are not mistaken for the end
    // of the song.
    for (int i = 0; i < 3; ++i)
        monitor.tick();
    EXPECT_EQ(state.WinampStatus, 1); // as last read
    EXPECT_EQ(state.PlayMode, 1);
    EXPECT_EQ(state.CurrentIndex1, 0);
    EXPECT_EQ(lastHandedOver(), "/m/a/Eins.mp3");
    EXPECT_EQ(monitor.time.text(), shown);

    player.stalled = false;
    player.state = State::Stopped; // the song ends once it answers again
    monitor.tick();
    EXPECT_EQ(lastHandedOver(), "/m/a/Zwei.mp3");
}

TEST_F(MonitorTest, DisplayShowsPositionLengthAndRates)
{
    setList1({"/m/a/Eins.mp3:5"});
    player.lengthSeconds = 215;
    player.bitrateKbps = 128;
    player.sampleRateKHz = 44;
    transport.PlaySong(0, 1);
    // 75250 ms are 75 whole seconds, shown as 1:15, and the length of 215 seconds is 3:35. The
    // slider works in whole seconds too: its range ends at 215 and it stands at 75.
    player.positionMs = 75250;
    monitor.tick();
    EXPECT_EQ(monitor.time.text(), "1:15/3:35");
    EXPECT_EQ(monitor.bitrate.text(), "128 kbps");
    EXPECT_EQ(monitor.sampleRate.text(), "44 kHz");
    EXPECT_EQ(monitor.trackName.text(), "Eins");
    EXPECT_EQ(sliderMax, 215);
    EXPECT_EQ(sliderValue, 75);

    // While the position knob is dragged the time and slider stay.
    display.PositionDragging = true;
    player.positionMs = 80000;
    monitor.tick();
    EXPECT_EQ(monitor.time.text(), "1:15/3:35");
    EXPECT_EQ(sliderValue, 75);

    // Nothing playing: the display keeps its last values.
    display.PositionDragging = false;
    player.state = State::Stopped;
    // Play mode has to end as well, or the tick would take the stop for the end of the song and
    // act on the list.
    state.PlayMode = 0;
    monitor.tick();
    EXPECT_EQ(monitor.time.text(), "1:15/3:35");
}

TEST_F(MonitorTest, LongTitlesScrollShortOnesStand)
{
    // 43 characters is the longest title that stands still; one more makes it scroll. The closing
    // c marks where the longer title ends once the text has been rotated.
    const QString name43(43, QLatin1Char('a'));
    const QString name44 = QString(43, QLatin1Char('b')) + "c";
    setList1({"/m/" + name43 + ".mp3:5", "/m/" + name44 + ".mp3:5"});
    transport.PlaySong(0, 1);
    player.positionMs = 1000;
    monitor.tick();
    EXPECT_FALSE(scrolling());
    EXPECT_EQ(monitor.trackName.text(), name43);
    monitor.scrollTick();
    EXPECT_EQ(monitor.trackName.text(), name43);

    transport.PlaySong(1, 1);
    player.positionMs = 0;
    monitor.tick();
    EXPECT_TRUE(scrolling());
    EXPECT_EQ(display.ScrollText, name44 + "   <<<>>> ");
    monitor.scrollTick();
    // Each scrollTick moves the first character to the end of the text, and the label shows the
    // first 43 characters of the result.
    EXPECT_EQ(monitor.trackName.text(), (name44 + "   <<<>>> ").mid(1, 43));
    monitor.scrollTick();
    EXPECT_EQ(monitor.trackName.text(), (name44 + "   <<<>>> ").mid(2, 43));

    // Forward play keeps scrolling on; a backward seek starts the title over.
    player.positionMs = 5000;
    monitor.tick();
    // The two scroll ticks above moved two letters b to the end and left 41 in front. The tick at
    // 5000 ms must leave that rotation as it is.
    EXPECT_EQ(display.ScrollText, QString(41, QLatin1Char('b')) + "c   <<<>>> bb");
    player.positionMs = 2000;
    monitor.tick();
    EXPECT_EQ(display.ScrollText, name44 + "   <<<>>> ");

    // The volume knob pauses the scroll and borrows the label.
    monitor.volumePressed();
    // The press comes first because it pauses the scroll; otherwise the scrollTick below would
    // write the title over the volume caption.
    monitor.volumeChanged(200);
    EXPECT_EQ(monitor.trackName.text(), "VOLUME:78%");
    EXPECT_EQ(player.volume, 200);
    monitor.scrollTick();
    EXPECT_EQ(monitor.trackName.text(), "VOLUME:78%");
    monitor.volumeReleased();
    EXPECT_FALSE(display.TitleScrollPaused);
    EXPECT_EQ(display.LastTrackName, QString());
}

TEST_F(MonitorTest, SecondListCanShutDownAtItsEnd)
{
    setList1({"/m/a/Eins.mp3:5"});
    lists.SongList2 = {"/m/b/X.mp3:5", "/m/b/Y.mp3:5"};
    lists.FuncDisplayPlaylist(true, 2);
    lists.setActiveList(2);
    // Shuffle is switched on first so that the box has something to switch off. With shuffle left
    // on, the next song would be drawn and the list would have no end to reach.
    state.ShuffleStatus = true;
    state.setShutdownOnPL2End(true);
    transport.PlaySong(0, 2);
    player.state = State::Playing;
    monitor.tick();
    EXPECT_FALSE(state.ShuffleStatus); // checking the box switches shuffle off
    EXPECT_EQ(shuffleOffShown, 1);

    // X at index 0 has ended and Y is still to come, so the list goes on without a power-off. Only
    // the next stop, after the last entry, asks for one.
    player.state = State::Stopped;
    monitor.tick();
    EXPECT_EQ(lastHandedOver(), "/m/b/Y.mp3");
    EXPECT_EQ(shutdowns, 0);
    player.state = State::Stopped;
    monitor.tick();
    EXPECT_EQ(shutdowns, 1);
    // Asked once: play mode ends, and a system that refused says so
    // instead of being asked on every tick.
    EXPECT_EQ(state.PlayMode, 0);
    EXPECT_EQ(status.text(), "Playlistende erreicht - PC wird heruntergefahren.");
    monitor.tick();
    EXPECT_EQ(shutdowns, 1);

    // Without the box the end of list 2 only stops.
    state.setShutdownOnPL2End(false);
    // The fake is still stopped on the last entry, so setting play mode by hand makes the next
    // tick meet the same end a second time.
    state.PlayMode = 1;
    monitor.tick();
    EXPECT_EQ(state.PlayMode, 0);
    EXPECT_EQ(status.text(), "Playlistende erreicht - Playmodus gestoppt.");
    EXPECT_EQ(shutdowns, 1);
}

} // namespace

namespace {

TEST_F(MonitorTest, PositionKnobHoldsTheMonitorAndJumpsOnRelease)
{
    setList1({"/m/a/Eins.mp3:5"});
    player.lengthSeconds = 200;
    transport.PlaySong(0, 1);
    player.positionMs = 10000;
    monitor.tick();
    // Started by hand, as the fixture leaves it off; without this the check that pressing the knob
    // stops the timer would prove nothing.
    monitor.tmrTime.start();
    int focusOnList1 = 0;
    QObject::connect(&lists, &Playlists::focusRequested, [&](int nr) { focusOnList1 += nr == 1; });

    monitor.positionPressed();
    EXPECT_FALSE(monitor.tmrTime.isActive()); // the tick would pull the knob back
    EXPECT_TRUE(display.PositionDragging);
    EXPECT_TRUE(display.TitleScrollPaused);

    // The first argument says whether the knob's place names a time, the second gives it in
    // seconds: 120 becomes 120000 ms in the player.
    monitor.positionReleased(true, 120);
    EXPECT_EQ(player.positionMs, 120000);
    EXPECT_TRUE(monitor.tmrTime.isActive());
    EXPECT_FALSE(display.PositionDragging);
    EXPECT_FALSE(display.TitleScrollPaused);
    EXPECT_EQ(display.LastTrackName, QString()); // the next tick builds the title anew
    EXPECT_EQ(focusOnList1, 1);

    // A place that names no time, and a time the player cannot take, leave
    // the song where it is.
    for (const auto &[jump, seconds] : {std::pair{false, 30}, std::pair{true, 2147484}}) {
        // 2147484 seconds would be 2147484000 ms, more than the 2147483647 a signed 32-bit number
        // holds; 2147483 seconds would still fit. The timer has to run again even when no jump is
        // made, or the display would stand still from then on.
        monitor.positionPressed();
        EXPECT_NO_THROW(monitor.positionReleased(jump, seconds));
        EXPECT_EQ(player.positionMs, 120000) << seconds;
        EXPECT_TRUE(monitor.tmrTime.isActive());
    }
}

} // namespace

namespace {

// The computer goes off only at the real end of list 2: its last entry,
// started from list 2 and not replaced since. Every other end of a song
// plays on or stops, and the power double is never asked.
TEST_F(MonitorTest, OnlyTheRealEndOfListTwoSwitchesOff)
{
    using Step = AfterSong::Step;
    const QStringList one{"/m/a/Eins.mp3:5", "/m/a/Zwei.mp3:5"};
    const QStringList two{"/m/b/X.mp3:5", "/m/b/Y.mp3:5", "/m/b/Z.mp3:5"};
    struct Case {
        const char *name;
        QStringList second; // list 2; {""} is the empty list
        std::function<void(KivaCore &)> before; // the box is checked, list 2 active, then this
        // The expected decision: the step, the list and the entry it concerns, with -1 where the
        // list simply ends.
        AfterSong after;
    };
    const QStringList empty{QString()};
    const Case cases[] = {
        {"list 1 plays, list 2 is empty", empty, [](KivaCore &c) { c.transport.PlaySong(0, 1); },
         {Step::EndOfList, 2, -1}},
        {"list 1 plays, list 2 never played", {"/m/b/X.mp3:5"}, [](KivaCore &c) { c.transport.PlaySong(0, 1); },
         {Step::EndOfList, 2, -1}},
        {"list 2's last entry", two, [](KivaCore &c) { c.transport.PlaySong(2, 2); }, {Step::PowerOff, 2, 2}},
        {"list 2's last entry, then a song of list 1", two,
         [](KivaCore &c) {
             // The song started last belongs to list 1, so its end is no end of list 2, although
             // that list's last entry was played just before.
             c.transport.PlaySong(2, 2);
             c.transport.PlaySong(1, 1);
         },
         {Step::EndOfList, 2, -1}},
        {"list 2 not at its end", two, [](KivaCore &c) { c.transport.PlaySong(1, 2); }, {Step::Play, 2, 2}},
        {"list 2 replaced by a shorter file", two,
         [](KivaCore &c) {
             // The new list has one entry, while the song still playing was entry 2 of the old
             // one. Its end must not pass for the end of the new list.
             c.transport.PlaySong(2, 2);
             c.playlists.showPlaylist({QString(), {}, -1, {}, {"/m/c/Kurz.mp3:5"}, {"Kurz"}, 0}, true, 2);
         },
         {Step::EndOfList, 2, -1}},
        {"the last entry deleted while it plays", two,
         [](KivaCore &c) {
             c.transport.PlaySong(2, 2);
             c.playlists.SelectSong(0, 2);
             c.playlist2.deleteSelected();
         },
         {Step::Play, 2, 1}},
        {"an entry dropped above the last one", two,
         [](KivaCore &c) {
             // The drop at position 0 makes four entries and moves the playing one from index 2 to
             // 3. It is still the last, so the power-off stays due, now with index 3.
             c.transport.PlaySong(2, 2);
             AddDragDropToPL2(c.playlists, "1. Eins", 0, 1);
         },
         {Step::PowerOff, 2, 3}},
        {"an entry dropped below the last one", two,
         [](KivaCore &c) {
             // Position 9 lies beyond the three entries, so the new one goes to the end as index
             // 3. The playing song is no longer the last and the new entry follows it.
             c.transport.PlaySong(2, 2);
             AddDragDropToPL2(c.playlists, "1. Eins", 9, 1);
         },
         {Step::Play, 2, 3}},
        {"list 1 active again", two,
         [](KivaCore &c) {
             // The active list decides where play goes on: list 1 stands at index 0 from the reset
             // below, so its entry 1 is next, and list 2 switches nothing off.
             c.transport.PlaySong(2, 2);
             c.playlists.setActiveList(1);
         },
         {Step::Play, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so lists, indexes, playing list, box and active list are
        // set again each time. A leftover from the case before could otherwise make an entry count
        // as started from list 2.
        setList1(one);
        lists.SongList2 = c.second;
        lists.FuncDisplayPlaylist(true, 2);
        state.CurrentIndex1 = 0;
        state.CurrentIndex2 = 0;
        state.PlayingList = 0;
        state.setShutdownOnPL2End(true);
        lists.setActiveList(2);
        c.before(core);
        // Asked before the tick, because the tick moves the indexes and the playing list on which
        // the decision rests.
        const AfterSong decided = decideAfterSong(lists, state);
        EXPECT_EQ(decided, c.after) << "step " << int(decided.step) << ", list " << decided.list << ", entry "
                                    << decided.index;

        // The monitor acts on the same decision when the song ends.
        const int before = shutdowns;
        state.PlayMode = 1;
        player.state = State::Stopped;
        monitor.tick();
        // The counter runs on through all cases, so only its growth during this tick is compared.
        EXPECT_EQ(shutdowns - before, c.after.step == Step::PowerOff ? 1 : 0);
        if (c.after.step == Step::Play) {
            // Each list has its own index; the one belonging to the expected list must have moved
            // to the new entry, and PlayingList must name that list.
            EXPECT_EQ(c.after.list == 1 ? state.CurrentIndex1 : state.CurrentIndex2, c.after.index);
            EXPECT_EQ(state.PlayingList, c.after.list);
        } else {
            EXPECT_EQ(state.PlayMode, 0);
        }
    }

    // Without the box the end of list 2 only stops; with shuffle the draw decides.
    state.setShutdownOnPL2End(false);
    lists.setActiveList(2);
    transport.PlaySong(2, 2);
    EXPECT_EQ(decideAfterSong(lists, state), (AfterSong{Step::EndOfList, 2, -1}));
    // The song is still the last entry of list 2, yet shuffle takes precedence over the end of the
    // list. Only the step is compared here, since the draw has yet to choose the entry.
    state.ShuffleStatus = true;
    EXPECT_EQ(decideAfterSong(lists, state).step, Step::Draw);
}

} // namespace
