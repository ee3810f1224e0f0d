// WinampModule driving a real mpv (silent, on a socket of the test's own).

#include "PlayerTestKit.h"
#include "TempDir.h"
#include "platform/MpvPlayerWindow.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "playback/WinampModule.h"
#include "platform/TextLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace kiva;
using namespace kiva::platform;

namespace {

// Nothing here skips a test when the program is missing, so a machine without mpv at this path
// fails the tests that start it.
const QString kMpv = QStringLiteral("/usr/bin/mpv");

// A request timeout no busy machine stretches a few quick calls to: calls
// that must not wait are held to half of it.
constexpr int kPatientMs = 30000;

// Runs the module against a real player process in a directory of its own. The order of the
// members matters: options needs the directory, bridge needs the options, and module refers to
// bridge, dialogs and status.
class RealWinamp : public ::testing::Test {
protected:
    test::TempDir dir;
    MpvPlayerOptions options = test::testPlayerOptions(dir.path());
    MpvPlayerWindow bridge{options};
    ScriptedDialogs dialogs;
    TextLine status;
    WinampModule module{bridge, dialogs, status};
    test::StartedProcesses processes;
    int ends = 0;

    // Replaces the end of the program by a counter, so a failed start can be observed while the
    // test runs on.
    void SetUp() override { module.setEndProgram([this] { ++ends; }); }

    // Also registers the new process with the kit. It reports no failure itself, so the callers
    // check WinampWindow, which stays 0 when no player was reached.
    void start()
    {
        module.StartWinamp(kMpv);
        processes.add(bridge.lastStartedPid());
    }
    // Codes used below: 2 is the play state (0 stopped, 1 playing, 3 paused), 3 the length in
    // seconds, 4 the position in ms, 8 the number of entries, 10 the sample rate in kHz and 11 the
    // bitrate in kbps. Without a player they read 0, so a 0 alone does not tell stopped from gone.
    int query(uint8_t code) { return module.QueryWinamp(code).toInt32(); }
    QString song(const QString &name, double seconds)
    {
        return dir.write(name, test::silentMp3(seconds));
    }
};

TEST_F(RealWinamp, StartsThePlayerOnceAndFindsTheRunningOneAfterwards)
{
    start();
    ASSERT_NE(module.WinampWindow, 0u);
    const qint64 pid = bridge.lastStartedPid();
    // For this bridge the window handle is the process id of the player.
    EXPECT_EQ(static_cast<qint64>(module.WinampWindow), pid);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(status.text().isEmpty());

    // A second jukebox (or a restarted one) finds this player and starts none.
    MpvPlayerWindow secondBridge(options);
    WinampModule second(secondBridge, dialogs, status);
    second.StartWinamp(kMpv);
    EXPECT_EQ(second.WinampWindow, module.WinampWindow);
    // A bridge that started no process reports 0.
    EXPECT_EQ(secondBridge.lastStartedPid(), 0);
    EXPECT_FALSE(test::processGone(pid));
}

TEST_F(RealWinamp, PlaysPausesSeeksAndStopsTheLastAppendedSong)
{
    start();
    ASSERT_NE(module.WinampWindow, 0u);
    module.AddFileToWinamp(song(QStringLiteral("short.mp3"), 3));
    const QString longSong = song(QStringLiteral("long.mp3"), 100);
    module.AddFileToWinamp(longSong);
    module.SendWinampCommand(40158);
    module.SendWinampCommand(40045);

    test::RawPlayerClient raw(options.socketPath);
    ASSERT_TRUE(raw.connected());
    ASSERT_TRUE(test::waitUntil([&] { return query(2) == 1 && query(4) > 0; }, 5000));
    EXPECT_EQ(raw.get(QStringLiteral("path")).toString(), longSong);
    EXPECT_EQ(query(3), 100);
    // mpv knows the bitrate only after the first fraction of a second.
    EXPECT_TRUE(test::waitUntil([&] { return query(11) == 128; }, 3000)) << query(11);
    EXPECT_EQ(query(10), 44);
    EXPECT_EQ(module.QueryWinamp(13).toString(), QStringLiteral("long.mp3"));
    const int before = query(4);
    EXPECT_TRUE(test::waitUntil([&] { return query(4) >= before + 200; }, 3000));

    module.SendWinampCommand(40046);
    EXPECT_EQ(query(2), 3);
    // The position reported may catch up with the output a moment after the
    // pause: it has settled once two readings 100 ms apart agree. A player
    // that plays on never settles.
    int paused = query(4);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            QThread::msleep(100);
            const int now = query(4);
            const bool still = std::abs(now - paused) <= 5;
            paused = now;
            return still;
        },
        10000))
        << "position moves while paused";
    // From then on it stays where it is: half a second of play would move it
    // by a hundred times the tolerance.
    QElapsedTimer stillFor;
    stillFor.start();
    int moved = 0;
    while (stillFor.elapsed() < 500) {
        moved = std::max(moved, std::abs(query(4) - paused));
        QThread::msleep(50);
    }
    EXPECT_LE(moved, 5) << "position moves while paused";
    module.SendWinampCommand(40046);
    EXPECT_EQ(query(2), 1);

    EXPECT_EQ(module.JumpToTime(75, 250), 1);
    // The player answers the seek before it has moved there.
    double at = 0;
    EXPECT_TRUE(test::waitUntil([&] { return (at = raw.get(QStringLiteral("time-pos")).toDouble()) >= 75.2; }, 3000))
        << at;
    EXPECT_LT(at, 76.0);
    EXPECT_GE(query(4), 75250);

    module.SendWinampCommand(40047);
    // Posted: the player stops a moment later.
    EXPECT_TRUE(test::waitUntil([&] { return query(2) == 0 && query(4) == -1; }, 3000));
    EXPECT_EQ(query(8), 2) << "stop keeps the playlist";

    // Play after stop starts the same entry again. The player reads as
    // playing while it is still opening the file, before it names it.
    module.SendWinampCommand(40045);
    QString path;
    EXPECT_TRUE(test::waitUntil(
        [&] { return query(2) == 1 && (path = raw.get(QStringLiteral("path")).toString()) == longSong; }, 10000))
        << "plays \"" << path.toStdString() << "\"";
    EXPECT_TRUE(status.text().isEmpty());
}

