/*
 * Drives the player's main window from outside and checks what reaches its surroundings. A test
 * puts settings and a playlist file in place, starts the window, acts through widgets, menu
 * actions, the tray or the core's own objects, and then reads the results from the fixture's
 * records: stored settings, dialogs shown, programs started, tray state, the player window's list.
 * Dialog answers and file choices are set before the action that asks for them. Steps the program
 * defers are waited for with a time limit, while the monitor and sleep timers are mostly ticked by
 * hand to keep the tests quick.
 */
#include "BlockedFolder.h"
#include "EnvScope.h"
#include "PlainUser.h"
#include "ShellFixture.h"
#include "appearance/KivaMP3Settings.h"
#include "appearance/KivaSlider.h"
#include "platform/SettingsStore.h"
#include "shell/KivaMP3About.h"
#include "shell/KivaMP3ID3.h"
#include "shell/KivaMP3News.h"
#include "update/KivaMP3Update.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <sys/stat.h>

using namespace kiva;
using Answer = kiva::platform::MessageAnswer;
using Call = kiva::platform::FakePlayerWindow::Call;

namespace {

// Adds a ready-made start with four songs to the shell fixture and records whether the core asked
// for the program to end. Tests that need another playlist or other settings call start() or
// startOn() themselves.
class MainWindowTest : public test::ShellTest {
protected:
    // Path of the playlist file on disk. Tests read its bytes back to tell a real save from a
    // change that exists only in memory.
    QString listFile;
    // Set by endRequested and not cleared by startWithSongs(), so a test that starts a second
    // window has to reset it first.
    bool ended = false;

    // Starts the window on a playlist whose priorities 5, 3, 1 and 0 all differ, so a wrong row
    // shows up as a wrong digit. The words are passed to the start; "/start" leaves the window
    // hidden when there is a tray.
    KivaMP3PlayerMain *startWithSongs(const QString &words = {})
    {
        // The settings and the file must be in place before start(), which reads the playlist
        // named by PlaylistFile while it runs.
        configured();
        listFile = dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n/musik/a/Zweites.mp3:3\r\n"
                                         "/musik/a/Drittes.mp3:1\r\n/musik/a/Viertes.mp3:0\r\n");
        set("PlaylistFile", listFile);
        auto w = start(words);
        // The window exists only after start(), so the flag records end requests made from here
        // on, not one raised during the start itself.
        QObject::connect(&w->core(), &KivaCore::endRequested, [this] { ended = true; });
        return w;
    }

    // Returns "<missing>" for a key that was not written, which keeps it apart from a key stored
    // with an empty value.
    QString stored(const QString &section, const QString &key) const
    {
        return settings.get(section, key, "<missing>");
    }

    // Looks only at messages posted to the player window and returns at the first one whose wParam
    // is 40001; other calls the window recorded do not count.
    bool closeCommandSent() const
    {
        for (const Call &c : playerWindow.callsOf(Call::Post))
            if (c.wParam == 40001)
                return true;
        return false;
    }
};

// A close without unsaved changes runs through in one go: settings and history are written, the
// tray icon goes, the player gets its close command and the end is requested, all before close()
// returns.
TEST_F(MainWindowTest, ClosingWritesTheSettingsAndClosesThePlayer)
{
    // Set before the start, so that the default for DialogLastpath is the same on each machine the
    // test runs on.
    test::EnvScope home("HOME", "/home/hanna");
    auto w = startWithSongs();
    w->move(120, 80);
    w->core().player.ShuffleStatus = true;
    // Overwritten by the PlaySong() calls below: the position stored at the end is 3, the last
    // song started, not this 2.
    w->core().player.CurrentIndex1 = 2;
    w->sldVol->setValue(99);
    w->core().transport.PlaySong(1, 1);
    w->core().transport.PlaySong(3, 1);

    EXPECT_TRUE(w->close());
    EXPECT_TRUE(dialogs.messages.empty()); // an unchanged playlist asks nothing
    EXPECT_TRUE(ended);
    EXPECT_EQ(stored("Settings", "PlaylistFile"), listFile);
    EXPECT_EQ(stored("Settings", "UserMP3Directory"), "/musik/a, /musik/b");
    EXPECT_EQ(stored("Settings", "ShuffleStatus"), "True");
    EXPECT_EQ(stored("Settings", "CurrentPlaylistPosition"), "3");
    EXPECT_EQ(stored("Settings", "Volume"), "99");
    EXPECT_EQ(stored("Settings", "DialogLastpath"), "/home/hanna/"); // none stored: the home folder
    // Where it was moved to, in pixels.
    EXPECT_EQ(stored("Screen", "FormPositionLeft").toStdString(), "120");
    EXPECT_EQ(stored("Screen", "FormPositionTop").toStdString(), "80");
    // The history is stored newest first: song 3 was started after song 1, so it takes the first
    // slot. Slots that were not used are stored as 0.
    EXPECT_EQ(stored("PreviousSongs", "Prev01"), "3");
    EXPECT_EQ(stored("PreviousSongs", "Prev02"), "1");
    EXPECT_EQ(stored("PreviousSongs", "Prev20"), "0");
    EXPECT_FALSE(tray.present());
    EXPECT_TRUE(closeCommandSent());
    // No update is pending here, so closing must not start the updater.
    EXPECT_TRUE(launcher.started.empty());
}

// Goes through the three answers to the save prompt. Cancel and No run on the same window, because
// Cancel has to leave it fully usable; Yes needs a fresh one, as the first has ended by then.
TEST_F(MainWindowTest, SavePromptOnAChangedPlaylist)
{
    const QString prompt = "Möchten Sie die Änderungen in der Playliste \"%1\" speichern?";
    {
        // Cancel: everything stays, but the player settings are written.
        auto w = startWithSongs();
        w->sldVol->setValue(42);
        w->core().transport.PlaySong(2, 1);
        // Only the flag is raised and the list is still as loaded. The flag alone decides whether
        // closing asks.
        w->core().playlists.PlaylistChanged = true;
        dialogs.answers = {Answer::Cancel};
        // close() returns false when the window refuses it, which is how Cancel shows to the
        // caller.
        EXPECT_FALSE(w->close());
        // Volume, position and history are written before the question is asked, so they are
        // stored even though the program goes on.
        EXPECT_EQ(stored("Settings", "Volume"), "42");
        EXPECT_EQ(stored("Settings", "CurrentPlaylistPosition"), "2");
        EXPECT_EQ(stored("PreviousSongs", "Prev01"), "2");
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, prompt.arg(listFile));
        EXPECT_EQ(dialogs.messages[0].title, "Kiva MP3Player");
        EXPECT_EQ(dialogs.messages[0].buttons, platform::MessageButtons::YesNoCancel);
        EXPECT_FALSE(ended);
        EXPECT_TRUE(tray.present());
        // The player's close command belongs to the part after the prompt. Sent any earlier,
        // Cancel would leave the program running with its player gone.
        EXPECT_FALSE(closeCommandSent());
        EXPECT_EQ(stored("Settings", "PlaylistFile"), listFile);
        EXPECT_EQ(w->core().playlists.SongList.size(), 4);

        // No: ends without saving.
        w->core().playlists.SongList.removeLast();
        // The list in memory now has three songs. The four line ends still found in the file below
        // prove that No wrote nothing.
        dialogs.answers = {Answer::No};
        EXPECT_TRUE(w->close());
        EXPECT_TRUE(ended);
        EXPECT_EQ(test::readBytes(listFile).count('\n'), 4);
    }
    {
        // Yes: saved to its file, then ends.
        ended = false;
        // The record of dialogs grows over the whole test, so it is emptied before the second
        // window. startWithSongs() also writes the four-song file anew.
        dialogs.messages.clear();
        auto w = startWithSongs();
        w->core().playlists.SongList.removeFirst();
        w->core().playlists.PlaylistChanged = true;
        dialogs.answers = {Answer::Yes};
        EXPECT_TRUE(w->close());
        EXPECT_TRUE(ended);
        // Compared byte for byte: the order and the priorities are kept, and each line, the last
        // one included, ends in CR LF.
        EXPECT_EQ(test::readBytes(listFile),
                  QByteArray("/musik/a/Zweites.mp3:3\r\n/musik/a/Drittes.mp3:1\r\n/musik/a/Viertes.mp3:0\r\n"));
    }
}

