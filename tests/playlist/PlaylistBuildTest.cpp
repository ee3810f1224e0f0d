#include "LocaleScope.h"
#include "PlainUser.h"
#include "TempDir.h"
#include "platform/doubles/ManualClock.h"
#include "playlist/MusicFolders.h"
#include "playlist/PlaylistBuild.h"
#include "playlist/PlaylistText.h"
#include "playlist/Playlists.h"
#include "playlist/SongEntry.h"
#include "playlist/SongSort.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace kiva;

namespace {

using test::LocaleScope;

// Compares UTF-16 code units, independent of the locale, so capitals come before small letters:
// "Track.Ogg" sorts before "b.wma". It gives the expected order without using the sort that is
// under test.
bool codeUnitLess(const QString &a, const QString &b)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(a.utf16()), size_t(a.size()))
           < std::u16string_view(reinterpret_cast<const char16_t *>(b.utf16()), size_t(b.size()));
}

QStringList sorted(QStringList l)
{
    std::sort(l.begin(), l.end(), codeUnitLess);
    return l;
}

// Builds folder trees from raw byte paths, so that names need not be UTF-8.
class Tree {
public:
    explicit Tree(const QString &root) : root_(QFile::encodeName(root)) {}
    // A copy would remove the same files a second time in its destructor.
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
    // Qt cannot remove a name it does not decode back to the same bytes (not
    // UTF-8, or a leading byte order mark); the temporary folder can go once
    // these are gone.
    ~Tree()
    {
        // Works on the raw bytes, because going through a QString would name a different file.
        for (const QByteArray &p : undecodable_)
            ::unlink(p.constData());
    }

    QByteArray path(const QByteArray &relative) const { return root_ + '/' + relative; }
    void file(const QByteArray &relative) const
    {
        // The folders must exist before open() can create the file in them.
        makeParents(relative);
        const int fd = ::open(path(relative).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        // A failed assertion leaves only this helper, not the test that called it; the test is
        // still marked as failed.
        ASSERT_GE(fd, 0) << relative.constData();
        ::close(fd);
        // Only the last part of the path is checked. Folder names have to survive the decoding,
        // because makeParents creates them through a QString.
        const QByteArray name = relative.mid(relative.lastIndexOf('/') + 1);
        if (QFile::encodeName(QFile::decodeName(name)) != name)
            undecodable_ << path(relative);
    }
    void dir(const QByteArray &relative) const
    {
        // The "x" is never created. It only gives makeParents a last part to cut off, so that the
        // whole of the given path is made as folders.
        makeParents(relative + "/x");
    }
    void link(const QByteArray &relative, const QByteArray &target) const
    {
        makeParents(relative);
        // The target is stored as it is given. A relative one counts from the folder of the link,
        // so "../b" in "a/toB" means the b beside a.
        ASSERT_EQ(::symlink(target.constData(), path(relative).constData()), 0) << relative.constData();
    }
    void remove(const QByteArray &relative) const { ::unlink(path(relative).constData()); }
    void rename(const QByteArray &from, const QByteArray &to) const
    {
        ASSERT_EQ(::rename(path(from).constData(), path(to).constData()), 0);
    }
    // The entry a walk makes of a song.
    QString entry(const QByteArray &relative, char priority = '5') const
    {
        // decodeLine keeps bytes that are not UTF-8, so the expected entry can be compared with
        // what the walk makes of the same name.
        return decodeLine(path(relative)) + QLatin1Char(':') + QLatin1Char(priority);
    }

private:
    void makeParents(const QByteArray &relative) const
    {
        const qsizetype slash = relative.lastIndexOf('/');
        // A name without a folder needs no parents; lastIndexOf then gives -1.
        if (slash > 0)
            QDir().mkpath(QFile::decodeName(path(relative.left(slash))));
    }
    QByteArray root_;
    // Mutable because file() is const and still has to note what the destructor must remove.
    mutable QList<QByteArray> undecodable_;
};

// Shares one list, clock and status line between the builder and the tests. Members are built from
// top to bottom and destroyed in reverse, and the order matters for both.
class PlaylistBuildTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Declared after the temporary folder so that it is destroyed first and removes the names Qt
    // cannot delete before the folder itself goes.
    Tree tree{dir.path()};
    platform::ManualClock clock;
    TextLine status;
    Playlists lists{clock, status};
    int historyResets = 0;
    // Each list1Reordered signal stands for one reset of the history, which is how the tests see
    // whether a build touched the list.
    QMetaObject::Connection counting =
        QObject::connect(&lists, &Playlists::list1Reordered, [this] { ++historyResets; });
    PlaylistBuilder builder{lists, status, clock};
    QStringList statusHistory;
    QStringList repainted;

    void SetUp() override
    {
        // The history keeps messages that a later text replaces. The flag marks texts that are to
        // be painted at once, as the progress during a walk is.
        QObject::connect(&status, &TextLine::textChanged, [this](const QString &t, bool now) {
            statusHistory << t;
            if (now)
                repainted << t;
        });
    }

    QStringList items()
    {
        // Reads the rows as shown, with their numbers, and not the song list behind them.
        QStringList out;
        for (int i = 0; i < lists.view(1).count(); ++i)
            out << lists.view(1).itemText(i);
        return out;
    }

