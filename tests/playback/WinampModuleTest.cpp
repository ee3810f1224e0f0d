// WinampModule against the in-process player: what it sends, what it
// answers, how it starts the player.

#include "TempDir.h"
#include "platform/doubles/FakePlayerWindow.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "platform/CodePage.h"
#include "playback/WinampModule.h"
#include "platform/TextLine.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using namespace kiva;
using namespace kiva::platform;
using Call = FakePlayerWindow::Call;

namespace {

// Runs a WinampModule against a fake player window, scripted dialogs and a status line, then
// compares the calls the player recorded with the module's answers. Queries, volume, seek, append
// and commands go to the handle in WinampWindow, which a test sets through runningPlayer() or lets
// StartWinamp() find. The player's call list grows until a test clears it, so the loops that count
// calls empty it first. Failures show up in three places: the status line, a message box, or the
// counter that stands for ending the program. The poll wait is replaced by a counter as well, so
// the start-up tests can run through the whole waiting time at once.
class WinampModuleTest : public ::testing::Test {
protected:
    FakePlayerWindow player;
    ScriptedDialogs dialogs;
    TextLine status;
    // Built from the three members above, so it has to stay declared after them: members are
    // constructed in the order of their declaration.
    WinampModule module{player, dialogs, status};
    test::TempDir dir;
    int waits = 0;
    int ends = 0;

