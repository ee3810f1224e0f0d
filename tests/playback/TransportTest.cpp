#include "CoreRig.h"
#include "LocaleScope.h"
#include "platform/Random.h"
#include "platform/doubles/FakePlayerWindow.h"
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "platform/doubles/ScriptedRandom.h"
#include "playback/RandomPick.h"
#include "playback/Transport.h"
#include "playback/WinampModule.h"
#include "playlist/Playlists.h"
#include "platform/TextLine.h"

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

using namespace kiva;
using Call = platform::FakePlayerWindow::Call;

namespace {

// Sets up a running player and counts the rebuilds of the history menu. As in the monitor's
// fixture, rig has to come first because the references point into it.
class TransportTest : public ::testing::Test {
protected:
    test::CoreRig rig;
    platform::FakePlayerWindow &player = rig.playerWindow;
    platform::ScriptedDialogs &dialogs = rig.dialogs;
    platform::ManualClock &clock = rig.clock;
    platform::ScriptedRandom &random = rig.random;
    KivaCore &core = rig.core;
    TextLine &status = core.status;
    TextLine &test = core.test;
    Playlists &lists = core.playlists;
    PlayerState &state = core.player;
    DisplayState &display = core.display;
    WinampModule &winamp = core.winamp;
    Transport &transport = core.transport;
    int menuRebuilds = 0;

    TransportTest()
    {
        QObject::connect(&transport, &Transport::historyChanged, [this] { ++menuRebuilds; });
        rig.tray.shown = true;
    }

    // The tooltip() the tray icon shows last.
    QString tooltip() const { return rig.tray.toolTips.isEmpty() ? QString() : rig.tray.toolTips.last(); }

    // With the handle set, PlaySong finds a player and the recorded traffic starts with the file
    // rather than with a program start.
    void SetUp() override
    {
        player.running = true;
        winamp.WinampWindow = player.handle;
    }

    void setList1(const QStringList &lines)
    {
        lists.SongList = lines;
        lists.FuncDisplayPlaylist(true, 1);
    }
    void setList2(const QStringList &lines)
    {
        lists.SongList2 = lines;
        lists.FuncDisplayPlaylist(true, 2);
    }

    // The files handed over and the commands posted, in order.
    QStringList traffic() const
    {
        QStringList out;
        for (const Call &c : player.messages()) {
            if (c.kind == Call::CopyData)
                out << "file " + c.text;
            else if (c.kind == Call::Post)
                out << "command " + QString::number(c.wParam);
        }
        return out;
    }