    // Screen, titles and songs tell the same story.
    void expectInStep()
    {
        // Stops on unequal lengths, because the loop below uses one index for both lists.
        ASSERT_EQ(lists.TitleList.size(), lists.SongList.size());
        // isEmpty decides here, not the size of SongList; an empty list must show no row.
        if (lists.isEmpty(1)) {
            EXPECT_EQ(lists.view(1).count(), 0);
            return;
        }
        ASSERT_EQ(lists.view(1).count(), lists.SongList.size());
        for (qsizetype i = 0; i < lists.SongList.size(); ++i) {
            EXPECT_EQ(lists.TitleList[i], FuncGetSongName(lists.SongList[i]));
            // Rows are numbered from 1 while the lists count from 0.
            EXPECT_EQ(lists.view(1).itemText(i), QString::number(i + 1) + ". " + lists.TitleList[i]);
        }
    }

    void setPriority(const QString &entry, char digit)
    {
        // The whole entry is searched for, its priority included. An entry from tree.entry() is
        // therefore found only while it still has the priority given there, by default 5.
        const qsizetype i = lists.SongList.indexOf(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        // The priority is the single last character, so it can be replaced in place.
        lists.SongList[i].back() = QLatin1Char(digit);
    }

    QString root(const QByteArray &relative = {}) const
    {
        return relative.isEmpty() ? dir.path() : decodeLine(tree.path(relative));
    }
};

TEST(SplitMP3Directories, SplitsAtLineBreaksAndCommaBlank)
{
    struct Case {
        QString text;
        QString shown;
        QStringList roots;
    };
    // A CR LF is shown as comma and blank, and the roots are what lies between those pairs. That
    // is why "/a\r\n" ends in an empty root, and why an empty text gives one empty root instead of
    // none.
    const std::vector<Case> cases = {
        {"0", "0", {"0"}},
        {"", "", {""}},
        {"/home/u/Musik", "/home/u/Musik", {"/home/u/Musik"}},
        {"/music\r\n/audio", "/music, /audio", {"/music", "/audio"}},
        {"/a, /b\r\n/c", "/a, /b, /c", {"/a", "/b", "/c"}},
        {"/a,/b", "/a,/b", {"/a,/b"}},                       // only comma and blank split
        {"/Best of, Vol. 1", "/Best of, Vol. 1", {"/Best of", "Vol. 1"}}, // as the format must
        {" /a , /b ", " /a , /b ", {" /a ", "/b "}},          // no trimming
        {"/a\r\n", "/a, ", {"/a", ""}},
        {"/a\n/b", "/a\n/b", {"/a\n/b"}},                     // a lone LF is no break
    };
    for (const Case &c : cases) {
        const MusicDirectories d = SplitMP3Directories(c.text);
        EXPECT_EQ(d.text, c.shown) << c.text.toStdString();
        EXPECT_EQ(d.roots, c.roots) << c.text.toStdString();
    }
}

TEST(SongNames, MarkersAnywhereInAnyCase)
{
    struct Case {
        const char *name;
        bool song;
    };
    for (const Case c : {Case{"a.mp3", true}, Case{"Track.MP3", true}, Case{"x.Wma", true},
                         Case{"x.OGG", true}, Case{"x.mpc", true}, Case{"a.mp3.txt", true},
                         Case{"Live.mp3", true}, Case{"x.mP3s", true}, Case{"mp3", false},
                         Case{"a_mp3", false}, Case{"cover.jpg", false}, Case{"a.mp4", false},
                         Case{"a.mp", false}, Case{".mp", false}, Case{"a.m p3", false}}) {
        EXPECT_EQ(isSongName(c.name, std::strlen(c.name)), c.song) << c.name;
    }
}

// The formats beyond the original four: the build's marker test and the
// display name of the entry a build makes of the name.
TEST(SongNames, EveryFormatThePlayerPlaysIsASongAndLosesItsWholeExtension)
{
    struct Case {
        const char *name;
        bool song;
        const char16_t *shown; // the display name of /musik/Album/<name>:5
    };
    const Case cases[] = {
        {"Lied.flac", true, u"Lied"},   {"LIED.FLAC", true, u"LIED"},  {"Lied.opus", true, u"Lied"},
        {"Lied.OPUS", true, u"Lied"},   {"Lied.oga", true, u"Lied"},   {"Lied.OGA", true, u"Lied"},
        {"Lied.m4a", true, u"Lied"},    {"Lied.M4A", true, u"Lied"},   {"Lied.aac", true, u"Lied"},
        {"Lied.AAC", true, u"Lied"},    {"Lied.wav", true, u"Lied"},   {"Lied.WAV", true, u"Lied"},
        {"Lied.aiff", true, u"Lied"},   {"Lied.AIFF", true, u"Lied"},  {"Lied.FlAc", true, u"Lied"},
        {"a.b.flac", true, u"a.b"},     {"01. Intro.opus", true, u"01. Intro"},
        {"Vol.1.aiff", true, u"Vol.1"}, {"Straße – Lied.flac", true, u"Straße – Lied"},
        // A folder named like a song is a song, as Live.mp3 is.
        {"Live.flac", true, u"Live"},
        // A name that is nothing but the marker: a song by its name (the
        // walk leaves it out as hidden), with an empty name, as ".mp3" has.
        {".flac", true, u""},
        {"Lied.flac.part", true, u"Lied.flac"},
        // The original four keep their names.
        {"Titel.mp3", true, u"Titel"},  {"Track.MP3", true, u"Track"}, {"a.b.c.mp3", true, u"a.b.c"},
        {"x.wma", true, u"x"},          {"Song.Ogg", true, u"Song"},   {"c.mpc", true, u"c"},
        {"weird.mp3.txt", true, u"weird.mp3"},
        // Near misses are no songs. A name without an extension loses four
        // characters, as every name did before; a shorter one has no name.
        {"Lied.fla", false, u"Lied"},   {"Lied.opu", false, u"Lied"},  {"Lied.aif", false, u"Lied"},
        {"Lied.mp4", false, u"Lied"},   {"Lied flac", false, u"Lied "}, {"abc", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSongName(c.name, std::strlen(c.name)), c.song);
        const QString entry = QStringLiteral("/musik/Album/") + QString::fromUtf8(c.name) + QStringLiteral(":5");
        if (c.shown) {
            EXPECT_EQ(FuncGetSongName(entry, platform::PathStyle::Posix), QString::fromUtf16(c.shown));
            EXPECT_EQ(songNameView(entry, platform::PathStyle::Posix), QString::fromUtf16(c.shown));
        } else {
            EXPECT_TRUE(isErrorText(FuncGetSongName(entry, platform::PathStyle::Posix)));
            EXPECT_TRUE(songNameView(entry, platform::PathStyle::Posix).isNull());
        }
    }
}

// A collection of every format: all of it is built, named and kept
// through an update.
TEST_F(PlaylistBuildTest, MixedCollectionIsBuiltWholeAndKeepsItsPrioritiesThroughAnUpdate)
{
    const QByteArray songs[] = {
        "Pop/01 Eins.mp3",   "Pop/02 Zwei.FLAC",   "Pop/03 Drei.opus",   "Pop/04 Vier.m4a",
        "Pop/05 F\xc3\xbc" "nf.aac", "Pop/06 Sechs.wav", "Pop/07 Sieben.aiff", "Pop/08 Acht.oga",
        "Pop/09 Neun.ogg",   "Klassik/Satz 1.a.b.flac", "Klassik/St\xc3\xbc" "ck.Opus",
    };
    for (const QByteArray &s : songs)
        tree.file(s);
    tree.file("Live.flac/inner.mp3"); // a folder named like a song is one, not walked
    tree.file("Pop/cover.jpg");
    tree.file("Pop/Video.mp4");
    tree.file("Pop/.flac");
    tree.file("Pop/.Sieben.aiff");

    ASSERT_TRUE(builder.CreatePlaylist({root()}));
    QStringList expected;
    for (const QByteArray &s : songs)
        expected << tree.entry(s);
    expected << tree.entry("Live.flac");
    EXPECT_EQ(lists.SongList, sorted(expected));
    EXPECT_TRUE(status.text().endsWith("s  -  Einträge: 12")) << status.text().toStdString();
    expectInStep();
    EXPECT_EQ(lists.TitleList, QStringList({"Satz 1.a.b", QStringLiteral("Stück"), "Live", "01 Eins", "02 Zwei",
                                            "03 Drei", "04 Vier", QStringLiteral("05 Fünf"), "06 Sechs",
                                            "07 Sieben", "08 Acht", "09 Neun"}));

    setPriority(tree.entry("Pop/02 Zwei.FLAC"), '0');
    setPriority(tree.entry("Pop/03 Drei.opus"), '3');
    setPriority(tree.entry("Pop/07 Sieben.aiff"), '1');
    tree.remove("Pop/04 Vier.m4a");
    tree.file("Pop/04 Vier neu.m4a");
    ASSERT_TRUE(builder.UpdatePlaylist({root()}));
    expected.removeAll(tree.entry("Pop/04 Vier.m4a"));
    expected.replace(expected.indexOf(tree.entry("Pop/02 Zwei.FLAC")), tree.entry("Pop/02 Zwei.FLAC", '0'));
    expected.replace(expected.indexOf(tree.entry("Pop/03 Drei.opus")), tree.entry("Pop/03 Drei.opus", '3'));
    expected.replace(expected.indexOf(tree.entry("Pop/07 Sieben.aiff")), tree.entry("Pop/07 Sieben.aiff", '1'));
    expected << tree.entry("Pop/04 Vier neu.m4a");
    EXPECT_EQ(lists.SongList, sorted(expected));
    expectInStep();
    EXPECT_TRUE(lists.TitleList.contains("04 Vier neu"));
}

TEST_F(PlaylistBuildTest, BuildsSortedListOfEverySongBelowTheRoot)
{
    tree.file("Artist A/Album 1/01 Song.mp3");
    tree.file("Artist A/Album 1/02 Song.MP3");
    tree.file("Artist A/Album 1/cover.jpg");
    tree.file("Artist A/Album 1/folder.ini");
    // A hidden file is left out although its name has a marker, and the same goes for whatever
    // lies in a hidden folder.
    tree.file("Artist A/Album 1/.hidden.mp3");
    tree.file("Artist B/Track.Ogg");
    tree.file("Artist B/b.wma");
    tree.file("Artist B/c.mpc");
    tree.file("Artist B/notes.txt");
    tree.file("Artist B/weird.mp3.txt");
    tree.file(".Hidden/secret.mp3");
    // A folder whose name looks like a song is entered in the list itself and its contents are not
    // walked, so "Live.mp3" is expected below and "inner.mp3" is not.
    tree.file("Live.mp3/inner.mp3");
    tree.file("\xc3\x9cml\xc3\xa4ut/Lied \xc3\xa4.mp3");
    tree.file("bad/caf\xe9.mp3"); // not UTF-8
    tree.dir("empty");
    tree.file("readme.txt");
    tree.file("mp3/deep/er/x.mp3");
    tree.link("broken", "nowhere");
    // The name alone decides: this link leads to a text file and is still listed.
    tree.link("linked.mp3", "readme.txt");
    tree.file("\xef\xbb\xbf" "marked.mp3"); // begins with a byte order mark
    // Names with a line break could not be read back from a playlist.
    tree.file("Artist B/new\nline.mp3");
    tree.file("Artist B/carriage\rreturn.mp3");
    tree.file("line\nbreak/inside.mp3");

    // An older list is on screen first, so that the build has to replace it and not add to it.
    lists.SongList = {"/old/list.mp3:3"};
    lists.FuncDisplayPlaylist(true, 1);
    LocaleScope comma(QLocale(QLocale::German, QLocale::Germany));
    // Each reading of the clock moves it on by 3.521 seconds, so the time between two readings
    // shows as "3,52" with the comma of the German locale.
    clock.stepPerReading = 3.521;
    bool focused = false;
    QObject::connect(&lists, &Playlists::focusRequested, [&](int nr) { focused = nr == 1; });

    ASSERT_TRUE(builder.CreatePlaylist({root()}));

    const QStringList expected = sorted({
        tree.entry("Artist A/Album 1/01 Song.mp3"), tree.entry("Artist A/Album 1/02 Song.MP3"),
        tree.entry("Artist B/Track.Ogg"), tree.entry("Artist B/b.wma"), tree.entry("Artist B/c.mpc"),
        tree.entry("Artist B/weird.mp3.txt"), tree.entry("Live.mp3"),
        tree.entry("\xc3\x9cml\xc3\xa4ut/Lied \xc3\xa4.mp3"), tree.entry("bad/caf\xe9.mp3"),
        tree.entry("mp3/deep/er/x.mp3"), tree.entry("linked.mp3"), tree.entry("\xef\xbb\xbf" "marked.mp3"),
    });
    EXPECT_EQ(lists.SongList, expected);
    EXPECT_EQ(status.text(), "3,52s  -  Einträge: 12");
    // Every entry names its file by the file's own bytes.
    for (const QString &entry : lists.SongList) {
        // The last two characters are the colon and the priority; what is left must be a path that
        // the system can find.
        struct stat st;
        EXPECT_EQ(::stat(encodeLine(entry.chopped(2)).constData(), &st), 0) << entry.toStdString();
    }
    EXPECT_TRUE(lists.PlaylistChanged);
    EXPECT_TRUE(focused);
    // The signal comes once for the whole build, not once for each song.
    EXPECT_EQ(historyResets, 1);
    expectInStep();
    // Two songs of Artist A and four of Artist B come before it. The title has lost the folder and
    // the extension.
    EXPECT_TRUE(items().contains("7. Live")) << items().join('|').toStdString();
    // The raw name comes back byte for byte when the list is written.
    EXPECT_TRUE(joinPlaylistLines(lists.SongList).contains("/bad/caf\xe9.mp3:5\r\n"));
}

TEST_F(PlaylistBuildTest, RootsAsConfigured)
{
    tree.file("Music/a.mp3");
    tree.file("Music/Inner/b.mp3");
    const QStringList once = {tree.entry("Music/Inner/b.mp3"), tree.entry("Music/a.mp3")};

    // One trailing separator is dropped.
    ASSERT_TRUE(builder.CreatePlaylist({root("Music") + "/"}));
    EXPECT_EQ(lists.SongList, once);

    // A root inside another gives its songs twice.
    ASSERT_TRUE(builder.CreatePlaylist({root("Music"), root("Music/Inner")}));
    // Roots are walked one by one and their results are not checked for duplicates.
    EXPECT_EQ(lists.SongList, sorted(once + QStringList{tree.entry("Music/Inner/b.mp3")}));
    expectInStep();

    // A missing root is reported, the others are walked, and the final text
    // replaces the message.
    ASSERT_TRUE(builder.CreatePlaylist({root("gone"), root("Music")}));
    EXPECT_EQ(lists.SongList, once);
    EXPECT_TRUE(statusHistory.contains("Fehler - Verzeichnis nicht vorhanden: " + root("gone")));
    EXPECT_TRUE(status.text().endsWith("s  -  Einträge: 2")) << status.text().toStdString();

    // A file given as a root does not exist as a directory.
    statusHistory.clear();
    // With no other root to walk, the build fails and the message about the folder is the only one
    // shown.
    EXPECT_FALSE(builder.CreatePlaylist({root("Music/a.mp3")}));
    EXPECT_EQ(statusHistory, QStringList{"Fehler - Verzeichnis nicht vorhanden: " + root("Music/a.mp3")});
}

// An unmounted disk or a folder without songs must not leave an empty list
// to be saved over the user's playlist.
TEST_F(PlaylistBuildTest, BuildThatFindsNoSongLeavesListHistoryAndMessage)
{
    tree.file("songs/a.mp3");
    tree.file("songs/b.mp3");
    tree.dir("empty");
    tree.file("line\nbreak/c.mp3");
    ASSERT_TRUE(builder.CreatePlaylist({root("songs")}));
    // A rebuilt entry would have priority 5 again, so the 2 would reveal a list that was replaced
    // by an equal one.
    lists.SongList[1].back() = QLatin1Char('2');
    // The first build set the flag and the counter; both are reset to show what the failing builds
    // do.
    lists.PlaylistChanged = false;
    historyResets = 0;
    const QStringList before = lists.SongList;
    const QStringList beforeTitles = lists.TitleList;
    const QStringList beforeItems = items();

    struct Case {
        QStringList roots;
        QString message;
    };
    // A missing root keeps its own message even when another root exists but holds no song. The
    // general message appears when the roots are there and yield nothing. "0" is taken as the name
    // of a folder that does not exist.
    const std::vector<Case> cases = {
        {SplitMP3Directories("0").roots, "Fehler - Verzeichnis nicht vorhanden: 0"},
        {{root("empty"), root("unmounted")}, "Fehler - Verzeichnis nicht vorhanden: " + root("unmounted")},
        {{root("empty")}, "Fehler: Keine Songs gefunden - Playliste nicht erstellt"},
        {{root("line\nbreak")}, "Fehler: Keine Songs gefunden - Playliste nicht erstellt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.roots.join('|').toStdString());
        EXPECT_FALSE(builder.CreatePlaylist(c.roots));
        EXPECT_EQ(status.text(), c.message);
        EXPECT_EQ(lists.SongList, before);
        EXPECT_EQ(lists.TitleList, beforeTitles);
        EXPECT_EQ(items(), beforeItems);
        EXPECT_FALSE(lists.PlaylistChanged);
        EXPECT_EQ(historyResets, 0);
    }
}

TEST_F(PlaylistBuildTest, ProgressEvery64SongsWithRepaint)
{
    for (int i = 0; i < 130; ++i)
        tree.file("many/" + QByteArray::number(i) + ".mp3");
    ASSERT_TRUE(builder.CreatePlaylist({root()}));
    // The count is reported at each multiple of 64, so the last two of the 130 songs bring no
    // further text. The closing summary is not among the texts painted at once.
    EXPECT_EQ(repainted, QStringList({"Suche Dateien: 64", "Suche Dateien: 128"}));
    EXPECT_EQ(lists.SongList.size(), 130);
}

TEST_F(PlaylistBuildTest, LinkLoopsEndAndOtherLinksAreFollowed)
{
    // From a the walk goes through toB into b and finds y, but toA would lead back to a, which is
    // still open. The links self, up and root lead to folders that are open as well. The same from
    // b gives x once more, so there are four entries.
    tree.file("a/x.mp3");
    tree.file("b/y.mp3");
    tree.link("a/toB", "../b");
    tree.link("b/toA", "../a");
    tree.link("a/self", ".");
    tree.link("a/up", "..");
    tree.link("a/root", dir.path().toUtf8());

    ASSERT_TRUE(builder.CreatePlaylist({root()}));
    // Each folder is entered again only where it is not its own ancestor.
    EXPECT_EQ(lists.SongList, sorted({tree.entry("a/x.mp3"), tree.entry("a/toB/y.mp3"),
                                      tree.entry("b/y.mp3"), tree.entry("b/toA/x.mp3")}));

    // A root that is itself a link is walked.
    tree.link("music", "b");
    // Starting at b, the link a/up leads to a folder that is not open yet. All it holds leads back
    // to a or b, though, so no further songs are found.
    ASSERT_TRUE(builder.CreatePlaylist({root("music")}));
    EXPECT_EQ(lists.SongList, sorted({tree.entry("music/y.mp3"), tree.entry("music/toA/x.mp3")}));
}

// A folder that may not be listed is left out, below a root or as a root
// itself. Walked as an ordinary user: root may list every folder.
TEST_F(PlaylistBuildTest, UnreadableFolderIsSkipped)
{
    // Eight open folders beside two closed ones: a walk that stopped at a
    // closed folder would miss songs in all but a few of the orders in
    // which the folder may be listed.
    QStringList open;
    for (const QByteArray n : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
        tree.file("open " + n + "/a.mp3");
        open << tree.entry("open " + n + "/a.mp3");
    }
    open = sorted(open);
    tree.file("closed/b.mp3");
    tree.file("closed/inner/c.mp3");
    tree.file("closed too/d.mp3");
    // The ordinary user has to be able to pass through the temporary folder to reach the folders
    // in it.
    ASSERT_TRUE(test::setMode(dir.path(), 0755));
    test::ModeScope closed(root("closed"), 0);
    test::ModeScope closedToo(root("closed too"), 0);
    ASSERT_TRUE(closed.ok() && closedToo.ok());

    struct Case {
        const char *what;
        QStringList roots;
        bool built;
        QStringList songs;
        QString status;
    };
    // The order of the cases matters: the last one expects the two songs that the second one left
    // in the list.
    const std::vector<Case> cases = {
        {"a child folder", {root()}, true, open, "s  -  Einträge: 8"},
        {"a root before another", {root("closed"), root("open 1"), root("closed too"), root("open 2")}, true,
         open.mid(0, 2), "s  -  Einträge: 2"},
        // The list built before stays.
        {"the only root", {root("closed")}, false, open.mid(0, 2),
         "Fehler: Keine Songs gefunden - Playliste nicht erstellt"},
    };
    // Created once all files and modes are in place. As the last one declared it also ends first,
    // before the two mode scopes.
    test::PlainUser user;
    ASSERT_TRUE(user.ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(builder.CreatePlaylist(c.roots), c.built);
        EXPECT_EQ(lists.SongList, c.songs);
        EXPECT_TRUE(status.text().endsWith(c.status)) << status.text().toStdString();
    }
}

// As many songs as the limit fit; one more fails the build and the update
// without touching the list on screen. (The benchmark builds the real limit
// of 32767.)
TEST_F(PlaylistBuildTest, SongLimit)
{
    // A second builder with a limit of 5 that works on the same list as the one of the fixture.
    PlaylistBuilder limited(lists, status, clock, 5);
    for (const char *f : {"full/1/a.mp3", "full/1/b.mp3", "full/2/c.mp3", "full/2/d.mp3", "full/e.mp3"})
        tree.file(f);
    ASSERT_TRUE(limited.CreatePlaylist({root()}));
    EXPECT_EQ(lists.SongList.size(), 5);
    EXPECT_TRUE(status.text().endsWith("s  -  Einträge: 5")) << status.text().toStdString();

    tree.file("one more.mp3");
    // The changed priority shows whether the list was left alone, since a new walk would give 5.
    lists.SongList[0].back() = QLatin1Char('1');
    lists.PlaylistChanged = false;
    const QStringList before = lists.SongList;
    const QStringList beforeItems = items();

    EXPECT_FALSE(limited.CreatePlaylist({root()}));
    EXPECT_EQ(status.text(), "Fehler: #6 Überlauf");
    EXPECT_EQ(lists.SongList, before);
    EXPECT_EQ(items(), beforeItems);
    EXPECT_FALSE(lists.PlaylistChanged);
    expectInStep();

    EXPECT_FALSE(limited.UpdatePlaylist({root()}));
    // The update names the position at which it failed: five songs fill positions 0 to 4, so the
    // sixth would be at 5.
    EXPECT_EQ(status.text(), "Fehler: #6 Überlauf i=5");
    EXPECT_EQ(lists.SongList, before);
    EXPECT_EQ(items(), beforeItems);
    EXPECT_FALSE(lists.PlaylistChanged);
}

// Starts each test from a list of six songs, all with priority 5, built from the same folder that
// the update will walk.
class PlaylistUpdateTest : public PlaylistBuildTest {
protected:
    void SetUp() override
    {
        // Needed for the status history; the override would otherwise leave the signal
        // unconnected.
        PlaylistBuildTest::SetUp();
        for (const char *f : {"A/1.mp3", "A/2.mp3", "B/3.mp3", "B/4.mp3", "C/5.mp3", "C/6.mp3"})
            tree.file(f);
        ASSERT_TRUE(builder.CreatePlaylist({root()}));
        // Clears what the first build left, so that the tests see the effects of the update alone.
        lists.PlaylistChanged = false;
        historyResets = 0;
    }

    // Both list figures are the last index and not the count, so six songs read as 5. The loops
    // are the comparisons that failed before a match or the end of the list.
    QString updateStatusTail(qint64 loops, qsizetype newLast, qsizetype oldLast)
    {
        return "s   Schleifen: " + QString::number(loops) + "   Liste neu: " + QString::number(newLast)
               + "  Liste vorher: " + QString::number(oldLast);
    }
};

TEST_F(PlaylistUpdateTest, UnchangedTreeKeepsEveryPriority)
{
    setPriority(tree.entry("A/1.mp3"), '0');
    setPriority(tree.entry("B/4.mp3"), '2');
    setPriority(tree.entry("C/6.mp3"), '4');
    const QStringList before = lists.SongList;

    LocaleScope comma(QLocale(QLocale::German, QLocale::Germany));
    clock.stepPerReading = 0.25;
    ASSERT_TRUE(builder.UpdatePlaylist({root()}));
    EXPECT_EQ(lists.SongList, before);
    // Each search resumes at the last match and not behind it. The first song matches at once and
    // the other five each fail once on the song before, which makes 5 loops.
    EXPECT_EQ(status.text(), "0,25" + updateStatusTail(5, 5, 5));
    EXPECT_TRUE(lists.PlaylistChanged);
    // An update gives the signal twice, a fresh build once.
    EXPECT_EQ(historyResets, 2);
    expectInStep();
}

TEST_F(PlaylistUpdateTest, MovedFileLosesItsPriorityAndNewFilesEnterWithFive)
{
    setPriority(tree.entry("A/2.mp3"), '1');
    setPriority(tree.entry("B/3.mp3"), '2');
    setPriority(tree.entry("C/6.mp3"), '3');
    // An entry is recognised by its path alone. The renamed file is a new song with priority 5,
    // and the 1 given to the old name is lost.
    tree.rename("A/2.mp3", "A/2 renamed.mp3");
    tree.file("B/3a.mp3");

    ASSERT_TRUE(builder.UpdatePlaylist({root()}));
    // The misses by song: A/1 none, A/2 seven, B/3 two, B/4 two, C/5 and C/6 one each, 13 in all.
    EXPECT_EQ(lists.SongList, QStringList({tree.entry("A/1.mp3"), tree.entry("A/2 renamed.mp3"),
                                           tree.entry("B/3.mp3", '2'), tree.entry("B/3a.mp3"),
                                           tree.entry("B/4.mp3"), tree.entry("C/5.mp3"),
                                           tree.entry("C/6.mp3", '3')}));
    // The vanished song is compared with all 7 new entries; each later song
    // fails once at the previous match, B/4 once more at the new B/3a.
    EXPECT_TRUE(status.text().endsWith(updateStatusTail(13, 6, 5))) << status.text().toStdString();
    expectInStep();
}

TEST_F(PlaylistUpdateTest, CurrentListOutOfOrderLosesWhatSortsBeforeAMatch)
{
    const QString e1 = tree.entry("A/1.mp3"), e2 = tree.entry("A/2.mp3"), e3 = tree.entry("B/3.mp3"),
                  e4 = tree.entry("B/4.mp3"), e5 = tree.entry("C/5.mp3"), e6 = tree.entry("C/6.mp3");
    // Takes a copy, so the entries above keep their priority of 5 for use in the expected list.
    const auto with = [](QString e, char d) {
        e.back() = QLatin1Char(d);
        return e;
    };
    lists.SongList = {with(e3, '1'), with(e1, '2'), with(e5, '3'), with(e2, '4'), with(e6, '0'),
                      with(e4, '2')};
    ASSERT_TRUE(builder.UpdatePlaylist({root()}));
    // The search never goes back. B/3 comes first in the old list and matches at index 2, so A/1
    // and A/2 before it can no longer be found and fall back to 5; B/4 loses its 2 in the same way
    // after C/6.
    EXPECT_EQ(lists.SongList, QStringList({e1, e2, with(e3, '1'), e4, with(e5, '3'), with(e6, '0')}));
    // 3 found after 2 misses; 1 searched from 3 to the end (4); 5 after 2;
    // 2 from 5 to the end (2); 6 after 1; 4 from 6 to the end (1).
    EXPECT_TRUE(status.text().endsWith(updateStatusTail(12, 5, 5))) << status.text().toStdString();
}

TEST_F(PlaylistUpdateTest, ShortCurrentListsSkipTheTransfer)
{
    // With fewer than two old entries nothing is carried over. Even the 0 of a song that still
    // exists is lost, and both the loops and the old last index are reported as 0.
    for (const QStringList &current : {QStringList{QString()}, QStringList{tree.entry("A/1.mp3", '0')}}) {
        lists.SongList = current;
        ASSERT_TRUE(builder.UpdatePlaylist({root()}));
        for (const QString &e : lists.SongList)
            EXPECT_TRUE(e.endsWith(":5")) << e.toStdString();
        EXPECT_EQ(lists.SongList.size(), 6);
        EXPECT_TRUE(status.text().endsWith(updateStatusTail(0, 5, 0))) << status.text().toStdString();
    }
}

TEST_F(PlaylistUpdateTest, OddCurrentEntriesDoNotStopTheUpdate)
{
    const QString upper = tree.entry("A/1.mp3", '0').replace("1.mp3", "1.MP3");
    // The first two are too short for a path and a priority, and the last has an empty path. None
    // of them may stop the search, as the 1 of B/3 shows.
    lists.SongList = {"", "x", upper, tree.entry("B/3.mp3", '1'), ":4"};
    ASSERT_TRUE(builder.UpdatePlaylist({root()}));
    // A path that differs in case is another song.
    EXPECT_EQ(lists.SongList[0], tree.entry("A/1.mp3"));
    EXPECT_EQ(lists.SongList[2], tree.entry("B/3.mp3", '1'));
    EXPECT_TRUE(status.text().endsWith("  Liste vorher: 4"));
    expectInStep();
}

TEST_F(PlaylistUpdateTest, VanishedRootRemovesItsSongs)
{
    tree.file("Other/7.mp3");
    ASSERT_TRUE(builder.CreatePlaylist({root("A"), root("Other")}));
    setPriority(tree.entry("A/2.mp3"), '0');
    QDir(root("Other")).removeRecursively();
    // Leaves only the messages of the update to be searched below.
    statusHistory.clear();
    ASSERT_TRUE(builder.UpdatePlaylist({root("A"), root("Other")}));
    EXPECT_EQ(lists.SongList, QStringList({tree.entry("A/1.mp3"), tree.entry("A/2.mp3", '0')}));
    EXPECT_TRUE(statusHistory.contains("Fehler - Verzeichnis nicht vorhanden: " + root("Other")));
    // A/2 fails once on A/1, and the vanished song fails once on A/2, where its search starts and
    // the new list ends. That makes 2 loops, with two songs now and three before.
    EXPECT_TRUE(status.text().endsWith(updateStatusTail(2, 1, 2))) << status.text().toStdString();
}

TEST_F(PlaylistUpdateTest, NoSongFoundLeavesTheListAlone)
{
    setPriority(tree.entry("A/1.mp3"), '0');
    const QStringList before = lists.SongList;
    const QStringList beforeItems = items();
    tree.dir("nothing here");
    for (const QStringList &roots : {QStringList{root("nothing here")}, QStringList{root("gone")}}) {
        EXPECT_FALSE(builder.UpdatePlaylist(roots));
        // Unlike a fresh build, the update shows this text even when the folder is missing, and it
        // replaces the message about the folder.
        EXPECT_EQ(status.text(), "Fehler: Keine Songs gefunden - Playliste nicht aktualisiert");
        EXPECT_TRUE(status.text().startsWith("Fehler"));
        EXPECT_EQ(lists.SongList, before);
        EXPECT_EQ(items(), beforeItems);
        EXPECT_FALSE(lists.PlaylistChanged);
    }
}

// Entries that the name rules reject: the update stops at the first and
// keeps what came before it, with the priorities it carried over. A music
// folder given without its full path makes such entries; they sort after
// the full paths.
TEST_F(PlaylistUpdateTest, NameFailureEndsTheRebuildInStep)
{
    tree.file("Zugabe/7.mp3");
    const QString oldWorkingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Restores the working folder however the test is left, also by a failed assertion, and does
    // so before the temporary folder is removed.
    struct Back {
        QString folder;
        ~Back() { QDir::setCurrent(folder); }
    } back{oldWorkingFolder};

    struct Case {
        const char *what;
        platform::PathStyle style;
        QStringList roots;
        QStringList kept;
        QString failed;
    };
    // The 2 of B/3 must survive although the update fails, so the priorities have to be carried
    // over before the names are checked.
    const QStringList full = {tree.entry("A/1.mp3"), tree.entry("A/2.mp3"), tree.entry("B/3.mp3", '2'),
                              tree.entry("B/4.mp3"), tree.entry("C/5.mp3"), tree.entry("C/6.mp3")};
    // In Windows style a path without a backslash is refused, so the very first entry fails and
    // nothing is kept. In the second case "Zugabe/7.mp3" sorts after the six paths that begin with
    // "/", as Z has a larger code than the slash, and those six stay.
    const std::vector<Case> cases = {
        {"the first entry", platform::PathStyle::Windows, {root()}, {},
         "Fehler: Pfad ohne Backslash! --> " + tree.entry("A/1.mp3")},
        {"a later entry", platform::PathStyle::Posix, {root("A"), root("B"), root("C"), "Zugabe"}, full,
         "Fehler: Pfad enthält nicht :\\ oder \\\\! --> Zugabe/7.mp3:5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The list is built in Posix style first, since the paths used here have no backslash; the
        // style of the case is set only for the update.
        lists.pathStyle = platform::PathStyle::Posix;
        ASSERT_TRUE(builder.CreatePlaylist({root()}));
        setPriority(tree.entry("B/3.mp3"), '2');
        lists.PlaylistChanged = false;
        lists.pathStyle = c.style;

        EXPECT_FALSE(builder.UpdatePlaylist(c.roots));
        EXPECT_EQ(status.text(), "FuncGetSongName - " + c.failed);
        if (c.kept.isEmpty())
            EXPECT_TRUE(lists.isEmpty(1));
        else
            EXPECT_EQ(lists.SongList, c.kept);
        expectInStep();
        // This failure does change the list, unlike a walk without songs, so the flag has to be
        // set although the update returns false.
        EXPECT_TRUE(lists.PlaylistChanged);
    }
}

// The plain search the carry-over must agree with: each old entry compared
// with every new entry from the last match on.
qint64 carryByScanning(const QStringList &old, QStringList &fresh)
{
    qint64 loops = 0;
    qsizetype cursor = 0;
    for (const QString &entry : old) {
        // Too short for a path and a priority; skipped without being counted.
        if (entry.size() < 2)
            continue;
        const QString path = entry.chopped(2);
        for (qsizetype m = cursor; m < fresh.size(); ++m) {
            if (fresh[m].chopped(2) == path) {
                fresh[m] = path + entry.right(2);
                // The cursor stays on the match. If the old list names a path twice in a row, the
                // second entry matches the same place again and its priority wins. Without a match
                // the cursor does not move.
                cursor = m;
                break;
            }
            // Counts the misses alone, not the comparison that matches.
            ++loops;
        }
    }
    return loops;
}

TEST(CarryPriorities, SameEntriesAndSameCountAsThePlainSearch)
{
    // The fixed seed gives the same lists on each run, so a failing round can be repeated.
    QRandomGenerator rng(1313);
    const auto pathFrom = [&](int pool) {
        // Few names, so that paths repeat, share prefixes and differ in case.
        static const char *const names[] = {"a", "A", "a b", "a/b", "b", "\u00e4", "a!", "a:5"};
        // A pool of 7 draws from all eight names, a pool of 8 from the first alone. Small pools
        // thus make many equal paths and large ones few.
        return QStringLiteral("/m/") + QString::fromUtf8(names[rng.bounded(pool % 8 + 1)])
               + QString::number(rng.bounded(pool)) + QStringLiteral(".mp3");
    };
    for (int round = 0; round < 3000; ++round) {
        const int pool = int(rng.bounded(1, 40));
        QStringList fresh;
        for (int i = int(rng.bounded(0, 30)); i > 0; --i)
            fresh << pathFrom(pool) + ":5";
        // Sorted as the update leaves it, but now and then in any order.
        if (rng.bounded(8) != 0)
            QuickSort(fresh);
        QStringList old;
        for (int i = int(rng.bounded(0, 30)); i > 0; --i) {
            // One in twenty entries is malformed. Seven in twenty repeat a new song with another
            // priority, as long as there are new songs, and the others are drawn freely and may
            // match by chance.
            const int kind = int(rng.bounded(20));
            if (kind == 0)
                old << QStringList{"", "x", ":3"}[rng.bounded(3)];
            else if (kind < 8 && !fresh.isEmpty())
                old << fresh[rng.bounded(fresh.size())].chopped(1) + QString::number(rng.bounded(6));
            else
                old << pathFrom(pool) + ":" + QString::number(rng.bounded(6));
        }
        // Half of the old lists are sorted like the new one; the others make the search miss songs
        // that lie before the last match.
        if (rng.bounded(2) == 0)
            QuickSort(old);

        // Both searches change the list they are given, so each works on its own copy.
        QStringList expected = fresh;
        const qint64 expectedLoops = carryByScanning(old, expected);
        QStringList carried = fresh;
        const qint64 loops = CarryPriorities(old, carried);
        // Equal lists are not enough: the count below must agree as well, because it is shown to
        // the user as "Schleifen".
        ASSERT_EQ(carried, expected) << "round " << round;
        ASSERT_EQ(loops, expectedLoops) << "round " << round;
    }
}

} // namespace
