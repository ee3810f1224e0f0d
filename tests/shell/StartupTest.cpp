/*
 * Tests what the player's window, status line and core objects look like right after a start. Each
 * test fills the settings store, calls start() from ShellTest, which runs SubMain on the platform
 * doubles, and reads the result from the window and its core. Settings are put in place first, and
 * a changed one is followed by another start that reads it. That next start destroys the previous
 * program, so pointers from the earlier one must not be used again. The stored settings and
 * gathered messages outlive a restart unless a test clears them.
 */
#include "ShellFixture.h"
#include "reports/KivaxMiniDiagram.h"
#include "appearance/KivaSlider.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kiva;

namespace {

// Adds nothing to ShellTest; the name of its own groups these tests in a suite.
class StartupTest : public test::ShellTest {};

TEST_F(StartupTest, ShowsPlaylistOneWithItsLoadStatus)
{
    configured();
    // A playlist line is the path, a colon and the priority, ended by CR LF.
    const QString file = dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n/musik/a/Zweites.mp3:3\r\n");
    set("PlaylistFile", file);
    set("CurrentPlaylistPosition", "1");

    auto w = start();
    ASSERT_TRUE(w);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->objectName(), "KivaMP3PlayerMain");
    EXPECT_EQ(w->windowTitle(), "Kiva MP3 Player!");
    EXPECT_EQ(w->Version->text(), "Version 0.152");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(items(*w), QStringList({"1. Erstes Lied", "2. Zweites"}));
    EXPECT_EQ(w->FActPlaylist->text(), file);
    EXPECT_EQ(w->FBrowsePath->text(), "/musik/a, /musik/b");
    EXPECT_EQ(w->core().musicRoots, QStringList({"/musik/a", "/musik/b"}));
    EXPECT_TRUE(tray.present());
    EXPECT_EQ(tray.toolTips, QStringList{"Kiva MP3 Player!"});
    EXPECT_TRUE(w->FStatus->text().startsWith("Playliste 1 aus Datei geladen in "));
    EXPECT_TRUE(w->FStatus->text().endsWith(" s  ----->>>  2 Songs"));
    // The stored position counts from 0, so 1 means the second song, shown as number 2. The
    // argument is the playlist's number.
    EXPECT_EQ(w->core().playlists.selectedRows(1), QList<int>{1});
    EXPECT_EQ(w->core().player.PlayMode, 0);
    EXPECT_FALSE(w->core().playlists.PlaylistChanged);
    EXPECT_EQ(w->core().display.ScrollWidth, 43);
    for (QLabel *l : {w->lblTrackName, w->lblTime, w->LMP3Bitrate, w->LMP3Samplerate, w->LSleepmode})
        EXPECT_EQ(l->text(), QString()) << l->objectName().toStdString();
    EXPECT_EQ(w->sldVol->value(), 200);
    EXPECT_EQ(playerWindow.volume, 200);
    EXPECT_TRUE(w->tmrTime->isActive());
    EXPECT_EQ(w->tmrTime->interval(), 750);
    EXPECT_FALSE(w->tmrTitleScroll->isActive());
    EXPECT_EQ(w->KivaSlider1->sliderWidth(), 5860);
    EXPECT_EQ(w->findChild<QWidget *>("KivaSlider1"), w->KivaSlider1);
    // Every control the tests look for carries its name.
    for (const char *name : {"FPlaylist", "FActPlaylist", "FBrowsePath", "FStatus", "FTest", "FTest2", "Version"})
        EXPECT_NE(w->findChild<QWidget *>(name), nullptr) << name;
}

// A list of many thousand songs: the stored entry is selected and in view,
// whether the window shows at start or comes back from the tray later.
TEST_F(StartupTest, StoredEntryOfALargeListIsInView)
{
    configured();
    QByteArray bytes;
    for (int i = 0; i < 50000; ++i)
        bytes += "/musik/a/Lied " + QByteArray::number(i) + ".mp3:5\r\n";
    set("PlaylistFile", dir.write("gross.txt", bytes));
    set("CurrentPlaylistPosition", "40000");
    // The first pass shows the window at once, the second keeps it hidden until restoreFromTray();
    // both must end with the same row in view.
    for (const QString &words : {QString(), QStringLiteral("-start")}) {
        auto w = start(words);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->isVisible(), words.isEmpty());
        w->restoreFromTray();
        const QModelIndex current = w->FPlaylist->currentIndex();
        EXPECT_EQ(current.row(), 40000);
        EXPECT_EQ(w->core().playlists.selectedRows(1), QList<int>{40000});
        // The titles count from 0 and the view from 1, so row 40000 reads 40001 before Lied 40000.
        EXPECT_EQ(current.data().toString(), "40001. Lied 40000");
        // A row can be current and selected yet scrolled away; its rectangle has to lie wholly
        // inside the viewport.
        EXPECT_TRUE(w->FPlaylist->viewport()->rect().contains(w->FPlaylist->visualRect(current)))
            << words.toStdString();
        EXPECT_TRUE(w->FStatus->text().startsWith("Playliste 1 aus Datei geladen in "));
        EXPECT_TRUE(w->FStatus->text().endsWith(" s  ----->>>  50000 Songs"));
    }
}

