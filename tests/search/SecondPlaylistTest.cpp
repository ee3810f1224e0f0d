/*
 * Tests the second playlist: drops from list 1, the active list, playing by double click, and
 * opening and saving its file. A drop carries an entry as list 1 shows it, with number and name;
 * AddDragDropToPL2 matches that text against list 1 and inserts the stored entry, path and ending
 * included, into SongList2. SecondPlaylist::drop calls for the same insertion, reports the outcome
 * and displays list 2 again. Both lists live in one Playlists object that the fixture shares with
 * the core.
 */
#include "CoreRig.h"
#include "TempDir.h"
#include "search/SecondPlaylist.h"

#include <gtest/gtest.h>

using namespace kiva;

namespace {

// Entries are shown numbered from 1, without folder, extension and digit, so the second one here
// is dropped as "2. Zwei".
const QStringList kList1{"/m/a/Eins.mp3:5", "/m/a/Zwei.mp3:3", "/m/a/Drei.mp3:0"};
const QStringList kList2{"/m/b/X.mp3:5", "/m/b/Y.mp3:4"};

class SecondPlaylistTest : public ::testing::Test {
protected:
    // Has to stay the first member, as the references below are bound to parts of it.
    test::CoreRig rig;
    KivaCore &core = rig.core;
    Playlists &lists = core.playlists;
    SecondPlaylist &two = core.playlist2;

