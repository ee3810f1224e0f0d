#include "ShellFixture.h"
#include "search/KivaMP3Playlist2.h"

#include <QCheckBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace kiva;
using State = kiva::platform::FakePlayerWindow::State;

namespace {

class Playlist2WindowTest : public test::ShellTest {
protected:
    QString file2;

    // Playlist 1 with three songs, playlist 2 with `second` songs named Zwei 1, Zwei 2, ...
    KivaMP3PlayerMain *startWithLists(int second = 2)
    {
        configured();
        set("PlaylistFile", dir.write("eins.txt", "/m/a/Eins.mp3:5\r\n/m/a/Zwei.mp3:3\r\n/m/a/Drei.mp3:0\r\n"));
        QByteArray lines;
        for (int i = 1; i <= second; ++i)
            lines += "/m/b/Zwei " + QByteArray::number(i) + ".mp3:4\r\n";
        file2 = dir.write("zwei.txt", lines);
        set("PlaylistFile2", file2);
        playerWindow.running = true;
        return start();
    }

    KivaMP3Playlist2 *show(KivaMP3PlayerMain &w)
    {
        w.BPlaylist2->click();
        return w.windows().playlist2();
    }

    QStringList items2() const
    {
        QStringList out;
        for (const QString &name : program.core->playlists.view(2).names())
            out << name;
        return out;
    }

    // Text dropped onto the second list at a point of its viewport.
    void drop(KivaMP3Playlist2 &w, const QString &text, const QPoint &at, Qt::DropAction action = Qt::CopyAction)
    {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(at, action, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.FPlaylist->viewport(), &enter);
        QDropEvent drop(at, action, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.FPlaylist->viewport(), &drop);
    }

    // Another window takes the activation, as a desktop does while the main
    // window is in the tray.
    void elsewhere()
    {
        other_.show();
        other_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other_));
    }
    QWidget other_;

    static QPoint besideMain(const KivaMP3PlayerMain &w)
    {
        return {w.frameGeometry().x() + w.frameGeometry().width(), w.frameGeometry().y()};
    }
};

