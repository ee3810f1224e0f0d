/*
 * Writes playlist files of good, bad, random, huge and unreadable content into a temporary folder,
 * reads them through the playlists object and compares the song list, the titles, the rows and the
 * returned message. A read ends in one of three ways: it loads the whole file, it empties the list
 * because a line is bad, or it leaves the list alone because the file could not be read. An empty
 * list holds one empty string while its view has no rows. Further tests cover number formatting,
 * display and selection.
 */
#include "LocaleScope.h"
#include "PlainUser.h"
#include "TempDir.h"
#include "platform/doubles/ManualClock.h"
#include "platform/DecimalText.h"
#include "playlist/Playlists.h"

#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kiva;
using kiva::platform::PathStyle;

namespace {

using test::LocaleScope;

const QLocale kComma(QLocale::German, QLocale::Germany);
const QLocale kDot(QLocale::English, QLocale::UnitedStates);

class PlaylistsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The playlists object is constructed from the clock and the status line, so both have to stay
    // declared before it: members are initialised in the order of their declaration.
    platform::ManualClock clock;
    TextLine status;
    Playlists lists{clock, status};

    QStringList items(int nr)
    {
        QStringList out;
        for (int i = 0; i < lists.view(nr).count(); ++i)
            out << lists.view(nr).itemText(i);
        return out;
    }
};

TEST(DecimalText, WritesAsTheSystemDoes)
{
    // Two is the largest number of decimals, not a fixed width: 3.521 becomes 3,52, while 0.5
    // keeps one decimal and 2.0 none. What rounds to nothing is a plain 0 without separator.
    EXPECT_EQ(decimalText(3.521, 2, kComma), "3,52");
    EXPECT_EQ(decimalText(3.521, 2, kDot), "3.52");
    EXPECT_EQ(decimalText(0.5, 2, kComma), "0,5");
    EXPECT_EQ(decimalText(0.0, 2, kComma), "0");
    EXPECT_EQ(decimalText(0.001, 2, kDot), "0");
    EXPECT_EQ(decimalText(12345.678, 2, kComma), "12345,68"); // no group separator
    EXPECT_EQ(decimalText(2.0, 2, kDot), "2");
}

TEST_F(PlaylistsTest, ReadsEntriesOfBothPathStyles)
{
    lists.pathStyle = PathStyle::Windows;
    const QString file = dir.write("win.txt", "C:\\Musik\\A.mp3:5\r\n\\\\server\\mp3\\B.mp3:0\r\n");
    LocaleScope locale(kComma);
    // The measured time comes out as one step of the clock, 0.234 s, which the message shows
    // rounded to 0,23.
    clock.stepPerReading = 0.234;
    EXPECT_EQ(lists.FuncReadPlaylistAndDisplay(file, true, 1),
              "Playliste 1 aus Datei geladen in 0,23 s  ----->>>  2 Songs");
    EXPECT_EQ(lists.SongList, QStringList({"C:\\Musik\\A.mp3:5", "\\\\server\\mp3\\B.mp3:0"}));
    EXPECT_EQ(lists.TitleList, QStringList({"A", "B"}));
    EXPECT_EQ(items(1), QStringList({"1. A", "2. B"}));

    lists.pathStyle = PathStyle::Posix;
    const QString posix = dir.write("posix.txt", "/musik/A.mp3:5\n/mnt/server/mp3/B.mp3:0\n");
    LocaleScope dot(kDot);
    EXPECT_EQ(lists.FuncReadPlaylistAndDisplay(posix, true, 1),
              "Playliste 1 aus Datei geladen in 0.23 s  ----->>>  2 Songs");
    EXPECT_EQ(items(1), QStringList({"1. A", "2. B"}));
}

TEST_F(PlaylistsTest, EmptyFileGivesAnEmptyPlaylist)
{
    LocaleScope locale(kComma);
    lists.SongList = {"/old/entry.mp3:5"};
    lists.TitleList = {"entry"};
    lists.view(1).setNames({"entry"});
    EXPECT_EQ(lists.FuncReadPlaylistAndDisplay(dir.write("empty.txt", ""), true, 1),
              "Playliste 1 aus Datei geladen in 0 s  ----->>>  0 Songs");
    EXPECT_EQ(lists.SongList, QStringList{QString()});
    EXPECT_EQ(lists.TitleList, QStringList{QString()});
    EXPECT_EQ(lists.view(1).count(), 0);
    EXPECT_TRUE(lists.isEmpty(1));
}