    // Slots count from 1, newest first, and hold zero-based song indexes. A slot never filled
    // reads 0, the same as the first song of the list.
    QList<int> history(int count = 5) const
    {
        QList<int> out;
        for (int n = 1; n <= count; ++n)
            out << transport.PrevSongs.slot(n);
        return out;
    }
};

TEST_F(TransportTest, PlaySongHandsTheFileToThePlayerAndPlaysIt)
{
    setList1({"/musik/a/Eins.mp3:5", "/musik/a/Zwei.mp3:3"});
    player.lengthSeconds = 215;
    ASSERT_TRUE(transport.PlaySong(1, 1));
    // The order matters: the file is appended to the player's playlist, 40158 moves to the last
    // entry, which is this file, and 40045 plays it. Played before the move, an older entry would
    // start.
    EXPECT_EQ(traffic(), QStringList({"file /musik/a/Zwei.mp3", "command 40158", "command 40045"}));
    EXPECT_EQ(state.CurrentIndex1, 1);
    EXPECT_EQ(state.PlayMode, 1);
    EXPECT_EQ(lists.selectedRows(1), QList<int>{1});
    EXPECT_EQ(display.ScrollText, "Zwei");
    EXPECT_EQ(display.TrackLength, 215);
    EXPECT_EQ(tooltip(), "Kiva MP3 Player!: Zwei");
    // The 0 in the second slot is its initial value, not a song that was played.
    EXPECT_EQ(history(2), QList<int>({1, 0}));
    EXPECT_EQ(menuRebuilds, 1);
    EXPECT_EQ(player.state, platform::FakePlayerWindow::State::Playing);
}

TEST_F(TransportTest, PlaySongOutsideTheListStopsPlayModeAndSendsNothing)
{
    setList1({"/musik/a/Eins.mp3:5", "/musik/a/Zwei.mp3:3"});
    // Below the list, the first index past its two songs, and far outside.
    for (int index : {-1, 2, 99}) {
        // Set again in each round, so that the 0 afterwards comes from this call.
        state.PlayMode = 1;
        EXPECT_FALSE(transport.PlaySong(index, 1));
        EXPECT_EQ(state.PlayMode, 0);
        EXPECT_EQ(status.text(),
                  "Sub Playsong: Lied nicht vorhanden oder Listenende erreicht! Songposition = "
                      + QString::number(index));
    }
    lists.resetList(2);
    lists.FuncDisplayPlaylist(true, 2);
    EXPECT_FALSE(transport.PlaySong(0, 2)); // an empty list holds no song
    // Covers all four failed calls: the index is checked before anything is sent.
    EXPECT_TRUE(traffic().isEmpty());
}

TEST_F(TransportTest, ListTwoShowsItsOwnNameAndLeavesTheHistory)
{
    setList1({"/musik/a/Eins.mp3:5"});
    setList2({"/musik/b/Anderes Lied.mp3:5", "/musik/b/Drittes.mp3:1"});
    // Index 1 does not exist in list 1, so a title or a range check taken from the wrong list
    // would show.
    transport.PlaySong(1, 2);
    EXPECT_EQ(display.ScrollText, "Drittes");
    EXPECT_EQ(tooltip(), "Kiva MP3 Player!: Drittes");
    EXPECT_EQ(state.CurrentIndex2, 1);
    // The history belongs to list 1: its slots are indexes into that list, and an index from list
    // 2 would name another song there.
    EXPECT_EQ(history(1), QList<int>{0});
    EXPECT_EQ(menuRebuilds, 0);
}

TEST_F(TransportTest, TooltipShowsAtMost63Characters)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const QString prefix = "Kiva MP3 Player!: ";
    struct Case {
        const char *what;
        QString name;
        QString tooltip;
    };
    // The limit counts UTF-16 units and the prefix takes 18, which leaves 45 for the name. With 44
    // x's the face would occupy units 63 and 64, so it is dropped whole and the text ends at 62;
    // with 43 it fits exactly.
    const std::vector<Case> cases{
        {"long name", QString(80, 'x'), prefix + QString(45, 'x')},
        {"pair across the cut", QString(44, 'x') + face + "yy", prefix + QString(44, 'x')},
        {"pair just inside", QString(43, 'x') + face + "yy", prefix + QString(43, 'x') + face},
    };
    for (const Case &c : cases) {
        setList1({"/musik/" + c.name + ".mp3:5"});
        transport.PlaySong(0, 1);
        EXPECT_EQ(tooltip(), c.tooltip) << c.what;
    }
}

// The player's length is held in 16 bits: a longer song shows the longest
// length, never one wrapped round to a negative number.
TEST_F(TransportTest, TrackLengthBeyond16BitsIsClamped)
{
    setList1({"/musik/a/Lang.mp3:5"});
    // Wrapped into 16 bits, 40000 would become -25536.
    player.lengthSeconds = 40000;
    transport.PlaySong(0, 1);
    EXPECT_EQ(display.TrackLength, 32767);
    // Cleared because the tick reads the length again by itself; without this the value from
    // PlaySong would hide a missing clamp there.
    display.TrackLength = 0;
    player.positionMs = 1000;
    core.monitor.tick();
    EXPECT_EQ(display.TrackLength, 32767);
}

TEST_F(TransportTest, WeightedPickAcceptsAndReports)
{
    setList1({"/musik/a/Eins.mp3:0", "/musik/a/Zwei.mp3:4", "/musik/a/Drei.mp3:5"});
    // Each reading of the clock is 0.25 later than the one before, so a start and an end reading
    // give a time of 0.25.
    clock.stepPerReading = 0.25;
    // First try draws the priority-0 song, second the priority-4 song with
    // dice 69 (accepted: 69 < 70).
    random.numbers = {0.0, 0.10, 0.5, 0.699};
    transport.PickRandomSong();
    EXPECT_EQ(test.text(), "gewonnen - Liedpriorität=70   Schicksalswürfel=69    Versuche=2");
    EXPECT_EQ(state.CurrentIndex1, 1);
    EXPECT_TRUE(state.ShuffleStatus);
    EXPECT_EQ(traffic().first(), "file /musik/a/Zwei.mp3");
    // The decimal sign may be a point or a comma, so both are accepted.
    EXPECT_TRUE(status.text().endsWith("    Zeit: 0.25") || status.text().endsWith("    Zeit: 0,25"))
        << status.text().toStdString();
}

