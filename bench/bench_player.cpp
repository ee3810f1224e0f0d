// The cost of talking to the real player: one query through WinampModule and
// the player layer against a bare IPC round trip, one monitor tick, the
// longest monitor round while the player stops answering, and the start of
// the player against mpv's own process start.

#include "BareMpvClient.h"
#include "BenchSupport.h"
#include "SilentDialogs.h"
#include "platform/MpvPlayerWindow.h"
#include "platform/Dialogs.h"
#include "playback/WinampModule.h"
#include "platform/TextLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kiva;
using kiva::bench::Clock;

namespace {

// Starts and stops several players in turn to time start-up, then keeps one playing a silent song
// and times queries through the module against a bare client on the same socket. Last it freezes
// that player with SIGSTOP to find the longest round without answers, wakes it and counts the
// answers still unknown. The figures are gathered first and printed together at the end. The
// players share one socket path in a temporary directory, so the code waits for one to be gone
// before it starts the next.
const QString kMpv = QStringLiteral("/usr/bin/mpv");


// Both values are in seconds and are scaled only when printed.
struct Stats {
    double median;
    double p99;
};

// Times each call on its own, so that single slow calls show up in p99 instead of vanishing in an
// average. At least one run is needed, since the results are picked from the sorted times by
// index.
template <typename F>
Stats measure(int runs, F &&f)
{
    std::vector<double> t;
    t.reserve(static_cast<size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        t.push_back(bench::secondsSince(t0));
    }
    std::sort(t.begin(), t.end());
    // With 3000 runs the median is element 1500 and p99 is element 2970 of the sorted times.
    return {t[t.size() / 2], t[std::min(t.size() - 1, t.size() * 99 / 100)]};
}

// Signal 0 delivers nothing and only tests whether the process exists. It still succeeds for a
// zombie, a process that has ended but has not been reaped, so the state in /proc is looked at as
// well.
bool gone(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process can vanish between the signal test and this open, which also means it is gone.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or brackets, hence the
    // search for the last one. In "1234 (mpv) S 1" the bracket is at 9 and the state letter at 11.
    // An empty read gives an empty string and counts as not gone.
    return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

// Every thread of the process has stopped on the signal: a request sent
// before that may still be answered.
bool allStopped(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray s = stat.readAll();
        if (s.mid(s.lastIndexOf(')') + 2, 1) != "T")
            return false;
    }
    return !ids.isEmpty();
}

// Polls every 10 ms for about five seconds, then kills the process, so that a hanging player
// cannot block the benchmark. It does not wait again after the kill.
void waitGone(qint64 pid)
{
    for (int i = 0; i < 500 && !gone(pid); ++i)
        QThread::msleep(10);
    if (!gone(pid))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// The null audio output keeps the runs silent, and --no-config keeps the user's own mpv settings
// out of the figures. The same directory gives the same socket path each time, which is how the
// bare client finds the module's player.
platform::MpvPlayerOptions optionsIn(const QTemporaryDir &dir)
{
    platform::MpvPlayerOptions o;
    o.socketPath = dir.filePath(QStringLiteral("player.sock"));
    o.extraArguments = {QStringLiteral("--ao=null"), QStringLiteral("--no-config")};
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    bench::SilentDialogs dialogs;
    TextLine status;

    std::printf("bench_player: the real player (mpv) over its IPC socket\n");

    // Start-up: mpv's own process start, then StartWinamp up to a usable player.
    const int starts = 5;
    const double version = bench::medianSeconds(starts, [] {
        QProcess p;
        p.start(kMpv, {QStringLiteral("--version")});
        p.waitForFinished(10000);
    });
    std::vector<double> startTimes;
    // What the figures stand for: every start gave a player that answers,
    // every timed query got the player's answer.
    QStringList problems;
    for (int i = 0; i < starts; ++i) {
        platform::MpvPlayerWindow bridge(optionsIn(dir));
        WinampModule module(bridge, dialogs, status);
        const auto t0 = Clock::now();
        module.StartWinamp(kMpv);
        startTimes.push_back(bench::secondsSince(t0));
        module.QueryWinamp(2);
        if (module.WinampWindow == 0 || bridge.lastStartedPid() == 0
            || module.lastReply() != platform::PlayerReply::Answered)
            problems << QStringLiteral("start %1 gave no player that answers").arg(i + 1);
        module.SendWinampCommand(40001);
        waitGone(bridge.lastStartedPid());
    }
    std::sort(startTimes.begin(), startTimes.end());
    const double start = startTimes[startTimes.size() / 2];

    // One player for the round trips, playing a long silent song.
    platform::MpvPlayerWindow bridge(optionsIn(dir));
    WinampModule module(bridge, dialogs, status);
    module.StartWinamp(kMpv);
    if (module.WinampWindow == 0)
        qFatal("bench: the player did not start");
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF), frame[1] = char(0xFB), frame[2] = char(0x90), frame[3] = char(0x64);
    QFile song(dir.filePath(QStringLiteral("long.mp3")));
    song.open(QIODevice::WriteOnly);
    song.write(frame.repeated(20000)); // about nine minutes
    song.close();
    module.AddFileToWinamp(song.fileName());
    module.SendWinampCommand(40158);
    module.SendWinampCommand(40045);
    for (int i = 0; i < 500 && module.QueryWinamp(11).toInt32() == 0; ++i)
        QThread::msleep(10);

    bench::BareClient bare(optionsIn(dir).socketPath);
    const int runs = 3000;
    for (int i = 0; i < 200; ++i) { // warm both paths
        bare.getTimePos();
        module.QueryWinamp(4);
    }
    int unanswered = 0;  // queries without the player's answer
    int noPosition = 0;  // position queries that did not find the song playing
    int notPlaying = 0;  // play state queries that did not read "playing"
    const auto answered = [&] { unanswered += module.lastReply() != platform::PlayerReply::Answered; };
    const Stats rawTrip = measure(runs, [&] { bare.getTimePos(); });
    const Stats query = measure(runs, [&] {
        noPosition += module.QueryWinamp(4).toInt32() <= 0;
        answered();
    });
    const Stats state = measure(runs, [&] {
        notPlaying += module.QueryWinamp(2).toInt32() != 1;
        answered();
    });
    // The requests of one monitor tick: state, position, bitrate, sample
    // rate, length, and length and position again in the display steps.
    const Stats tick = measure(runs / 3, [&] {
        for (uint8_t code : {2, 4, 11, 10, 3, 3, 4}) {
            module.QueryWinamp(code);
            answered();
        }
    });
    if (unanswered > 0)
        problems << QStringLiteral("%1 timed queries got no answer").arg(unanswered);
    if (noPosition > 0)
        problems << QStringLiteral("%1 position queries read no position").arg(noPosition);
    if (notPlaying > 0)
        problems << QStringLiteral("%1 play state queries did not read playing").arg(notPlaying);

    // The same round while the player stops answering (stopped by a
    // signal, its connection open) and after it goes on: the longest round
    // is what the window would freeze for.
    const uint8_t roundCodes[] = {2, 4, 11, 10, 3, 3, 4};
    const auto round = [&](int &unknown) {
        const auto t0 = Clock::now();
        for (uint8_t code : roundCodes) {
            module.QueryWinamp(code);
            unknown += module.lastReply() == platform::PlayerReply::Unknown;
        }
        return bench::secondsSince(t0);
    };
    const qint64 pid = bridge.lastStartedPid();
    int unknownAnswering = 0, unknownStopped = 0, unknownAfter = 0;
    double longestAnswering = 0, longestStopped = 0;
    for (int i = 0; i < 200; ++i)
        longestAnswering = std::max(longestAnswering, round(unknownAnswering));
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    for (int i = 0; i < 500 && !allStopped(pid); ++i)
        QThread::msleep(2);
    if (!allStopped(pid))
        problems << QStringLiteral("the player did not stop on SIGSTOP");
    const int stoppedRounds = 8;
    for (int i = 0; i < stoppedRounds; ++i)
        longestStopped = std::max(longestStopped, round(unknownStopped));
    ::kill(static_cast<pid_t>(pid), SIGCONT);
    QThread::msleep(50);
    round(unknownAfter); // takes in the late answers
    unknownAfter = 0;
    round(unknownAfter);
    if (unknownAfter > 0)
        problems << QStringLiteral("the player that went on answering still reads as unknown");

    module.SendWinampCommand(40001);
    waitGone(pid);

    auto us = [](double s) { return s * 1e6; };
    std::printf("  %-44s median %8.1f us   p99 %8.1f us\n", "bare get_property round trip", us(rawTrip.median), us(rawTrip.p99));
    std::printf("  %-44s median %8.1f us   p99 %8.1f us   %.2fx bare\n", "QueryWinamp(4) position", us(query.median), us(query.p99), query.median / rawTrip.median);
    std::printf("  %-44s median %8.1f us   p99 %8.1f us   %.2fx bare\n", "QueryWinamp(2) play state", us(state.median), us(state.p99), state.median / rawTrip.median);
    std::printf("  %-44s median %8.1f us   p99 %8.1f us   %.2fx bare\n", "monitor tick (7 queries)", us(tick.median), us(tick.p99), tick.median / rawTrip.median);
    std::printf("  %-44s longest %7.1f ms   %d of %d answers unknown\n", "monitor round, player answering",
                longestAnswering * 1e3, unknownAnswering, 200 * 7);
    std::printf("  %-44s longest %7.1f ms   %d of %d answers unknown\n", "monitor round, player stopped answering",
                longestStopped * 1e3, unknownStopped, stoppedRounds * 7);
    std::printf("  %-44s %d of 7 answers unknown\n", "monitor round once it answers again", unknownAfter);
    std::printf("  %-44s median %8.1f ms\n", "mpv --version (process start)", version * 1e3);
    std::printf("  %-44s median %8.1f ms   %.2fx mpv --version\n", "StartWinamp to a usable player", start * 1e3, start / version);
    for (const QString &p : problems)
        std::printf("  work not done: %s\n", qPrintable(p));
    const bool worked = problems.isEmpty();
    bench::verdict("every start and every timed query reached a playing player", worked);
    bench::verdict("one query within 2x the bare round trip", worked && query.median <= 2 * rawTrip.median);
    bench::verdict("one tick within 10x the bare round trip", worked && tick.median <= 10 * rawTrip.median);
    bench::verdict("start-up within 1.5x of mpv's own process start", worked && start <= 1.5 * version);
    bench::verdict("longest round against a player that stops answering at most 0.3 s",
                   worked && longestStopped <= 0.3 && unknownStopped == stoppedRounds * 7);
    return 0;
}