    void SetUp() override
    {
        module.setPollWait([this] { ++waits; });
        // Counts instead of ending the process, so StartWinamp() returns to the test afterwards
        // and its final state can be checked.
        module.setEndProgram([this] { ++ends; });
    }
    // StartWinamp() rejects a path without a file behind it, so the tests that get as far as
    // starting need a real one. The fake only records the path in started.
    QString playerFile() { return dir.write(QStringLiteral("player"), "#!/bin/sh\n"); }
    // Puts the module in the state after a successful search without calling StartWinamp(), so no
    // Find call is recorded and a test sees only the calls of its own operation.
    void runningPlayer()
    {
        player.running = true;
        module.WinampWindow = player.handle;
    }
};

// --- QueryWinamp -------------------------------------------------------

TEST_F(WinampModuleTest, EveryCodeSendsItsMessageOrNothing)
{
    struct Row {
        int code;
        bool sends;
        int32_t wParam;
        int32_t lParam;
    };
    // Code 13 is missing here because it asks for the title and answers with text, while the
    // sending codes in this table answer with a number. 255 is the largest code that fits the
    // uint8_t parameter.
    const Row table[] = {
        {0, true, 0, 0},    {1, true, 0, 101},  {2, true, 0, 104},  {3, true, 1, 105},
        {4, true, 0, 105},  {5, false, 0, 0},   {6, true, 3, 120},  {7, false, 0, 0},
        {8, true, 0, 124},  {9, true, 0, 125},  {10, true, 0, 126}, {11, true, 1, 126},
        {12, true, 3, 126}, {14, false, 0, 0},  {15, false, 0, 0},  {99, false, 0, 0},
        {255, false, 0, 0},
    };
    runningPlayer();
    for (const Row &row : table) {
        SCOPED_TRACE(row.code);
        player.calls.clear();
        const WinampValue value = module.QueryWinamp(static_cast<uint8_t>(row.code));
        if (!row.sends) {
            EXPECT_TRUE(player.calls.empty());
            // A code that sends nothing answers with no value at all, which differs from the
            // number 0.
            EXPECT_TRUE(value.isEmpty());
            continue;
        }
        ASSERT_EQ(player.calls.size(), 1u);
        const Call &c = player.calls[0];
        EXPECT_EQ(c.kind, Call::Send);
        EXPECT_EQ(c.window, player.handle);
        EXPECT_EQ(c.message, kMsgUser);
        EXPECT_EQ(c.wParam, row.wParam);
        EXPECT_EQ(c.lParam, row.lParam);
        EXPECT_TRUE(value.isNumber());
    }
}

TEST_F(WinampModuleTest, AnswersArePassedOnAsNumbers)
{
    runningPlayer();
    player.playlist = {QStringLiteral("/m/a.mp3")};
    player.current = 0;
    player.state = FakePlayerWindow::State::Paused;
    player.positionMs = 61250;
    player.lengthSeconds = 215;
    player.bitrateKbps = 192;
    player.sampleRateKHz = 48;
    EXPECT_EQ(module.QueryWinamp(2), WinampValue(3));
    // The two times come in different units and are passed on unconverted: the position in
    // milliseconds (61250), the length in seconds (215).
    EXPECT_EQ(module.QueryWinamp(4), WinampValue(61250));
    EXPECT_EQ(module.QueryWinamp(3), WinampValue(215));
    EXPECT_EQ(module.QueryWinamp(11), WinampValue(192));
    EXPECT_EQ(module.QueryWinamp(10), WinampValue(48));
    EXPECT_EQ(module.QueryWinamp(8), WinampValue(1));

    player.state = FakePlayerWindow::State::Stopped;
    EXPECT_EQ(module.QueryWinamp(2).toInt32(), 0);
    // The player's own -1 for a stopped song gets through unchanged. A missing player would give 0
    // here, but for the play state a stopped player and a missing one both give 0.
    EXPECT_EQ(module.QueryWinamp(4).toInt32(), -1);
    EXPECT_TRUE(status.text().isEmpty());
}

TEST_F(WinampModuleTest, WithoutPlayerEveryQueryAnswersZeroAndTheTitleStaysEmpty)
{
    // WinampWindow is 0: the messages are sent all the same and lost.
    for (uint8_t code : {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12}) {
        const WinampValue v = module.QueryWinamp(code);
        EXPECT_TRUE(v.isNumber()) << int(code);
        EXPECT_EQ(v.toInt32(), 0) << int(code);
    }
    // The title answer is an empty text and not the valueless WinampValue(); the two compare
    // unequal, as WinampValueTest checks.
    EXPECT_EQ(module.QueryWinamp(13), WinampValue(QString()));
    EXPECT_TRUE(status.text().isEmpty());
    for (const Call &c : player.calls)
        EXPECT_EQ(c.window, 0u);
}

// A player that is gone and one that did not answer in time both answer 0;
// lastReply() tells them apart.
TEST_F(WinampModuleTest, LastReplyTellsAGonePlayerFromASilentOne)
{
    struct Row {
        const char *what;
        bool running;
        bool stalled;
        bool found;
        PlayerReply reply;
    };
    // In the last row the player runs but WinampWindow is 0, so the reply depends on the handle
    // the module holds and not only on whether a player exists.
    const Row table[] = {
        {"answers", true, false, true, PlayerReply::Answered},
        {"does not answer in time", true, true, true, PlayerReply::Unknown},
        {"closed or killed", false, false, true, PlayerReply::NoPlayer},
        {"never found", true, false, false, PlayerReply::NoPlayer},
    };
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"play state", [&] { module.QueryWinamp(2); }},
        {"title", [&] { module.QueryWinamp(13); }},
        {"volume", [&] { module.SetWinampVolume(10); }},
        {"seek", [&] { module.JumpToTime(1, 0); }},
        {"append", [&] { module.AddFileToWinamp(QStringLiteral("/m/a.mp3")); }},
        {"command", [&] { module.SendWinampCommand(40047); }},
    };
    player.playlist = {QStringLiteral("/m/a.mp3")};
    player.current = 0;
    for (const Row &row : table) {
        for (const auto &[name, operation] : operations) {
            SCOPED_TRACE(std::string(row.what) + ", " + name);
            // The whole state is set again before each operation because operations act on the
            // player: a command can change what it is doing, and 40001 even clears running. The
            // play state check below relies on Playing, which answers 1.
            player.running = row.running;
            player.stalled = row.stalled;
            player.state = FakePlayerWindow::State::Playing;
            module.WinampWindow = row.found ? player.handle : 0;
            operation();
            EXPECT_EQ(module.lastReply(), row.reply);
            // Wrapped in std::string so that the characters are compared and not the two pointers.
            if (std::string(name) == "play state") {
                EXPECT_EQ(module.QueryWinamp(2).toInt32(), row.reply == PlayerReply::Answered ? 1 : 0);
            }
        }
    }
    // A code that sends nothing has nothing to miss.
    module.WinampWindow = 0;
    // Leaves NoPlayer behind, as in the "never found" row. Only then does the next query show that
    // a code without a message sets the reply back to Answered instead of keeping the old one.
    module.QueryWinamp(2);
    module.QueryWinamp(5);
    EXPECT_EQ(module.lastReply(), PlayerReply::Answered);
}

