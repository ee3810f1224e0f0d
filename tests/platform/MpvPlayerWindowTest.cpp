// The player layer on a real mpv (silent, own socket per test) and on fake
// servers that misbehave.

#include "PlayerTestKit.h"
#include "TempDir.h"
#include "platform/MpvPlayerWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kiva;
using namespace kiva::platform;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

const QString kMpv = QStringLiteral("/usr/bin/mpv");

// Encodes the path as the file system does and adds the terminating zero byte explicitly, so that
// it counts in the length of the record.
CopyDataRecord appendRecord(const QString &path)
{
    CopyDataRecord record;
    record.dwData = kCopyDataAppendFile;
    record.bytes = QFile::encodeName(path) + QByteArray(1, '\0');
    return record;
}

// Measures on the steady clock, so a change of the system time cannot upset the limits on waiting.
// Fractions are cut off: 499.9 ms counts as 499.
qint64 msSince(steady_clock::time_point t0)
{
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - t0).count();
}

// A request timeout no busy machine stretches a few quick calls to: calls
// that must not wait at all are held to half of it, so that even a single
// timeout among them shows and a slow machine never does.
constexpr int kPatientMs = 30000;

// Requests as the fake player logged them, for comparing and for reading.
std::string joined(const QStringList &commands)
{
    return commands.join(QStringLiteral(" | ")).toStdString();
}

// Steps in when the code under test waits far past its deadline, so that
// the test ends and says so instead of hanging: runs `stepIn` unless
// finish() is called within the time.
class Rescue {
public:
    Rescue(int withinMs, std::function<void()> stepIn)
        : thread_([this, withinMs, stepIn = std::move(stepIn)] {
              const auto end = steady_clock::now() + milliseconds(withinMs);
              while (!done_ && steady_clock::now() < end)
                  std::this_thread::sleep_for(milliseconds(10));
              if (!done_) {
                  needed_ = true;
                  stepIn();
              }
          })
    {
    }
    ~Rescue() { finish(); }
    // True when it had to step in.
    bool finish()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return needed_;
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> needed_{false};
    std::thread thread_;
};

// The start-up probe: what the layer asks a player it connects to.
const QStringList kProbe{QStringLiteral("get_property pid"), QStringLiteral("get_property idle-active"),
                         QStringLiteral("get_property playlist-count")};
// A player that answered the probe is given the options the program plays
// with (keep-open, gapless-audio, replaygain), without waiting for them.
const QStringList kConnect = kProbe + QStringList(3, QStringLiteral("set_property"));

// Every request of the player's message interface, with the argument it takes.
const std::vector<std::pair<int32_t, int32_t>> kAllRequests{
    {0, 0},   {0, 101}, {0, 104}, {0, 105}, {1, 105}, {5000, 106}, {3, 120},
    {200, 122}, {0, 124}, {0, 125}, {0, 126}, {1, 126}, {3, 126},
};

// The order of the members matters: options needs the path of dir, and bridge needs options.
// Destruction runs backwards, so the started processes are dealt with first and the directory goes
// last.
class RealPlayer : public ::testing::Test {
protected:
    test::TempDir dir;
    MpvPlayerOptions options = test::testPlayerOptions(dir.path());
    MpvPlayerWindow bridge{options};
    test::StartedProcesses processes;

    // Polls for up to 15 seconds and returns 0 if no player turned up, so callers assert on the
    // handle before using it. The process is registered before the wait, so a player that starts
    // but never answers is on record too.
    PlayerHandle startPlayer()
    {
        bridge.startProgram(kMpv);
        processes.add(bridge.lastStartedPid());
        PlayerHandle h = 0;
        test::waitUntil([&] { return (h = bridge.findWindow(kPlayerWindowClass)) != 0; }, 15000);
        return h;
    }
    int32_t ask(PlayerHandle h, int32_t wParam, int32_t lParam)
    {
        return bridge.sendMessage(h, kMsgUser, wParam, lParam);
    }
    // The length matters to callers: a test that needs the song still running while it checks
    // something asks for 30 seconds instead of the default 2.
    QString song(const QString &name, double seconds = 2)
    {
        return dir.write(name, test::silentMp3(seconds));
    }
};