// Every drawn song puts its own path and its draw time into the status line:
// a night of shuffled songs does not pile up the times of all of them.
TEST_F(TransportTest, EachPickShowsItsSongAndItsTimeAlone)
{
    kiva::test::LocaleScope locale(QLocale(QLocale::German, QLocale::Germany));
    setList1({"/musik/a/Eins.mp3:5", "/musik/a/Zwei.mp3:5", "/musik/a/Drei.mp3:5"});
    status.setText("Playliste 1 aus Datei geladen in 0,1 s  ----->>>  3 Songs");
    clock.stepPerReading = 0.25;
    struct Pick {
        double position; // the draw of a list position
        const char *status;
    };
    const Pick picks[] = {
        {0.4, "/musik/a/Zwei.mp3    Zeit: 0,25"},
        {0.9, "/musik/a/Drei.mp3    Zeit: 0,25"},
        {0.0, "/musik/a/Eins.mp3    Zeit: 0,25"},
    };
    for (const Pick &p : picks) {
        random.numbers = {p.position, 0.0};
        transport.PickRandomSong();
        EXPECT_EQ(status.text().toStdString(), p.status);
    }
}

TEST_F(TransportTest, WeightedPickFailures)
{
    // Every song priority 0: time-out after 100 tries, play mode untouched.
    setList1({"/musik/a/Eins.mp3:0", "/musik/a/Zwei.mp3:0"});
    state.PlayMode = 1;
    transport.PickRandomSong();
    EXPECT_EQ(status.text(), "Zufallslied konnte nicht bestimmt werden - Timeout nach 100 Versuchen!");
    // Two numbers for each of the 100 tries; the dice is drawn even for a song that cannot win.
    EXPECT_EQ(random.drawn, 200);
    EXPECT_EQ(state.PlayMode, 1);
    EXPECT_TRUE(traffic().isEmpty());

    // A hand-edited line without a priority digit.
    setList1({"/musik/a/Eins.mp3:5", "/musik/a/Kaputt.mp3:x"});
    // 0.9 * 2 is 1.8, so index 1, which the message shows counted from 1 as song 2.
    random.numbers = {0.9, 0.0};
    transport.PickRandomSong();
    EXPECT_EQ(status.text(), "Fehler: Ungültige Liedpriorität \"x\" bei Lied \"2. Kaputt\"");
    // A broken line ends play mode, unlike the time-out above, which leaves it on.
    EXPECT_EQ(state.PlayMode, 0);
    EXPECT_TRUE(traffic().isEmpty());
}

TEST(WeightedDraw, AcceptedSharesFollowTheChanceTable)
{
    // One song of each priority: a song is accepted in proportion to its
    // chance, so the shares are chance / 250.
    const QStringList lines = {"/m/p0.mp3:0", "/m/p1.mp3:1", "/m/p2.mp3:2",
                               "/m/p3.mp3:3", "/m/p4.mp3:4", "/m/p5.mp3:5"};
    platform::SystemRandom random;
    const int draws = 50000;
    std::array<int, 6> accepted{};
    for (int i = 0; i < draws; ++i) {
        const WeightedDraw d = drawWeighted(lines, random);
        // A try succeeds with probability 250 / 600, so 100 failures in a row practically do not
        // happen and a time-out here means a real error.
        ASSERT_EQ(d.outcome, WeightedDraw::Outcome::Accepted);
        // Line n carries priority n, so the index can stand for the priority.
        ++accepted[size_t(d.index)];
    }
    const double chances[6] = {0, 10, 20, 50, 70, 100};
    EXPECT_EQ(accepted[0], 0);
    for (int p = 1; p <= 5; ++p) {
        const double expected = chances[p] / 250.0;
        // The spread of a share over this many draws. For priority 3 the expected share is 0.2 and
        // sigma is about 0.0018, so the test allows about 0.011 to either side.
        const double sigma = std::sqrt(expected * (1 - expected) / draws);
        const double share = double(accepted[size_t(p)]) / draws;
        // Six standard deviations: a sound generator fails this about once
        // in a hundred million runs; 3 in place of 50 would be off by ~30.
        EXPECT_NEAR(share, expected, 6 * sigma) << "priority " << p;
    }
}