// If Yes cannot be carried out, closing has to stop, or the changes the user asked to keep would
// be lost.
TEST_F(MainWindowTest, AFailedSaveOnCloseKeepsTheProgramOpen)
{
    auto w = startWithSongs();
    // The playlist's folder turned read-only: the file cannot be replaced.
    const QString folder = dir.file("locked");
    QDir().mkpath(folder);
    const QString locked = folder + "/liste.txt";
    QFile::copy(listFile, locked);
    // A copy that failed earlier would make chmod fail on the missing file, so this check also
    // guards the step before it.
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0444), 0);
    // Saving goes to the path held in fileName1, so changing it redirects the save to the
    // read-only copy and leaves the loaded file alone.
    w->core().fileName1.setText(locked);
    w->core().playlists.PlaylistChanged = true;
    dialogs.answers = {Answer::Yes};
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(w->FStatus->text().startsWith("Fehler")) << w->FStatus->text().toStdString();
    // The flag has to survive the failed save, otherwise the next close would end without asking.
    EXPECT_TRUE(w->core().playlists.PlaylistChanged);
    chmod(QFile::encodeName(locked).constData(), 0644);
}

// With UpdatePending set, closing starts exactly one program, whose path is the environment's
// directory with the updater's name added.
TEST_F(MainWindowTest, PendingUpdateStartsTheUpdaterOnClose)
{
    environment.directory = "/opt/kiva";
    auto w = startWithSongs();
    w->core().UpdatePending = true;
    EXPECT_TRUE(w->close());
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, "/opt/kiva/KivaMP3Update");
}

// Takes the window through its ways into the tray (minimising, a click on Version, hideToTray) and
// back out again (left click, double click, the menu's Open).
TEST_F(MainWindowTest, HidingToTheTrayAndComingBack)
{
    auto w = startWithSongs();
    ASSERT_TRUE(w->isVisible());
    w->move(150, 90);
    // Read back instead of assuming 150, 90, since a window manager may place the window somewhat
    // differently. What counts is that it returns to the same spot.
    const QPoint where = w->pos();
    w->showMinimized();
    // Minimising reaches the window as an event and hides it afterwards, so this waits. The click
    // on Version further down hides it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 2000));
    EXPECT_TRUE(tray.present());

    tray.click(platform::TrayIcon::Click::Left);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(w->pos(), where);

    QTest::mouseClick(w->Version, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    tray.click(platform::TrayIcon::Click::Double);
    EXPECT_TRUE(w->isVisible());

    // The tray menu: Open shows the window, Exit closes the program.
    w->hideToTray();
    // A right click opens the menu without showing the window, so the Open command below is what
    // really brings it back.
    tray.click(platform::TrayIcon::Click::Right);
    EXPECT_TRUE(w->MenuPopupSys->isVisible());
    EXPECT_EQ(w->MenuPopupSys->defaultAction(), w->MenuPopRestore);
    w->MenuPopupSys->hide();
    w->MenuPopRestore->trigger();
    EXPECT_TRUE(w->isVisible());
    w->MenuPopExit->trigger();
    EXPECT_TRUE(ended);
}

// The media controls registered on the session bus offer raise and quit. Both must act like the
// program's own commands, also when the window was started hidden.
TEST_F(MainWindowTest, TheDesktopsSoundMenuRaisesTheWindowAndQuitsTheNormalWay)
{
    auto w = startWithSongs("/start");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(sessionBus.objects.value(kMprisPath), &w->core().mediaControls);
    w->core().mediaControls.raise();
    EXPECT_TRUE(w->isVisible());

    // Quit closes as the menu does: a changed playlist is asked about, and
    // Cancel keeps the program.
    w->core().playlists.PlaylistChanged = true;
    // One answer for each quit() below. Cancel leaves PlaylistChanged set, so the second quit asks
    // again and takes the No, which makes two messages in all.
    dialogs.answers = {Answer::Cancel, Answer::No};
    // quit() does not close within the call, so the test waits for its effect: first for the
    // prompt to be recorded, later for the end request.
    w->core().mediaControls.quit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.messages.size() == 1; }, 2000));
    EXPECT_FALSE(ended);
    w->core().mediaControls.quit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 2000));
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

// Without a tray there would be no icon to bring a hidden window back, so both "/start" and the
// click on Version must leave it visible. The status line has to mention the tray.
TEST_F(MainWindowTest, WithoutATrayTheWindowStaysInSight)
{
    tray.trayAvailable = false;
    auto w = startWithSongs("/start");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->FStatus->text().contains("Tray")) << w->FStatus->text().toStdString();
    QTest::mouseClick(w->Version, Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
}

// PlaySong() takes a zero-based row and a list number. Row 1 of list 1 is
// "/musik/a/Zweites.mp3:3", of which the tooltip keeps only the title, without folder, extension
// and priority.
TEST_F(MainWindowTest, SongStartsShowInTheTrayTooltip)
{
    auto w = startWithSongs();
    w->core().transport.PlaySong(1, 1);
    EXPECT_EQ(tray.toolTips.last(), "Kiva MP3 Player!: Zweites");
}

TEST_F(MainWindowTest, RightClickOnThePlaylistSelectsTheEntryUnderThePointer)
{
    auto w = startWithSongs();
    // Makes the view tall enough to have free space below four entries. The events must be
    // processed before visualRect(), so that the rectangle belongs to the new size.
    w->resize(700, 600);
    QCoreApplication::processEvents();
    const QRect second = w->FPlaylist->visualRect(w->core().playlists.view(1).index(1));
    // Row 3 is selected beforehand to show that the right click replaces the selection instead of
    // adding to it.
    w->core().playlists.selection(1).select(w->core().playlists.view(1).index(3), QItemSelectionModel::Select);
    QTest::mouseClick(w->FPlaylist->viewport(), Qt::RightButton, {}, second.center());
    EXPECT_EQ(w->core().playlists.selectedRows(1), QList<int>{1});
    EXPECT_TRUE(w->MenuPlaylist->isVisible());
    EXPECT_EQ(w->MenuPlaylist->defaultAction(), w->MenuPlaylistID3);
    EXPECT_EQ(w->FStatus->text(), "/musik/a/Zweites.mp3"); // its priority and path shown
    w->MenuPlaylist->hide();

    // Below the last entry: no menu, the selection stays.
    const QPoint below(second.center().x(), w->FPlaylist->viewport()->height() - 3);
    // Makes sure that the point, three pixels above the lower edge, really lies below the last
    // entry. Otherwise the check for the absent menu would test nothing.
    ASSERT_FALSE(w->FPlaylist->indexAt(below).isValid());
    QTest::mouseClick(w->FPlaylist->viewport(), Qt::RightButton, {}, below);
    EXPECT_FALSE(w->MenuPlaylist->isVisible());
    EXPECT_EQ(w->core().playlists.selectedRows(1), QList<int>{1});
}