TEST_F(PlaylistsTest, BadLinesFailWithTheirZeroBasedLineNumber)
{
    struct Case {
        QByteArray bytes;
        QString error;
    };
    // The number counts from 0: the blank third line is Zeile 2. The checks have an order, too:
    // x/y/B.mp3:5 has 11 characters, which is too short even for an absolute path, yet it is
    // reported for its missing root. The last case passes its length of 14 because the bytes begin
    // with a NUL, where a plain C string would end.
    const std::vector<Case> cases = {
        {"/musik/A.mp3:5\r\n/musik/B.mp3:5\r\n\r\n", "Fehler: Leerer String! in Zeile 2"},
        {"/musik/A.mp3:5\r\nB.mp3:5\r\n", "Fehler: Pfad ohne Backslash! --> B.mp3:5 in Zeile 1"},
        {"x/y/B.mp3:5\r\n", "Fehler: Pfad enthält nicht :\\ oder \\\\! --> x/y/B.mp3:5 in Zeile 0"},
        {"/ab.mp3:5\r\n", "Fehler: Pfad zu kurz! --> /ab.mp3:5 in Zeile 0"},
        {QByteArray("\x00\x01\xff\xfe garbage\r\n", 14), "in Zeile 0"},
    };
    for (const Case &c : cases) {
        lists.SongList = {"/keep/me.mp3:5"};
        lists.TitleList = {"me"};
        lists.view(1).setNames({"me"});
        const QString file = dir.write("bad.txt", c.bytes);
        const QString result = lists.FuncReadPlaylistAndDisplay(file, true, 1);
        EXPECT_TRUE(result.startsWith("Fehler beim Laden der Playliste 1 \"" + file + "\" - "))
            << result.toStdString();
        EXPECT_TRUE(result.endsWith(c.error)) << result.toStdString();
        // Never a partial playlist.
        EXPECT_EQ(lists.SongList, QStringList{QString()});
        EXPECT_EQ(lists.TitleList, QStringList{QString()});
        EXPECT_EQ(lists.view(1).count(), 0);
    }
}

// The read at start holds its strings over one kept block; whatever the file,
// it finds what the ordinary read finds.
TEST_F(PlaylistsTest, KeptReadFindsWhatTheOrdinaryReadFinds)
{
    struct Case {
        QByteArray bytes;
        qsizetype badLine;
    };
    // The fourth file has a valid path, but the name taken from it begins with "Fehler:" as the
    // error texts do, and the line counts as bad. In the first file the second line ends in a lone
    // LF and the last one has no line end, so both storages have to split alike.
    const std::vector<Case> cases = {
        {"/musik/A.mp3:5\r\n/musik/Gr\xc3\xbc\xc3\x9f" "e.mp3:3\n/musik/B.mp3:0", -1},
        {"\xef\xbb\xbf/musik/A.mp3:5\r\n", 0}, // a byte order mark keeps the path from starting with "/"
        {"/musik/M\xfcller.mp3:5\r\n/musik/B.mp3:4\r\n", -1},
        {"/musik/A.mp3:5\r\n/musik/Fehler: kein Fehler.mp3:5\r\n", 1},
        {"/musik/A.mp3:5\r\n\r\n/musik/B.mp3:5\r\n", 1},
        {"/musik/A.mp3:5\r\n/ab.mp3:5\r\n", 1},
        {"", -1},
    };
    for (const Case &c : cases) {
        const QString file = dir.write("list.txt", c.bytes);
        const PlaylistRead own = readPlaylistFile(file, PathStyle::Posix, clock, LineStorage::Own);
        const PlaylistRead kept = readPlaylistFile(file, PathStyle::Posix, clock, LineStorage::KeptBlock);
        EXPECT_EQ(own.badLine, c.badLine) << c.bytes.toStdString();
        EXPECT_EQ(kept.badLine, own.badLine) << c.bytes.toStdString();
        EXPECT_EQ(kept.badLineReason, own.badLineReason) << c.bytes.toStdString();
        EXPECT_EQ(kept.lines, own.lines) << c.bytes.toStdString();
        EXPECT_EQ(kept.names, own.names) << c.bytes.toStdString();
        EXPECT_TRUE(kept.unreadable.isEmpty());
    }
    const QString missing = dir.file("missing.txt");
    EXPECT_EQ(readPlaylistFile(missing, PathStyle::Posix, clock, LineStorage::KeptBlock).unreadable,
              readPlaylistFile(missing, PathStyle::Posix, clock, LineStorage::Own).unreadable);

    // The songs of an M3U playlist are no kept text: their names outlive them.
    const QString m3u = dir.write("liste.m3u", "#EXTM3U\n/musik/A.mp3\n");
    PlaylistRead read = readPlaylistFile(m3u, PathStyle::Posix, clock, LineStorage::KeptBlock);
    EXPECT_EQ(read.lines, QStringList{"/musik/A.mp3:5"});
    const QStringList names = read.names;
    // Destroys the lines and whatever storage the result held while the copied names live on.
    // Names that merely pointed into that storage would now refer to freed memory.
    read = {};
    EXPECT_EQ(names, QStringList{"A"});
}

