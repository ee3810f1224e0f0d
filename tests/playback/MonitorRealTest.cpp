// The monitor driving a real (silent) player through a list of generated songs.
#include "CoreRig.h"
#include "EncodedSongs.h"
#include "PlayerTestKit.h"
#include "TempDir.h"
#include "platform/MpvPlayerWindow.h"
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "platform/doubles/ScriptedRandom.h"
#include "playback/Monitor.h"
#include "playback/Transport.h"
#include "playback/WinampModule.h"
#include "playlist/Playlists.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace kiva;

namespace {

TEST(RealMonitor, PlaysThroughTheListAndStopsAtItsEnd)
{
    // Locals are destroyed in reverse order: the rig goes first, while the bridge it was given a
    // pointer to still exists, and the temporary directory with the songs goes last. Keep the
    // declarations in this order.
    test::TempDir dir;
    platform::MpvPlayerWindow bridge(test::testPlayerOptions(dir.path()));
    test::StartedProcesses processes;
    test::CoreRig rig(&bridge);
    KivaCore &core = rig.core;
    TextLine &status = core.status;
    Playlists &lists = core.playlists;
    PlayerState &state = core.player;
    WinampModule &winamp = core.winamp;
    Transport &transport = core.transport;
    PlaybackMonitor &monitor = core.monitor;

    QStringList lines;
    // A list line is the file's path followed by ":5". The suffix belongs to the list and not to
    // the file name, so the display has to show plain "Lied Nummer 3", without folder, extension
    // or suffix.
    for (int i = 1; i <= 3; ++i)
        lines << dir.write(QStringLiteral("songs/Lied Nummer %1.mp3").arg(i), test::silentMp3(2.0)) + ":5";
    lists.SongList = lines;
    lists.FuncDisplayPlaylist(true, 1);

    winamp.StartWinamp(QStringLiteral("/usr/bin/mpv"));
    // The process is noted before the assertion, which leaves the test at once when it fails, so
    // the pid is on record on that path too.
    processes.add(bridge.lastStartedPid());
    ASSERT_NE(winamp.WinampWindow, 0u);

    transport.PlaySong(0, 1);
    QStringList bitrates;
    QStringList rates;
    QStringList times;
    // Three songs of two seconds need a little over six seconds. The limit of 30 matters only if
    // play mode does not end; the check of PlayMode below then fails, where the test would
    // otherwise hang.
    QElapsedTimer timer;
    timer.start();
    // Ticks as the window's timer gives them, until play mode ends.
    while (state.PlayMode == 1 && timer.elapsed() < 30000) {
        monitor.tick();
        // Labels are gathered over the whole run, since no single tick is known to show them all.
        // Empty rates and times may go into their lists, because the checks only ask whether an
        // expected text occurs at least once.
        if (!monitor.bitrate.text().isEmpty())
            bitrates << monitor.bitrate.text();
        rates << monitor.sampleRate.text();
        times << monitor.time.text();
        QThread::msleep(250);
    }
    EXPECT_EQ(state.PlayMode, 0);
    EXPECT_EQ(status.text(), "Playlistende erreicht - Playmodus gestoppt.");
    EXPECT_EQ(state.CurrentIndex1, 2);
    EXPECT_TRUE(bitrates.contains("128 kbps")) << bitrates.join('|').toStdString();
    EXPECT_TRUE(rates.contains("44 kHz")) << rates.join('|').toStdString();
    // The label counts whole seconds and ticks are about 250 ms apart, so which second a tick
    // meets depends on timing. Either of the first two readings of a two-second song will do.
    EXPECT_TRUE(times.contains("0:01/0:02") || times.contains("0:00/0:02")) << times.join('|').toStdString();
    EXPECT_EQ(monitor.trackName.text(), "Lied Nummer 3");

    winamp.SendWinampCommand(40001);
}

} // namespace