// The option buttons and the menu items serve two directions: they show the current entry's
// priority, and they set it for the selected entries. The first must not trigger the second.
TEST_F(MainWindowTest, PrioritiesAreShownAndSetOnTheSelection)
{
    auto w = startWithSongs();
    // Showing never changes a priority.
    for (int row : {0, 1, 2, 3}) {
        w->core().playlists.SelectSong(row, 1);
        w->ShowSelectedPriority();
        // The priority is the last character of an entry. FPrio is indexed by it directly while
        // MenuSetPrio runs the other way: priority 5 is FPrio[5] but MenuSetPrio[0].
        const int p = w->core().playlists.SongList[row].back().digitValue();
        EXPECT_TRUE(w->FPrio[p]->isChecked()) << row;
        EXPECT_TRUE(w->MenuSetPrio[5 - p]->isChecked()) << row;
    }
    // Checking a button from code could be taken for a user's choice and write a priority back;
    // the unchanged list shows that it was not.
    EXPECT_EQ(w->core().playlists.SongList.join('|'),
              "/musik/a/Erstes Lied.mp3:5|/musik/a/Zweites.mp3:3|/musik/a/Drittes.mp3:1|/musik/a/Viertes.mp3:0");

    // Three selected entries, tray menu "&2 = selten".
    auto &sel = w->core().playlists.selection(1);
    sel.clearSelection();
    // Row 1 is left out on purpose: it must keep its 3 while the three others change to 2.
    for (int row : {0, 2, 3})
        sel.select(w->core().playlists.view(1).index(row), QItemSelectionModel::Select);
    EXPECT_EQ(w->MenuSetPrio[3]->text(), "&2 = selten");
    // Index 3 stands for priority 5 - 3 = 2, in line with the item's text checked just before.
    w->MenuSetPrio[3]->trigger();
    EXPECT_EQ(w->core().playlists.SongList.join('|'),
              "/musik/a/Erstes Lied.mp3:2|/musik/a/Zweites.mp3:3|/musik/a/Drittes.mp3:2|/musik/a/Viertes.mp3:2");
    EXPECT_EQ(w->FStatus->text(), "Priorität 2 bei allen markierten Einträgen (3) gesetzt!");
    EXPECT_TRUE(w->core().playlists.PlaylistChanged); // closing asks about it

    // The option buttons do the same.
    sel.clearSelection();
    sel.select(w->core().playlists.view(1).index(1), QItemSelectionModel::Select);
    w->FPrio[0]->click();
    EXPECT_TRUE(w->core().playlists.SongList[1].endsWith(":0"));
    EXPECT_EQ(w->FStatus->text(), "Priorität 0 bei allen markierten Einträgen (1) gesetzt!");
}

// Covers the empty selection, one entry of list 2 and the whole of list 1, together with what each
// does to the play history, which belongs to list 1.
TEST_F(MainWindowTest, DeletingEntries)
{
    auto w = startWithSongs();
    auto &sel = w->core().playlists.selection(1);

    sel.clearSelection();
    w->DeleteSelectedSongs(1);
    EXPECT_EQ(w->FStatus->text(), "0 Einträge gelöscht!");
    // Deleting with nothing selected still raises the changed flag, though the list keeps its four
    // entries.
    EXPECT_TRUE(w->core().playlists.PlaylistChanged);
    EXPECT_EQ(w->core().playlists.SongList.size(), 4);

    // Puts row 2 into the first history slot, so that the following steps can tell a kept history
    // from an emptied one.
    w->core().transport.PlaySong(2, 1);

    // Deleting from list 2 leaves the history of list 1.
    w->core().playlists.SongList2 = {"/musik/b/X.mp3:5", "/musik/b/Y.mp3:5"};
    // SongList2 was assigned directly, so the view has to be filled from it before index(0) refers
    // to an entry.
    w->core().playlists.FuncDisplayPlaylist(true, 2);
    w->core().playlists.selection(2).select(w->core().playlists.view(2).index(0), QItemSelectionModel::Select);
    w->DeleteSelectedSongs(2);
    EXPECT_EQ(w->FStatus->text(), "1 Eintrag gelöscht!");
    EXPECT_EQ(w->core().playlists.SongList2, QStringList{"/musik/b/Y.mp3:5"});
    EXPECT_EQ(w->core().transport.PrevSongs.slot(1), 2);

    // All of list 1: empty view and history.
    for (int row = 0; row < 4; ++row)
        sel.select(w->core().playlists.view(1).index(row), QItemSelectionModel::Select);
    w->DeleteSelectedSongs(1);
    EXPECT_EQ(w->FStatus->text(), "4 Einträge gelöscht!");
    EXPECT_EQ(w->FPlaylist->model()->rowCount(), 0);
    EXPECT_TRUE(w->core().playlists.isEmpty(1));
    EXPECT_EQ(w->core().transport.PrevSongs.slot(1), 0);
    // An emptied history slot shows as "..." in the menu.
    EXPECT_EQ(w->MenuPrev[1]->text(), "...");
}

