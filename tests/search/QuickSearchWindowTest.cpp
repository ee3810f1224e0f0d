/*
 * Drives the quick search by key presses and mouse clicks on the main window's list and on the
 * search window it opens. A letter or digit in the list opens that window with the character
 * filled in; Enter or OK there runs the search and closes it, and the result shows in the main
 * window's status line and selection. F3 in the list goes on from the last hit. A closed window is
 * deleted later, so settle() has to run before searchWindow() can be expected to be null. The
 * other tests cover the list's own keys, such as Space, Delete and Enter.
 */
#include "ShellFixture.h"
#include "search/KivaMP3QuickSearch.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kiva;
using Call = kiva::platform::FakePlayerWindow::Call;

namespace {

// "ab" begins rows 0 and 1 but lies inside the name in row 2, so searching by beginning and by
// full text can be told apart. "M" begins row 2 alone.
const QStringList kAbba{"/musik/a/Abba - Waterloo.mp3:5", "/musik/a/ABC - Look.mp3:5", "/musik/a/Mabel.mp3:5"};

class QuickSearchWindowTest : public test::ShellTest {
protected:
    // Writes the songs to a playlist file, each line ended by CR LF, and names it in the settings
    // before the start, because the list is loaded from there. Without songs the setting is left
    // out and the list stays empty.
    KivaMP3PlayerMain *startWith(const QStringList &songs)
    {
        configured();
        if (!songs.isEmpty())
            set("PlaylistFile", dir.write("liste.txt", (songs.join("\r\n") + "\r\n").toUtf8()));
        auto w = start();
        w->resize(700, 600);
        return w;
    }

    // Ask again after each key or settle() rather than keeping the pointer: a new window replaces
    // the old one, and a closed one is deleted in settle().
    KivaMP3QuickSearch *searchWindow() { return program.window->windows().quickSearch(); }
    QList<int> selected() { return core().playlists.selectedRows(1); }

    // Lets a closed window go.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Types the first key in the list, the rest into the search text, picks
    // the mode and presses Enter there.
    void search(KivaMP3PlayerMain &w, Qt::Key first, const QString &rest, int mode)
    {
        QTest::keyClick(w.FPlaylist, first);
        KivaMP3QuickSearch *s = searchWindow();
        // A failed ASSERT leaves just this helper; the calling test goes on with its own checks.
        ASSERT_NE(s, nullptr);
        // A "\b" in rest arrives as Backspace and deletes the first character, which is how the
        // cases get an empty search text.
        QTest::keyClicks(s->FSearchtext, rest);
        // Space checks the option button it is sent to. The index follows the captions: 0
        // beginning, 1 full text, 2 album.
        QTest::keyClick(s->RSearchMode[size_t(mode)], Qt::Key_Space);
        ASSERT_TRUE(s->RSearchMode[size_t(mode)]->isChecked());
        QTest::keyClick(s->FSearchtext, Qt::Key_Return);
        EXPECT_FALSE(s->isVisible());
        settle();
        EXPECT_EQ(searchWindow(), nullptr);
    }