TEST_F(RealPlayer, WithoutPlayerNothingIsFoundAndEveryMessageIsLostAtOnce)
{
    const MpvPlayerOptions patient = test::testPlayerOptions(dir.path(), kPatientMs);
    MpvPlayerWindow lonely(patient);
    const auto t0 = steady_clock::now();
    EXPECT_EQ(lonely.findWindow(kPlayerWindowClass), 0u);
    for (PlayerHandle h : {0u, 4242u}) {
        for (const auto &[w, l] : kAllRequests)
            EXPECT_EQ(lonely.sendMessage(h, kMsgUser, w, l), 0) << "lParam " << l;
        EXPECT_EQ(lonely.sendCopyData(h, appendRecord(song(QStringLiteral("a.mp3")))), 0);
        EXPECT_FALSE(lonely.postMessage(h, kMsgCommand, 40045, 0));
        EXPECT_EQ(lonely.windowText(h), QString());
    }
    EXPECT_LT(msSince(t0), patient.requestTimeoutMs / 2) << "a call waited for a player that is not there";
}

TEST_F(RealPlayer, StartedPlayerIsFoundByItsProcessAndAgainByAnotherClient)
{
    const PlayerHandle h = startPlayer();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(static_cast<qint64>(h), bridge.lastStartedPid());
    EXPECT_EQ(bridge.findWindow(kPlayerWindowClass), h);

    // The second client has started nothing and shares just the socket path, so it has to learn
    // the handle from the player itself.
    MpvPlayerWindow other(options);
    EXPECT_EQ(other.findWindow(kPlayerWindowClass), h);
    // Idle: stopped, nothing plays, empty playlist.
    EXPECT_EQ(other.sendMessage(h, kMsgUser, 0, 104), 0);
    // An idle player gives -1 here, which sets this answer apart from the 0 of a lost message.
    EXPECT_EQ(other.sendMessage(h, kMsgUser, 0, 105), -1);
    EXPECT_EQ(other.sendMessage(h, kMsgUser, 0, 124), 0);
    // The expected number goes with the mpv version named in the failure text, so this line
    // depends on the installed player.
    EXPECT_EQ(other.sendMessage(h, kMsgUser, 0, 0), 3501) << "mpv 0.35.1";
    EXPECT_EQ(other.windowText(h), QStringLiteral("mpv - Winamp"));
    // Seeking while idle fails.
    EXPECT_EQ(other.sendMessage(h, kMsgUser, 1000, 106), 0);
}