// Controls are found by object name, so a renamed control fails here as well as one with a changed
// caption. The texts include the mnemonic marks and the padding spaces of the tray menu.
TEST_F(MainWindowTest, ControlsMenusAndKeys)
{
    auto w = startWithSongs();
    struct Named {
        const char *name;
        const char *text;
    };
    for (const Named &n : {Named{"BPLOpen", "Playliste öffnen"}, Named{"BPLSave", "Playliste speichern"},
                           Named{"BUpdateList", "Playliste aktualisieren"},
                           Named{"BCreateList", "Playliste erstellen"},
                           Named{"BPlaylist2", "Playliste 2 anzeigen"}, Named{"BLast", "Previous"},
                           Named{"BStop", "Stop"}, Named{"BPlay", "Play"}, Named{"BPause", "Pause"},
                           Named{"BNext", "Next"}}) {
        // The lookup asks for a SkinControl with this name; a control of another type would come
        // back as null and stop the test with its name.
        auto *b = w->findChild<SkinControl *>(n.name);
        ASSERT_NE(b, nullptr) << n.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(n.text));
    }
    for (const Named &n : {Named{"MenuDateiOpenPlaylist", "Playliste &öffnen..."},
                           Named{"MenuDateiSavePlaylist", "Playliste &speichern..."},
                           Named{"MenuDateiPlaylistSaveAs", "Playliste speichern &unter..."},
                           Named{"MenuDateiBeenden", "&Beenden"}, Named{"MenuEinstellungen", "&Einstellungen"},
                           Named{"MenuUpdate", "&Update"}, Named{"MenuNews", "&News"}, Named{"MenuAbout", "&?"},
                           Named{"MenuPopRestore", "&Open"}, Named{"MenuNext", "&Next          >>"},
                           Named{"MenuPause", "P&ause         ||"}, Named{"MenuPlay", "&Play            >"},
                           Named{"MenuStop", "&Stop            -"}, Named{"MenuPrevious", "P&revious    <<"},
                           Named{"MenuShuffleStatus", "Shu&ffle"}, Named{"MenuPopExit", "&Exit"},
                           Named{"MenuPlaylistID3", "ID3 Tag bearbeiten"}}) {
        auto *a = w->findChild<QAction *>(n.name);
        ASSERT_NE(a, nullptr) << n.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(n.text));
    }
    EXPECT_EQ(w->MenuDatei->title(), "&Datei");
    EXPECT_EQ(w->MenuSetPrioHead->title(), "Priorität &setzen");
    EXPECT_EQ(w->FSleepmodeTime->count(), 9);
    EXPECT_EQ(w->core().sleep.SleepTimeText, "20 min");
    // Members of a control array carry their index in the object name, in round brackets.
    EXPECT_EQ(w->findChild<QWidget *>("FPrio(5)"), w->FPrio[5]);
    EXPECT_EQ(w->findChild<QWidget *>("PL(2)"), w->PL[2]);

    QTest::keyClick(w->FPlaylist, Qt::Key_Escape);
    // Qt::Key_Escape is 0x01000000, so the 27 shows that LastKeyCode holds a translated code.
    // Qt::Key_A is 65 already.
    EXPECT_EQ(w->core().LastKeyCode, 27);
    QTest::keyClick(w->FPlaylist, Qt::Key_A);
    EXPECT_EQ(w->core().LastKeyCode, 65);
}

TEST_F(MainWindowTest, PositionSliderSeeksThePlayingSong)
{
    auto w = startWithSongs();
    playerWindow.lengthSeconds = 200;
    w->core().transport.PlaySong(0, 1);
    playerWindow.positionMs = 10000;
    // The tick takes over the song's length of 200 seconds as the slider's range; the click below
    // needs that range to turn a place on the track into a time.
    w->core().monitor.tick();
    ASSERT_EQ(w->KivaSlider1->sliderMax(), 200);
    // A click at the middle of the track jumps to the middle of the song.
    const int middle = w->KivaSlider1->width() * 2930 / 5860;
    QTest::mouseClick(w->KivaSlider1, Qt::LeftButton, {}, QPoint(middle, 5));
    // Half of 200 seconds is 100000 ms. The tolerance of 2000 ms covers the rounding to whole
    // pixels and seconds.
    EXPECT_NEAR(playerWindow.positionMs, 100000, 2000);
    // The click holds both press and release. The press stops the monitor's timer, so it must be
    // running again once the click is over.
    EXPECT_TRUE(w->tmrTime->isActive());
    EXPECT_FALSE(w->core().display.PositionDragging);
}

// FuncSetEnv() takes the player path from the store and the music folders from the browse text, so
// each is changed at its source first and read at its destination afterwards.
TEST_F(MainWindowTest, SettingsHandOverThroughFuncSetEnv)
{
    auto w = startWithSongs();
    settings.values[{"Settings", "WinampPath"}] = "/opt/player";
    // A line break and a comma both separate folders: the text comes back as "/x, /y, /z" and is
    // split into three roots without spaces.
    w->core().browsePath.setText("/x\r\n/y, /z");
    w->FuncSetEnv();
    EXPECT_EQ(w->core().winamp.WinampPath, "/opt/player");
    EXPECT_EQ(w->FBrowsePath->text(), "/x, /y, /z");
    EXPECT_EQ(w->core().musicRoots, QStringList({"/x", "/y", "/z"}));
}

} // namespace

namespace {

// Choosing a time and switching the mode on are separate steps: only a checked box together with
// one of the listed times arms the timer.
TEST_F(MainWindowTest, SleepModeFromTheWindowSwitchesTheComputerOff)
{
    auto w = startWithSongs();
    // The window's pointer leads to the core's own timer, so the checks below look at the timer
    // that really counts down.
    EXPECT_EQ(w->TimerSleepmode, &w->core().sleep.TimerSleepmode);
    EXPECT_FALSE(w->TimerSleepmode->isActive());
    EXPECT_FALSE(w->FSleepmode->isChecked());

    // "1 min" chosen in the box, then a click on the caption beside the check box.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(w->FSleepmodeTime, Qt::Key_Up);
    ASSERT_EQ(w->FSleepmodeTime->currentText(), "1 min");
    EXPECT_EQ(w->core().sleep.SleepTimeText, "1 min");
    EXPECT_FALSE(w->TimerSleepmode->isActive());
    QTest::mouseClick(w->LabelSleep, Qt::LeftButton);
    EXPECT_TRUE(w->FSleepmode->isChecked());
    EXPECT_EQ(w->LSleepmode->text(), "Herunterfahren in 1 min");
    EXPECT_TRUE(w->TimerSleepmode->isActive());
    // Called directly in place of a real minute of waiting. With "1 min" chosen, one tick is
    // enough to switch the power off.
    w->core().sleep.tick();
    EXPECT_EQ(power.powerOffs, 1);
    EXPECT_TRUE(w->FSleepmode->isChecked());

    // Off by the box itself: the label empties and nothing more is asked.
    w->FSleepmode->click();
    EXPECT_FALSE(w->FSleepmode->isChecked());
    EXPECT_EQ(w->LSleepmode->text(), "");
    EXPECT_FALSE(w->TimerSleepmode->isActive());

    // A typed time that is none of the nine arms nothing.
    w->FSleepmodeTime->setEditText("7 min");
    w->FSleepmode->click();
    EXPECT_TRUE(w->FSleepmode->isChecked());
    EXPECT_FALSE(w->TimerSleepmode->isActive());
    EXPECT_EQ(w->LSleepmode->text(), "");
    // The typed text is not added to the list of times.
    EXPECT_EQ(w->FSleepmodeTime->count(), 9);
    EXPECT_EQ(power.powerOffs, 1);
}

} // namespace