TEST_F(RealWinamp, VolumeIsScaledToThePlayersPercent)
{
    start();
    ASSERT_NE(module.WinampWindow, 0u);
    test::RawPlayerClient raw(options.socketPath);
    // Maps 0 to 255 onto whole percent: 128 * 100 / 255 is 50.2, set as 50, and 1 gives 0.4, set
    // as 0.
    const std::pair<uint8_t, double> table[] = {{200, 78}, {255, 100}, {0, 0}, {1, 0}, {128, 50}};
    for (const auto &[volume, percent] : table) {
        EXPECT_EQ(module.SetWinampVolume(volume), 1);
        // Converted to int for the message, since a uint8_t would be printed as a character.
        EXPECT_EQ(raw.get(QStringLiteral("volume")).toDouble(), percent) << int(volume);
    }
}

TEST_F(RealWinamp, SongThatEndsReadsAsStopped)
{
    start();
    ASSERT_NE(module.WinampWindow, 0u);
    module.AddFileToWinamp(song(QStringLiteral("tiny.mp3"), 1));
    module.SendWinampCommand(40158);
    module.SendWinampCommand(40045);
    ASSERT_TRUE(test::waitUntil([&] { return query(2) == 1; }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return query(2) == 0; }, 5000));
    // The player stays on the finished song instead of going idle.
    EXPECT_GT(query(4), 900);
    EXPECT_EQ(query(8), 1);
    // Pause does nothing to a finished song.
    module.SendWinampCommand(40046);
    // A toggle that still took effect would read 3 here, and the monitor would then wait on a
    // paused song instead of going on.
    EXPECT_EQ(query(2), 0);
}

TEST_F(RealWinamp, CloseEndsThePlayerAndLeavesNoSocket)
{
    start();
    ASSERT_NE(module.WinampWindow, 0u);
    const qint64 pid = bridge.lastStartedPid();
    module.SendWinampCommand(40001);
    // The command is posted and returns before the player has ended, so the process has to be
    // waited for.
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(pid); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(options.socketPath));
    // Once the player is gone the position reads 0, not the -1 of a stopped player.
    for (uint8_t code : {2, 3, 4, 10, 11})
        EXPECT_EQ(query(code), 0) << int(code);
}