// --- title cleaning ------------------------------------------------------

TEST_F(WinampModuleTest, TitleIsCleanedOfEntryNumberPlayerNameAndPauseMark)
{
    // The text up to the first dot is cut without a check that it is a number. So "3. Dr. Who -
    // Theme" keeps "Dr.", but "Dr. Who - Theme" without an entry number loses it. A title without
    // a dot, such as "mpv - Winamp", loses only its ending.
    const std::pair<QString, QString> table[] = {
        {QStringLiteral("12. Artist - Song - Winamp"), QStringLiteral("Artist - Song")},
        {QStringLiteral("12. Artist - Song - Winamp [Paused]"), QStringLiteral("Artist - Song")},
        {QStringLiteral("12. Artist - Song - Winamp [PAUSED]"), QStringLiteral("Artist - Song")},
        {QStringLiteral("Artist - Song - Winamp"), QStringLiteral("Artist - Song")},
        // Only the first dot ends the entry number.
        {QStringLiteral("3. Dr. Who - Theme - Winamp"), QStringLiteral("Dr. Who - Theme")},
        {QStringLiteral("Dr. Who - Theme - Winamp"), QStringLiteral("Who - Theme")},
        {QStringLiteral("  7.   Spaced  - Winamp"), QStringLiteral("Spaced")},
        {QStringLiteral("- Winamp"), QString()},
        {QStringLiteral("mpv - Winamp"), QStringLiteral("mpv")},
    };
    runningPlayer();
    for (const auto &[raw, clean] : table) {
        player.title = raw;
        EXPECT_EQ(module.QueryWinamp(13), WinampValue(clean)) << qPrintable(raw);
        // The raw title is kept exactly as the player gave it, blanks and pause mark included,
        // because the next query compares against it to decide whether the cached clean title
        // still holds.
        EXPECT_EQ(module.LastRawTitle, raw);
        EXPECT_EQ(module.LastCleanTitle, clean);
    }
    EXPECT_TRUE(status.text().isEmpty());
}

TEST_F(WinampModuleTest, UnchangedTitleIsAnsweredFromTheCache)
{
    runningPlayer();
    player.title = QStringLiteral("1. A - B - Winamp");
    module.LastRawTitle = player.title;
    // Cleaning this raw title would give "A - B", so a different text is planted: getting it back
    // proves that the title was not cleaned again.
    module.LastCleanTitle = QStringLiteral("kept from before");
    EXPECT_EQ(module.QueryWinamp(13), WinampValue(QStringLiteral("kept from before")));
    player.title = QStringLiteral("2. C - D - Winamp");
    EXPECT_EQ(module.QueryWinamp(13), WinampValue(QStringLiteral("C - D")));
}

TEST_F(WinampModuleTest, TitleTooShortToCutIsReportedAndAnswersEmpty)
{
    runningPlayer();
    // "Winamp" alone is too short to cut, whereas "- Winamp" in the table above still cuts to an
    // empty title without a report.
    for (const QString &raw : {QStringLiteral("Winamp"), QStringLiteral("[paused]")}) {
        status.setText(QString());
        player.title = raw;
        EXPECT_TRUE(module.QueryWinamp(13).isEmpty()) << qPrintable(raw);
        EXPECT_EQ(status.text(),
                  QStringLiteral("WinampModule Error: Invalid procedure call or argument and number 5"));
        // The raw title is stored even though cutting it failed.
        EXPECT_EQ(module.LastRawTitle, raw);
    }
}

// --- volume, seek, append, commands ----------------------------------

TEST_F(WinampModuleTest, VolumeIsSentAsItIs)
{
    runningPlayer();
    // 200 arrives as wParam 200, neither scaled nor clamped, and the player's answer 1 is
    // returned.
    EXPECT_EQ(module.SetWinampVolume(200), 1);
    EXPECT_EQ(player.volume, 200);
    const Call c = player.calls.back();
    EXPECT_EQ(c.message, kMsgUser);
    EXPECT_EQ(c.wParam, 200);
    EXPECT_EQ(c.lParam, 122);
}