TEST(WeightedDraw, EveryLineCanBeDrawnAndTheDiceIsIndependent)
{
    // Priority 5 has chance 100 and the dice stays below 100, so the first try wins and the dice
    // is not skewed by refused tries.
    const QStringList lines = {"/m/a.mp3:5", "/m/b.mp3:5", "/m/c.mp3:5"};
    platform::SystemRandom random;
    std::array<int, 3> seen{};
    int sameAsIndexShare = 0;
    for (int i = 0; i < 3000; ++i) {
        const WeightedDraw d = drawWeighted(lines, random);
        ++seen[size_t(d.index)];
        // With a dice tied to the drawn number, index/3 and dice/100 would
        // always fall into the same third.
        if (d.dice * 3 / 100 == d.index)
            ++sameAsIndexShare;
    }
    for (int c : seen)
        EXPECT_GT(c, 800);
    // Independent numbers match in about a third of the 3000 draws, near 1000; tied ones would
    // match in nearly all.
    EXPECT_LT(sameAsIndexShare, 1300);
}

TEST_F(TransportTest, NextPlaysInOrderAndStopsPastTheEnd)
{
    setList1({"/musik/a/Eins.mp3:5", "/musik/a/Zwei.mp3:5"});
    state.CurrentIndex1 = 0;
    transport.next();
    EXPECT_EQ(state.CurrentIndex1, 1);
    EXPECT_EQ(state.PlayMode, 1);
    transport.next();
    EXPECT_EQ(status.text(),
              "Sub Playsong: Lied nicht vorhanden oder Listenende erreicht! Songposition = 2");
    EXPECT_EQ(state.PlayMode, 0);

    // The position after the largest one a setting can hold exists nowhere.
    state.CurrentIndex1 = std::numeric_limits<int32_t>::max();
    state.PlayMode = 1;
    transport.next();
    EXPECT_EQ(status.text(),
              "Sub Playsong: Lied nicht vorhanden oder Listenende erreicht! Songposition = 2147483648");
    EXPECT_EQ(state.PlayMode, 0);

    // List 2 active but the main list empty: nothing happens.
    setList1({""});
    lists.resetList(1);
    lists.FuncDisplayPlaylist(true, 1);
    setList2({"/musik/b/X.mp3:5"});
    lists.setActiveList(2);
    // Counts the calls of every kind, so even a query to the player would be noticed.
    const auto before = player.calls.size();
    transport.next();
    EXPECT_EQ(player.calls.size(), before);
}

TEST_F(TransportTest, PlayPauseStopAndAutoCue)
{
    // Nothing selected (right after a build): the active list plays from
    // its first entry.
    setList2({"/musik/b/Anfang.mp3:5", "/musik/b/Zwei.mp3:5"});
    // List 1 comes last so that it stays active for the steps below, which select and play in it.
    for (int nr : {2, 1}) {
        setList1({"/musik/a/Eins.mp3:5", "/musik/a/Zwei.mp3:5"});
        lists.setActiveList(nr);
        // Drops the calls of the round before, so that the first entry of the traffic belongs to
        // this play().
        player.calls.clear();
        transport.play();
        EXPECT_EQ(traffic().value(0), nr == 1 ? "file /musik/a/Eins.mp3" : "file /musik/b/Anfang.mp3");
        EXPECT_EQ(nr == 1 ? state.CurrentIndex1 : state.CurrentIndex2, 0);
        EXPECT_EQ(state.PlayMode, 1);
    }

    lists.SelectSong(1, 1);
    transport.play();
    EXPECT_EQ(state.CurrentIndex1, 1);
    EXPECT_EQ(state.PlayMode, 1);

    transport.pause();
    EXPECT_EQ(traffic().last(), "command 40046");
    // Pause can leave play mode on because the monitor does not advance while the player is
    // paused.
    EXPECT_EQ(state.PlayMode, 1);
    transport.stop();
    EXPECT_EQ(traffic().last(), "command 40047");
    // Stop has to end play mode, or the next tick would take the stopped player for a finished
    // song and start another.
    EXPECT_EQ(state.PlayMode, 0);

    // AUTOCUE on: the chosen song plays once.
    transport.toggleAutoCue();
    EXPECT_TRUE(state.AutoCue);
    transport.play();
    // With play mode off, the monitor has no reason to start a following song.
    EXPECT_EQ(state.PlayMode, 0);
    // Off again while the song plays: play goes on with the next song.
    state.WinampStatus = 1;
    transport.toggleAutoCue();
    EXPECT_FALSE(state.AutoCue);
    EXPECT_EQ(state.PlayMode, 1);
}