TEST_F(RealPlayer, FileNamesReachThePlayerUnchangedAndCannotInjectCommands)
{
    const PlayerHandle h = startPlayer();
    ASSERT_NE(h, 0u);
    // Each name holds something that a careless request would trip over: blanks, quotes,
    // backslashes, a dash that looks like an option, characters outside ASCII, or a newline that
    // would end a request line. The last two close the JSON string early and bring commands of
    // their own.
    const QStringList names{
        QStringLiteral("with  blanks .mp3"),
        QStringLiteral("quotes \" and ' .mp3"),
        QStringLiteral("back\\slash\\.mp3"),
        QStringLiteral("-leading-dash.mp3"),
        QStringLiteral("Müller – Größe 日本.mp3"),
        QStringLiteral("new\nline.mp3"),
        QStringLiteral("x\",\"append\"]}\n{\"command\":[\"quit\"]}.mp3"),
        QStringLiteral("y\"]}; quit; {\"command\":[\"stop.mp3"),
    };
    QStringList paths;
    for (const QString &name : names) {
        paths << song(name, 1);
        EXPECT_EQ(bridge.sendCopyData(h, appendRecord(paths.last())), 1) << qPrintable(name);
    }
    // A second connection asks mpv directly. Read back through the bridge, a wrong encoding on the
    // way in could be undone on the way out and go unnoticed.
    test::RawPlayerClient raw(options.socketPath);
    ASSERT_TRUE(raw.connected());
    // A name split at its newline or a command carried out by mistake could change the count, and
    // the loop below needs one entry for each path.
    ASSERT_EQ(raw.get(QStringLiteral("playlist-count")).toInt(), paths.size());
    for (int i = 0; i < paths.size(); ++i)
        EXPECT_EQ(raw.get(QStringLiteral("playlist/%1/filename").arg(i)).toString(), paths[i]);

    // The player is still there and plays the most awkward name.
    EXPECT_TRUE(bridge.postMessage(h, kMsgCommand, 40158, 0));
    EXPECT_TRUE(bridge.postMessage(h, kMsgCommand, 40045, 0));
    // Command 40158 has moved to the last entry and 40045 has started it. Loading takes mpv a
    // moment, so the path is polled.
    EXPECT_TRUE(test::waitUntil([&] { return raw.get(QStringLiteral("path")).toString() == paths.last(); }, 5000));
    // The same handle means the same process: the quit inside the names was not carried out.
    EXPECT_EQ(bridge.findWindow(kPlayerWindowClass), h);

    // A name that is no valid UTF-8 (Latin-1) reaches the player as its
    // bytes: the file opens and plays.
    const QByteArray latin1 = QFile::encodeName(dir.path()) + "/Caf\xe9 cr\xe8me.mp3";
    const QByteArray mp3 = test::silentMp3(3);
    // Written with plain system calls, because these bytes would not survive being turned into a
    // QString. For the same reason the record below is put together without appendRecord.
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, mp3.constData(), size_t(mp3.size())), mp3.size());
    ::close(fd);
    CopyDataRecord record;
    record.dwData = kCopyDataAppendFile;
    record.bytes = latin1 + '\0';
    EXPECT_EQ(bridge.sendCopyData(h, record), 1);
    EXPECT_TRUE(bridge.postMessage(h, kMsgCommand, 40158, 0));
    EXPECT_TRUE(bridge.postMessage(h, kMsgCommand, 40045, 0));
    EXPECT_TRUE(test::waitUntil([&] { return raw.get(QStringLiteral("time-pos")).toDouble() > 0.2; }, 5000));
    // Playlist positions count from 0, so the file added after the eight earlier ones stands at
    // position 8, which is paths.size().
    EXPECT_EQ(raw.get(QStringLiteral("playlist-pos")).toInt(), paths.size());
}

// A song queued after the one that plays: the player names it, moves on to
// it by itself and says so; one not yet started can be taken back, the one
// that plays cannot. The levelling goes with the file it was asked for.
TEST_F(RealPlayer, QueuedEntriesAreNamedToldWhenStartedAndTakenBackUntilThen)
{
    // A player left running by an earlier jukebox, started with other options.
    qint64 pid = 0;
    ASSERT_TRUE(QProcess::startDetached(kMpv,
                                        {"--idle=yes", "--no-video", "--no-terminal", "--no-config", "--ao=null",
                                         "--keep-open=always", "--gapless-audio=weak",
                                         "--input-ipc-server=" + options.socketPath},
                                        QString(), &pid));
    processes.add(pid);
    PlayerHandle h = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (h = bridge.findWindow(kPlayerWindowClass)) != 0; }, 15000));
    test::RawPlayerClient raw(options.socketPath);
    // Found, it now stops after the last entry only, and keeps its sound
    // output from song to song.
    // (Sent without waiting for the answer: this second client may ask first.)
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return raw.get(QStringLiteral("keep-open")).toVariant().toString() == QLatin1String("true")
                   && raw.get(QStringLiteral("gapless-audio")).toVariant().toString() == QLatin1String("true");
        },
        10000))
        << raw.get(QStringLiteral("keep-open")).toVariant().toString().toStdString();
    bridge.setLoudness(h, {LoudnessMode::Track, true});
    EXPECT_EQ(raw.get(QStringLiteral("replaygain")).toString(), QStringLiteral("track"));

    std::vector<PlayerEntry> told;
    bridge.setEntryStartedHandler([&](PlayerEntry e) { told.push_back(e); });
    ASSERT_EQ(bridge.sendCopyData(h, appendRecord(song(QStringLiteral("eins.mp3"), 1.0))), 1);
    const PlayerEntry first = bridge.lastAppendedEntry();
    bridge.postMessage(h, kMsgCommand, 40158, 0);
    bridge.postMessage(h, kMsgCommand, 40045, 0);
    CopyDataRecord untagged = appendRecord(song(QStringLiteral("zwei.mp3"), 1.0));
    untagged.untagged = true;
    ASSERT_EQ(bridge.sendCopyData(h, untagged), 1);
    const PlayerEntry second = bridge.lastAppendedEntry();
    ASSERT_EQ(bridge.sendCopyData(h, appendRecord(song(QStringLiteral("drei.mp3"), 1.0))), 1);
    const PlayerEntry third = bridge.lastAppendedEntry();
    EXPECT_TRUE(first > 0 && second > first && third > second);

    // The one that plays stays; the last one goes.
    EXPECT_FALSE(bridge.removeEntry(h, first));
    EXPECT_TRUE(bridge.removeEntry(h, third));
    EXPECT_FALSE(bridge.removeEntry(h, third));
    EXPECT_EQ(ask(h, 0, 124), 2);

    // Both starts are told, from the event loop; the second needed no command.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return told.size() >= 2;
        },
        15000));
    EXPECT_EQ(told, (std::vector<PlayerEntry>{first, second}));
    EXPECT_EQ(ask(h, 0, 125), 1);
    // Only the untagged file plays through the levelling filter.
    const QJsonArray filters = raw.get(QStringLiteral("af")).toArray();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters.at(0).toObject().value(QStringLiteral("params")).toObject().value(QStringLiteral("graph"))
                    .toString().startsWith(QStringLiteral("dynaudnorm")));
    bridge.postMessage(h, kMsgCommand, 40001, 0);
}

