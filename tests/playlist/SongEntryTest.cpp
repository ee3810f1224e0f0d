/*
 * Feeds playlist entries, a path followed by a colon and a priority digit, to FuncGetSongName and
 * compares the name, or the error text it returns in its place. Both path styles share one
 * parameterised test, each with its own table. A plain test covers the functions that split an
 * entry into path and priority.
 */
#include "playlist/SongEntry.h"

#include <gtest/gtest.h>

using kiva::FuncGetSongName;
using kiva::platform::PathStyle;

namespace {

struct NameCase {
    PathStyle style;
    const char16_t *entry;
    const char16_t *expected;
};

class SongNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SongNameTest, DerivesNameOrErrorText)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(FuncGetSongName(QString::fromUtf16(c.entry), c.style),
              QString::fromUtf16(c.expected));
}

// Pairs at the limits show the rules: C:\abc.mp3:5 has 12 characters and passes, C:\ab.mp3:5 has
// 11 and is too short. Of a.b.c.mp3:3 the last extension goes and a.b.c stays.
INSTANTIATE_TEST_SUITE_P(
    WindowsStyle, SongNameTest,
    ::testing::Values(
        NameCase{PathStyle::Windows, u"C:\\Musik\\Interpret\\Album\\Titel.mp3:5", u"Titel"},
        NameCase{PathStyle::Windows, u"C:\\Musik\\A.mp3:5", u"A"},
        NameCase{PathStyle::Windows, u"\\\\server\\mp3\\B.mp3:0", u"B"},
        NameCase{PathStyle::Windows, u"C:\\abc.mp3:5", u"abc"},
        NameCase{PathStyle::Windows, u"C:\\M\\a.b.c.mp3:3", u"a.b.c"},
        NameCase{PathStyle::Windows, u"", u"Fehler: Leerer String!"},
        NameCase{PathStyle::Windows, u"Titel.mp3:5", u"Fehler: Pfad ohne Backslash! --> Titel.mp3:5"},
        NameCase{PathStyle::Windows, u"D\\Musik\\x.mp3:5",
                 u"Fehler: Pfad enthält nicht :\\ oder \\\\! --> D\\Musik\\x.mp3:5"},
        NameCase{PathStyle::Windows, u"C:\\ab.mp3:5", u"Fehler: Pfad zu kurz! --> C:\\ab.mp3:5"},
        // A Linux path is no path in the Windows style.
        NameCase{PathStyle::Windows, u"/home/a/b.mp3:5", u"Fehler: Pfad ohne Backslash! --> /home/a/b.mp3:5"},
        NameCase{PathStyle::Windows, u"C:\\Musik\\a:5", u"Fehler: Dateiname zu kurz! --> C:\\Musik\\a:5"}));

// The errors are worded as in the Windows style, Backslash included, although the separator is a
// slash here. The length limit is the same as well: /abcde.mp3:5 passes with 12 characters. The
// last case is long enough as a whole, but a:5 leaves too little for a file name.
INSTANTIATE_TEST_SUITE_P(
    PosixStyle, SongNameTest,
    ::testing::Values(
        NameCase{PathStyle::Posix, u"/musik/Interpret/Album/Titel.mp3:5", u"Titel"},
        NameCase{PathStyle::Posix, u"/musik/A.mp3:5", u"A"},
        NameCase{PathStyle::Posix, u"/abcde.mp3:5", u"abcde"},
        NameCase{PathStyle::Posix, u"/abcd.mp3:5", u"Fehler: Pfad zu kurz! --> /abcd.mp3:5"},
        NameCase{PathStyle::Posix, u"/m/a.b.c.mp3:3", u"a.b.c"},
        NameCase{PathStyle::Posix, u"/home/ü/Straße – Lied.mp3:4", u"Straße – Lied"},
        NameCase{PathStyle::Posix, u"", u"Fehler: Leerer String!"},
        NameCase{PathStyle::Posix, u"Titel.mp3:5", u"Fehler: Pfad ohne Backslash! --> Titel.mp3:5"},
        NameCase{PathStyle::Posix, u"musik/x.mp3:5",
                 u"Fehler: Pfad enthält nicht :\\ oder \\\\! --> musik/x.mp3:5"},
        NameCase{PathStyle::Posix, u"/ab.mp3:5", u"Fehler: Pfad zu kurz! --> /ab.mp3:5"},
        // Windows paths are not absolute here, even though they hold a "/"-less path.
        NameCase{PathStyle::Posix, u"C:\\Musik\\A.mp3:5",
                 u"Fehler: Pfad ohne Backslash! --> C:\\Musik\\A.mp3:5"},
        NameCase{PathStyle::Posix, u"/musik/abc/a:5", u"Fehler: Dateiname zu kurz! --> /musik/abc/a:5"}));

TEST(SongEntryParts, PathAndPriorityComeFromTheLastTwoCharacters)
{
    EXPECT_EQ(kiva::entryPath(QStringLiteral("/m/a.mp3:4")), QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(kiva::entryPriority(QStringLiteral("/m/a.mp3:4")), 4);
    // A last character that is no valid priority gives -1, whether it is a digit such as 9 or a
    // letter.
    EXPECT_EQ(kiva::entryPriority(QStringLiteral("/m/a.mp3:9")), -1);
    EXPECT_EQ(kiva::entryPriority(QStringLiteral("/m/a.mp3:x")), -1);
    EXPECT_EQ(kiva::entryPriority(QString()), -1);
    // The entry is shorter than the two characters to cut off and gives an empty path.
    EXPECT_EQ(kiva::entryPath(QStringLiteral("x")), QString());
}

} // namespace