    // Counts the recorded sends whose lParam is 106 and takes their wParam as the jump target. The
    // count covers the calls recorded so far, so callers compare it with an earlier one.
    // lastTarget receives the latest target and stays untouched if there is none.
    int jumps(int32_t *lastTarget = nullptr) const
    {
        int n = 0;
        for (const Call &c : playerWindow.callsOf(Call::Send))
            if (c.lParam == 106) {
                ++n;
                if (lastTarget)
                    *lastTarget = c.wParam;
            }
        return n;
    }
};

// A search typed as a user does it, then F3 in the list: the status line
// and the selection after each.
TEST_F(QuickSearchWindowTest, SearchesTypedIntoTheWindowAndContinuedWithF3)
{
    struct Case {
        const char *name;
        QStringList songs;
        Qt::Key first;
        const char *rest;
        int mode;
        QStringList statuses; // after the search, then after each F3
        QList<int> rows;
    };
    const QString noHit = QStringLiteral("Kein Suchergebnis für \"%1\"!");
    // In the full text case B and "el" make "Bel", found in "Mabel" in row 2; no row follows, so
    // F3 misses and row 2 stays selected. "RÄRG" misses because "Ärger" has no r before its "Ärg".
    // "TÉ" is found in the middle of "Été".
    const Case cases[] = {
        {"beginning, no wrap", kAbba, Qt::Key_A, "b", 0,
         {"\"Ab gefunden!", "\"Ab gefunden!", noHit.arg("Ab")}, {0, 1, 1}},
        {"full text", kAbba, Qt::Key_B, "el", 1, {"\"Bel gefunden!", noHit.arg("Bel")}, {2, 2}},
        {"album", {"/musik/Rock/A.mp3:5", "/musik/Best Of/Song.mp3:5"}, Qt::Key_B, "est", 2,
         {"\"Best gefunden ---> /musik/Best Of/Song.mp3"}, {1}},
        {"empty text, beginning", kAbba, Qt::Key_X, "\b", 0, {"\" gefunden!", "\" gefunden!"}, {0, 1}},
        {"empty text, full text", kAbba, Qt::Key_X, "\b", 1, {"\" gefunden!"}, {0}},
        {"empty text, album", {"/Ohne Ordner.mp3:5", "/musik/a/Mit Ordner.mp3:5"}, Qt::Key_X, "\b", 2,
         {"\" gefunden ---> /musik/a/Mit Ordner.mp3"}, {1}},
        {"sharp s", {"/musik/a/Ärger.mp3:5", "/musik/a/Straße der Lieder.mp3:5"}, Qt::Key_S, "TRASSE", 0,
         {"\"STRASSE gefunden!"}, {1}},
        {"accents", {"/musik/a/Ärger.mp3:5", "/musik/a/Été.mp3:5"}, Qt::Key_T, "É", 1, {"\"TÉ gefunden!"}, {1}},
        {"umlaut", {"/musik/a/Été.mp3:5", "/musik/a/Ärger.mp3:5"}, Qt::Key_R, "ÄRG", 1, {noHit.arg("RÄRG")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = startWith(c.songs);
        // With nothing selected beforehand, a first search that misses has to leave the selection
        // empty.
        core().playlists.selection(1).clearSelection();
        search(*w, c.first, QString::fromUtf8(c.rest), c.mode);
        for (qsizetype i = 0; i < c.statuses.size(); ++i) {
            if (i > 0)
                QTest::keyClick(w->FPlaylist, Qt::Key_F3);
            EXPECT_EQ(w->FStatus->text(), c.statuses[i]) << "step " << i;
            // mid(i, 1) gives a list with the one expected row, or an empty list when i is past
            // the end, as in the umlaut case with its empty rows.
            EXPECT_EQ(selected(), c.rows.mid(i, 1)) << "step " << i;
        }
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(QuickSearchWindowTest, TheWindowOpensFreshWithTheTypedCharacter)
{
    auto w = startWith(kAbba);
    QTest::keyClick(w->FPlaylist, Qt::Key_A);
    KivaMP3QuickSearch *first = searchWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "KivaMP3QuickSearch");
    EXPECT_EQ(first->windowTitle(), "Schnellsuche");
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->FSearchtext->text(), "A");
    // The cursor has to stand behind the first character, so that typing on appends to it instead
    // of putting the new text in front.
    EXPECT_EQ(first->FSearchtext->cursorPosition(), 1);
    EXPECT_EQ(first->focusWidget(), first->FSearchtext);
    const char *captions[] = {"nach Liedanfang", "Volltextsuche", "Albumtitel"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first->findChild<QRadioButton *>(QStringLiteral("RSearchMode(%1)").arg(i)),
                  first->RSearchMode[size_t(i)]);
        EXPECT_EQ(first->RSearchMode[size_t(i)]->text(), captions[i]);
        EXPECT_EQ(first->RSearchMode[size_t(i)]->isChecked(), i == 0);
    }
    EXPECT_EQ(first->findChild<SkinControl *>("OKButton")->text(), "OK");
    EXPECT_EQ(first->findChild<SkinControl *>("CancelButton")->text(), "Abbrechen");

    // Escape on an option button closes without searching.
    const QString before = w->FStatus->text();
    // Mode and text are both changed before closing, so that the next window can show that neither
    // is carried over.
    first->RSearchMode[2]->click();
    QTest::keyClicks(first->FSearchtext, "bc");
    QTest::keyClick(first->RSearchMode[2], Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());
    settle();
    EXPECT_EQ(w->FStatus->text(), before);

    // A digit as typed; the mode and text of the last window are gone.
    QTest::keyClick(w->FPlaylist, Qt::Key_7);
    KivaMP3QuickSearch *second = searchWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->FSearchtext->text(), "7");
    EXPECT_TRUE(second->RSearchMode[0]->isChecked());

    // A letter while a window is open replaces it; Escape in the text and
    // Cancel close without searching, OK and Enter on an option button search.
    QTest::qWait(0); // the window manager hands the keyboard to the window
    // The list takes this M as its own key because the open window has had the keyboard by now.
    // Before that, M would be passed on into the open window's text.
    QTest::keyClick(w->FPlaylist, Qt::Key_M);
    settle();
    ASSERT_NE(searchWindow(), nullptr);
    EXPECT_NE(searchWindow(), second);
    EXPECT_EQ(searchWindow()->FSearchtext->text(), "M");
    QTest::keyClick(searchWindow()->FSearchtext, Qt::Key_Escape);
    settle();
    EXPECT_EQ(searchWindow(), nullptr);
    QTest::keyClick(w->FPlaylist, Qt::Key_M);
    QTest::mouseClick(searchWindow()->CancelButton, Qt::LeftButton);
    settle();
    EXPECT_EQ(searchWindow(), nullptr);
    EXPECT_EQ(w->FStatus->text(), before);

    QTest::keyClick(w->FPlaylist, Qt::Key_M);
    QTest::keyClick(searchWindow()->RSearchMode[0], Qt::Key_Return);
    EXPECT_EQ(w->FStatus->text(), "\"M gefunden!");
    EXPECT_EQ(selected(), QList<int>{2});
    settle();
    QTest::keyClick(w->FPlaylist, Qt::Key_A);
    QTest::mouseClick(searchWindow()->OKButton, Qt::LeftButton);
    EXPECT_EQ(selected(), QList<int>{0});

    // Without a chosen mode the search cannot run.
    settle();
    QTest::keyClick(w->FPlaylist, Qt::Key_A);
    for (QRadioButton *b : searchWindow()->RSearchMode) {
        // The checked button of an auto-exclusive group cannot be unchecked, so the exclusion is
        // lifted first. Clicks alone cannot bring about this state, as one mode is checked from
        // the start.
        b->setAutoExclusive(false);
        b->setChecked(false);
    }
    QTest::mouseClick(searchWindow()->OKButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.messageTexts(), QStringList{"Fehler"});
    // The window is closed but not yet deleted, since settle() has not run, so it can still be
    // asked.
    EXPECT_FALSE(searchWindow()->isVisible());
}

// Keys typed faster than the window manager moves the keyboard to the new
// window still reach its text field, Enter included.
TEST_F(QuickSearchWindowTest, KeysTypedBeforeTheWindowHasTheKeyboardGoToIt)
{
    auto w = startWith(kAbba);
    QTest::keyClick(w->FPlaylist, Qt::Key_M);
    KivaMP3QuickSearch *s = searchWindow();
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->isActiveWindow()) << "the window took the keyboard at once; nothing is typed ahead";
    // These keys are sent to the list, which hands them to the search window while that has not
    // yet been active. The M that opened it and "ab" make "Mab", the beginning of "Mabel".
    QTest::keyClicks(w->FPlaylist, "ab");
    EXPECT_EQ(s->FSearchtext->text(), "Mab");
    QTest::keyClick(w->FPlaylist, Qt::Key_Return);
    EXPECT_EQ(w->FStatus->text(), "\"Mab gefunden!");
    EXPECT_EQ(selected(), QList<int>{2});
    EXPECT_EQ(playerWindow.playlist.size(), 0); // Enter went to the search, not to the list