TEST_F(RealPlayer, TitleNamesEntryAndSongAndMarksPause)
{
    const PlayerHandle h = startPlayer();
    ASSERT_NE(h, 0u);
    bridge.sendCopyData(h, appendRecord(song(QStringLiteral("one.mp3"), 30)));
    bridge.sendCopyData(h, appendRecord(song(QStringLiteral("two.mp3"), 30)));
    bridge.postMessage(h, kMsgCommand, 40158, 0);
    bridge.postMessage(h, kMsgCommand, 40045, 0);
    // Waits until the position has moved past 0, because before that the title might still be that
    // of a player without a song.
    ASSERT_TRUE(test::waitUntil([&] { return ask(h, 0, 105) > 0; }, 5000));
    // The title counts from 1, so the second entry, at mpv's position 1, is shown as 2.
    EXPECT_EQ(bridge.windowText(h), QStringLiteral("2. two.mp3 - Winamp"));
    bridge.postMessage(h, kMsgCommand, 40046, 0);
    // Read straight after the command without polling, so the pause has to be in effect by the
    // time the title is asked for.
    EXPECT_EQ(bridge.windowText(h), QStringLiteral("2. two.mp3 - Winamp [Paused]"));
}

TEST_F(RealPlayer, ClosingEndsThePlayerAndRemovesItsSocket)
{
    const PlayerHandle h = startPlayer();
    ASSERT_NE(h, 0u);
    const qint64 pid = bridge.lastStartedPid();
    EXPECT_TRUE(bridge.postMessage(h, kMsgCommand, 40001, 0));
    // An accepted close command does not mean that the process has ended. The socket file is
    // looked at after the process is gone, since it may exist until then.
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(pid); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(options.socketPath));
    EXPECT_EQ(ask(h, 0, 104), 0);
    EXPECT_EQ(bridge.findWindow(kPlayerWindowClass), 0u);
}

TEST_F(RealPlayer, KilledPlayerAnswersZeroToEverythingWithoutWaiting)
{
    const PlayerHandle h = startPlayer();
    ASSERT_NE(h, 0u);
    bridge.sendCopyData(h, appendRecord(song(QStringLiteral("a.mp3"), 30)));
    bridge.postMessage(h, kMsgCommand, 40045, 0);
    ASSERT_TRUE(test::waitUntil([&] { return ask(h, 0, 104) == 1; }, 5000));

    // A second client of the player, with a timeout no busy machine
    // reaches: the calls to the killed player must not cost even one.
    const MpvPlayerOptions patientOptions = test::testPlayerOptions(dir.path(), kPatientMs);
    MpvPlayerWindow patient(patientOptions);
    ASSERT_EQ(patient.findWindow(kPlayerWindowClass), h);

    ASSERT_TRUE(processes.kill(bridge.lastStartedPid()));
    for (MpvPlayerWindow *client : {&patient, &bridge}) {
        SCOPED_TRACE(client == &patient ? "second client" : "the client that started it");
        const auto t0 = steady_clock::now();
        for (const auto &[w, l] : kAllRequests)
            EXPECT_EQ(client->sendMessage(h, kMsgUser, w, l), 0) << "lParam " << l;
        EXPECT_EQ(client->windowText(h), QString());
        EXPECT_EQ(client->sendCopyData(h, appendRecord(song(QStringLiteral("b.mp3")))), 0);
        EXPECT_FALSE(client->postMessage(h, kMsgCommand, 40045, 0));
        EXPECT_EQ(client->lastReply(), PlayerReply::NoPlayer);
        EXPECT_EQ(client->findWindow(kPlayerWindowClass), 0u);
        if (client == &patient) {
            EXPECT_LT(msSince(t0), patientOptions.requestTimeoutMs / 2) << "a call waited for the killed player";
        }
    }
    // The socket file stays behind, nobody listens on it.
    EXPECT_TRUE(QFileInfo::exists(options.socketPath));
}