// A stored position past the end of the list selects nothing. The list then
// takes a current entry of its own with the keyboard focus; that leaves the
// load status in place. An entry the program selects on purpose (a song
// that starts) or the user chooses names its path there.
TEST_F(StartupTest, AStoredPositionPastTheEndKeepsTheLoadStatus)
{
    configured();
    set("PlaylistFile", dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n/musik/a/Zweites.mp3:3\r\n"
                                              "/musik/a/Drittes.mp3:1\r\n"));
    set("CurrentPlaylistPosition", "7");
    auto w = start();
    ASSERT_TRUE(w);
    // The status holds the measured load time, so the text itself is kept for the comparisons
    // below.
    const QString loaded = w->FStatus->text();
    ASSERT_TRUE(loaded.startsWith("Playliste 1 aus Datei geladen in ")) << loaded.toStdString();
    EXPECT_TRUE(w->core().playlists.selectedRows(1).isEmpty());

    // The list gets the keyboard focus only in an active window, and the current entry comes with
    // that focus.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->FPlaylist->currentIndex().isValid(); }))
        << "the list took no current entry with the focus";
    EXPECT_EQ(w->FPlaylist->currentIndex().row(), 0);
    EXPECT_EQ(w->FStatus->text(), loaded) << "first focus";
    EXPECT_TRUE(w->FPrio[5]->isChecked()) << "its priority shows all the same";

    w->core().transport.PlaySong(1, 1);
    EXPECT_EQ(w->FStatus->text(), "/musik/a/Zweites.mp3") << "a song started";
    EXPECT_TRUE(w->FPrio[3]->isChecked());

    QTest::keyClick(w->FPlaylist, Qt::Key_Down);
    EXPECT_EQ(w->FStatus->text(), "/musik/a/Drittes.mp3") << "arrow key";
    // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the list.
    QTest::mouseClick(w->FPlaylist->viewport(), Qt::LeftButton, {},
                      w->FPlaylist->visualRect(w->core().playlists.view(1).index(0)).center());
    EXPECT_EQ(w->FStatus->text(), "/musik/a/Erstes Lied.mp3") << "click";
}