    // Once the window had the keyboard, a key in the list is the list's again.
    settle();
    QTest::keyClick(w->FPlaylist, Qt::Key_A);
    s = searchWindow();
    // Having been active ends the handing on, so the B below opens a new window with "B" instead
    // of making "AB" in this one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->isActiveWindow(); }));
    QTest::keyClick(w->FPlaylist, Qt::Key_B);
    settle();
    ASSERT_NE(searchWindow(), nullptr);
    EXPECT_NE(searchWindow(), s);
    EXPECT_EQ(searchWindow()->FSearchtext->text(), "B");
}

TEST_F(QuickSearchWindowTest, AHitFarDownIsScrolledIntoView)
{
    QStringList songs;
    for (int i = 0; i < 40000; ++i)
        songs << QStringLiteral("/musik/a/Lied %1.mp3:5").arg(i);
    // The other names begin with "Lied", so "Ziel" matches this row alone, far below the rows
    // shown after the start.
    songs[39990] = "/musik/a/Zielsong.mp3:5";
    auto w = startWith(songs);
    // Lets pending layout events run first, so that the row positions measured below are those of
    // the finished list.
    QCoreApplication::processEvents();
    // visualRect is in viewport coordinates, so the row counts as shown as soon as a part of it
    // overlaps the viewport.
    const auto shown = [&] {
        const QRect r = w->FPlaylist->visualRect(core().playlists.view(1).index(39990));
        return w->FPlaylist->viewport()->rect().intersects(r);
    };
    ASSERT_FALSE(shown());
    search(*w, Qt::Key_Z, "iel", 0);
    EXPECT_EQ(selected(), QList<int>{39990});
    EXPECT_TRUE(shown());

    // Found again while it is the current entry but scrolled away.
    w->FPlaylist->scrollToTop();
    ASSERT_FALSE(shown());
    // The entry is already the current one, and making it current again signals no change.
    // Scrolling therefore cannot hang on such a change but has to follow from the hit itself.
    search(*w, Qt::Key_Z, "iel", 0);
    EXPECT_TRUE(shown());
}