TEST_F(RealPlayer, StaleSocketOfKilledPlayerDoesNotStopANewOne)
{
    const PlayerHandle first = startPlayer();
    ASSERT_NE(first, 0u);
    // The kill and the file left behind are preconditions. Without a stale socket, the second
    // start would prove nothing.
    ASSERT_TRUE(processes.kill(bridge.lastStartedPid()));
    ASSERT_TRUE(QFileInfo::exists(options.socketPath));

    const PlayerHandle second = startPlayer();
    ASSERT_NE(second, 0u);
    // A handle is the process id, so the new player has another one, and requests with the old
    // handle can be told apart from those meant for it.
    EXPECT_NE(second, first);
    EXPECT_EQ(static_cast<qint64>(second), bridge.lastStartedPid());
    // The old handle stays stale even though a player answers again.
    EXPECT_EQ(ask(first, 0, 124), 0);
    EXPECT_EQ(ask(second, 0, 104), 0);
    // The 0 for the play state could also come from a lost message. The title shows that the
    // second player really answers.
    EXPECT_EQ(bridge.windowText(second), QStringLiteral("mpv - Winamp"));
}

TEST(MpvStart, ProgramsThatCannotStartAreReported)
{
    test::TempDir dir;
    MpvPlayerWindow bridge(test::testPlayerOptions(dir.path()));
    // Caught by hand because the error number inside the exception is checked as well, not just
    // that something was thrown.
    try {
        bridge.startProgram(dir.file(QStringLiteral("missing")));
        ADD_FAILURE() << "a missing program started";
    } catch (const PlayerFailure &e) {
        EXPECT_EQ(e.number(), ENOENT);
    }
    const QString plain = dir.write(QStringLiteral("not-a-program"), "data");
    // Leaves the owner read and write permission but no execute bit, so the file is found and
    // still cannot be run.
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
    try {
        bridge.startProgram(plain);
        ADD_FAILURE() << "a file without execute permission started";
    } catch (const PlayerFailure &e) {
        EXPECT_EQ(e.number(), EACCES);
    }
    // Neither failed start may leave a process id behind.
    EXPECT_EQ(bridge.lastStartedPid(), 0);
}