TEST_F(PlaylistsTest, FilesThatCannotBeReadLeaveTheListsAsTheyWere)
{
    // Opening a pipe for reading normally blocks until someone opens it for writing, which nobody
    // does here. A read that opened it like a file would hang instead of returning #75.
    ASSERT_EQ(mkfifo(dir.file("pipe.txt").toLocal8Bit().constData(), 0600), 0);
    const QString subdir = dir.file("folder.txt");
    QDir().mkpath(subdir);
    struct Case {
        QString file;
        QString text;
    };
    // The first two differ in what is missing: with the folder there it is the file, #53,
    // otherwise the path, #76. The other two exist but are no regular files.
    const std::vector<Case> cases = {
        {dir.file("missing.txt"), " -> #53 Datei nicht gefunden"},
        {dir.file("no/such/dir/list.txt"), " -> #76 Pfad nicht gefunden"},
        {subdir, " -> #75 Fehler beim Zugriff auf Pfad/Datei"},
        {dir.file("pipe.txt"), " -> #75 Fehler beim Zugriff auf Pfad/Datei"},
    };
    for (const Case &c : cases) {
        lists.SongList = {"/keep/me.mp3:5"};
        lists.TitleList = {"me"};
        lists.view(1).setNames({"me"});
        EXPECT_EQ(lists.FuncReadPlaylistAndDisplay(c.file, true, 1),
                  "Fehler beim Laden von \"" + c.file + "\"" + c.text);
        EXPECT_EQ(lists.SongList, QStringList{"/keep/me.mp3:5"});
        EXPECT_EQ(lists.TitleList, QStringList{"me"});
        EXPECT_EQ(items(1), QStringList{"1. me"});
    }
}

TEST_F(PlaylistsTest, PlaylistTwoNeverTouchesTitles)
{
    lists.SongList = {"/musik/A.mp3:5"};
    lists.TitleList = {"A"};
    const QString file = dir.write("two.txt", "/musik/X.mp3:3\r\n/musik/Y.mp3:1\r\n");
    EXPECT_TRUE(lists.FuncReadPlaylistAndDisplay(file, true, 2).startsWith("Playliste 2 aus Datei"));
    EXPECT_EQ(lists.SongList2, QStringList({"/musik/X.mp3:3", "/musik/Y.mp3:1"}));
    EXPECT_EQ(items(2), QStringList({"1. X", "2. Y"}));
    EXPECT_EQ(lists.TitleList, QStringList{"A"});

    dir.write("two.txt", "\r\n");
    lists.FuncReadPlaylistAndDisplay(file, true, 2);
    EXPECT_EQ(lists.TitleList, QStringList{"A"});
    EXPECT_TRUE(lists.isEmpty(2));
}

TEST_F(PlaylistsTest, HugeLineIsAnErrorNotACrash)
{
    QByteArray line(1024 * 1024, 'x');
    const QString file = dir.write("huge.txt", "/musik/A.mp3:5\r\n" + line + "\r\n");
    const QString result = lists.FuncReadPlaylistAndDisplay(file, true, 1);
    EXPECT_TRUE(result.endsWith(" in Zeile 1"));
    EXPECT_TRUE(lists.isEmpty(1));
}

TEST_F(PlaylistsTest, RandomFilesLeaveListsConsistent)
{
    // Mixes good lines, bad lines and raw bytes: every read either loads all
    // lines or none, and the view always matches the song list.
    QRandomGenerator rng(20261216);
    // The pieces are strung together as they come, so a good entry can run into the next one or be
    // cut by a line end. The fixed seed repeats the same files on each run.
    const QByteArray pieces[] = {"/musik/a/Lied.mp3:5", "/m/x.mp3:0", "", "C:\\a\\b.mp3:5",
                                 "/\xff\xfe/\xc3\xa4.mp3:2", "\r", "\n", "\r\n", ":", "/"};
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int n = int(rng.bounded(0, 12));
        for (int i = 0; i < n; ++i) {
            if (rng.bounded(4) == 0) {
                // One piece in four, on average, is 1 to 7 bytes of any value, line breaks and NUL
                // included; the upper bound of bounded is exclusive.
                QByteArray raw(int(rng.bounded(1, 8)), '\0');
                for (char &c : raw)
                    c = char(rng.bounded(256));
                bytes += raw;
            } else {
                bytes += pieces[rng.bounded(int(std::size(pieces)))];
            }
        }
        const QString file = dir.write("random.txt", bytes);
        const QString result = lists.FuncReadPlaylistAndDisplay(file, true, 1);
        if (result.startsWith("Playliste 1")) {
            // An empty file loads successfully with one empty string in the song list and no row,
            // hence the 0 instead of the size.
            EXPECT_EQ(lists.view(1).count(), lists.isEmpty(1) ? 0 : lists.SongList.size());
            EXPECT_EQ(lists.TitleList.size(), lists.SongList.size());
        } else {
            ASSERT_TRUE(result.startsWith("Fehler")) << result.toStdString();
            EXPECT_TRUE(lists.isEmpty(1));
            EXPECT_EQ(lists.view(1).count(), 0);
        }
    }
}