TEST_F(QuickSearchWindowTest, ControlAndLetterKeysOfTheList)
{
    auto w = startWith(kAbba);
    // Ctrl alone with A selects all entries; with Shift added, the same key counts as the first
    // character of a search.
    QTest::keyClick(w->FPlaylist, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(), QList<int>({0, 1, 2}));
    EXPECT_EQ(searchWindow(), nullptr);
    // Any other key held with a letter still opens the search.
    QTest::keyClick(w->FPlaylist, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(searchWindow(), nullptr);
    EXPECT_EQ(searchWindow()->FSearchtext->text(), "A");
    // Closed without searching, so there is still no last search when F3 is pressed below.
    searchWindow()->close();
    settle();

    // F3 before any search: the error box, nothing else.
    const QString before = w->FStatus->text();
    QTest::keyClick(w->FPlaylist, Qt::Key_F3);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Fehler"});
    EXPECT_EQ(w->FStatus->text(), before);
}

TEST_F(QuickSearchWindowTest, SpaceSkipsTwentySecondsWhenMoreThan25Remain)
{
    auto w = startWith(kAbba);
    struct Case {
        int length;
        int position;
        int target; // 0: no jump
    };
    // More than 25 seconds must remain: 200 - 175 = 25 sends nothing, 200 - 174 = 26 jumps. The
    // target is the position plus 20 in milliseconds, (174 + 20) * 1000 = 194000. With a length of
    // 0 nothing remains, so there is no jump.
    for (const Case &c : {Case{200, 180, 0}, Case{200, 175, 0}, Case{200, 174, 194000}, Case{200, 140, 160000},
                          Case{0, 0, 0}}) {
        core().display.TrackLength = int16_t(c.length);
        core().display.LastPositionSeconds = c.position;
        // Recorded calls add up over the cases, so each case is judged by the difference.
        const int before = jumps();
        QTest::keyClick(w->FPlaylist, Qt::Key_Space);
        int32_t target = 0;
        EXPECT_EQ(jumps(&target), before + (c.target ? 1 : 0)) << c.position;
        if (c.target) {
            EXPECT_EQ(target, c.target);
        }
    }
}

TEST_F(QuickSearchWindowTest, DeleteAndEnterInTheList)
{
    auto w = startWith(kAbba);
    core().playlists.SelectSong(1, 1);
    QTest::keyClick(w->FPlaylist, Qt::Key_Delete);
    EXPECT_EQ(w->FStatus->text(), "1 Eintrag gelöscht!");
    // With row 1 gone, "Mabel" moves up from row 2 to row 1. That is the row selected again below
    // and the one CurrentIndex1 must hold after Enter.
    EXPECT_EQ(core().playlists.SongList, QStringList({kAbba[0], kAbba[2]}));

    // Enter with exactly Alt opens the tag editor and plays nothing.
    core().playlists.SelectSong(1, 1);
    QTest::keyClick(w->FPlaylist, Qt::Key_Return, Qt::AltModifier);
    EXPECT_NE(w->windows().small().id3(), nullptr);
    EXPECT_TRUE(playerWindow.playlist.isEmpty());
    QTest::keyClick(w->FPlaylist, Qt::Key_Return);
    ASSERT_EQ(playerWindow.playlist.size(), 1);
    // The player is given the bare path, without the ":5" that ends the entry.
    EXPECT_EQ(playerWindow.playlist.last(), "/musik/a/Mabel.mp3");
    EXPECT_EQ(core().player.CurrentIndex1, 1);
}

TEST_F(QuickSearchWindowTest, AnEmptyPlaylistIgnoresEveryKey)
{
    auto w = startWith({});
    ASSERT_EQ(w->FPlaylist->model()->rowCount(), 0);
    // With a track length set, a missing jump is due to the empty list and not to the lack of a
    // track.
    core().display.TrackLength = 200;
    for (Qt::Key key : {Qt::Key_A, Qt::Key_5, Qt::Key_F3, Qt::Key_Return, Qt::Key_Space, Qt::Key_Delete})
        QTest::keyClick(w->FPlaylist, key);
    EXPECT_EQ(searchWindow(), nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(jumps(), 0);
    EXPECT_TRUE(playerWindow.playlist.isEmpty());
    // Delete found nothing to remove, so the list must not count as changed.
    EXPECT_FALSE(core().playlists.PlaylistChanged);
}

} // namespace