TEST(MpvSocketPlace, PerUserSocketIsInRuntimeDirOrAPrivateTempDir)
{
    test::TempDir dir;
    // The environment belongs to the whole test process, so both old values are kept for the end
    // of the test.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTmp = qgetenv("TMPDIR");

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(defaultPlayerSocketPath(), dir.path() + QStringLiteral("/kivamp3player-player.sock"));

    // Without a runtime directory the path moves to a directory under TMPDIR that carries the user
    // id: user 1000 gets kivamp3player-1000/player.sock.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString privateDir = dir.path() + QStringLiteral("/kivamp3player-") + QString::number(::getuid());
    EXPECT_EQ(defaultPlayerSocketPath(), privateDir + QStringLiteral("/player.sock"));
    struct stat info;
    // Asking for the path has also created the directory. lstat looks at the entry itself and does
    // not follow a link, so a link in its place would not pass with the mode of its target.
    ASSERT_EQ(::lstat(QFile::encodeName(privateDir).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A directory others may enter is not used.
    ::chmod(QFile::encodeName(privateDir).constData(), 0755);
    // The refusal shows as an empty path. The directory is neither used as it is nor quietly set
    // back to 0700.
    EXPECT_EQ(defaultPlayerSocketPath(), QString());

    qputenv("TMPDIR", oldTmp);
    // qputenv with a null value leaves the variable set but empty, so a variable that was unset
    // before has to be removed again. XDG_RUNTIME_DIR is unset at this point and needs a write
    // only if it had a value.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    if (!oldRuntime.isNull())
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

// Fake servers: what the layer does with a player that misbehaves.
class BrokenPlayer : public ::testing::Test {
protected:
    test::TempDir dir;
    MpvPlayerOptions options = test::testPlayerOptions(dir.path(), 600);

    // Answers the start-up probe like an idle player with process id 4242.
    static std::optional<QByteArray> idlePlayer(const QJsonObject &request)
    {
        const QString property = request.value(QStringLiteral("command")).toArray().at(1).toString();
        if (property == QLatin1String("pid"))
            return test::replyTo(request, 4242);
        if (property == QLatin1String("idle-active"))
            return test::replyTo(request, true);
        if (property == QLatin1String("playlist-count"))
            return test::replyTo(request, 0);
        if (request.value(QStringLiteral("command")).toArray().at(0).toString() == QLatin1String("set_property"))
            return test::replyTo(request, QJsonValue());
        return std::nullopt;
    }
};

TEST_F(BrokenPlayer, GarbageInsteadOfAnswersMeansNoPlayerWithoutWaiting)
{
    test::FakePlayerServer server(options.socketPath,
                                  [](const QJsonObject &) { return QByteArray("200 OK not json\n"); });
    const MpvPlayerOptions patient = test::testPlayerOptions(dir.path(), kPatientMs);
    MpvPlayerWindow bridge(patient);
    const auto t0 = steady_clock::now();
    EXPECT_EQ(bridge.findWindow(kPlayerWindowClass), 0u);
    EXPECT_LT(msSince(t0), patient.requestTimeoutMs / 2) << "the layer waited for an answer after the garbage";
    ASSERT_TRUE(server.sync());
    EXPECT_EQ(joined(server.commandsSeen()), joined(kProbe));
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

TEST_F(BrokenPlayer, SilentServerMeansNoPlayerAfterTheTimeout)
{
    test::FakePlayerServer server(options.socketPath, [](const QJsonObject &) { return std::nullopt; });
    MpvPlayerWindow bridge(options);
    const auto t0 = steady_clock::now();
    EXPECT_EQ(bridge.findWindow(kPlayerWindowClass), 0u);
    EXPECT_GE(msSince(t0), options.requestTimeoutMs - 50);
    // The probe went out once, in one piece, and nothing was asked again.
    ASSERT_TRUE(server.sync());
    EXPECT_EQ(joined(server.commandsSeen()), joined(kProbe));
    EXPECT_EQ(server.leftUnanswered(), 3);
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

// The first request waits out its deadline; every request after it, of any
// kind, answers at once while the player stays silent.
TEST_F(BrokenPlayer, PlayerThatStopsAnsweringCostsOneTimeout)
{
    // Answers the start-up probe and the options, then nothing more.
    int answered = 0;
    test::FakePlayerServer server(options.socketPath, [&](const QJsonObject &request) {
        return answered++ < kConnect.size() ? idlePlayer(request) : std::nullopt;
    });
    MpvPlayerWindow bridge(options);
    const PlayerHandle h = bridge.findWindow(kPlayerWindowClass);
    ASSERT_EQ(h, 4242u);

    const auto t0 = steady_clock::now();
    EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 104), 0);
    EXPECT_GE(msSince(t0), options.requestTimeoutMs - 50);
    // Still connected: not gone, only silent.
    EXPECT_EQ(bridge.lastReply(), PlayerReply::Unknown);

    EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 105), 0);
    EXPECT_EQ(bridge.lastReply(), PlayerReply::Unknown);
    EXPECT_EQ(bridge.windowText(h), QString());
    EXPECT_EQ(bridge.lastReply(), PlayerReply::Unknown);
    EXPECT_EQ(bridge.findWindow(kPlayerWindowClass), h);
    // A request the player leaves unanswered costs a timeout; only the
    // first one reached it.
    ASSERT_TRUE(server.sync());
    EXPECT_EQ(joined(server.commandsSeen()), joined(kConnect + QStringList{QStringLiteral("expand-text")}));
    EXPECT_EQ(server.leftUnanswered(), 1);
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

TEST_F(BrokenPlayer, StalledPlayerCostsOneTimeoutAndComesBackWhenItAnswersAgain)
{
    // Answers the play state late once, when the test lets it, then at once
    // again.
    std::atomic<bool> late{true};
    std::atomic<bool> answerNow{false};
    test::FakePlayerServer server(options.socketPath, [&](const QJsonObject &request) -> std::optional<QByteArray> {
        if (request.value(QStringLiteral("command")).toArray().at(0).toString() != QLatin1String("expand-text"))
            return idlePlayer(request);
        if (late.exchange(false))
            test::waitUntil([&] { return answerNow.load(); }, 60000);
        return test::replyTo(request, QStringLiteral("no no no"));
    });
    MpvPlayerWindow bridge(options);
    const PlayerHandle h = bridge.findWindow(kPlayerWindowClass);
    ASSERT_EQ(h, 4242u);

    const auto t0 = steady_clock::now();
    EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 104), 0);
    EXPECT_GE(msSince(t0), options.requestTimeoutMs - 50);
    EXPECT_EQ(bridge.lastReply(), PlayerReply::Unknown);
    // While it stays silent, further requests are not sent, so they cannot
    // wait for it again.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 104), 0);
        EXPECT_EQ(bridge.lastReply(), PlayerReply::Unknown);
    }
    // Its late answer shows it is there again.
    answerNow = true;
    ASSERT_TRUE(test::waitUntil([&] { return server.answersSent() >= kConnect.size() + 1; }, 20000))
        << "the late answer never went out";
    EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 104), 1);
    EXPECT_EQ(bridge.lastReply(), PlayerReply::Answered);
    // The silent request and the one after its answer; none in between.
    EXPECT_EQ(joined(server.commandsSeen()), joined(kConnect + QStringList(2, QStringLiteral("expand-text"))));
}