namespace {

// The three small windows come into being on demand: the pointer to the ID3 window stays null
// until its command has an entry to work on.
TEST_F(MainWindowTest, MenusOpenTheAboutNewsAndId3Windows)
{
    auto w = startWithSongs();
    w->MenuAbout->trigger();
    ASSERT_NE(w->windows().small().about(), nullptr);
    EXPECT_TRUE(w->windows().small().about()->isVisible());
    w->MenuNews->trigger();
    ASSERT_NE(w->windows().small().news(), nullptr);
    EXPECT_TRUE(w->windows().small().news()->isVisible());

    // No current entry: the ID3 command does nothing.
    w->core().playlists.selection(1).setCurrentIndex({}, QItemSelectionModel::Clear);
    w->MenuPlaylistID3->trigger();
    EXPECT_EQ(w->windows().small().id3(), nullptr);

    // The menu item and Alt+Enter show the current entry's path.
    w->core().playlists.SelectSong(3, 1);
    w->MenuPlaylistID3->trigger();
    ASSERT_NE(w->windows().small().id3(), nullptr);
    EXPECT_EQ(w->windows().small().id3()->FileName->text(), "/musik/a/Viertes.mp3");
    w->core().playlists.SelectSong(1, 1);
    // Plain Enter in the list plays the entry, so the Alt modifier is what leads to the ID3 window
    // here.
    QTest::keyClick(w->FPlaylist, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(w->windows().small().id3()->FileName->text(), "/musik/a/Zweites.mp3");
}

} // namespace

namespace {

// If loading stops at a bad value, the settings after it were not read and the program holds only
// defaults for them. Writing those on close would destroy the stored ones, so each key has to come
// through unchanged.
TEST_F(MainWindowTest, AStartUpThatFailedHalfWayLeavesWhatItDidNotReadToTheStore)
{
    struct Case {
        const char *section;
        const char *key;
        const char *bad;
        // The number that the start-up message names as the place of the failure.
        int step;
    };
    // One value that is no truth value and one that is no number, failing at different steps of
    // the load.
    for (const Case &c : {Case{"Settings", "ShuffleStatus", "vielleicht", 11},
                          Case{"PreviousSongs", "Prev02", "zwei", 13}}) {
        SCOPED_TRACE(c.key);
        settings.values.clear();
        dialogs.messages.clear();
        configured();
        listFile = dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n");
        set("PlaylistFile", listFile);
        set("Volume", "77");
        set("CurrentPlaylistPosition", "2");
        set("DialogLastpath", "/daten/listen/");
        settings.values[{"PreviousSongs", "Prev01"}] = "3";
        // Placed after the good values, so that the bad one replaces whatever was set for the same
        // key.
        settings.values[{c.section, c.key}] = c.bad;
        // A copy of the whole store, the bad value included. The loop at the end walks through
        // this copy, so keys that closing adds would not be noticed.
        const auto before = settings.values;

        auto w = start();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(
            QStringLiteral("Fehler in Player Form Load in Zeile %1: ").arg(c.step)));
        // Writes made during the start are left out of the count; only those of the close remain.
        settings.writes = 0;
        EXPECT_TRUE(w->close());
        EXPECT_EQ(settings.writes, 1); // the closing steps write once
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_EQ(settings.values.value(it.key()), it.value()) << it.key().second.toStdString();
    }
}

// Follows the changed flag over two events: a click on a priority raises it, and a failed load has
// to clear it along with the list.
TEST_F(MainWindowTest, PriorityChangesAskOnCloseAndAFailedLoadLeavesNothingToSave)
{
    auto w = startWithSongs();
    w->core().playlists.SelectSong(1, 1);
    // Goes through the option button, not the flag, so this covers the path a user takes: row 1
    // changes from 3 to 2.
    w->FPrio[2]->click();
    EXPECT_TRUE(w->core().playlists.PlaylistChanged);
    dialogs.answers = {Answer::Cancel};
    EXPECT_FALSE(w->close());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Möchten Sie die Änderungen"));

    // The same list, now emptied by a file that fails on a bad line, is not
    // offered for saving over that file.
    const QString bad = dir.write("kaputt.txt", "/musik/a/Gut.mp3:5\r\nohne Priorität\r\n");
    dialogs.files = {bad};
    // Opening another playlist asks about unsaved changes just as closing does, so this answer is
    // used up before the file is read.
    dialogs.answers = {Answer::No}; // the changed priorities may go
    w->BPLOpen->click();
    ASSERT_TRUE(w->FStatus->text().startsWith("Fehler beim Laden")) << w->FStatus->text().toStdString();
    // Only prompts raised by the close itself may count in the check below.
    dialogs.messages.clear();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(test::readBytes(listFile).count('\n'), 4);
}

// A player that cannot be reached is most likely a wrong path, so the start has to go on and lead
// the user to where the path is set.
TEST_F(MainWindowTest, APlayerThatNeverAnswersOpensTheSettingsInsteadOfEndingTheProgram)
{
    configured();
    set("WinampPath", dir.write("bin/kein-player", "#!/bin/sh\nexit 0\n"));
    // Set before start(), because the player is launched and waited for during the start.
    playerWindow.startedProgramExits = true;
    auto w = start();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(dialogs.messages.size(), 1u); // the time-out message
    KivaMP3Settings *s = w->windows().settings();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->FStatus->text().startsWith("Fehler: Der Player")) << s->FStatus->text().toStdString();
    EXPECT_FALSE(ended);
}

} // namespace

namespace {

TEST_F(MainWindowTest, UpdateMenuShowsTheSessionAndAHandOverEndsTheProgramWithTheUpdater)
{
    auto w = startWithSongs();
    w->MenuUpdate->trigger();
    ASSERT_NE(w->windows().update(), nullptr);
    EXPECT_TRUE(w->windows().update()->isVisible());
    // Not modal, so the main window can still be used while the update window is open.
    EXPECT_EQ(w->windows().update()->windowModality(), Qt::NonModal);

    // Emits the session's signal by hand, so no real update connection is needed.
    emit w->core().update.handedOver();
    // The end is deferred until the signal's caller has returned. Ending at once would tear down
    // objects that are still in use further up the call stack.
    EXPECT_FALSE(ended); // after the socket's handler has returned
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 2000));
    ASSERT_EQ(launcher.started.size(), 1u);
    // The updater beside the program.
    EXPECT_EQ(launcher.started[0].program.toStdString(), KIVA_PROGRAM_DIR "/KivaMP3Update");
    EXPECT_TRUE(launcher.started[0].arguments.isEmpty());
}

// Started at log-in before the panel: the icon comes with the panel, and only
// then does minimising hide the window. A panel that goes away brings a
// hidden window back.
TEST_F(MainWindowTest, ATrayThatAppearsLateGetsTheIcon)
{
    // The plain field sets the state found at start. setTrayAvailable() below changes it while the
    // program runs and makes the program react.
    tray.trayAvailable = false;
    auto w = startWithSongs("/start");
    ASSERT_TRUE(w->isVisible());
    w->showMinimized();
    // That nothing happens cannot be waited for, so a short pause gives a mistaken hide the time
    // to show up.
    QTest::qWait(50);
    EXPECT_TRUE(w->isVisible()) << "hidden with no way back";
    // The window must leave the minimised state first, or the second showMinimized() would change
    // nothing and cause no hiding.
    w->showNormal();

    tray.setTrayAvailable(true);
    ASSERT_TRUE(tray.present());
    EXPECT_EQ(tray.adds, 1);
    // The icon was added late, so this checks that it also gets the later song titles.
    w->core().transport.PlaySong(1, 1);
    EXPECT_EQ(tray.toolTips.last(), "Kiva MP3 Player!: Zweites");
    w->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 2000));

    tray.setTrayAvailable(false);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
}

// Exit from the tray, Yes, and the playlist cannot be written: the window
// comes back to show why the program stays.
TEST_F(MainWindowTest, AFailedSaveOnExitFromTheTrayShowsTheWindow)
{
    auto w = startWithSongs();
    // A read-only playlist file makes the save after Yes fail.
    ASSERT_TRUE(test::setMode(listFile, 0444));
    w->hideToTray();
    ASSERT_FALSE(w->isVisible());
    w->core().playlists.PlaylistChanged = true;
    dialogs.answers = {Answer::Yes};
    w->MenuPopExit->trigger();
    EXPECT_FALSE(ended);
    // The error stands in the status line, which nobody could see in a hidden window.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->FStatus->text().startsWith("Fehler beim Speichern")) << w->FStatus->text().toStdString();

    // Cancel is the user's own choice: the window stays where it is.
    w->hideToTray();
    // The failed save left PlaylistChanged set, so Exit asks a second time without further
    // preparation.
    dialogs.answers = {Answer::Cancel};
    w->MenuPopExit->trigger();
    EXPECT_FALSE(w->isVisible());
    test::setMode(listFile, 0644);
}