TEST_F(WinampModuleTest, JumpToTimeSendsMillisecondsOrThrowsOverflow)
{
    runningPlayer();
    struct Row {
        int32_t seconds;
        int32_t milliseconds;
        bool fits;
        int32_t wParam;
    };
    // The time is seconds * 1000 + milliseconds, and both steps must fit in 32 bits. 2147483 *
    // 1000 + 647 is exactly INT32_MAX, and one millisecond more throws. 2147484 * 1000 is already
    // too large, although adding -1000 would bring the sum back into range.
    const Row table[] = {
        {75, 250, true, 75250},
        {0, 0, true, 0},
        {-3, 0, true, -3000}, // left of the slider; the layer seeks to the start
        {2147483, 647, true, INT32_MAX},
        {2147483, 648, false, 0},
        {2147484, -1000, false, 0}, // the product alone overflows
        {-2147483, -648, true, INT32_MIN},
        {-2147483, -649, false, 0},
        {INT32_MAX, INT32_MAX, false, 0},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(std::to_string(row.seconds) + " s " + std::to_string(row.milliseconds) + " ms");
        player.calls.clear();
        if (row.fits) {
            module.JumpToTime(row.seconds, row.milliseconds);
            ASSERT_EQ(player.calls.size(), 1u);
            EXPECT_EQ(player.calls[0].wParam, row.wParam);
            EXPECT_EQ(player.calls[0].lParam, 106);
        } else {
            EXPECT_THROW(module.JumpToTime(row.seconds, row.milliseconds), WinampOverflow);
            // The overflow is detected before anything is sent, so a failed jump leaves the player
            // where it was.
            EXPECT_TRUE(player.calls.empty());
        }
    }
}

TEST_F(WinampModuleTest, AppendedFileLosesOneTrailingSeparatorOfItsStyle)
{
    runningPlayer();
    struct Row {
        PathStyle style;
        QString given;
        QString sent;
    };
    // The path style decides which character counts as a separator: a backslash stays at the end
    // of a Posix path and a slash at the end of a Windows path. Only one is removed, so "a.mp3//"
    // still ends in a slash.
    const Row table[] = {
        {PathStyle::Posix, QStringLiteral("/music/a.mp3"), QStringLiteral("/music/a.mp3")},
        {PathStyle::Posix, QStringLiteral("/music/a.mp3/"), QStringLiteral("/music/a.mp3")},
        {PathStyle::Posix, QStringLiteral("/music/a.mp3//"), QStringLiteral("/music/a.mp3/")},
        {PathStyle::Posix, QStringLiteral("/music/a\\"), QStringLiteral("/music/a\\")},
        {PathStyle::Windows, QStringLiteral("C:\\Music\\a.mp3\\"), QStringLiteral("C:\\Music\\a.mp3")},
        {PathStyle::Windows, QStringLiteral("C:\\Music\\a.mp3/"), QStringLiteral("C:\\Music\\a.mp3/")},
        {PathStyle::Posix, QStringLiteral("/music/Größe.mp3"), QStringLiteral("/music/Größe.mp3")},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.given.toStdString());
        player.calls.clear();
        module.setPathStyle(row.style);
        module.AddFileToWinamp(row.given);
        ASSERT_EQ(player.calls.size(), 1u);
        const Call &c = player.calls[0];
        EXPECT_EQ(c.kind, Call::CopyData);
        EXPECT_EQ(c.message, kMsgCopyData);
        EXPECT_EQ(c.dwData, kCopyDataAppendFile);
        EXPECT_EQ(c.text, row.sent);
        // The length in the system's 8-bit encoding and the NUL.
        EXPECT_EQ(c.cbData, static_cast<uint32_t>(row.sent.toUtf8().size() + 1));
    }
    // One entry for each row of the table; clearing the calls does not clear the playlist.
    EXPECT_EQ(player.playlist.size(), 7);

    // A name read from a Latin-1 playlist goes out as its own bytes.
    player.calls.clear();
    module.setPathStyle(PathStyle::Posix);
    module.AddFileToWinamp(platform::decodeCodePage("/m/Caf\xe9.mp3"));
    ASSERT_EQ(player.calls.size(), 1u);
    // Encoded as UTF-8 the é would take two bytes and the count would be 13, so 12 shows that the
    // single byte 0xE9 was kept.
    EXPECT_EQ(player.calls[0].cbData, 12u); // 11 bytes and the NUL
}