TEST_F(BrokenPlayer, PlayerThatHangsUpInTheMiddleOfAnAnswerIsGone)
{
    test::FakePlayerServer server(options.socketPath, [](const QJsonObject &request) -> std::optional<QByteArray> {
        if (auto probe = idlePlayer(request))
            return probe;
        return QByteArray(); // null: hang up
    });
    const MpvPlayerOptions patient = test::testPlayerOptions(dir.path(), kPatientMs);
    MpvPlayerWindow bridge(patient);
    const PlayerHandle h = bridge.findWindow(kPlayerWindowClass);
    ASSERT_EQ(h, 4242u);
    const auto t0 = steady_clock::now();
    EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 104), 0);
    EXPECT_EQ(bridge.lastReply(), PlayerReply::NoPlayer);
    EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 124), 0);
    EXPECT_FALSE(bridge.postMessage(h, kMsgCommand, 40047, 0));
    EXPECT_EQ(bridge.lastReply(), PlayerReply::NoPlayer);
    EXPECT_LT(msSince(t0), patient.requestTimeoutMs / 2) << "a call waited for the player that hung up";
    // Nothing more went to it, and it was not looked for again.
    ASSERT_TRUE(server.sync());
    EXPECT_EQ(joined(server.commandsSeen()), joined(kConnect + QStringList{QStringLiteral("expand-text")}));
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

TEST_F(BrokenPlayer, PeerThatKeepsSendingEventsCannotHoldARequestPastItsDeadline)
{
    // Event lines for as long as anyone reads them, and no answer.
    test::FakePlayerServer server(options.socketPath, [](const QJsonObject &request) -> std::optional<QByteArray> {
        if (auto probe = idlePlayer(request))
            return probe;
        return test::FakePlayerServer::endlessly(QByteArray("{\"event\":\"seek\"}\n").repeated(4096));
    });
    MpvPlayerWindow bridge(options);
    const PlayerHandle h = bridge.findWindow(kPlayerWindowClass);
    ASSERT_EQ(h, 4242u);
    // Should the request be held past its deadline, the peer falls silent
    // after a while.
    Rescue silence(options.requestTimeoutMs + 30000, [&] { server.stopFlooding(); });
    EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 104), 0);
    EXPECT_FALSE(silence.finish()) << "the request was held until the peer stopped talking";
    EXPECT_EQ(bridge.lastReply(), PlayerReply::Unknown);
}