namespace {

// Songs of the other formats, as their encoders write them, through the
// real player: each plays to its end under its name without extension, at
// its own sample rate.
TEST(RealMonitor, PlaysFlacOpusAndVorbisSongsThroughUnderTheirNames)
{
    test::TempDir dir;
    // The first three fields go into the encoder; name and shownRate are what the display must
    // make of them. The rate is shown in whole kilohertz, 44100 Hz as "44 kHz".
    struct Song {
        QString file;
        double seconds;
        int rate;
        const char *name;
        const char *shownRate;
    };
    const Song songs[] = {
        {QStringLiteral("songs/Erstes Lied.flac"), 2.0, 44100, "Erstes Lied", "44 kHz"},
        {QStringLiteral("songs/Zweites Lied.opus"), 2.0, 48000, "Zweites Lied", "48 kHz"},
        {QStringLiteral("songs/Drittes Lied.ogg"), 1.5, 32000, "Drittes Lied", "32 kHz"},
    };
    QStringList lines;
    for (const Song &song : songs) {
        const QString path = dir.file(song.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(test::encodeSong(path, song.seconds, song.rate)) << path.toStdString();
        lines << path + QStringLiteral(":5");
    }

    platform::MpvPlayerWindow bridge(test::testPlayerOptions(dir.path()));
    test::StartedProcesses processes;
    test::CoreRig rig(&bridge);
    KivaCore &core = rig.core;
    core.playlists.SongList = lines;
    core.playlists.FuncDisplayPlaylist(true, 1);
    core.winamp.StartWinamp(QStringLiteral("/usr/bin/mpv"));
    processes.add(bridge.lastStartedPid());
    ASSERT_NE(core.winamp.WinampWindow, 0u);
    // A second connection to the same player's socket, possible only once the player runs. It asks
    // mpv itself which file is loaded, so the order of the songs is checked independently of what
    // the monitor displays.
    test::RawPlayerClient raw(test::testPlayerOptions(dir.path()).socketPath);
    ASSERT_TRUE(raw.connected());

    core.transport.PlaySong(0, 1);
    // What the display showed while the player played, song by song.
    QStringList shown;
    QStringList played;
    QElapsedTimer timer;
    timer.start();
    while (core.player.PlayMode == 1 && timer.elapsed() < 30000) {
        core.monitor.tick();
        // Samples count only when the last tick read status 1; ticks that meet the player in
        // another state add nothing to either list.
        if (core.player.WinampStatus == 1) {
            shown << core.monitor.trackName.text() + QStringLiteral(" @ ") + core.monitor.sampleRate.text();
            const QString path = raw.get(QStringLiteral("path")).toString();
            // A path goes in only when it differs from the last one: a song of 1.5 seconds, met by
            // about six ticks, gives one entry, while a song that came back after another would
            // give a further one.
            if (!path.isEmpty() && (played.isEmpty() || played.last() != path))
                played << path;
        }
        QThread::msleep(250);
    }
    EXPECT_EQ(core.player.PlayMode, 0);
    EXPECT_EQ(core.status.text(), "Playlistende erreicht - Playmodus gestoppt.");
    EXPECT_EQ(core.player.CurrentIndex1, 2);
    QStringList paths;
    for (const QString &line : lines)
        paths << line.chopped(2);
    // Comparing whole lists checks the order as well, and that no song was skipped or came back.
    // The ":5" was cut from the lines because mpv reports bare paths.
    EXPECT_EQ(played, paths);
    for (const Song &song : songs) {
        // Name and rate are matched as one text from the same tick. A display that combined the
        // new name with the rate of the song before, as in "Zweites Lied @ 44 kHz", would not
        // satisfy this.
        const QString seen = QString::fromUtf8(song.name) + QStringLiteral(" @ ") + QString::fromUtf8(song.shownRate);
        EXPECT_TRUE(shown.contains(seen)) << seen.toStdString() << " not in " << shown.join('|').toStdString();
    }
    core.winamp.SendWinampCommand(40001);
}

TEST(RealMonitor, AKilledPlayerStopsPlayModeAndPlayStartsANewOne)
{
    test::TempDir dir;
    platform::MpvPlayerWindow bridge(test::testPlayerOptions(dir.path()));
    test::StartedProcesses processes;
    test::CoreRig rig(&bridge);
    KivaCore &core = rig.core;
    // Twenty seconds are more than the ten allowed below for playing to begin, so the first song
    // cannot have reached its own end when the player is killed.
    core.playlists.SongList = {dir.write(QStringLiteral("songs/Eins.mp3"), test::silentMp3(20.0)) + ":5",
                               dir.write(QStringLiteral("songs/Zwei.mp3"), test::silentMp3(20.0)) + ":5"};
    core.playlists.FuncDisplayPlaylist(true, 1);
    // The path is stored as well as passed on: transport.play() further down takes no path, yet
    // has to start the program again.
    core.winamp.WinampPath = QStringLiteral("/usr/bin/mpv");
    core.winamp.StartWinamp(core.winamp.WinampPath);
    const qint64 first = bridge.lastStartedPid();
    processes.add(first);
    ASSERT_NE(core.winamp.WinampWindow, 0u);
    core.transport.PlaySong(0, 1);
    // Nothing else in this test calls tick, so the condition does it itself; without that,
    // WinampStatus would keep its old value and the wait would run out.
    ASSERT_TRUE(test::waitUntil([&] { core.monitor.tick(); return core.player.WinampStatus == 1; }, 10000));

    ASSERT_TRUE(processes.kill(first));
    // One tick must be enough to tell a dead player from an ended song. Index 0 shows that the
    // monitor did not go on to the second entry.
    core.monitor.tick();
    EXPECT_EQ(core.player.PlayMode, 0);
    EXPECT_EQ(core.player.CurrentIndex1, 0);
    EXPECT_TRUE(core.status.text().startsWith("Fehler: Der Player")) << core.status.text().toStdString();

    core.playlists.SelectSong(1, 1);
    core.transport.play();
    // The second process needs recording as well. Its pid differing from the first is the proof
    // that play started a new player.
    processes.add(bridge.lastStartedPid());
    EXPECT_NE(bridge.lastStartedPid(), first);
    EXPECT_EQ(core.player.PlayMode, 1);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            core.monitor.tick();
            return core.player.WinampStatus == 1 && core.monitor.trackName.text() == "Zwei";
        },
        10000))
        << core.monitor.trackName.text().toStdString();
    core.winamp.SendWinampCommand(40001);
}

} // namespace