// Ctrl+N plays the next song in the main window, although Next lives in the
// tray menu.
TEST_F(MainWindowTest, CtrlNPlaysTheNextSong)
{
    auto w = startWithSongs();
    w->activateWindow();
    // Qt delivers a shortcut only in the active window, so the key must not be sent before
    // activation is confirmed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->core().player.CurrentIndex1 = 1;
    QTest::keyClick(w->FPlaylist, Qt::Key_N, Qt::ControlModifier);
    // Shuffle is not switched on here, so Next takes the row that follows: 1 becomes 2.
    EXPECT_EQ(w->core().player.CurrentIndex1, 2);
    EXPECT_EQ(w->core().player.PlayMode, 1);
}

// The priority frame and the tray's marks show the current entry's
// priority after every way of changing it: click, keyboard, the program
// starting a song, the selection restored at start, a priority set from
// the tray; never the last menu choice.
TEST_F(MainWindowTest, ThePriorityFrameFollowsTheCurrentEntry)
{
    set("CurrentPlaylistPosition", "1");
    // The position was stored before the start, so row 1 with priority 3 is the current entry from
    // the beginning.
    auto w = startWithSongs();
    // Gives the priority shown, but only if exactly one tray mark is set and it agrees with the
    // frame. Otherwise the result is negative and tells the number of marks: no mark gives -100,
    // two give -102, a single mark that disagrees gives -101.
    const auto shown = [w] {
        int frame = -1, marks = 0, mark = -1;
        for (int p = 0; p <= 5; ++p) {
            if (w->FPrio[size_t(p)]->isChecked())
                frame = p;
            if (w->MenuSetPrio[size_t(5 - p)]->isChecked()) {
                ++marks;
                mark = p;
            }
        }
        return marks == 1 && mark == frame ? frame : -100 - marks;
    };
    EXPECT_EQ(shown(), 3) << "restored at start";

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Down goes from row 1 to row 2, whose priority is 1; Up returns to row 1 and its 3.
    QTest::keyClick(w->FPlaylist, Qt::Key_Down);
    EXPECT_EQ(shown(), 1) << "arrow key";
    EXPECT_EQ(w->FStatus->text(), "/musik/a/Drittes.mp3");
    QTest::keyClick(w->FPlaylist, Qt::Key_Up);
    EXPECT_EQ(shown(), 3) << "arrow key";

    w->core().transport.PlaySong(3, 1);
    EXPECT_EQ(shown(), 0) << "song started by the program";

    w->resize(700, 600);
    QCoreApplication::processEvents();
    const QRect first = w->FPlaylist->visualRect(w->core().playlists.view(1).index(0));
    QTest::mouseClick(w->FPlaylist->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(shown(), 5) << "click";

    // From the tray: the entry gets priority 2, and the marks say so.
    w->MenuSetPrio[3]->trigger();
    EXPECT_TRUE(w->core().playlists.SongList[0].endsWith(":2"));
    EXPECT_EQ(shown(), 2) << "priority set from the tray";
    // A choice for a selection whose current entry is not among it leaves
    // the marks on the current entry.
    auto &sel = w->core().playlists.selection(1);
    // select() changes the selection without moving the current index: row 1 is now the selected
    // entry while row 0 remains the current one.
    sel.select(w->core().playlists.view(1).index(0), QItemSelectionModel::Deselect);
    sel.select(w->core().playlists.view(1).index(1), QItemSelectionModel::Select);
    w->MenuSetPrio[0]->trigger();
    EXPECT_TRUE(w->core().playlists.SongList[1].endsWith(":5"));
    // Row 1 received the 5, but the marks must still show the 2 of row 0. The item just triggered
    // may not keep the mark for itself.
    EXPECT_EQ(shown(), 2) << "menu choice for other entries";
}

// Names are shown as they are written: markup in a file name is no markup,
// an "&" is no mnemonic.
TEST_F(MainWindowTest, SongNamesShowAsPlainText)
{
    configured();
    // One name with tags that a rich text label would interpret, one with an "&" that a menu would
    // take as a mnemonic mark.
    listFile = dir.write("eins.txt", "/musik/a/<b>Fett<br>schief.mp3:5\r\n/musik/a/Rock & Roll.mp3:5\r\n");
    set("PlaylistFile", listFile);
    auto w = start();
    w->core().transport.PlaySong(0, 1);
    // Puts the song's title on the display without waiting for the title's own timing.
    w->core().monitor.RestoreCaption();
    ASSERT_EQ(w->lblTrackName->text(), "<b>Fett<br>schief");
    // What a screen reader reads besides the label's name is what it draws.
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(w->lblTrackName);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(QAccessible::Description), "<b>Fett<br>schief");

    w->core().transport.PlaySong(1, 1);
    // iconText(), unless set separately, is the action's text without mnemonic marks. The "&" is
    // still there, so it was escaped in the menu text.
    EXPECT_EQ(w->MenuPrev[1]->iconText(), "1. Rock & Roll");
    EXPECT_TRUE(QKeySequence::mnemonic(w->MenuPrev[1]->text()).isEmpty());
}

// A double click in the list switches to list 1 (its button shows it) and
// plays its current entry: the one clicked, or after a click below the last
// entry the one that was current. Enter does the same. The display and the
// tray then name the song that plays, and the next one of list 1 follows it.
TEST_F(MainWindowTest, DoubleClickOrEnterInTheListSwitchesToListOneAndPlays)
{
    struct Case {
        const char *gesture;
        // The -1 is also the row of an invalid index, so the check with indexAt() below fits the
        // place under the entries without a special case.
        int row; // -1: below the entries; -2: Enter on the current entry
        int played;
    };
    for (const Case &c : {Case{"double click on an entry", 1, 1}, Case{"double click below the entries", -1, 2},
                          Case{"Enter", -2, 2}}) {
        SCOPED_TRACE(c.gesture);
        auto w = startWithSongs();
        w->resize(700, 600);
        QCoreApplication::processEvents();
        w->PL[2]->click();
        ASSERT_EQ(w->core().playlists.activeList(), 2);
        ASSERT_FALSE(w->PL[1]->isChecked());
        w->core().playlists.SelectSong(2, 1);
        if (c.row == -2) {
            QTest::keyClick(w->FPlaylist, Qt::Key_Return);
        } else {
            const QPoint at = c.row >= 0
                                  ? w->FPlaylist->visualRect(w->core().playlists.view(1).index(c.row)).center()
                                  : QPoint(20, w->FPlaylist->viewport()->height() - 3);
            ASSERT_EQ(w->FPlaylist->indexAt(at).row(), c.row);
            QTest::mouseDClick(w->FPlaylist->viewport(), Qt::LeftButton, {}, at);
        }
        EXPECT_EQ(w->core().playlists.activeList(), 1);
        EXPECT_TRUE(w->PL[1]->isChecked());
        EXPECT_FALSE(w->PL[2]->isChecked());
        EXPECT_EQ(w->core().player.CurrentIndex1, c.played);
        EXPECT_EQ(w->core().player.PlayMode, 1);
        ASSERT_FALSE(playerWindow.playlist.isEmpty()) << "nothing reached the player";
        // chopped(2) removes the colon and the priority digit: "/musik/a/Zweites.mp3:3" becomes
        // the path given to the player.
        EXPECT_EQ(playerWindow.playlist.last(), w->core().playlists.SongList[c.played].chopped(2));

        const QString name = w->core().playlists.TitleList[c.played];
        w->core().monitor.tick();
        EXPECT_EQ(w->lblTrackName->text(), name);
        ASSERT_FALSE(tray.toolTips.isEmpty());
        EXPECT_EQ(tray.toolTips.last(), "Kiva MP3 Player!: " + name);
        // A player found stopped at the next tick counts as the song having ended, so the monitor
        // starts the following one. The highest row played is 2, so row 3 still exists.
        playerWindow.state = platform::FakePlayerWindow::State::Stopped;
        w->core().monitor.tick();
        EXPECT_EQ(playerWindow.playlist.last(), w->core().playlists.SongList[c.played + 1].chopped(2));
    }
}

