/*
 * Checks the two stages of command-line parsing. splitCommandWords turns one line into words, or
 * gives no value when there are too many, and interpretCommandWords derives from those words
 * whether the window shows and whether playing starts.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

using namespace kiva;

namespace {

struct WordsCase {
    QString line;
    QStringList words;
    bool show;
    bool play;
};

TEST(CommandLine, WordsAndWhatTheyStart)
{
    // Slashes and hyphens vanish wherever they stand, and letters are lowered. What remains has to
    // match as a whole word: "/start/play" becomes "startplay", which is neither word, so the
    // window shows and nothing plays.
    const std::vector<WordsCase> cases = {
        {"", {""}, true, false},
        {"/start /play", {"start", "play"}, false, true},
        {"-START -PLAY", {"start", "play"}, false, true},
        {"start play", {"start", "play"}, false, true},
        {"/play     /start", {"play", "start"}, false, true},
        {"   /play   ", {"play"}, true, true},
        {"/start/play", {"startplay"}, true, false},
        {"/st-art", {"start"}, false, false},
        {"playlist", {"playlist"}, true, false},
        {"pl/ay", {"play"}, true, true},
        {"\tplay", {"\tplay"}, true, false}, // tabs are no separators
        {"play\tstart", {"play\tstart"}, true, false},
        {"x -- y", {"x", "", "y"}, true, false},
    };
    for (const WordsCase &c : cases) {
        const auto words = splitCommandWords(c.line);
        ASSERT_TRUE(words.has_value()) << c.line.toStdString();
        EXPECT_EQ(*words, c.words) << c.line.toStdString();
        const StartOptions o = interpretCommandWords(*words);
        EXPECT_EQ(o.show, c.show) << c.line.toStdString();
        EXPECT_EQ(o.playAtStart, c.play) << c.line.toStdString();
    }
}

TEST(CommandLine, AtMost256Words)
{
    QStringList many;
    for (int i = 0; i < 256; ++i)
        many << "w";
    ASSERT_TRUE(splitCommandWords(many.join(' ')).has_value());
    EXPECT_EQ(splitCommandWords(many.join(' '))->size(), 256);
    // A run of three blanks separates like one, so this is still 256 words.
    EXPECT_TRUE(splitCommandWords(many.join("   ") + "   ").has_value()); // trailing blanks trimmed
    many << "w";
    EXPECT_FALSE(splitCommandWords(many.join(' ')).has_value());
}

} // namespace