namespace {

// The real player layer, with a count of the play commands and files it was given.
class CountingPlayer final : public platform::PlayerWindowApi {
public:
    // Keeps a reference and does not own the player, so the caller must let it live longer than
    // this object. Calls are passed on with their arguments and results unchanged; only
    // sendCopyData and postMessage count first.
    explicit CountingPlayer(platform::PlayerWindowApi &real) : real_(real) {}
    int playCommands = 0;
    int appended = 0;

    platform::PlayerHandle findWindow(const QString &c) override { return real_.findWindow(c); }
    int32_t sendMessage(platform::PlayerHandle w, uint32_t m, int32_t wp, int32_t lp) override
    {
        return real_.sendMessage(w, m, wp, lp);
    }
    int32_t sendCopyData(platform::PlayerHandle w, const platform::CopyDataRecord &r) override
    {
        ++appended;
        return real_.sendCopyData(w, r);
    }
    bool postMessage(platform::PlayerHandle w, uint32_t m, int32_t wp, int32_t lp) override
    {
        // The comparison adds 1 or 0. A command that came through sendMessage would not be
        // counted, so the number covers posted commands alone.
        playCommands += m == platform::kMsgCommand && wp == 40045;
        return real_.postMessage(w, m, wp, lp);
    }
    QString windowText(platform::PlayerHandle w) override { return real_.windowText(w); }
    void startProgram(const QString &path) override { real_.startProgram(path); }
    platform::PlayerReply lastReply() const override { return real_.lastReply(); }
    bool startedProgramEnded() override { return real_.startedProgramEnded(); }
    platform::PlayerEntry lastAppendedEntry() const override { return real_.lastAppendedEntry(); }
    bool removeEntry(platform::PlayerHandle w, platform::PlayerEntry e) override { return real_.removeEntry(w, e); }
    void setEntryStartedHandler(std::function<void(platform::PlayerEntry)> h) override
    {
        real_.setEntryStartedHandler(std::move(h));
    }
    void deliverStartedEntries() override { real_.deliverStartedEntries(); }
    void setLoudness(platform::PlayerHandle w, const platform::Loudness &l) override { real_.setLoudness(w, l); }

private:
    platform::PlayerWindowApi &real_;
};

// A song of `seconds` of one tone, encoded as MP3 encoders do (with the
// encoder's delay and padding noted in its header).
QString toneSong(test::TempDir &dir, const QString &name, int hertz, double seconds)
{
    // sox writes a WAV file and lame turns it into the MP3, so the first must have finished before
    // the second starts. Both files stay in the test's directory. The result is empty when either
    // step fails, which the caller has to check.
    const QString wav = dir.path() + QLatin1Char('/') + name + QStringLiteral(".wav");
    const QString mp3 = dir.path() + QLatin1Char('/') + name + QStringLiteral(".mp3");
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                      QStringLiteral("-c"), QStringLiteral("2"), wav, QStringLiteral("synth"),
                                      QString::number(seconds), QStringLiteral("sine"), QString::number(hertz),
                                      QStringLiteral("vol"), QStringLiteral("-10dB")});
    // waitForFinished also returns false when the program could not be started or is still running
    // after a minute, so a missing sox ends here with an empty path.
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0)
        return {};
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, mp3});
    if (!lame.waitForFinished(60000) || lame.exitCode() != 0)
        return {};
    return mp3;
}

