#include "TempDir.h"
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "playlist/M3uPlaylist.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/PlaylistText.h"
#include "playlist/Playlists.h"

#include <gtest/gtest.h>

using namespace kiva;

namespace {

QString utf8(const char *s)
{
    return QString::fromUtf8(s);
}

TEST(M3uRead, SongsOfOtherPlayersLists)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList entries;
        QList<qsizetype> lines;
    };
    const std::vector<Case> cases = {
        {"extended, LF", "#EXTM3U\n#EXTINF:123,Band - Titel\n/musik/a.mp3\n\nrel/b.mp3\n",
         {"/musik/a.mp3:5", "/listen/rel/b.mp3:5"}, {2, 4}},
        {"CR LF and parent folders", "#EXTM3U\r\n../andere/./c.mp3\r\n/musik/d.mp3\r\n",
         {"/andere/c.mp3:5", "/musik/d.mp3:5"}, {1, 2}},
        {"byte order mark", "\xef\xbb\xbf/musik/e.mp3\n", {"/musik/e.mp3:5"}, {0}},
        {"mark before the header, no last line end", "\xef\xbb\xbf#EXTM3U\n./f.mp3",
         {"/listen/f.mp3:5"}, {1}},
        {"non-ASCII names", "#EXTM3U\n/musik/\xc3\x84rzte/S\xc3\xbc\xc3\x9f.mp3\n",
         {utf8("/musik/Ärzte/Süß.mp3:5")}, {1}},
        {"file URL", "file:///musik/%C3%84rzte/S%C3%BC%C3%9F%20x.mp3\nfile://localhost/m/g.mp3\n",
         {utf8("/musik/Ärzte/Süß x.mp3:5"), "/m/g.mp3:5"}, {0, 1}},
        {"streams and other hosts' files are no songs",
         "http://radio.example/stream\nfile://server/m/h.mp3\n/musik/i.mp3\n", {"/musik/i.mp3:5"}, {2}},
        {"comments and blanks only", "#EXTM3U\n# Kommentar\n  \n\t\n", {}, {}},
        {"empty", "", {}, {}},
    };
    for (const Case &c : cases) {
        const M3uEntries got = readM3u(c.bytes, "/listen", platform::PathStyle::Posix);
        EXPECT_EQ(got.entries, c.entries) << c.what;
        EXPECT_EQ(got.lines, c.lines) << c.what;
    }
}

TEST(M3uRead, NamesInAnotherEncodingKeepTheirBytes)
{
    const M3uEntries got = readM3u("/musik/M\xfcller.mp3\r\n", "/listen", platform::PathStyle::Posix);
    ASSERT_EQ(got.entries.size(), 1);
    EXPECT_EQ(encodeLine(got.entries.at(0)), QByteArray("/musik/M\xfcller.mp3:5"));
}

TEST(M3uFile, RecognisedByItsExtension)
{
    for (const char *name : {"/a/b.m3u", "/a/b.M3U8", "/a/b.m3u8"})
        EXPECT_TRUE(isM3uFile(name)) << name;
    for (const char *name : {"/a/b.txt", "/a/m3u", "/a/b.m3u8.txt", "/a/b.m3"})
        EXPECT_FALSE(isM3uFile(name)) << name;
}

TEST(M3uWrite, ExtendedUtf8WithAbsolutePaths)
{
    const QStringList entries = {utf8("/musik/Ärzte/Süß.mp3:3"), "/musik/x/Lied eins.mp3:0"};
    EXPECT_EQ(writeM3u8(entries, platform::PathStyle::Posix),
              QByteArray("#EXTM3U\n"
                         "#EXTINF:-1,S\xc3\xbc\xc3\x9f\n/musik/\xc3\x84rzte/S\xc3\xbc\xc3\x9f.mp3\n"
                         "#EXTINF:-1,Lied eins\n/musik/x/Lied eins.mp3\n"));
    EXPECT_EQ(writeM3u8({QString()}, platform::PathStyle::Posix), QByteArray("#EXTM3U\n"));
}