TEST_F(StartupTest, PlaylistTwoIsReadAndItsStatusWins)
{
    configured();
    set("PlaylistFile", dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n"));
    const QString two = dir.write("zwei.txt", "/musik/b/X.mp3:5\r\n/musik/b/Y.mp3:5\r\n/musik/b/Z.mp3:5\r\n");
    set("PlaylistFile2", two);

    // Both lists are loaded, the second one later, so its status is the one that remains while the
    // view still shows list 1.
    auto w = start();
    EXPECT_EQ(w->core().playlists.SongList2.size(), 3);
    EXPECT_EQ(w->core().fileName2.text(), two);
    EXPECT_TRUE(w->FStatus->text().startsWith("Playliste 2 aus Datei geladen in "));
    EXPECT_EQ(items(*w), QStringList{"1. Erstes Lied"});
    EXPECT_EQ(w->core().playlists.TitleList, QStringList{"Erstes Lied"});
}

TEST_F(StartupTest, UnreadablePlaylistIsStatusNotFailure)
{
    configured();
    set("PlaylistFile", dir.file("missing.txt"));
    set("CurrentPlaylistPosition", "7");
    auto w = start("/play");
    EXPECT_TRUE(dialogs.messages.empty());
    // The selection failure is overwritten by the load status.
    EXPECT_EQ(w->FStatus->text(),
              "Fehler beim Laden von \"" + dir.file("missing.txt") + "\" -> #53 Datei nicht gefunden");
    EXPECT_EQ(w->FPlaylist->model()->rowCount(), 0);
    EXPECT_EQ(w->core().player.PlayMode, 0); // play, but nothing to play
}

TEST_F(StartupTest, PlayWordStartsPlayModeOnlyWithSongsAndAfterSetUp)
{
    const QString file = dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n");
    struct Case {
        bool setUp;
        QString words;
        int playMode;
    };
    // The word playlist only begins like play and must not count. The last case gives play to a
    // program that was never set up.
    for (const Case &c : std::vector<Case>{{true, "/play", 1}, {true, "", 0}, {true, "playlist", 0},
                                           {false, "/play", 0}}) {
        // The store outlives each start, so the settings of the case before must go first.
        settings.values.clear();
        if (c.setUp)
            configured();
        set("PlaylistFile", file);
        auto w = start(c.words);
        EXPECT_EQ(w->core().player.PlayMode, c.playMode) << c.words.toStdString();
        // The word is remembered even where play mode stays off, as in the last case: PlayAtStart
        // is true and PlayMode 0.
        EXPECT_EQ(w->core().PlayAtStart, c.words == "/play");
    }
}

TEST_F(StartupTest, FirstRunLoadsNoPlaylist)
{
    // Each row leaves the set-up incomplete in another way: a "0" for the player, a "0" for the
    // folders, no folders stored, and neither a player nor a folder.
    for (const auto &[player, music] : std::vector<std::pair<QString, QString>>{
             {"0", "/musik"}, {"/usr/bin/mpv", "0"}, {"/usr/bin/mpv", ""}, {"", ""}}) {
        settings.values.clear();
        if (!player.isEmpty())
            set("WinampPath", player);
        // In the third row the folder key is left out; in the fourth it is stored as an empty
        // text.
        if (!music.isEmpty() || player.isEmpty())
            set("UserMP3Directory", music);
        set("PlaylistFile", dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n"));
        auto w = start();
        EXPECT_TRUE(w->core().firstRun) << player.toStdString() << " / " << music.toStdString();
        EXPECT_EQ(w->FPlaylist->model()->rowCount(), 0);
        EXPECT_TRUE(w->core().playlists.isEmpty(1));
        // A first run passes over the readable playlist, so no load status is written.
        EXPECT_EQ(w->FStatus->text(), QString());
    }
}

TEST_F(StartupTest, NonsenseSettingsEndTheSequenceWithItsMessage)
{
    configured();
    set("PlaylistFile", dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n"));
    set("CurrentPlaylistPosition", "99999999999999999999");
    // The twenty nines exceed a 64 bit integer, so the position cannot be read as a number and the
    // start sequence stops there.
    auto w = start();
    ASSERT_TRUE(w);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Fehler in Player Form Load in Zeile 11: "));
    EXPECT_EQ(dialogs.messages[0].title, "KivaMP3Player");
    // The remaining steps were skipped: no playlist was read. The window
    // is shown all the same, or the user would have no way to it.
    EXPECT_EQ(w->FPlaylist->model()->rowCount(), 0);
    EXPECT_TRUE(w->isVisible());

    // With the word start and no tray icon (its step was skipped too).
    dialogs.messages.clear();
    EXPECT_TRUE(start("/start")->isVisible());

    dialogs.messages.clear();
    // A readable position again, so that the shuffle value is the one that stops the sequence.
    settings.values[{"Settings", "CurrentPlaylistPosition"}] = "0";
    set("ShuffleStatus", "vielleicht");
    start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Fehler in Player Form Load in Zeile 11: "));
}

TEST_F(StartupTest, StartWordKeepsTheWindowHidden)
{
    configured();
    set("PlaylistFile", dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n"));
    auto w = start("-start -play");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->core().player.PlayMode, 1);
    EXPECT_EQ(w->FPlaylist->model()->rowCount(), 1);
}

TEST_F(StartupTest, TooManyWordsEndTheProgram)
{
    QStringList words;
    for (int i = 0; i < 257; ++i)
        words << "x";
    // SubMain hands back no window in this case, so start() gives null; the message names Submain
    // as the place that failed.
    EXPECT_EQ(start(words.join(' ')), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Fehler in Submain in Zeile 5: "));
}

TEST_F(StartupTest, WithoutTheLibraryTheChartAndTheBitrateReportAreAbsent)
{
    configured();
    auto w = start();
    EXPECT_TRUE(w->core().MP3ProbeAvailable);
    EXPECT_TRUE(w->KivaxMiniDiagram1->isVisible());
    EXPECT_TRUE(w->BReportBitrate->isVisible());
    mp3probe.present = false;
    // Whether the library is there is found out at the start, so the flag needs a new start to
    // show. The assignment also replaces the pointer to the destroyed window.
    w = start();
    EXPECT_FALSE(w->core().MP3ProbeAvailable);
    EXPECT_FALSE(w->KivaxMiniDiagram1->isVisible());
    EXPECT_FALSE(w->BReportBitrate->isVisible());
    EXPECT_TRUE(w->BReportPrio->isVisible());
}

TEST_F(StartupTest, PlayerStateAndHistoryComeFromTheSettings)
{
    configured();
    set("PlaylistFile", dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n/musik/a/Zweites.mp3:3\r\n"));
    set("ShuffleStatus", "True");
    set("Volume", "150");
    // Previous songs are stored as rows counted from 0: 1 is Zweites, the second song. Row 57 lies
    // outside this list of two, so its menu entry stays visible but reads "..." in place of a
    // title.
    settings.values[{"PreviousSongs", "Prev01"}] = "1";
    settings.values[{"PreviousSongs", "Prev02"}] = "57"; // from an older, longer list
    auto w = start();
    EXPECT_TRUE(w->core().player.ShuffleStatus);
    EXPECT_EQ(w->sldVol->value(), 150);
    EXPECT_EQ(w->lblTrackName->text(), QString()); // the volume was set, not moved
    EXPECT_TRUE(w->MenuShuffleStatus->isChecked());
    // The bright green means on and the dark one off: shuffle was stored as True, auto cue was not
    // stored.
    EXPECT_EQ(w->lblShuffle->palette().color(QPalette::WindowText), QColor(0, 192, 0));
    EXPECT_EQ(w->LAutoCue->palette().color(QPalette::WindowText), QColor(0, 64, 0));
    EXPECT_EQ(w->MenuPrev[1]->text(), "1. Zweites");
    EXPECT_EQ(w->MenuPrev[2]->text(), "2. ...");
    EXPECT_TRUE(w->MenuPrev[2]->isVisible());
    EXPECT_FALSE(w->MenuPrev[3]->isVisible());
    EXPECT_TRUE(w->PL[1]->isChecked());

    // Started the player it found nothing of: the fake one was started.
    EXPECT_EQ(playerWindow.started, QStringList{"/usr/bin/mpv"});
}

TEST_F(StartupTest, UpdateScheduleIsRead)
{
    configured();
    set("UpdateMode", "1");
    set("UpdateInterval", "30");
    auto w = start();
    EXPECT_EQ(w->core().updateSchedule.UpdateMode, 1);
    EXPECT_EQ(w->core().updateSchedule.UpdateInterval, 30);
    EXPECT_EQ(w->FCheck->text(), "0/30");

    set("UpdateMode", "2");
    set("UpdateIntervalRemind", "14");
    w = start();
    EXPECT_EQ(w->core().updateSchedule.UpdateIntervalRemind, 14);
    // UpdateInterval is still stored as 30, but mode 2 shows 0 here; the reminder interval of 14
    // is read into the schedule without showing.
    EXPECT_EQ(w->FCheck->text(), "0/0");

    set("UpdateMode", "300");
    w = start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The message counts the place where the sequence stopped: 15 here, 11 for a bad position or
    // shuffle value.
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Fehler in Player Form Load in Zeile 15: "));
}

// The updater program refused the last update: the player it started again
// says why, once, in place of the load status.
TEST_F(StartupTest, UpdaterRefusalShowsInTheStatusLineOnce)
{
    configured();
    set("PlaylistFile", dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n"));
    const QString refusal = "Fehler: Das Update wurde nicht eingespielt: Signatur ungültig: "
                            "/opt/kiva/KivaMP3Player.tmp (Datei passt nicht zur Signatur)";
    settings.values[{"Update", "UpdateError"}] = refusal;
    auto w = start();
    EXPECT_EQ(w->FStatus->text(), refusal);
    // Emptied once it has been shown, or the same refusal would come back at the next start.
    EXPECT_EQ(settings.values.value({"Update", "UpdateError"}), QString());

    w = start();
    EXPECT_TRUE(w->FStatus->text().startsWith("Playliste 1 aus Datei geladen in ")) << w->FStatus->text().toStdString();
}

TEST_F(StartupTest, UpdaterLiesBesideTheProgram)
{
    // Replaces the build directory that ShellTest's constructor set, and has to do so before
    // start() builds the core that holds the path.
    environment.directory = "/opt/kiva";
    configured();
    auto w = start();
    EXPECT_EQ(w->core().UpdaterPath, "/opt/kiva/KivaMP3Update");
    EXPECT_FALSE(w->core().UpdatePending);
}

} // namespace