TEST_F(TransportTest, HistoryKeepsTheLastTwentySongsNewestFirst)
{
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("/musik/song %1.mp3:5").arg(i, 2, 10, QLatin1Char('0'));
    setList1(lines);

    // A, B, A: only immediate repeats fold.
    transport.PlaySong(3, 1);
    transport.PlaySong(3, 1);
    transport.PlaySong(7, 1);
    transport.PlaySong(3, 1);
    EXPECT_EQ(history(4), QList<int>({3, 7, 3, 0}));
    // Four plays but three changes: the repeated song 3 neither moves the slots nor rebuilds the
    // menu.
    EXPECT_EQ(menuRebuilds, 3);

    // The tray's previous plays slot 2 and, pressed again, swaps back.
    transport.previousFromTray();
    EXPECT_EQ(state.CurrentIndex1, 7);
    transport.previousFromTray();
    EXPECT_EQ(state.CurrentIndex1, 3);

    // After 21 different songs the first has dropped out.
    transport.ResetPrevSongs();
    for (int i = 1; i <= 21; ++i)
        transport.PlaySong(i, 1);
    // After songs 1 to 21, slot n holds song 22 - n: slot 1 has 21 and slot 20 has 2.
    EXPECT_EQ(transport.PrevSongs.slot(1), 21);
    EXPECT_EQ(transport.PrevSongs.slot(20), 2);

    // Menu captions and choosing.
    EXPECT_EQ(transport.PrevSongs.menuItem(2, lists.TitleList).caption, "2. song 20");
    // Indexes past and before the 30 songs, as may happen when the list has changed since. They
    // get a placeholder caption, and choosing them must not reach the player.
    transport.PrevSongs.setSlot(5, 99);
    transport.PrevSongs.setSlot(6, -4);
    for (int n : {5, 6}) {
        EXPECT_EQ(transport.PrevSongs.menuItem(n, lists.TitleList).caption, QString::number(n) + ". ...");
        const auto before = player.calls.size();
        transport.previousMenuChosen(n);
        EXPECT_EQ(player.calls.size(), before) << n;
    }
    transport.previousMenuChosen(3);
    EXPECT_EQ(state.CurrentIndex1, 19);
    // A song chosen from the menu counts as played and moves to the front like any other.
    EXPECT_EQ(transport.PrevSongs.slot(1), 19);
}

TEST_F(TransportTest, FreshHistoryShowsOneItemThatPlaysTheFirstSong)
{
    setList1({"/musik/a/Eins.mp3:5", "/musik/a/Zwei.mp3:5"});
    const PrevSongsHistory &h = transport.PrevSongs;
    EXPECT_EQ(h.menuItem(1, lists.TitleList).caption, "...");
    EXPECT_TRUE(h.menuItem(1, lists.TitleList).visible);
    for (int n = 2; n <= 20; ++n)
        EXPECT_FALSE(h.menuItem(n, lists.TitleList).visible);
    // Slot 1 still has its initial 0, which is also the index of the first song.
    transport.previousMenuChosen(1);
    EXPECT_EQ(traffic().first(), "file /musik/a/Eins.mp3");
    EXPECT_EQ(PrevSongsHistory::key(1), "Prev01");
    EXPECT_EQ(PrevSongsHistory::key(20), "Prev20");
}

} // namespace