// The program's event loop for a while, as between two ticks of the window's timer.
void runEvents(int ms)
{
    // processEvents returns as soon as nothing is pending, so it is called over and over until the
    // time is up. Events that arrive meanwhile are handled during the wait, which a plain sleep on
    // this thread would not do.
    const QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(RealMonitor, ThePlayerMovesOnByItselfAndEachSongStartsWhenItReallyStarts)
{
    test::TempDir dir;
    platform::MpvPlayerWindow bridge(test::testPlayerOptions(dir.path()));
    // The core talks to the counting layer, while pid and socket are asked of the bridge behind
    // it.
    CountingPlayer counting(bridge);
    test::StartedProcesses processes;
    test::CoreRig rig(&counting);
    KivaCore &core = rig.core;

    QStringList lines;
    for (int i = 1; i <= 3; ++i) {
        const QString song = toneSong(dir, QStringLiteral("Ton %1").arg(i), 300 * i, 1.5);
        ASSERT_FALSE(song.isEmpty()) << "sox and lame make the songs (tools/install-deps)";
        lines << song + ":5";
    }
    core.playlists.SongList = lines;
    core.playlists.FuncDisplayPlaylist(true, 1);
    core.winamp.StartWinamp(QStringLiteral("/usr/bin/mpv"));
    processes.add(bridge.lastStartedPid());
    ASSERT_NE(core.winamp.WinampWindow, 0u);
    test::RawPlayerClient raw(bridge.socketPath());
    ASSERT_TRUE(raw.connected());

    // Which song each start names, and which entry the player played then.
    QList<int> started;
    QList<int> playing;
    // The lambda runs inside the signal, so the player is asked for its position at the very
    // moment the start is announced. -1 is noted when the answer is no number.
    QObject::connect(&core.transport, &Transport::songStarted, [&](int, int index, const QString &) {
        started << index;
        playing << raw.get(QStringLiteral("playlist-playing-pos")).toInt(-1);
    });

    core.transport.PlaySong(0, 1);
    QElapsedTimer timer;
    timer.start();
    while (core.player.PlayMode == 1 && timer.elapsed() < 30000) {
        core.monitor.tick();
        runEvents(250);
    }
    EXPECT_EQ(core.status.text(), "Playlistende erreicht - Playmodus gestoppt.");
    EXPECT_EQ(started, QList<int>({0, 1, 2}));
    // The first song by the play command; the second and third the player
    // started itself, and the jukebox showed them once it had.
    EXPECT_EQ(counting.playCommands, 1);
    // Positions in the player equal indexes in the list because the three files are handed over in
    // list order and all of them stay. The position read at the first start is left out of this
    // comparison.
    EXPECT_EQ(playing.mid(1), QList<int>({1, 2}));
    // Each song was handed over once.
    EXPECT_EQ(counting.appended, 3);
    EXPECT_EQ(raw.get(QStringLiteral("playlist-count")).toInt(), 3);
    EXPECT_EQ(core.monitor.trackName.text(), "Ton 3");

    core.winamp.SendWinampCommand(40001);
}

} // namespace
