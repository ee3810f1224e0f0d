/*
 * Turns m3u playlists into song entries of the form path:priority and back again, and compares the
 * results down to the byte. The reading tests pass raw bytes and a base folder for relative paths
 * to readM3u; the writing tests check the exact output of writeM3u8. The round trip joins both, so
 * the reader has to understand what the writer produces. The format holds no priority, so songs
 * that are read come in with 5.
 */
#include "playlist/M3uPlaylist.h"
#include "playlist/PlaylistText.h"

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
    // Relative paths start from /listen and are tidied up: "../andere/./c.mp3" becomes
    // "/andere/c.mp3".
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
    // The byte fc is not valid UTF-8, so the decoded entry must carry it in a form that encodeLine
    // turns back into the same byte.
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
    // The title is the file name without folder and extension. The length is written as -1, for
    // unknown, and the priority is dropped.
    EXPECT_EQ(writeM3u8(entries, platform::PathStyle::Posix),
              QByteArray("#EXTM3U\n"
                         "#EXTINF:-1,S\xc3\xbc\xc3\x9f\n/musik/\xc3\x84rzte/S\xc3\xbc\xc3\x9f.mp3\n"
                         "#EXTINF:-1,Lied eins\n/musik/x/Lied eins.mp3\n"));
    // An empty entry is skipped, which leaves the bare header.
    EXPECT_EQ(writeM3u8({QString()}, platform::PathStyle::Posix), QByteArray("#EXTM3U\n"));
}

TEST(M3uWrite, RoundTripKeepsEverySongButNotItsPriority)
{
    // A "#" inside a path does not make a comment, as the line begins with "/".
    const QStringList entries = {
        "/musik/a/Eins.mp3:0",
        utf8("/musik/Ärzte/Süß.mp3:4"),
        "/musik/#hash/,komma.mp3:5",
        decodeLine("/musik/raw/caf\xe9.mp3:2"),
        utf8("/musik/日本/歌.mp3:1"),
    };
    // The base folder differs from the folders in the list on purpose: were a path written as a
    // relative one, it would come back below /anderswo.
    const M3uEntries back = readM3u(writeM3u8(entries, platform::PathStyle::Posix), "/anderswo",
                                    platform::PathStyle::Posix);
    QStringList expected;
    for (const QString &e : entries)
        expected << e.chopped(1) + "5";
    EXPECT_EQ(back.entries, expected);
}

} // namespace