TEST_F(PlaylistsTest, DisplayShowsErrorTextsAsItems)
{
    lists.SongList = {"/musik/A.mp3:5", "kaputt", "/musik/C.mp3:1"};
    lists.FuncDisplayPlaylist(true, 1);
    // An entry without a usable path keeps its place and number, so row and list position go on
    // matching; a title is derived for all three.
    EXPECT_EQ(items(1), QStringList({"1. A", "2. Fehler: Pfad ohne Backslash! --> kaputt", "3. C"}));
    EXPECT_EQ(lists.TitleList.size(), 3);

    lists.resetList(1);
    lists.FuncDisplayPlaylist(true, 1);
    EXPECT_EQ(lists.view(1).count(), 0);
    EXPECT_EQ(lists.TitleList, QStringList{QString()});
}

TEST_F(PlaylistsTest, SelectSongSelectsExactlyOneOrReports)
{
    lists.SongList = {"/musik/A.mp3:5", "/musik/B.mp3:5", "/musik/C.mp3:5"};
    lists.FuncDisplayPlaylist(true, 1);
    // With row 0 already selected, the check for exactly row 2 also proves that SelectSong
    // replaces the selection instead of adding to it.
    lists.selection(1).select(lists.view(1).index(0), QItemSelectionModel::Select);
    lists.SelectSong(2, 1);
    EXPECT_EQ(lists.selectedRows(1), QList<int>{2});
    EXPECT_EQ(lists.selection(1).currentIndex().row(), 2);
    EXPECT_EQ(status.text(), QString());

    // Just below the range, just past it (three songs, positions 0 to 2) and far outside. The
    // first pass starts with row 2 still selected, so a refused position has to clear the
    // selection.
    for (int bad : {-1, 3, 40000}) {
        lists.SelectSong(bad, 1);
        EXPECT_EQ(status.text(),
                  "Sub SelectSong: Fehler beim Lied auswählen! ToSelect = " + QString::number(bad));
        EXPECT_TRUE(lists.selectedRows(1).isEmpty());
    }
}

// A list read from a file may be far longer than 32767 entries; every one
// of them can be selected.
TEST_F(PlaylistsTest, SelectSongReachesPositionsBeyond32767)
{
    QStringList songs;
    for (int i = 0; i <= 40000; ++i)
        songs << QStringLiteral("/musik/Lied %1.mp3:5").arg(i);
    lists.SongList = songs;
    lists.FuncDisplayPlaylist(true, 1);
    lists.SelectSong(40000, 1);
    EXPECT_EQ(lists.selectedRows(1), QList<int>{40000});
    EXPECT_EQ(lists.selection(1).currentIndex().row(), 40000);
    EXPECT_EQ(status.text(), QString());
}

// A playlist the user may not read is a denied access, not a missing file:
// also when a folder on the way may not be searched, which hides whether
// the file is there at all. The list on screen stays.
TEST_F(PlaylistsTest, APlaylistThatMayNotBeReadDeniesAccess)
{
    const QString hidden = dir.write("gesperrt/liste.txt", "/musik/A.mp3:5\r\n");
    const QString unreadable = dir.write("offen/liste.txt", "/musik/A.mp3:5\r\n");
    ASSERT_TRUE(test::setMode(dir.path(), 0755));
    // Mode 0644 has no search bit, so nothing inside the folder can be looked up; mode 0 leaves
    // the other file visible but unreadable.
    test::ModeScope folder(dir.file("gesperrt"), 0644);
    test::ModeScope file(unreadable, 0);
    ASSERT_TRUE(folder.ok() && file.ok());
    lists.SongList = {"/musik/Alt.mp3:3"};
    lists.FuncDisplayPlaylist(true, 1);

    // Permission bits do not stop root, so the reads have to happen while this object is in scope.
    // Declared after the mode scopes, it is also destroyed before them.
    test::PlainUser user;
    ASSERT_TRUE(user.ok());
    for (const QString &path : {hidden, unreadable}) {
        SCOPED_TRACE(path.toStdString());
        const QString denied = "Fehler beim Laden von \"" + path + "\" -> #70 Zugriff verweigert";
        EXPECT_EQ(Playlists::FuncCheckFile(path, 1), denied);
        EXPECT_EQ(lists.FuncReadPlaylistAndDisplay(path, true, 1), denied);
        EXPECT_EQ(lists.SongList, QStringList{"/musik/Alt.mp3:3"});
        EXPECT_EQ(items(1), QStringList{"1. Alt"});
    }
}

} // namespace