TEST(M3uWrite, RoundTripKeepsEverySongButNotItsPriority)
{
    const QStringList entries = {
        "/musik/a/Eins.mp3:0",
        utf8("/musik/Ärzte/Süß.mp3:4"),
        "/musik/#hash/,komma.mp3:5",
        decodeLine("/musik/raw/caf\xe9.mp3:2"),
        utf8("/musik/日本/歌.mp3:1"),
    };
    const M3uEntries back = readM3u(writeM3u8(entries, platform::PathStyle::Posix), "/anderswo",
                                    platform::PathStyle::Posix);
    QStringList expected;
    for (const QString &e : entries)
        expected << e.chopped(1) + "5";
    EXPECT_EQ(back.entries, expected);
}

class M3uFilesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    platform::ManualClock clock;
    TextLine status;
    TextLine fileName1;
    TextLine fileName2;
    Playlists lists{clock, status};
    platform::ScriptedDialogs dialogs;
    platform::MemorySettingsStore settings;
    PlaylistFiles files{lists, {status, fileName1, fileName2}, dialogs, settings};
};

TEST_F(M3uFilesTest, OpeningResolvesAgainstTheFilesFolderAndKeepsMissingSongs)
{
    const QString file = dir.write("Listen/Party.M3U8", "#EXTM3U\r\n#EXTINF:-1,Eins\r\n../Musik/Eins.mp3\r\n"
                                                       "/nirgends/Zwei.mp3\r\n");
    dialogs.files.push_back(file);
    files.OpenPlaylist(1);

    EXPECT_TRUE(status.text().endsWith(" 2 Songs")) << status.text().toStdString();
    EXPECT_EQ(lists.SongList, QStringList({dir.path() + "/Musik/Eins.mp3:5", "/nirgends/Zwei.mp3:5"}));
    EXPECT_EQ(lists.TitleList, QStringList({"Eins", "Zwei"}));
    EXPECT_EQ(fileName1.text(), file);
    ASSERT_FALSE(dialogs.fileRequests.empty());
    EXPECT_TRUE(dialogs.fileRequests[0].filter.contains("(*.m3u *.m3u8)"));
}

TEST_F(M3uFilesTest, ABadSongReportsItsLineInTheFile)
{
    const QString file = dir.write("kurz.m3u", "#EXTM3U\n#EXTINF:-1,x\n/ab.mp3\n");
    const QString result = lists.FuncReadPlaylistAndDisplay(file, true, 1);
    EXPECT_TRUE(result.endsWith("Fehler: Pfad zu kurz! --> /ab.mp3:5 in Zeile 2")) << result.toStdString();
    EXPECT_TRUE(lists.isEmpty(1));
}

TEST_F(M3uFilesTest, SavingUnderAnM3u8NameWritesM3u8AndSaysPrioritiesStayOnlyInOurFormat)
{
    lists.SongList = {"/musik/x/Eins.mp3:2"};
    const QString target = dir.file("fuer andere.m3u8");
    dialogs.files.push_back(target);
    EXPECT_EQ(files.SavePlaylist1As(), PlaylistFiles::SaveOutcome::Saved);

    EXPECT_EQ(test::readBytes(target), QByteArray("#EXTM3U\n#EXTINF:-1,Eins\n/musik/x/Eins.mp3\n"));
    EXPECT_EQ(status.text(), "Playliste 1 erfolgreich unter \"" + target
                                 + "\" gespeichert! Die Liedprioritäten bleiben nur im eigenen Format (.txt) erhalten.");
    EXPECT_TRUE(dialogs.fileRequests.at(0).filter.contains("*.m3u8"));

    // Opened again, it is the same list, every song at priority 5.
    EXPECT_TRUE(lists.FuncReadPlaylistAndDisplay(target, true, 1).endsWith(" 1 Songs"));
    EXPECT_EQ(lists.SongList, QStringList{"/musik/x/Eins.mp3:5"});
}

} // namespace