TEST_F(BrokenPlayer, ListenerThatTakesNoConnectionsCostsOneTimeout)
{
    const QByteArray path = QFile::encodeName(options.socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // Fill its queue: from now on a connect would wait until it accepts.
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_FALSE(queued.empty());
    // Should the connect wait past its deadline, closing the listener ends it.
    std::atomic<bool> closed{false};
    Rescue rescue(options.requestTimeoutMs + 30000, [&] {
        ::close(listener);
        closed = true;
    });
    MpvPlayerWindow bridge(options);
    EXPECT_EQ(bridge.findWindow(kPlayerWindowClass), 0u);
    EXPECT_FALSE(rescue.finish()) << "the connect waited until the listener went away";
    if (!closed)
        ::close(listener);
    for (int fd : queued)
        ::close(fd);
}

TEST_F(BrokenPlayer, AnswersOutOfOrderWithEventsBetweenAreMatchedById)
{
    // Holds the three requests of the start-up probe and answers them
    // backwards, with events in between; the play state comes wrapped in events.
    std::vector<QJsonObject> held;
    const QJsonObject values{{QStringLiteral("pid"), 777}, {QStringLiteral("idle-active"), false},
                             {QStringLiteral("playlist-count"), 2}};
    test::FakePlayerServer server(options.socketPath, [&](const QJsonObject &request) -> std::optional<QByteArray> {
        const QJsonArray command = request.value(QStringLiteral("command")).toArray();
        if (command.at(0).toString() == QLatin1String("expand-text"))
            return "{\"event\":\"seek\"}\n" + test::replyTo(request, QStringLiteral("no no yes"))
                   + "{\"event\":\"playback-restart\"}\n";
        held.push_back(request);
        // The client has to send all three requests without waiting for an answer in between. If
        // it waited after the first, the server would hold that one and both sides would stand
        // still.
        if (held.size() < 3)
            return std::nullopt;
        QByteArray out = "{\"event\":\"playback-restart\"}\n";
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            // Each reply is built from its own request and so carries the matching id. Taken by
            // position instead, an answer could land at the wrong property, such as the playlist
            // count 2 as process id.
            out += test::replyTo(*it, values.value(it->value(QStringLiteral("command")).toArray().at(1).toString()));
            out += "{\"event\":\"audio-reconfig\"}\n";
        }
        held.clear();
        return out;
    });
    MpvPlayerWindow bridge(options);
    const PlayerHandle h = bridge.findWindow(kPlayerWindowClass);
    ASSERT_EQ(h, 777u);
    EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 104), 3);
    // Asked again because an event was sent behind the first answer. Left over in the stream, it
    // must not be taken for the answer to this request.
    EXPECT_EQ(bridge.sendMessage(h, kMsgUser, 0, 104), 3);
}

TEST_F(BrokenPlayer, FreshPlayerIsTakenOnlyOnceItHasGoneIdle)
{
    for (bool sendsIdle : {true, false}) {
        SCOPED_TRACE(sendsIdle ? "idle event follows" : "idle event never comes");
        // Server and client are made anew in each round on the same socket path, so the second
        // round cannot profit from what the first one learned.
        test::FakePlayerServer server(options.socketPath, [sendsIdle](const QJsonObject &request) -> std::optional<QByteArray> {
            const QString property = request.value(QStringLiteral("command")).toArray().at(1).toString();
            if (property == QLatin1String("pid"))
                return test::replyTo(request, 99);
            if (property == QLatin1String("idle-active"))
                return test::replyTo(request, false);
            // What is left is the playlist count. Not idle and yet with an empty playlist is the
            // picture of a player still starting up; in the test before, a count of 2 let a player
            // that was not idle be taken.
            QByteArray out = test::replyTo(request, 0);
            if (sendsIdle)
                out += "{\"event\":\"idle\"}\n";
            return out;
        });
        MpvPlayerWindow bridge(options);
        // The event behind the playlist count completes the start and yields the handle 99.
        // Without it the search ends with 0, although all three requests were answered.
        EXPECT_EQ(bridge.findWindow(kPlayerWindowClass), sendsIdle ? 99u : 0u);
    }
}

} // namespace
