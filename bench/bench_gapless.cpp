// What a listener hears at the change from one song to the next, and how
// loud songs play with their loudness levelled: generated tone songs played
// by the jukebox in play mode into a PulseAudio null sink of this benchmark's
// own, recorded in real time; next to the same files played as the player's
// own playlist (at its best: gapless also across sample rates) in the same run.
//
// Each song's first half has a pitch of its own and its second half another,
// so every song and every change is found in the recording by its pitch.

#include "BenchSupport.h"
#include "SilentDialogs.h"
#include "platform/DBusSessionBus.h"
#include "platform/RealPlatform.h"
#include "platform/SessionBus.h"
#include "platform/SettingsStore.h"
#include "platform/SystemPower.h"
#include "shell/KivaCore.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

using namespace kiva;

namespace {

constexpr int kRate = 44100;

// The power-off of the end of list 2 and of the sleep mode: never here.
class NoPower final : public platform::SystemPower {
public:
    void powerOff() override { std::fprintf(stderr, "bench: a power-off was asked for and refused\n"); }
};

// The benchmark stays off the user's session bus.
class NoSessionBus final : public platform::SessionBus {
public:
    bool registerObject(const QString &, QObject *) override { return false; }
    bool registerService(const QString &) override { return false; }
    void emitSignal(const QString &, const QString &, const QString &, const QVariantList &) override {}
};

void runEvents(int ms)
{
    const QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A PulseAudio server of this run only: its runtime folder, a null sink and
// its socket, no autospawn for the clients.
class PulseServer {
public:
    explicit PulseServer(const QString &dir) : dir_(dir)
    {
        QDir().mkpath(dir_ + "/run");
        QDir().mkpath(dir_ + "/home");
        QFile::setPermissions(dir_ + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile conf(dir_ + "/client.conf");
        if (conf.open(QIODevice::WriteOnly))
            conf.write("autospawn = no\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir_ + "/run");
        env.insert("HOME", dir_ + "/home");
        env.insert("PULSE_CLIENTCONFIG", dir_ + "/client.conf");
        env.remove("PULSE_SERVER");
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr",
                       "--log-level=error", "-L", "module-null-sink sink_name=kiva_null rate=44100 channels=2",
                       "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket()});
        server_.waitForStarted(10000);
        const QDeadlineTimer until(20000);
        while (!QFile::exists(socket()) && !until.hasExpired() && server_.state() == QProcess::Running)
            server_.waitForFinished(20);
    }
    ~PulseServer()
    {
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(5000);
    }
    bool up() const { return server_.state() == QProcess::Running && QFile::exists(socket()); }
    QString socket() const { return dir_ + "/run/native"; }
    QString address() const { return "unix:" + socket(); }
    QString clientConfig() const { return dir_ + "/client.conf"; }

private:
    QString dir_;
    QProcess server_;
};

// The null sink's monitor recorded as 16-bit mono, from start() to stop().
class Recorder {
public:
    Recorder(const PulseServer &pulse, const QString &file) : file_(file)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", pulse.address());
        env.insert("PULSE_CLIENTCONFIG", pulse.clientConfig());
        parec_.setProcessEnvironment(env);
        parec_.setStandardOutputFile(file_);
        parec_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    bool start()
    {
        parec_.start("parec", {"-d", "kiva_null.monitor", "--format=s16le", "--rate=44100", "--channels=1",
                               "--raw", "--latency-msec=10"});
        // The monitor gives silence from the first moment: recording has
        // begun once some of it is in the file.
        const QDeadlineTimer until(10000);
        while (QFileInfo(file_).size() < 4410 && !until.hasExpired() && parec_.state() != QProcess::NotRunning)
            QThread::msleep(10);
        return QFileInfo(file_).size() >= 4410;
    }
    std::vector<int16_t> stop()
    {
        parec_.terminate();
        if (!parec_.waitForFinished(5000))
            parec_.kill();
        parec_.waitForFinished(5000);
        QFile f(file_);
        std::vector<int16_t> pcm;
        if (!f.open(QIODevice::ReadOnly))
            return pcm;
        const QByteArray bytes = f.readAll();
        pcm.resize(size_t(bytes.size() / 2));
        std::memcpy(pcm.data(), bytes.constData(), pcm.size() * 2);
        return pcm;
    }

private:
    QString file_;
    QProcess parec_;
};

struct Pitch {
    int song;
    int half; // 0 first, 1 second
    double hertz;
};

struct SongSpan {
    double start = -1; // seconds into the recording
    double end = -1;
    double length() const { return end - start; }
    bool found() const { return start >= 0 && end > start; }
};

// Finds each song by its pitches: full periods between rising zero
// crossings, each named by the nearest pitch; runs of at least eight periods
// of one pitch count. A song runs from the first run of its first pitch to
// the end of the last run of its second.
std::vector<SongSpan> findSongs(const std::vector<int16_t> &pcm, const std::vector<Pitch> &pitches, int songs,
                                int loudEnough)
{
    struct Period {
        double from, to;
        int pitch;
    };
    std::vector<Period> periods;
    double lastRise = -1;
    int peak = 0;
    for (size_t i = 1; i < pcm.size(); ++i) {
        peak = std::max(peak, std::abs(int(pcm[i])));
        if (pcm[i - 1] < 0 && pcm[i] >= 0) {
            const double t = double(i - 1) + double(-pcm[i - 1]) / double(pcm[i] - pcm[i - 1]);
            if (lastRise >= 0 && peak >= loudEnough) {
                const double hertz = kRate / (t - lastRise);
                int best = -1;
                double bestRatio = 1.04;
                for (size_t p = 0; p < pitches.size(); ++p) {
                    const double ratio = std::max(hertz, pitches[p].hertz) / std::min(hertz, pitches[p].hertz);
                    if (ratio < bestRatio) {
                        bestRatio = ratio;
                        best = int(p);
                    }
                }
                periods.push_back({lastRise / kRate, t / kRate, best});
            }
            lastRise = t;
            peak = 0;
        }
    }
    std::vector<SongSpan> spans(static_cast<size_t>(songs));
    for (size_t i = 0; i < periods.size();) {
        size_t j = i;
        while (j < periods.size() && periods[j].pitch == periods[i].pitch && (j == i || periods[j].from - periods[j - 1].to < 1e-6))
            ++j;
        if (periods[i].pitch >= 0 && j - i >= 8) {
            const Pitch &p = pitches[size_t(periods[i].pitch)];
            SongSpan &s = spans[size_t(p.song)];
            if (p.half == 0 && s.start < 0)
                s.start = periods[i].from;
            if (p.half == 1)
                s.end = periods[j - 1].to;
        }
        i = j;
    }
    return spans;
}

// The longest run of silence, in milliseconds, between two times.
double longestSilenceMs(const std::vector<int16_t> &pcm, double from, double to, int below)
{
    const size_t a = size_t(std::max(0.0, from * kRate));
    const size_t b = std::min(pcm.size(), size_t(std::max(0.0, to * kRate)));
    size_t run = 0, longest = 0;
    for (size_t i = a; i < b; ++i) {
        run = std::abs(int(pcm[i])) < below ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest) * 1000.0 / kRate;
}

// RMS level in dBFS of the middle 60 % of a span.
double levelDb(const std::vector<int16_t> &pcm, const SongSpan &s)
{
    const size_t a = size_t((s.start + 0.2 * s.length()) * kRate);
    const size_t b = std::min(pcm.size(), size_t((s.end - 0.2 * s.length()) * kRate));
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(pcm[i]) * double(pcm[i]);
    const double rms = b > a ? std::sqrt(sum / double(b - a)) : 0;
    return 20 * std::log10(std::max(rms, 1e-3) / 32768.0);
}

struct Song {
    QString file;
    std::vector<Pitch> pitches;
};

// A song of two halves at its own two pitches, at `level` dB, encoded as an
// MP3 with the encoder's delay and padding in its header.
std::optional<Song> makeSong(const QString &dir, const QString &name, int index, double f1, double f2,
                             double halfSeconds, int levelDb, int rate = kRate)
{
    const QString wav = dir + "/" + name + ".wav";
    const QString mp3 = dir + "/" + name + ".mp3";
    const QString vol = QString::number(levelDb) + "dB";
    if (!run("sox", {"-n", "-r", QString::number(rate), "-c", "2", wav, "synth", QString::number(halfSeconds), "sine",
                     QString::number(f1), "vol", vol, ":", "synth", QString::number(halfSeconds), "sine",
                     QString::number(f2), "vol", vol})
        || !run("lame", {"--quiet", "-b", "192", wav, mp3}))
        return std::nullopt;
    QFile::remove(wav);
    return Song{mp3, {{index, 0, f1}, {index, 1, f2}}};
}

struct Heard {
    std::vector<int16_t> pcm;
    std::vector<SongSpan> spans;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::printf("bench_gapless: song changes and loudness as heard through a null sink\n");
    for (const char *tool : {"pulseaudio", "parec", "sox", "lame", "loudgain", "mpv"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("  %s is missing (tools/install-deps): not measured\n", tool);
            return 1;
        }
    }
    QTemporaryDir dir;
    PulseServer pulse(dir.filePath("pulse"));
    if (!pulse.up()) {
        std::printf("  the PulseAudio server did not start: not measured\n");
        return 1;
    }
    // The player the jukebox starts plays into this server only.
    qputenv("PULSE_SERVER", pulse.address().toUtf8());
    qputenv("PULSE_CLIENTCONFIG", pulse.clientConfig().toUtf8());

    // Five songs of 2.5 s, ten pitches far enough apart to tell; the third
    // at 48 kHz among songs at 44.1 kHz, as libraries mix them.
    const int songCount = 5;
    std::vector<Song> songs;
    std::vector<Pitch> pitches;
    for (int k = 0; k < songCount; ++k) {
        const auto song = makeSong(dir.path(), QString("Ton %1").arg(k + 1), k, 300 + 150 * k, 375 + 150 * k,
                                   1.25, -10, k == 2 ? 48000 : kRate);
        if (!song) {
            std::printf("  the tone songs could not be made: not measured\n");
            return 1;
        }
        songs.push_back(*song);
        pitches.insert(pitches.end(), song->pitches.begin(), song->pitches.end());
    }
    const int loudEnough = 3000; // -10 dB tones peak near 10000
    const int silentBelow = 100; // a tone crosses this band within a sample

    const auto record = [&](const QString &name, const std::function<void()> &play) -> std::optional<Heard> {
        Recorder recorder(pulse, dir.filePath(name + ".raw"));
        if (!recorder.start())
            return std::nullopt;
        play();
        runEvents(1500); // the last song's tail leaves the sound server
        Heard h;
        h.pcm = recorder.stop();
        return h;
    };

    // 1. The player's own playlist.
    QStringList files;
    for (const Song &s : songs)
        files << s.file;
    std::optional<Heard> own = record("own", [&] {
        QProcess mpv;
        mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mpv.start("mpv", QStringList{"--no-config", "--no-video", "--really-quiet", "--ao=pulse",
                                     "--audio-fallback-to-null=no", "--gapless-audio=yes"} + files);
        mpv.waitForFinished(60000);
    });

    // 2. The jukebox in play mode.
    platform::MpvPlayerOptions options;
    options.socketPath = dir.filePath("player.sock");
    options.extraArguments = {"--no-config", "--ao=pulse"};
    platform::RealPlatform real(options);
    bench::SilentDialogs dialogs;
    NoPower power;
    NoSessionBus bus;
    platform::Platform platform = real.bundle();
    platform.dialogs = &dialogs;
    platform.power = &power;
    platform.sessionBus = &bus;
    platform::IniSettingsStore settings(dir.filePath("KivaMP3Player.ini"));
    KivaCore core(platform, settings);
    core.winamp.StartWinamp("/usr/bin/mpv");
    if (core.winamp.WinampWindow == 0) {
        std::printf("  the player did not start: not measured\n");
        return 1;
    }
    const qint64 playerPid = real.player().lastStartedPid();
    core.player.setVolume(255);
    core.winamp.SetWinampVolume(255);
    const auto playList = [&](const QStringList &list, const platform::Loudness &loudness) {
        QStringList lines;
        for (const QString &f : list)
            lines << f + ":5";
        core.playlists.SongList = lines;
        core.playlists.FuncDisplayPlaylist(true, 1);
        core.winamp.SetLoudness(loudness);
        core.transport.PlaySong(0, 1);
        // Until the end of the list stops play mode, as the monitor finds it.
        const QDeadlineTimer until(120000);
        while (core.player.PlayMode == 1 && !until.hasExpired())
            runEvents(50);
    };
    std::optional<Heard> jukebox = record("jukebox", [&] { playList(files, {}); });

    // 3. Loudness: a -20 dBFS and a -6 dBFS song, untouched, by their
    // ReplayGain tags, and untagged but levelled as they play.
    std::vector<Song> quietLoud;
    std::vector<Pitch> levelPitches;
    for (int k = 0; k < 2; ++k) {
        const double pitch = k == 0 ? 500 : 800;
        const auto song = makeSong(dir.path(), k == 0 ? "Leise" : "Laut", k, pitch, pitch * 1.15, 3.0,
                                   k == 0 ? -20 : -6);
        if (!song) {
            std::printf("  the loudness songs could not be made: not measured\n");
            return 1;
        }
        quietLoud.push_back(*song);
        levelPitches.insert(levelPitches.end(), song->pitches.begin(), song->pitches.end());
    }
    QStringList untagged, tagged;
    for (const Song &s : quietLoud) {
        untagged << s.file;
        const QString copy = QString(s.file).replace(".mp3", " RG.mp3");
        QFile::copy(s.file, copy);
        tagged << copy;
    }
    if (!run("loudgain", QStringList{"-q", "-s", "i", "-I", "3"} + tagged)) {
        std::printf("  loudgain could not tag the songs: not measured\n");
        return 1;
    }
    struct LevelRun {
        const char *what;
        QStringList files;
        platform::Loudness loudness;
        std::optional<Heard> heard;
    };
    std::vector<LevelRun> levelRuns = {
        {"off (as the files are)", untagged, {platform::LoudnessMode::Off, false}, {}},
        {"by ReplayGain tags (Titel)", tagged, {platform::LoudnessMode::Track, false}, {}},
        {"untagged, levelled as they play", untagged, {platform::LoudnessMode::Track, true}, {}},
    };
    for (LevelRun &r : levelRuns)
        r.heard = record(QString("level-") + r.what[0], [&] { playList(r.files, r.loudness); });

    core.winamp.SendWinampCommand(40001);
    for (int i = 0; i < 100 && ::kill(pid_t(playerPid), 0) == 0; ++i)
        QThread::msleep(20);
    if (playerPid > 0 && ::kill(pid_t(playerPid), 0) == 0)
        ::kill(pid_t(playerPid), SIGKILL);

    // Checking the work: every song must be found in both recordings, its
    // own playback about as long as it was made.
    if (!own || !jukebox) {
        std::printf("  a recording did not start: not measured\n");
        return 1;
    }
    own->spans = findSongs(own->pcm, pitches, songCount, loudEnough);
    jukebox->spans = findSongs(jukebox->pcm, pitches, songCount, loudEnough);
    bool found = true;
    for (int k = 0; k < songCount; ++k) {
        found = found && own->spans[size_t(k)].found() && jukebox->spans[size_t(k)].found()
                && std::abs(own->spans[size_t(k)].length() - 2.5) < 0.2;
        if (k > 0)
            found = found && jukebox->spans[size_t(k)].start >= jukebox->spans[size_t(k - 1)].end - 0.05;
    }
    if (!found) {
        std::printf("  the recordings do not show the five songs in order (%zu and %zu samples): not checked\n",
                    own->pcm.size(), jukebox->pcm.size());
        for (int k = 0; k < songCount; ++k)
            std::printf("    song %d: own %.3f-%.3f, jukebox %.3f-%.3f\n", k + 1, own->spans[size_t(k)].start,
                        own->spans[size_t(k)].end, jukebox->spans[size_t(k)].start, jukebox->spans[size_t(k)].end);
        return 1;
    }

    std::printf("  %-8s %14s %14s %10s\n", "song", "heard (jukebox)", "(own playlist)", "difference");
    double worstShortening = 0;
    for (int k = 0; k < songCount; ++k) {
        const double mine = jukebox->spans[size_t(k)].length();
        const double theirs = own->spans[size_t(k)].length();
        worstShortening = std::max(worstShortening, theirs - mine);
        std::printf("  Ton %-4d %12.3f s %12.3f s %+8.1f ms\n", k + 1, mine, theirs, (mine - theirs) * 1000);
    }
    std::printf("  %-8s %14s %14s\n", "change", "silence (jukebox)", "(own playlist)");
    double worstSilence = 0;
    for (int k = 0; k + 1 < songCount; ++k) {
        const auto silence = [&](const Heard &h) {
            return longestSilenceMs(h.pcm, h.spans[size_t(k)].end - 0.02, h.spans[size_t(k + 1)].start + 0.02,
                                    silentBelow);
        };
        const double mine = silence(*jukebox);
        worstSilence = std::max(worstSilence, mine);
        std::printf("  %d -> %-5d %12.1f ms %12.1f ms\n", k + 1, k + 2, mine, silence(*own));
    }

    bool levelsFound = true;
    std::vector<double> differences;
    for (LevelRun &r : levelRuns) {
        if (!r.heard) {
            levelsFound = false;
            continue;
        }
        r.heard->spans = findSongs(r.heard->pcm, levelPitches, 2, 300);
        if (!r.heard->spans[0].found() || !r.heard->spans[1].found()) {
            levelsFound = false;
            continue;
        }
        const double quiet = levelDb(r.heard->pcm, r.heard->spans[0]);
        const double loud = levelDb(r.heard->pcm, r.heard->spans[1]);
        differences.push_back(std::abs(loud - quiet));
        std::printf("  loudness %-34s quiet %6.1f dBFS  loud %6.1f dBFS  difference %5.1f dB\n", r.what, quiet, loud,
                    std::abs(loud - quiet));
    }
    // Without levelling the two must differ by what they were made with, or
    // the measurement itself is off.
    if (!levelsFound || differences.size() != 3 || std::abs(differences[0] - 14.0) > 1.5) {
        std::printf("  the loudness recordings do not show both songs as made: loudness not checked\n");
        levelsFound = false;
    }

    bench::verdict("no silence over 5 ms at any song change", worstSilence <= 5.0);
    bench::verdict("no song shorter by over 10 ms than the player's own playback", worstShortening <= 0.010);
    if (levelsFound) {
        bench::verdict("ReplayGain: a -20 and a -6 dBFS song within 2 dB", differences[1] <= 2.0);
        bench::verdict("levelled as they play: a -20 and a -6 dBFS song within 2 dB", differences[2] <= 2.0);
    }
    return levelsFound ? 0 : 1;
}
