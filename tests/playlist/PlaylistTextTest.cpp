#include "playlist/PlaylistText.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kiva;

namespace {

TEST(PlaylistLines, LineEndsAndTheLastLine)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a\r\n", {"a"}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},          // lone LF accepted
        {"a\r\nb", {"a", "b"}},          // last line without its line end
        {"a\r\n\r\n", {"a", ""}},        // a blank last line is a line
        {"\r\n", {""}},
        {"a\rb\r\n", {"a\rb"}},          // a lone CR is part of the line
        {"a\r\r\n", {"a\r"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(splitPlaylistLines(c.bytes), c.lines) << c.bytes.toStdString();
        EXPECT_EQ(splitPlaylistLinesKept(c.bytes), c.lines) << c.bytes.toStdString();
    }
}

TEST(PlaylistLines, NonAsciiDecodesForDisplay)
{
    const QStringList lines = splitPlaylistLines(QByteArray("/musik/Gr\xc3\xbc\xc3\x9f" "e.mp3:5\r\n"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QString::fromUtf8("/musik/Grüße.mp3:5"));
}

TEST(PlaylistLines, AnyBytesSurviveReadAndWrite)
{
    // Latin-1 names, stray continuation bytes, overlong forms, encoded
    // surrogates, a 4-byte character and a NUL.
    const std::vector<QByteArray> samples = {
        QByteArray("/musik/M\xfcller.mp3:5"),
        QByteArray("/m/\x80\xbf\xc0\xaf\xed\xa0\x80.mp3:3"),
        QByteArray("/m/\xf0\x9f\x8e\xb5 song.mp3:1"),
        QByteArray("/m/a\0b.mp3:2", 12),
        QByteArray("/m/\xe2\x82", 6),
        QByteArray("/m/\xed\xa0\x80.mp3:3"), // an encoded surrogate alone
        QByteArray("/m/\xc0\xaf.mp3:3"),      // an overlong form alone
        QByteArray("/m/\xf4\x90\x80\x80.mp3:3"), // beyond U+10FFFF
        // A leading byte order mark, in an otherwise valid file and not.
        QByteArray("\xef\xbb\xbf/m/a.mp3:5"),
        QByteArray("/m/a.mp3:5\r\n\xef\xbb\xbf\xef\xbb\xbf/m/b.mp3:4"),
        QByteArray("\xef\xbb\xbf/m/M\xfcller.mp3:5"),
    };
    for (const QByteArray &line : samples) {
        const QByteArray file = line + "\r\n";
        EXPECT_EQ(joinPlaylistLines(splitPlaylistLines(file)), file) << line.toHex().toStdString();
        EXPECT_EQ(joinPlaylistLines(splitPlaylistLinesKept(file)), file) << line.toHex().toStdString();
    }

    // And random bytes without line breaks, many times over.
    QRandomGenerator rng(4711);
    for (int round = 0; round < 2000; ++round) {
        QByteArray line(int(rng.bounded(1, 40)), '\0');
        for (char &c : line) {
            do {
                c = char(rng.bounded(256));
            } while (c == '\n' || c == '\r');
        }
        ASSERT_EQ(encodeLine(decodeLine(line)), line) << line.toHex().toStdString();
    }
}

// Files of pieces that matter to decoding and splitting: multi-byte
// characters, byte order marks, every kind of line end and, unless the file
// is to stay valid UTF-8, bytes that are none.
TEST(PlaylistLines, KeptLinesAreTheLinesOfAnyFile)
{
    const std::vector<QByteArray> valid = {"/m/", "a", "Lied ", "\xc3\xbc", "\xe2\x80\x93", "\xf0\x9f\x8e\xb5",
                                           "\xef\xbb\xbf", "\r\n", "\n", "\r", ":5", QByteArray("\0", 1)};
    const std::vector<QByteArray> invalid = {"\xfc", "\x80", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82"};
    QRandomGenerator rng(815);
    for (int round = 0; round < 600; ++round) {
        const bool keepValid = round % 2 == 0;
        QByteArray file;
        for (int n = int(rng.bounded(0, 60)); n > 0; --n) {
            const bool bad = !keepValid && rng.bounded(8) == 0;
            const std::vector<QByteArray> &from = bad ? invalid : valid;
            file += from[rng.bounded(int(from.size()))];
        }
        ASSERT_EQ(splitPlaylistLinesKept(file), splitPlaylistLines(file)) << file.toHex().toStdString();
    }
}

TEST(PlaylistLines, KeptLinesBehaveAsTheirOwnStrings)
{
    QStringList lines = splitPlaylistLinesKept("/m/eins.mp3:5\r\n/m/zwei.mp3:4\r\n/m/drei.mp3:3\r\n");
    ASSERT_EQ(lines.size(), 3);
    // Handed to C interfaces, a line ends where it ends.
    const QString first = lines[0];
    EXPECT_EQ(first.utf16()[first.size()], 0);
    const QString copy = lines[1];
    lines[1][0] = u'X';
    lines[0].append(QStringLiteral("ZZZ"));
    lines[2].chop(2);
    EXPECT_EQ(lines, QStringList({"/m/eins.mp3:5ZZZ", "Xm/zwei.mp3:4", "/m/drei.mp3"}));
    EXPECT_EQ(copy, "/m/zwei.mp3:4");
}

TEST(PlaylistLines, WritingEndsEveryLineWithCrLf)
{
    EXPECT_EQ(joinPlaylistLines({"a", "b"}), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(joinPlaylistLines({""}), QByteArray("\r\n"));
}

} // namespace