TEST_F(RealWinamp, PlayerKilledFromOutsideAnswersZeroAndAStartAfterwardsStartsANewOne)
{
    start();
    ASSERT_NE(module.WinampWindow, 0u);
    const PlayerHandle old = module.WinampWindow;
    module.AddFileToWinamp(song(QStringLiteral("a.mp3"), 30));
    module.SendWinampCommand(40045);
    ASSERT_TRUE(test::waitUntil([&] { return query(2) == 1; }, 5000));

    // A second jukebox on the same player, with a timeout no busy machine
    // reaches: the calls to the killed player must not cost even one.
    const MpvPlayerOptions patientOptions = test::testPlayerOptions(dir.path(), kPatientMs);
    MpvPlayerWindow patientBridge(patientOptions);
    WinampModule patient(patientBridge, dialogs, status);
    patient.StartWinamp(kMpv);
    ASSERT_EQ(patient.WinampWindow, old);

    ASSERT_TRUE(processes.kill(bridge.lastStartedPid()));
    for (WinampModule *m : {&patient, &module}) {
        SCOPED_TRACE(m == &patient ? "second jukebox" : "the jukebox that started it");
        const auto t0 = std::chrono::steady_clock::now();
        for (uint8_t code : {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12})
            EXPECT_EQ(m->QueryWinamp(code).toInt32(), 0) << int(code);
        EXPECT_EQ(m->lastReply(), PlayerReply::NoPlayer);
        m->SendWinampCommand(40045);
        EXPECT_EQ(m->SetWinampVolume(100), 0);
        EXPECT_EQ(m->JumpToTime(5, 0), 0);
        EXPECT_EQ(m->lastReply(), PlayerReply::NoPlayer);
        // Looking for a player (with no path to start one) finds none.
        m->StartWinamp(QString());
        EXPECT_EQ(m->WinampWindow, 0u);
        if (m == &patient) {
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(patientOptions.requestTimeoutMs / 2))
                << "a call waited for the killed player";
        }
    }

    // The killed player's socket file is still there; a new start is not fooled by it.
    ASSERT_TRUE(QFileInfo::exists(options.socketPath));
    start();
    EXPECT_NE(module.WinampWindow, 0u);
    EXPECT_NE(module.WinampWindow, old);
    EXPECT_EQ(query(2), 0);
}

TEST_F(RealWinamp, BadPlayerPathsShowTheMessageAndStartNothing)
{
    // A path that does not exist and one that exists but is a directory are turned down alike,
    // before a process is started.
    for (const QString &path : {dir.file(QStringLiteral("no-such-player")), dir.path()}) {
        dialogs.messages.clear();
        module.StartWinamp(path);
        ASSERT_EQ(dialogs.messages.size(), 1u) << qPrintable(path);
        EXPECT_EQ(dialogs.messages[0].text,
                  QStringLiteral("The winamp path provided is incorrect.  Please specify a correct path"));
        EXPECT_EQ(module.WinampWindow, 0u);
        EXPECT_EQ(bridge.lastStartedPid(), 0);
        // A wrong path can be corrected, so the program goes on, in contrast to a player that
        // starts but never answers.
        EXPECT_EQ(ends, 0);
    }
}

// A program that runs on without a socket is waited for to the last poll;
// one that has ended (a path that names no player) is not waited for.
TEST_F(RealWinamp, ProgramThatOpensNoSocketTimesOutUnlessItHasEnded)
{
    struct Case {
        const char *script;
        bool waitsEveryPoll;
    };
    for (const Case c : {Case{"#!/bin/sh\nexec /bin/sleep 60\n", true}, Case{"#!/bin/sh\nexit 0\n", false}}) {
        SCOPED_TRACE(c.script);
        dialogs.messages.clear();
        ends = 0;
        const QString program = dir.write(QStringLiteral("fake-player"), c.script);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        int polls = 0;
        // A whole wait of real length would take a minute. A program that
        // ends is waited for until it has, on the first poll: the polls
        // after that are the ones its end did not stop.
        module.setPollWait([&] {
            ++polls;
            if (!c.waitsEveryPoll) {
                const qint64 pid = bridge.lastStartedPid();
                EXPECT_TRUE(test::waitUntil([pid] { return test::processGone(pid); }, 30000));
            }
        });
        module.StartWinamp(program);
        processes.add(bridge.lastStartedPid());
        EXPECT_NE(bridge.lastStartedPid(), 0);
        if (c.waitsEveryPoll)
            EXPECT_EQ(polls, WinampModule::kStartPolls);
        else
            EXPECT_LE(polls, 1) << "the ended program was waited for";
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  QStringLiteral("Winamp failed to open in the time given.  Please contact the program "
                                 "creator for more information"));
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(module.WinampWindow, 0u);
    }
}

// The file exists, so the path check lets it through and the failure comes from the system when
// the program is started. That is why it appears in the status line and not in a dialog.
TEST_F(RealWinamp, FileThatIsNoProgramIsReportedInTheStatusLine)
{
    const QString plain = dir.write(QStringLiteral("player.txt"), "not a program");
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
    module.StartWinamp(plain);
    EXPECT_TRUE(status.text().startsWith(QStringLiteral("WinampModule Error: "))) << qPrintable(status.text());
    // On Linux, error 13 is EACCES, permission denied: the file has no execute right.
    EXPECT_TRUE(status.text().endsWith(QStringLiteral(" and number 13"))) << qPrintable(status.text());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(module.WinampWindow, 0u);
}

} // namespace
