/*
 * Tests the search over playlist 1 without a window: the fixture fills and displays the list, runs
 * PrcQuickSearch with a text and a mode, and reads the outcome from the selection, the status line
 * and the scripted dialogs. A hit selects its row and moves NextSearchStart behind it, from where
 * continueLastSearch goes on with the remembered text and mode. A miss changes the status line but
 * leaves the selection and the place to continue from as they were.
 */
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "playlist/Playlists.h"
#include "search/QuickSearch.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kiva;
using kiva::platform::PathStyle;

namespace {

// Members are built in the order they are declared, and later ones are handed earlier ones: lists
// gets clock and status, search gets lists, status and dialogs. Keep that order, or an object
// would be passed on before it is built.
class QuickSearchTest : public ::testing::Test {
protected:
    platform::ManualClock clock;
    platform::ScriptedDialogs dialogs;
    TextLine status;
    Playlists lists{clock, status};
    QuickSearch search{lists, status, dialogs};

    // An entry is a path, a colon and a digit; hit messages show the path without that ending. The
    // style is set before the list is displayed and tells whether backslashes or slashes part the
    // folders.
    void songs(const QStringList &entries, PathStyle style = PathStyle::Posix)
    {
        lists.pathStyle = style;
        lists.SongList = entries;
        lists.FuncDisplayPlaylist(true, 1);
    }
    QList<int> selected() { return lists.selectedRows(1); }
};

// Folding, not byte-wise or ASCII lower-casing: every pair here is the
// same text to a reader.
TEST_F(QuickSearchTest, LetterCaseIsIgnoredBeyondAscii)
{
    songs({"/m/a/Ärger im Paradies.mp3:5", "/m/a/Été indien.mp3:5", "/m/a/Straße der Lieder.mp3:5",
           "/m/a/DIE STRASSE.mp3:5", "/m/a/ÇA PLANE POUR MOI.mp3:5", "/m/Ölberg/Lied.mp3:5",
           // Letters that fold to more than one (up to three units each),
           // and one outside the basic plane.
           "/m/a/Oﬃce Lied.mp3:5", "/m/a/𐐀 Wüste.mp3:5", "/m/a/" + QString(40, QChar(0x0390)) + ".mp3:5"});
    struct Case {
        const char *text;
        const QString &mode;
        int hit; // -1: none
    };
    // Folding can change the length of a text: ß becomes ss, so "STRASSE DER" finds row 2, and the
    // 40 Greek letters of row 8 become 120 units. Accents are kept, so "ete" does not match "Été".
    for (const Case &c : {Case{"ärger", QuickSearch::kIndex, 0}, Case{"ÄRGER IM", QuickSearch::kIndex, 0},
                          Case{"ÉTÉ", QuickSearch::kIndex, 1}, Case{"ete", QuickSearch::kIndex, -1},
                          Case{"STRASSE DER", QuickSearch::kFulltext, 2}, Case{"straße", QuickSearch::kIndex, 2},
                          Case{"die straße", QuickSearch::kIndex, 3}, Case{"ça plane", QuickSearch::kFulltext, 4},
                          Case{"ölberg", QuickSearch::kAlbum, 5}, Case{"ÖLB", QuickSearch::kAlbum, 5},
                          Case{"OFFICE", QuickSearch::kIndex, 6}, Case{"𐐨 WÜSTE", QuickSearch::kIndex, 7},
                          Case{"ΐΐΐ", QuickSearch::kFulltext, 8}}) {
        const QString text = QString::fromUtf8(c.text);
        // A miss keeps the old selection. Without clearing, the row of the case before would still
        // be selected when "ete" is expected to select nothing.
        lists.selection(1).clearSelection();
        search.PrcQuickSearch(text, c.mode, false);
        if (c.hit < 0) {
            EXPECT_EQ(status.text(), "Kein Suchergebnis für \"" + text + "\"!") << c.text;
            EXPECT_TRUE(selected().isEmpty()) << c.text;
        } else {
            EXPECT_EQ(selected(), QList<int>{c.hit}) << c.text;
            // Just the start is compared, as the rest depends on the mode: an album hit goes on
            // with the path, the others end in an exclamation mark.
            EXPECT_TRUE(status.text().startsWith("\"" + text + " gefunden")) << c.text;
        }
    }
}

TEST_F(QuickSearchTest, AlbumIsTheFolderThatHoldsTheSong)
{
    struct Case {
        PathStyle style;
        QStringList entries;
        const char *text;
        // Null marks a search that must miss; the expected message is then built from the searched
        // text.
        const char *status;
    };
    const QString none = QStringLiteral("Kein Suchergebnis für \"%1\"!");
    // An empty text fits whatever folder name there is, so the last two cases turn on having a
    // folder at all: /Best.mp3 has none and is passed over, which makes /m/x.mp3 in row 1 the hit.
    for (const Case &c : {
             Case{PathStyle::Windows, {"C:\\Musik\\Rock\\A.mp3:5", "C:\\Musik\\Best Of\\Song.mp3:5"}, "best",
                  "\"best gefunden ---> C:\\Musik\\Best Of\\Song.mp3"},
             Case{PathStyle::Posix, {"/home/u/Musik/Best Of/Song.mp3:5"}, "BEST",
                  "\"BEST gefunden ---> /home/u/Musik/Best Of/Song.mp3"},
             // Only the folder counts, not the folders above it or the file.
             Case{PathStyle::Posix, {"/Best/Rock/Song.mp3:5", "/m/Rock/Best.mp3:5"}, "best", nullptr},
             // A song straight under the root has no album folder.
             Case{PathStyle::Posix, {"/Best.mp3:5"}, "", nullptr},
             Case{PathStyle::Posix, {"/Best.mp3:5", "/m/x.mp3:3"}, "", "\" gefunden ---> /m/x.mp3"},
         }) {
        songs(c.entries, c.style);
        search.PrcQuickSearch(QString::fromUtf8(c.text), QuickSearch::kAlbum, false);
        EXPECT_EQ(status.text(), c.status ? QString::fromUtf8(c.status) : none.arg(QString::fromUtf8(c.text)))
            << c.entries.join('|').toStdString();
    }
}

// Continuing searches from after the last hit and stops at the end; a
// search without a hit keeps the place.
TEST_F(QuickSearchTest, ContinuesAfterTheLastHitWithoutWrapping)
{
    songs({"/m/a/Abba - Waterloo.mp3:5", "/m/a/ABC - Look.mp3:5", "/m/a/Mabel.mp3:5"});
    // Three searches with two hits must leave two signals, as a miss emits none.
    QSignalSpy found(&search, &QuickSearch::found);
    // "Ab" begins the names in rows 0 and 1. "Mabel" in row 2 contains it but does not begin with
    // it, so the third search misses and the start stays at 2 instead of moving to 3.
    search.PrcQuickSearch("Ab", QuickSearch::kIndex, false);
    EXPECT_EQ(selected(), QList<int>{0});
    EXPECT_EQ(search.NextSearchStart, 1);
    search.continueLastSearch();
    EXPECT_EQ(selected(), QList<int>{1});
    EXPECT_EQ(search.NextSearchStart, 2);
    search.continueLastSearch();
    EXPECT_EQ(status.text(), "Kein Suchergebnis für \"Ab\"!");
    EXPECT_EQ(selected(), QList<int>{1});
    EXPECT_EQ(search.NextSearchStart, 2);
    EXPECT_EQ(found.size(), 2);

    // A new search starts at the top again; an empty text takes the entry
    // where it starts.
    search.PrcQuickSearch("", QuickSearch::kFulltext, false);
    EXPECT_EQ(selected(), QList<int>{0});
    EXPECT_EQ(status.text(), "\" gefunden!");
    search.continueLastSearch();
    EXPECT_EQ(selected(), QList<int>{1});
    EXPECT_EQ(search.LastSearchMode, "fulltext");
}

TEST_F(QuickSearchTest, NothingToFindInAnEmptyPlaylist)
{
    // A list of one null string stands for an empty playlist. The empty text would match that
    // string, so the search must not take it for an entry.
    songs({QString()});
    for (const QString &mode : {QuickSearch::kIndex, QuickSearch::kFulltext, QuickSearch::kAlbum}) {
        search.PrcQuickSearch("", mode, false);
        EXPECT_EQ(status.text(), "Kein Suchergebnis für \"\"!") << mode.toStdString();
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(QuickSearchTest, AnUnknownModeShowsTheErrorBoxOnly)
{
    songs({"/m/a/Abba.mp3:5"});
    // A marker that both a hit and a miss would overwrite, so it shows that a refused mode leaves
    // the status line alone.
    status.setText("vorher");
    search.continueLastSearch(); // before any search: no mode yet
    search.PrcQuickSearch("Abba", "titel", false);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    for (const auto &m : dialogs.messages) {
        EXPECT_EQ(m.text, "Fehler");
        EXPECT_EQ(m.buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(m.title, "KivaMP3Player");
    }
    EXPECT_EQ(status.text(), "vorher");
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(search.LastSearchText, "Abba");
    EXPECT_EQ(search.LastSearchMode, "titel");
}

// Lists longer than 16-bit positions reach: every entry is searched and
// selected, the next search goes on past it.
TEST_F(QuickSearchTest, HitsBeyond32767AreFoundAndSelected)
{
    QStringList entries;
    // Ten songs share an album, so "Album 3500" holds rows 35000 to 35009 and the album search at
    // the end must stop at the first of them.
    for (int i = 0; i < 40000; ++i)
        entries << QStringLiteral("/m/Album %1/Lied %2.mp3:5").arg(i / 10).arg(i);
    entries[39990] = "/m/Ende/Zielsong.mp3:5";
    entries[39999] = "/m/Ende/Zielsong zwei.mp3:5";
    songs(entries);
    for (const QString &mode : {QuickSearch::kIndex, QuickSearch::kFulltext}) {
        // The text begins both changed names. Row 39999 is the last one, so the start becomes
        // 40000, one past the end, and the search after that must miss and keep the row. The
        // second mode starts from the top again.
        search.PrcQuickSearch("zielsong", mode, false);
        EXPECT_EQ(selected(), QList<int>{39990}) << mode.toStdString();
        search.continueLastSearch();
        EXPECT_EQ(selected(), QList<int>{39999}) << mode.toStdString();
        EXPECT_EQ(search.NextSearchStart, 40000);
        search.continueLastSearch();
        EXPECT_EQ(selected(), QList<int>{39999}) << mode.toStdString();
        EXPECT_EQ(status.text(), "Kein Suchergebnis für \"zielsong\"!");
    }
    search.PrcQuickSearch("album 3500", QuickSearch::kAlbum, false);
    EXPECT_EQ(selected(), QList<int>{35000});
    EXPECT_EQ(status.text(), "\"album 3500 gefunden ---> /m/Album 3500/Lied 35000.mp3");
}

} // namespace