TEST_F(WinampModuleTest, CommandsArePostedWithLParamZero)
{
    runningPlayer();
    // 40001 has to come last because it closes the player.
    for (int32_t id : {40045, 40046, 40047, 40158, 40001}) {
        player.calls.clear();
        module.SendWinampCommand(id);
        ASSERT_EQ(player.calls.size(), 1u);
        EXPECT_EQ(player.calls[0].kind, Call::Post);
        EXPECT_EQ(player.calls[0].message, kMsgCommand);
        EXPECT_EQ(player.calls[0].wParam, id);
        EXPECT_EQ(player.calls[0].lParam, 0);
    }
    EXPECT_FALSE(player.running) << "40001 closes the player";
}

// --- StartWinamp ---------------------------------------------------------

TEST_F(WinampModuleTest, RunningPlayerIsFoundWithoutStartingOrWaiting)
{
    // Sets only running and not WinampWindow, unlike runningPlayer(), so StartWinamp() has to find
    // the handle itself.
    player.running = true;
    module.StartWinamp(playerFile());
    EXPECT_EQ(module.WinampWindow, player.handle);
    EXPECT_TRUE(player.started.isEmpty());
    EXPECT_EQ(player.callsOf(Call::Find).size(), 1u);
    EXPECT_EQ(player.callsOf(Call::Find)[0].text, QStringLiteral("Winamp v1.x"));
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WinampModuleTest, EmptyPathStartsNothingAndSaysNothing)
{
    module.StartWinamp(QString());
    EXPECT_EQ(module.WinampWindow, 0u);
    EXPECT_TRUE(player.started.isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(status.text().isEmpty());
}

TEST_F(WinampModuleTest, PathWithoutFileIsReportedAndARunningPlayerIsUsedAllTheSame)
{
    struct Row {
        const char *what;
        QString path;
        bool running;
    };
    const Row table[] = {
        {"missing, player running", dir.file(QStringLiteral("missing")), true},
        {"missing, no player", dir.file(QStringLiteral("missing")), false},
        {"a directory", dir.path(), false},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        dialogs.messages.clear();
        player.running = row.running;
        module.StartWinamp(row.path);
        // The first row leaves a valid handle in WinampWindow, so the second also shows that a
        // search without success resets it to 0.
        EXPECT_EQ(module.WinampWindow, row.running ? player.handle : 0u);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  QStringLiteral("The winamp path provided is incorrect.  Please specify a correct path"));
        EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(dialogs.messages[0].title, "KivaMP3Player");
        EXPECT_TRUE(player.started.isEmpty());
        // A wrong path is reported but does not end the program, unlike a started player that
        // never appears.
        EXPECT_EQ(ends, 0);
    }
}

TEST_F(WinampModuleTest, StartedPlayerIsWaitedForWhileEventsRun)
{
    const QString path = playerFile();
    player.findsUntilRunning = 4; // the first search before the start does not count
    // A monitor tick that runs inside the wait sees no player yet.
    std::vector<PlayerHandle> seenByTimer;
    // The timer can fire only while StartWinamp() processes events, so its single entry in
    // seenByTimer proves that the wait lets them run. The query inside it checks that the module
    // can be called again during the wait.
    QTimer::singleShot(0, [&] {
        seenByTimer.push_back(module.WinampWindow);
        module.QueryWinamp(2);
    });
    module.StartWinamp(path);
    EXPECT_EQ(player.started, QStringList{path});
    EXPECT_EQ(module.WinampWindow, player.handle);
    EXPECT_EQ(player.callsOf(Call::Find).size(), 5u);
    // Waiting follows a search that failed: the first three polls after the start wait, the fourth
    // finds the player and returns. With the search before the start that makes five Find calls.
    EXPECT_EQ(waits, 3);
    ASSERT_EQ(seenByTimer.size(), 1u);
    EXPECT_EQ(seenByTimer[0], 0u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(ends, 0);
}

TEST_F(WinampModuleTest, PlayerThatNeverAppearsEndsTheProgramAfter60000Polls)
{
    // With 0 the fake never shows its window, so the polling runs to its limit.
    player.findsUntilRunning = 0;
    module.StartWinamp(playerFile());
    EXPECT_EQ(player.callsOf(Call::Find).size(), 1u + 60000u);
    EXPECT_EQ(waits, 60000);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("Winamp failed to open in the time given.  Please contact the program "
                             "creator for more information"));
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(module.WinampWindow, 0u);
}