TEST_F(MainWindowTest, OnlyTheLeftButtonOnVersionHidesTheWindow)
{
    auto w = startWithSongs();
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(w->Version, b);
        EXPECT_TRUE(w->isVisible()) << int(b);
    }
    // The same click with the left button does hide the window, which shows that the clicks above
    // hit the right place and were ignored.
    QTest::mouseClick(w->Version, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

// A drag of the position knob whose release is lost (another window took
// the mouse) must not leave the monitor stopped.
TEST_F(MainWindowTest, APositionDragWithoutReleaseRestartsTheMonitor)
{
    struct Case {
        const char *what;
        std::function<void(KivaMP3PlayerMain &)> lose;
    };
    // Declared before the cases, whose functions refer to it, and shared by all of them.
    QWidget other;
    const std::vector<Case> cases{
        {"window hidden", [](KivaMP3PlayerMain &w) { w.hideToTray(); }},
        {"window no longer active",
         [&other](KivaMP3PlayerMain &) {
             other.show();
             other.activateWindow();
             // A failing ASSERT leaves only this function, not the test, so the checks in the loop
             // would still run after it.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        {"glide tick with the button up",
         [&other](KivaMP3PlayerMain &w) {
             // The release goes to the other widget, so the slider does not learn of it. Its next
             // glide tick has to find the button up and end the drag itself.
             QTest::mouseRelease(&other, Qt::LeftButton);
             w.KivaSlider1->glideTick();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = startWithSongs();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::mousePress(w->KivaSlider1, Qt::LeftButton, {}, QPoint(30, 5));
        // The press has to stop the timer and begin a drag, or the later checks would pass without
        // anything having been recovered.
        ASSERT_FALSE(w->tmrTime->isActive());
        ASSERT_TRUE(w->core().display.PositionDragging);
        c.lose(*w);
        EXPECT_TRUE(w->tmrTime->isActive());
        EXPECT_FALSE(w->core().display.PositionDragging);
        EXPECT_FALSE(w->core().display.TitleScrollPaused);
        // Takes the other window away so that the next case's main window can become active.
        other.hide();
        // Ends the press that is still open, so that the next case begins with the button up.
        QTest::mouseRelease(w->KivaSlider1, Qt::LeftButton, {}, QPoint(30, 5));
    }
}

// A build before the music folders were ever split (a first run) names the
// folder it cannot find.
TEST_F(MainWindowTest, ABuildOnAFirstRunReportsTheMissingFolder)
{
    // Started without configured(), which makes this a first run. The music folders are empty, so
    // the folder named at the end of the message is empty too.
    auto w = start();
    ASSERT_TRUE(w->core().firstRun);
    w->BCreateList->click();
    EXPECT_EQ(w->FStatus->text(), "Fehler - Verzeichnis nicht vorhanden: ");
}

} // namespace

namespace {

// SHUFFLE on the display and Shuffle in the tray menu switch the same way:
// the tray's check mark and the label's colour follow both.
TEST_F(MainWindowTest, ShuffleSwitchesFromTheLabelAndFromTheTray)
{
    auto w = startWithSongs();
    struct Way {
        const char *what;
        std::function<void()> use;
    };
    const std::vector<Way> ways{
        {"label", [w] { QTest::mouseClick(w->lblShuffle, Qt::LeftButton); }},
        {"tray menu", [w] { w->MenuShuffleStatus->trigger(); }},
    };
    for (const Way &way : ways) {
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(way.what) + (on ? " on" : " off"));
            way.use();
            EXPECT_EQ(w->core().player.ShuffleStatus, on);
            EXPECT_EQ(w->MenuShuffleStatus->isChecked(), on);
            // Bright green for on, dark green for off.
            EXPECT_EQ(w->lblShuffle->palette().color(QPalette::WindowText), on ? QColor(0, 192, 0) : QColor(0, 64, 0));
        }
    }
}

// With shuffle on, Next draws the song instead of taking the following one.
TEST_F(MainWindowTest, NextWithShuffleOnPlaysTheDrawnSong)
{
    auto w = startWithSongs();
    for (const char *name : {"BNext", "MenuNext"}) {
        SCOPED_TRACE(name);
        // Each case starts from the same place: nothing it checks may be left
        // over from the case before.
        w->core().player.setShuffle(true);
        w->core().player.CurrentIndex1 = 1;
        w->core().playlists.SelectSong(1, 1);
        playerWindow.playlist.clear();
        // The text of the draw is emptied, as the same text left from the first case would let the
        // second pass.
        w->core().test.setText(QString());
        // Each try uses two numbers. 0.5 of four songs is row 2, Drittes, which loses with 0.3;
        // 0.1 is row 0, Erstes Lied, whose 0.99 becomes a 99 on the die and stays below its 100.
        // That is a win on the second try.
        random.numbers = {0.5, 0.3, 0.1, 0.99}; // Drittes (priority 1) loses, Erstes Lied wins
        random.drawn = 0;
        if (auto *b = w->findChild<QAbstractButton *>(name))
            b->click();
        else
            w->findChild<QAction *>(name)->trigger();
        // All four numbers were used, so there was no third try.
        EXPECT_EQ(random.drawn, 4);
        EXPECT_EQ(w->core().player.CurrentIndex1, 0);
        EXPECT_EQ(w->core().playlists.selectedRows(1), QList<int>{0});
        EXPECT_EQ(playerWindow.playlist, QStringList{"/musik/a/Erstes Lied.mp3"});
        EXPECT_EQ(w->FTest->text(), "gewonnen - Liedpriorität=100   Schicksalswürfel=99    Versuche=2");
    }
}

// Previous opens the history menu; an item of it plays that song again.
TEST_F(MainWindowTest, PreviousOpensTheHistoryMenu)
{
    auto w = startWithSongs();
    w->core().transport.PlaySong(1, 1);
    w->core().transport.PlaySong(3, 1);
    w->BLast->click();
    ASSERT_TRUE(w->MenuPrevHead->isVisible());
    QStringList shown;
    // Only visible items count: unused history entries are hidden, so two songs played leave two
    // lines, the newest first.
    for (QAction *a : w->MenuPrevHead->actions())
        if (a->isVisible())
            shown << a->iconText();
    EXPECT_EQ(shown, QStringList({"1. Viertes", "2. Zweites"}));
    w->MenuPrevHead->hide();
    // The items are counted from 1, so index 2 is the older song, "2. Zweites", which is row 1 of
    // the list.
    w->MenuPrev[2]->trigger();
    EXPECT_EQ(w->core().player.CurrentIndex1, 1);
    ASSERT_FALSE(playerWindow.playlist.isEmpty()) << "nothing reached the player";
    EXPECT_EQ(playerWindow.playlist.last(), "/musik/a/Zweites.mp3");
}

// The wheel changes the volume without pressing the knob: the volume shows
// in the title's place, and the title comes back a moment after.
TEST_F(MainWindowTest, TheTitleComesBackAfterTheWheelChangedTheVolume)
{
    auto w = startWithSongs();
    w->core().transport.PlaySong(1, 1);
    w->core().monitor.tick(); // the song is on the display; later ticks leave it
    ASSERT_EQ(w->lblTrackName->text(), "Zweites");
    const int before = w->sldVol->value();
    const QPoint middle = w->sldVol->rect().center();
    // An angle of 120 is one notch of a common wheel. No button is pressed, so no knob release
    // follows that could bring the title back.
    QWheelEvent wheel(middle, w->sldVol->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->sldVol, &wheel);
    ASSERT_NE(w->sldVol->value(), before);
    EXPECT_EQ(w->core().player.Volume, w->sldVol->value());
    EXPECT_EQ(playerWindow.volume, w->sldVol->value());
    EXPECT_TRUE(w->lblTrackName->text().startsWith("VOLUME:")) << w->lblTrackName->text().toStdString();
    EXPECT_TRUE(w->core().display.TitleScrollPaused);
    // The title returns by a timer of the program, so this really waits, with five seconds as the
    // upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->core().display.TitleScrollPaused; }, 5000));
    EXPECT_EQ(w->lblTrackName->text(), "Zweites");
}

// The buttons and the Datei menu items that open, save, build and update
// reach what they name.
TEST_F(MainWindowTest, ButtonsAndFileMenuOpenSaveBuildAndUpdate)
{
    auto w = startWithSongs();
    Playlists &lists = w->core().playlists;
    // Works a button or a menu action by its object name, whichever exists. An unknown name is
    // recorded as a failure, so a missing control cannot pass unnoticed.
    const auto use = [w](const char *name) {
        if (auto *b = w->findChild<QAbstractButton *>(name))
            b->click();
        else if (auto *a = w->findChild<QAction *>(name))
            a->trigger();
        else
            ADD_FAILURE() << "no control " << name;
    };

    for (const char *name : {"BPLOpen", "MenuDateiOpenPlaylist"}) {
        SCOPED_TRACE(name);
        // File and song carry the control's own name, so the second control cannot pass on what
        // the first one loaded.
        const QString other = dir.write(QString(name) + ".txt", "/musik/x/" + QByteArray(name) + ".mp3:4\r\n");
        dialogs.files = {other};
        use(name);
        EXPECT_EQ(lists.SongList, QStringList{"/musik/x/" + QString(name) + ".mp3:4"});
        EXPECT_EQ(w->core().fileName1.text(), other);
    }
    for (const char *name : {"BPLSave", "MenuDateiSavePlaylist"}) {
        SCOPED_TRACE(name);
        lists.SongList = {"/musik/y/" + QString(name) + ".mp3:3"};
        lists.PlaylistChanged = true;
        use(name);
        // Plain saving asks for no file name: it writes to the path in fileName1, here the file
        // opened last.
        EXPECT_EQ(test::readBytes(w->core().fileName1.text()), "/musik/y/" + QByteArray(name) + ".mp3:3\r\n");
        EXPECT_FALSE(lists.PlaylistChanged);
    }
    {
        SCOPED_TRACE("MenuDateiPlaylistSaveAs");
        const QString copy = dir.file("kopie.txt");
        dialogs.files = {copy};
        use("MenuDateiPlaylistSaveAs");
        EXPECT_EQ(test::readBytes(copy), "/musik/y/MenuDateiSavePlaylist.mp3:3\r\n");
        // After saving under another name the playlist belongs to the new file, so later saves go
        // there.
        EXPECT_EQ(w->core().fileName1.text(), copy);
    }

    const QString eins = dir.write("musik/A/Eins.mp3", "");
    const QString zwei = dir.write("musik/B/Zwei.mp3", "");
    // Sets the folders directly, without going through the settings; the songs lie in subfolders,
    // so the build has to search below the root.
    w->core().musicRoots = {dir.file("musik")};
    // The list holds a priority of 3: building anew asks first.
    dialogs.messages.clear();
    dialogs.answers = {Answer::Yes};
    use("BCreateList");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("\"Playliste aktualisieren\""))
        << dialogs.messages[0].text.toStdString();
    // Building anew gives each song found priority 5 and drops the entries held before.
    EXPECT_EQ(lists.SongList, QStringList({eins + ":5", zwei + ":5"}));
    // Changes the priority digit in place, giving the update a value other than 5 to preserve.
    lists.SongList[0].back() = QLatin1Char('2');
    const QString drei = dir.write("musik/C/Drei.mp3", "");
    use("BUpdateList");
    // Updating keeps the known entries with their priorities, the 2 included, and adds the new
    // file with 5.
    EXPECT_EQ(lists.SongList, QStringList({eins + ":2", zwei + ":5", drei + ":5"}));
}

// Closing on a real settings file whose folder has become a plain file:
// nothing can be written, even as root; the status line says so and the
// program still ends.
TEST_F(MainWindowTest, ClosingOnASettingsFileThatCannotBeWrittenSaysSo)
{
    const QString folder = dir.file("config");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A real store on disk in place of the fixture's, since the failure has to come from the file
    // system.
    platform::IniSettingsStore ini(folder + "/KivaMP3Player.ini");
    listFile = dir.write("eins.txt", "/musik/a/Erstes Lied.mp3:5\r\n");
    // Written while the folder is still intact; the start needs a player, a music folder and a
    // playlist to find.
    ASSERT_TRUE(ini.saveAll({{"Settings", "WinampPath", "/usr/bin/mpv"},
                             {"Settings", "UserMP3Directory", "/musik/a"},
                             {"Settings", "PlaylistFile", listFile}}));
    auto w = startOn(ini);
    QObject::connect(&w->core(), &KivaCore::endRequested, [this] { ended = true; });
    w->sldVol->setValue(42);

    {
        // The block covers only the close. The program must have read its settings before, and the
        // folder is needed again afterwards.
        test::BlockedFolder blocked(folder);
        EXPECT_TRUE(blocked.ok());
        EXPECT_TRUE(w->close());
    }
    EXPECT_EQ(w->FStatus->text(), "Fehler: Die Einstellungen konnten nicht gespeichert werden!");
    EXPECT_TRUE(ended);
    // The store is a local object of this test, so the window using it has to be gone before the
    // store is destroyed at the closing brace.
    stop(); // before the store goes
}

} // namespace