TEST_F(Playlist2WindowTest, TheButtonShowsAndHidesTheWindowAndSwitchesTheActiveList)
{
    auto w = startWithLists();
    KivaMP3Playlist2 *two = show(*w);
    EXPECT_TRUE(two->isVisible());
    EXPECT_EQ(two->windowTitle(), "Playliste 2");
    EXPECT_EQ(two->objectName(), "KivaMP3Playlist2");
    EXPECT_EQ(two->pos(), besideMain(*w));
    EXPECT_TRUE(w->PL[2]->isChecked());
    EXPECT_EQ(core().playlists.activeList(), 2);
    EXPECT_TRUE(core().playlist2.ShowWithMain);
    // The file read at start shows in the window.
    EXPECT_EQ(two->FActPlaylist->text(), file2);
    EXPECT_EQ(two->FPlaylist->model()->index(1, 0).data().toString(), "2. Zwei 2");
    for (const char *name : {"FPlaylist", "FActPlaylist", "FStatus", "ShutdownOnPL2End", "Label1", "BPLOpen", "BPLSave"})
        EXPECT_NE(two->findChild<QWidget *>(name), nullptr) << name;
    EXPECT_EQ(two->BPLOpen->text(), "Öffnen");
    EXPECT_EQ(two->BPLSave->text(), "Speichern");
    EXPECT_EQ(two->Label1->text(), "PC herunterfahren bei Playlist Ende");

    // Play plays the selected entry of the second window.
    core().playlists.selection(2).setCurrentIndex(core().playlists.view(2).index(1),
                                                  QItemSelectionModel::ClearAndSelect);
    w->BPlay->click();
    EXPECT_EQ(playerWindow.playlist.last(), "/m/b/Zwei 2.mp3");

    // A double click, also one below the entries, plays list 2's current
    // entry and makes list 2 active.
    core().playlists.setActiveList(1);
    core().playlists.selection(2).setCurrentIndex(core().playlists.view(2).index(0),
                                                  QItemSelectionModel::ClearAndSelect);
    two->resize(300, 400);
    QCoreApplication::processEvents();
    const QPoint below(20, two->FPlaylist->viewport()->height() - 3);
    ASSERT_FALSE(two->FPlaylist->indexAt(below).isValid());
    QTest::mouseDClick(two->FPlaylist->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(core().playlists.activeList(), 2);
    EXPECT_EQ(playerWindow.playlist.last(), "/m/b/Zwei 1.mp3");
    EXPECT_EQ(core().player.CurrentIndex2, 0);

    w->BPlaylist2->click();
    EXPECT_FALSE(two->isVisible());
    EXPECT_TRUE(w->PL[1]->isChecked());
    EXPECT_FALSE(core().playlist2.ShowWithMain);

    // Closing only hides, and leaves list 2 active.
    show(*w);
    EXPECT_FALSE(two->close());
    EXPECT_FALSE(two->isVisible());
    EXPECT_EQ(w->windows().playlist2(), two);
    EXPECT_EQ(core().playlists.activeList(), 2);
    EXPECT_FALSE(core().playlist2.ShowWithMain);
}

TEST_F(Playlist2WindowTest, DockedAtTheMainWindowAndBackWithIt)
{
    auto w = startWithLists();
    KivaMP3Playlist2 *two = show(*w);
    w->move(140, 90);
    core().monitor.tick();
    EXPECT_EQ(two->pos(), besideMain(*w));
    w->resize(w->width() + 50, w->height());
    core().monitor.tick();
    EXPECT_EQ(two->pos(), besideMain(*w));

    // Minimised (the main window goes to the tray): gone within a tick.
    w->showMinimized();
    core().monitor.tick();
    EXPECT_FALSE(two->isVisible());
    QTest::qWait(10);
    EXPECT_FALSE(w->isVisible());
    // Back from the tray: the activated main window brings it along.
    elsewhere();
    w->restoreFromTray();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_TRUE(two->isVisible());
    EXPECT_EQ(two->pos(), besideMain(*w));

    // Closed by the user: the main window's activation leaves it closed.
    two->close();
    w->hideToTray();
    elsewhere();
    w->restoreFromTray();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_FALSE(two->isVisible());
}

TEST_F(Playlist2WindowTest, DropsLandOnTheRowUnderThePointer)
{
    auto w = startWithLists(60);
    KivaMP3Playlist2 *two = show(*w);
    two->resize(300, 400);
    QListView *list = two->FPlaylist;
    const auto rect = [&](int row) { return list->visualRect(list->model()->index(row, 0)); };

    // Unscrolled: the first row, and below the last one on a short list.
    drop(*two, "2. Zwei", rect(0).topLeft() + QPoint(10, 2));
    EXPECT_EQ(core().playlists.SongList2.at(0), "/m/a/Zwei.mp3:3");
    EXPECT_EQ(core().playlists.SongList2.at(1), "/m/b/Zwei 1.mp3:4");
    // Twips at 96 dots an inch: 15 to the pixel.
    ASSERT_EQ(list->logicalDpiY(), 96);
    EXPECT_EQ(two->FStatus->text(), QStringLiteral("x: %1 / y: %2 ---> 0 effect: 1")
                                        .arg((rect(0).left() + 10) * 15)
                                        .arg((rect(0).top() + 2) * 15));

    // Scrolled: the row under the pointer, wherever in the row it is.
    list->scrollTo(list->model()->index(30, 0), QAbstractItemView::PositionAtTop);
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    ASSERT_EQ(list->indexAt(rect(33).center()).row(), 33);
    drop(*two, "3. Drei", rect(33).center());
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(core().playlists.SongList2.at(33), "/m/a/Drei.mp3:0");
    EXPECT_EQ(core().playlists.SongList2.at(34), "/m/b/Zwei 33.mp3:4");
    EXPECT_TRUE(two->FStatus->text().endsWith(" ---> 33 effect: 1"));
    list->scrollTo(list->model()->index(40, 0), QAbstractItemView::PositionAtTop);
    drop(*two, "1. Eins", QPoint(rect(41).right() - 1, rect(41).bottom()));
    EXPECT_EQ(core().playlists.SongList2.at(41), "/m/a/Eins.mp3:5");
    EXPECT_EQ(core().playlists.SongList2.size(), 63);

    // The move effect changes nothing, but shows where it would have landed.
    drop(*two, "1. Eins", rect(41).center(), Qt::MoveAction);
    EXPECT_EQ(dialogs.messageTexts().last(), "Geht noch ned... :-(");
    EXPECT_TRUE(two->FStatus->text().endsWith(" ---> 41 effect: 2"));
    EXPECT_EQ(core().playlists.SongList2.size(), 63);

    // Text from elsewhere is refused.
    drop(*two, "rm -rf /", rect(41).center());
    EXPECT_EQ(two->FStatus->text(), "Fehler: Kein Lied aus Playliste 1 - nichts eingefügt!");
    EXPECT_EQ(core().playlists.SongList2.size(), 63);
}

TEST_F(Playlist2WindowTest, DropsOntoAShortAndAnEmptyList)
{
    auto w = startWithLists(2);
    KivaMP3Playlist2 *two = show(*w);
    two->resize(300, 400);
    QWidget *viewport = two->FPlaylist->viewport();
    drop(*two, "3. Drei", QPoint(20, viewport->height() - 5));
    EXPECT_EQ(core().playlists.SongList2,
              QStringList({"/m/b/Zwei 1.mp3:4", "/m/b/Zwei 2.mp3:4", "/m/a/Drei.mp3:0"}));
    EXPECT_EQ(items2(), QStringList({"Zwei 1", "Zwei 2", "Drei"}));

    core().playlists.resetList(2);
    core().playlists.FuncDisplayPlaylist(true, 2);
    drop(*two, "1. Eins", QPoint(20, viewport->height() / 2));
    EXPECT_EQ(core().playlists.SongList2, QStringList{"/m/a/Eins.mp3:5"});
    EXPECT_EQ(items2(), QStringList{"Eins"});
}

TEST_F(Playlist2WindowTest, KeysOfTheSecondList)
{
    auto w = startWithLists(3);
    KivaMP3Playlist2 *two = show(*w);
    SongListView *list = two->FPlaylist;
    Playlists &lists = core().playlists;
    const auto current = [&](int row) {
        lists.selection(2).setCurrentIndex(lists.view(2).index(row), QItemSelectionModel::ClearAndSelect);
    };

    current(2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(playerWindow.playlist.last(), "/m/b/Zwei 3.mp3");
    EXPECT_EQ(core().player.CurrentIndex2, 2);

    // Space skips 20 s when more than 25 s remain.
    playerWindow.state = State::Playing;
    for (const auto &[left, position] : {std::pair{20, 40000}, std::pair{60, 60000}}) {
        playerWindow.positionMs = 40000;
        core().display.LastPositionSeconds = 40;
        core().display.TrackLength = int16_t(40 + left);
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_EQ(playerWindow.positionMs, position) << left << " s left";
    }

    // No quick search, no F3 and no song information here; Alt+Enter is Enter.
    QSignalSpy search(list, &SongListView::quickSearchRequested);
    QSignalSpy again(list, &SongListView::continueSearchRequested);
    QSignalSpy id3(list, &SongListView::id3Requested);
    const auto handed = playerWindow.playlist.size();
    QTest::keyClick(list, Qt::Key_F3);
    QTest::keyClick(list, Qt::Key_Z);
    QTest::keyClick(list, Qt::Key_5);
    QTest::keyClick(list, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(search.count() + again.count() + id3.count(), 0);
    EXPECT_EQ(playerWindow.playlist.size(), handed + 1);

    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(lists.selectedRows(2), QList<int>({0, 1, 2}));
    current(1);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(items2(), QStringList({"Zwei 1", "Zwei 3"}));

    // Keys in an empty list do nothing.
    lists.selection(2).select(QItemSelection(lists.view(2).index(0), lists.view(2).index(1)),
                              QItemSelectionModel::Select);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_TRUE(lists.isEmpty(2));
    const auto calls = playerWindow.calls.size();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Delete})
        QTest::keyClick(list, key);
    EXPECT_EQ(playerWindow.calls.size(), calls);
}

// Enter in the second list does what a double click does: list 2 becomes
// the active list and the entry plays; the display and the tray name it, and
// the next song of list 2 follows it.
TEST_F(Playlist2WindowTest, EnterOrDoubleClickInTheSecondListMakesItActiveAndPlays)
{
    for (const char *gesture : {"Enter", "double click"}) {
        SCOPED_TRACE(gesture);
        auto w = startWithLists(3);
        KivaMP3Playlist2 *two = show(*w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(two));
        Playlists &lists = core().playlists;
        w->PL[1]->click();
        ASSERT_EQ(lists.activeList(), 1);
        lists.selection(2).setCurrentIndex(lists.view(2).index(1), QItemSelectionModel::ClearAndSelect);
        if (std::string(gesture) == "Enter")
            QTest::keyClick(two->FPlaylist, Qt::Key_Return);
        else
            QTest::mouseDClick(two->FPlaylist->viewport(), Qt::LeftButton, {},
                               two->FPlaylist->visualRect(lists.view(2).index(1)).center());
        EXPECT_EQ(lists.activeList(), 2);
        EXPECT_TRUE(w->PL[2]->isChecked());
        EXPECT_EQ(core().player.CurrentIndex2, 1);
        ASSERT_FALSE(playerWindow.playlist.isEmpty());
        EXPECT_EQ(playerWindow.playlist.last(), "/m/b/Zwei 2.mp3");

        core().monitor.tick();
        EXPECT_EQ(w->lblTrackName->text(), "Zwei 2");
        EXPECT_EQ(tray.toolTips.last(), "Kiva MP3 Player!: Zwei 2");
        playerWindow.state = State::Stopped;
        core().monitor.tick();
        EXPECT_EQ(playerWindow.playlist.last(), "/m/b/Zwei 3.mp3");
        EXPECT_EQ(core().player.CurrentIndex2, 2);
    }
}

// The title names the song that plays, also when the other list is or
// becomes the active one; the next song comes from the active list.
TEST_F(Playlist2WindowTest, TheTitleNamesTheSongThatPlaysWhicheverListIsActive)
{
    struct Case {
        const char *what;
        std::function<void(KivaMP3PlayerMain &)> act; // from list 1 active, nothing playing
        const char *playing;
        int active;
        const char *next; // the file that follows once it has ended
    };
    const Case cases[] = {
        {"a song of list 1, then the second window shown",
         [&](KivaMP3PlayerMain &w) {
             core().transport.PlaySong(1, 1);
             show(w);
         },
         "Zwei", 2, "/m/b/Zwei 2.mp3"},
        {"a song of list 2, then list 1 chosen",
         [&](KivaMP3PlayerMain &w) {
             show(w);
             core().transport.PlaySong(2, 2);
             w.PL[1]->click();
         },
         "Zwei 3", 1, "/m/a/Zwei.mp3"},
        {"the song before, from the tray, while list 2 plays",
         [&](KivaMP3PlayerMain &w) {
             core().transport.PlaySong(0, 1);
             core().transport.PlaySong(2, 1);
             show(w);
             core().transport.PlaySong(0, 2);
             w.MenuPrevious->trigger();
         },
         "Eins", 2, "/m/b/Zwei 2.mp3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = startWithLists(3);
        ASSERT_TRUE(w);
        c.act(*w);
        ASSERT_EQ(core().playlists.activeList(), c.active);
        core().monitor.tick();
        EXPECT_EQ(w->lblTrackName->text().toStdString(), c.playing);
        EXPECT_EQ(tray.toolTips.last().toStdString(), std::string("Kiva MP3 Player!: ") + c.playing);
        playerWindow.state = State::Stopped;
        core().monitor.tick();
        ASSERT_FALSE(playerWindow.playlist.isEmpty());
        EXPECT_EQ(playerWindow.playlist.last().toStdString(), c.next);
    }
}

TEST_F(Playlist2WindowTest, TheShutdownSwitchIsAViewOfThePlayerState)
{
    auto w = startWithLists();
    KivaMP3Playlist2 *two = show(*w);
    core().player.setShuffle(true);
    two->ShutdownOnPL2End->click();
    EXPECT_TRUE(core().player.ShutdownOnPL2End);
    // A shutdown at the end of the list needs the list in order: shuffle goes
    // off at the next tick.
    core().monitor.tick();
    EXPECT_FALSE(core().player.ShuffleStatus);
    EXPECT_FALSE(w->MenuShuffleStatus->isChecked());

    QTest::mouseClick(two->Label1, Qt::LeftButton);
    EXPECT_FALSE(core().player.ShutdownOnPL2End);
    EXPECT_FALSE(two->ShutdownOnPL2End->isChecked());
    core().player.setShutdownOnPL2End(true);
    EXPECT_TRUE(two->ShutdownOnPL2End->isChecked());
    EXPECT_EQ(two->ShutdownOnPL2End->accessibleName(), "PC herunterfahren bei Playlist Ende");
}

} // namespace