    void fill(const QStringList &one, const QStringList &second)
    {
        lists.SongList = one;
        lists.FuncDisplayPlaylist(true, 1);
        lists.SongList2 = second;
        lists.FuncDisplayPlaylist(true, 2);
    }
};

TEST_F(SecondPlaylistTest, ACopiedEntryOfListOneLandsAtItsRow)
{
    struct Case {
        const char *text;
        int32_t row;
        QStringList second; // list 2 before
        QStringList after;
    };
    // One null string stands for an empty list. A drop replaces it, so the result is a single
    // entry with no blank one beside it, whatever the row.
    const QStringList empty{QString()};
    // A row outside the list goes to the nearer end: 9 in a list of two appends, -3 inserts at the
    // top.
    const Case cases[] = {
        {"2. Zwei", 0, kList2, {"/m/a/Zwei.mp3:3", "/m/b/X.mp3:5", "/m/b/Y.mp3:4"}},
        {"1. Eins", 1, kList2, {"/m/b/X.mp3:5", "/m/a/Eins.mp3:5", "/m/b/Y.mp3:4"}},
        {"3. Drei", 2, kList2, {"/m/b/X.mp3:5", "/m/b/Y.mp3:4", "/m/a/Drei.mp3:0"}},
        {"3. Drei", 9, kList2, {"/m/b/X.mp3:5", "/m/b/Y.mp3:4", "/m/a/Drei.mp3:0"}},
        {"1. Eins", -3, kList2, {"/m/a/Eins.mp3:5", "/m/b/X.mp3:5", "/m/b/Y.mp3:4"}},
        {"2. Zwei", 0, empty, {"/m/a/Zwei.mp3:3"}},
        {"2. Zwei", 4, empty, {"/m/a/Zwei.mp3:3"}},
    };
    for (const Case &c : cases) {
        // Filled anew for each case, since the drop before has changed SongList2.
        fill(kList1, c.second);
        EXPECT_EQ(AddDragDropToPL2(lists, c.text, c.row, 1), DropOutcome::Inserted) << c.text << " @" << c.row;
        EXPECT_EQ(lists.SongList2, c.after) << c.text << " @" << c.row;
    }
}

TEST_F(SecondPlaylistTest, TextsThatAreNoEntryOfListOneAndOtherEffectsChangeNothing)
{
    struct Case {
        const char *text;
        int32_t effect;
        DropOutcome outcome;
    };
    // Number, dot, blank and name must all fit: "2. Eins" fails because entry 2 is "Zwei", and a
    // number too large for 64 bits is refused like any other wrong one. The effect is judged
    // before the text, so "kein Lied" with effect 2 gives OnlyCopy, not NotAnEntry.
    const Case cases[] = {
        {"4. Vier", 1, DropOutcome::NotAnEntry},
        {"0. Eins", 1, DropOutcome::NotAnEntry},
        {"2. Eins", 1, DropOutcome::NotAnEntry}, // number and name disagree
        {"Zwei", 1, DropOutcome::NotAnEntry},
        {"", 1, DropOutcome::NotAnEntry},
        {"2.Zwei", 1, DropOutcome::NotAnEntry},
        {" 2. Zwei", 1, DropOutcome::NotAnEntry},
        {"2. Zwei\n3. Drei", 1, DropOutcome::NotAnEntry},
        {"99999999999999999999. Zwei", 1, DropOutcome::NotAnEntry},
        {"-1. Zwei", 1, DropOutcome::NotAnEntry},
        {"2. Zwei", 2, DropOutcome::OnlyCopy},
        {"2. Zwei", 4, DropOutcome::OnlyCopy},
        {"kein Lied", 2, DropOutcome::OnlyCopy},
    };
    for (const Case &c : cases) {
        fill(kList1, kList2);
        EXPECT_EQ(AddDragDropToPL2(lists, c.text, 0, c.effect), c.outcome) << c.text << " effect " << c.effect;
        EXPECT_EQ(lists.SongList2, kList2) << c.text;
    }
    // An empty list 1 shows no entries, not even "1. ".
    fill({QString()}, kList2);
    EXPECT_EQ(AddDragDropToPL2(lists, "1. ", 0, 1), DropOutcome::NotAnEntry);
}

TEST_F(SecondPlaylistTest, DropsShowWhereTheyLandedAndRedisplayListTwo)
{
    fill(kList1, kList2);
    // After the text come row, effect, x and y, while the status line shows them as x, y, row,
    // effect.
    two.drop("2. Zwei", 1, 1, 150, 210);
    EXPECT_EQ(two.status.text(), "x: 150 / y: 210 ---> 1 effect: 1");
    EXPECT_EQ(lists.view(2).names(), QStringList({"X", "Zwei", "Y"}));
    EXPECT_TRUE(rig.dialogs.messages.empty());

    // Effect 2 is refused with a box, yet the status line still reports the place, and list 2
    // keeps its three entries.
    two.drop("1. Eins", 0, 2, 45, 15);
    EXPECT_EQ(two.status.text(), "x: 45 / y: 15 ---> 0 effect: 2");
    ASSERT_EQ(rig.dialogs.messageTexts(), QStringList{"Geht noch ned... :-("});
    EXPECT_EQ(rig.dialogs.messages[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(rig.dialogs.messages[0].title, "KivaMP3Player");
    EXPECT_EQ(lists.SongList2.size(), 3);

    // Here the effect is accepted but the text is no entry, so an error takes the place of the
    // coordinates in the status line.
    two.drop("Text aus einem anderen Programm", 0, 1, 45, 15);
    EXPECT_EQ(two.status.text(), "Fehler: Kein Lied aus Playliste 1 - nichts eingefügt!");
    EXPECT_EQ(lists.view(2).names(), QStringList({"X", "Zwei", "Y"}));
}

TEST_F(SecondPlaylistTest, ShowingHidingAndClosingTheWindow)
{
    two.shownFromMain();
    EXPECT_EQ(lists.activeList(), 2);
    EXPECT_TRUE(two.ShowWithMain);
    two.hiddenFromMain();
    EXPECT_EQ(lists.activeList(), 1);
    EXPECT_FALSE(two.ShowWithMain);
    two.shownFromMain();
    // Closing clears ShowWithMain just as hiding does, but hiding also makes list 1 active again.
    two.closedByUser();
    EXPECT_EQ(lists.activeList(), 2); // closing does not change the active list
    EXPECT_FALSE(two.ShowWithMain);
}

TEST_F(SecondPlaylistTest, DoubleClickMakesListTwoActiveAndPlaysItsCurrentEntry)
{
    // The fake player window has to be running and its handle known to the core, so that the entry
    // can be sent to it.
    rig.playerWindow.running = true;
    core.winamp.WinampWindow = rig.playerWindow.handle;
    fill(kList1, kList2);
    // Comes after fill(), as the index must belong to a row already displayed; row 1 is "Y".
    lists.selection(2).setCurrentIndex(lists.view(2).index(1), QItemSelectionModel::ClearAndSelect);
    two.doubleClicked();
    EXPECT_EQ(lists.activeList(), 2);
    EXPECT_EQ(rig.playerWindow.playlist.last(), "/m/b/Y.mp3");
    EXPECT_EQ(core.player.CurrentIndex2, 1);
    EXPECT_EQ(core.player.PlayMode, 1);
}

TEST_F(SecondPlaylistTest, OpenAndSaveGoThroughTheFileOfListTwo)
{
    test::TempDir dir;
    fill(kList1, {QString()});
    const QString file = dir.write("zwei.txt", "/m/b/X.mp3:5\r\n/m/b/Y.mp3:4\r\n");
    rig.dialogs.files = {file};
    two.open();
    EXPECT_EQ(lists.SongList2, kList2);
    EXPECT_EQ(core.fileName2.text(), file);
    // "-" is the fallback for a missing key, so a file name that was not stored would show here.
    EXPECT_EQ(rig.settings.get("Settings", "PlaylistFile2", "-"), file);

    // Saved to its own file, with the result in the main status line.
    AddDragDropToPL2(lists, "3. Drei", 9, 1);
    two.save();
    EXPECT_EQ(test::readBytes(file), QByteArray("/m/b/X.mp3:5\r\n/m/b/Y.mp3:4\r\n/m/a/Drei.mp3:0\r\n"));
    EXPECT_EQ(core.status.text(), "Playliste 2 erfolgreich unter \"" + file + "\" gespeichert!");
    // The single request came from open(). With a file name known, save() writes without asking.
    EXPECT_TRUE(rig.dialogs.fileRequests.size() == 1);

    // Without a file: under a new name, never over list 1's file.
    core.fileName1.setText(dir.file("eins.txt"));
    core.fileName2.setText(QString());
    const QString other = dir.file("neu.txt");
    // The first answer is list 1's file and is refused, so the dialog asks again and gets the
    // second. No such file exists on disk, so the refusal rests on the name in fileName1.
    rig.dialogs.files = {dir.file("eins.txt"), other};
    two.save();
    EXPECT_EQ(rig.dialogs.messageTexts(),
              QStringList({dir.file("eins.txt"), "Playliste 1 darf nicht überschrieben werden!", dir.file("eins.txt")}));
    EXPECT_EQ(core.fileName2.text(), other);
    // The new file must hold the same three entries as the earlier save, as list 2 has not changed
    // since.
    EXPECT_EQ(test::readBytes(other), test::readBytes(file));
    EXPECT_FALSE(QFile::exists(dir.file("eins.txt")));
}

} // namespace