TEST_F(WinampModuleTest, StartedProgramThatEndsIsNotWaitedFor)
{
    player.startedProgramExits = true;
    module.StartWinamp(playerFile());
    // One search before the start and one after it. The exit of the program is noticed before the
    // first wait, so the outcome is the same as after 60000 polls but comes at once.
    EXPECT_EQ(player.callsOf(Call::Find).size(), 2u);
    EXPECT_EQ(waits, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("Winamp failed to open in the time given.  Please contact the program "
                             "creator for more information"));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(module.WinampWindow, 0u);
}

TEST_F(WinampModuleTest, ProgramThatCannotStartIsReportedInTheStatusLine)
{
    player.startFails = true;
    // The number has no meaning for the test; it only has to reappear at the end of the status
    // text.
    player.startFailureNumber = 13;
    module.StartWinamp(playerFile());
    EXPECT_EQ(status.text(), QStringLiteral("WinampModule Error: Program cannot be started and number 13"));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(module.WinampWindow, 0u);
    EXPECT_EQ(waits, 0);
}

TEST(WinampValueTest, ConvertsLikeTheCallersNeed)
{
    EXPECT_EQ(WinampValue().toInt32(), 0);
    EXPECT_EQ(WinampValue().toString(), QString());
    EXPECT_EQ(WinampValue(-1).toString(), QStringLiteral("-1"));
    // Text is converted to a number with surrounding blanks ignored, and text that is no number
    // gives 0 instead of an error.
    EXPECT_EQ(WinampValue(QStringLiteral(" 42 ")).toInt32(), 42);
    EXPECT_EQ(WinampValue(QStringLiteral("Artist - Song")).toInt32(), 0);
    // No value, the number 0 and an empty text are three different values, although all three
    // convert to 0.
    EXPECT_NE(WinampValue(0), WinampValue());
    EXPECT_NE(WinampValue(QString()), WinampValue());
}

} // namespace

namespace {

// Which appended files are marked as having no ReplayGain tags: only when
// songs without them are to be levelled and tags are in use at all.
TEST_F(WinampModuleTest, AppendedFilesAreMarkedUntaggedOnlyWhenThatDecidesTheirLevelling)
{
    runningPlayer();
    QStringList asked;
    // Stands in for reading a file's tags: it returns true for a tagged file and notes the path,
    // so the test can tell a skipped check from one that found tags.
    module.setReplayGainCheck([&](const QString &path) {
        asked << path;
        return path.contains(QLatin1String("getaggt"));
    });
    struct Case {
        Loudness loudness;
        const char *file;
        bool untagged;
        bool checked; // the file's tags were looked at
    };
    const Case cases[] = {
        {{LoudnessMode::Off, false}, "/m/ohne.mp3", false, false},
        {{LoudnessMode::Track, false}, "/m/ohne.mp3", false, false},
        {{LoudnessMode::Off, true}, "/m/ohne.mp3", false, false}, // the player levels every song then
        {{LoudnessMode::Track, true}, "/m/ohne.mp3", true, true},
        {{LoudnessMode::Album, true}, "/m/getaggt.mp3", false, true},
    };
    for (const Case &c : cases) {
        asked.clear();
        // Has to come before the append, since the loudness in force at that moment decides
        // whether the tags are looked at and how the entry is marked.
        module.SetLoudness(c.loudness);
        EXPECT_EQ(player.loudness, c.loudness);
        module.AddFileToWinamp(QString::fromLatin1(c.file));
        const std::vector<Call> appended = player.callsOf(Call::CopyData);
        // Must stop the test here, because back() on an empty vector is undefined. The calls are
        // not cleared between cases, so the last CopyData call is the one of this case.
        ASSERT_FALSE(appended.empty());
        EXPECT_EQ(appended.back().untagged, c.untagged) << c.file << int(c.loudness.mode);
        EXPECT_EQ(!asked.isEmpty(), c.checked) << c.file << int(c.loudness.mode);
        EXPECT_EQ(module.LastAddedEntry(), player.entries.last());
    }
}

} // namespace
