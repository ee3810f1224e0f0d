// The bitrate report over 2,000 generated songs against the bare library
// calls over the same files, warm cache: the report, with its progress line
// drawn after every song and the event loop run between songs, must stay
// bound by the library.
#include "BenchSupport.h"
#include "MP3Probe.h"
#include "SilentDialogs.h"
#include "platform/Clock.h"
#include "platform/Mp3ProbeLibrary.h"
#include "platform/TextLine.h"
#include "playlist/Playlists.h"
#include "reports/BitrateReport.h"

#include "../tests/support/Mp3Frames.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

using namespace kiva;

namespace {

// Writes 2000 songs, then five times runs the bare library calls and the report over them in turn,
// keeping the fastest time of each. The answers of the bare calls serve twice, as the time to
// compare with and as the values the report file is checked against. The report's status and
// progress lines feed two fields of a real window, so drawing is part of its time. One wrong line
// in one run fails both verdicts.
constexpr int kSongs = 2000;
constexpr int kRuns = 5;

// Song i: 20 to 60 seconds of 128 kbit/s, every third song with a stretch
// of 192 kbit/s in the middle.
QByteArray song(int i)
{
    // Gives 770 to 2309 frames: song 0 has 770, song 1 has 807.
    const int frames = 770 + (i * 37) % 1540;
    if (i % 3 != 0)
        return test::mp3Frames(frames);
    // The integer divisions may drop up to two frames: song 3 asks for 881 and gets 440 + 220 +
    // 220 = 880. This does no harm, as both sides read the same file.
    return test::mp3Frames(frames / 2) + test::mp3Frames(frames / 4, 11) + test::mp3Frames(frames / 4);
}

struct Expected {
    std::int32_t code;
    platform::Mp3Probe::Result result;
};

// Fills out in the order of paths, which linesAgree relies on to match answers with report lines,
// and returns the seconds taken. The entries are allocated and zeroed before the clock starts, so
// only the library calls are timed.
double bareCalls(const std::vector<QByteArray> &paths, std::vector<Expected> &out)
{
    out.assign(paths.size(), {});
    const auto t0 = bench::Clock::now();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        platform::Mp3Probe::Result &r = out[i].result;
        out[i].code = GetMP3Probe(paths[i].constData(), &r.averageBitrate, &r.flags, &r.playTime,
                                  r.histogram.data());
    }
    return bench::secondsSince(t0);
}

// Each line as the library's answers say it should be, the time taken aside.
bool linesAgree(const QString &reportFile, const QStringList &songs, const std::vector<Expected> &expected)
{
    QFile f(reportFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Each report line ends in a line break, so 2000 songs must give 2001 pieces with the last one
    // empty. This catches missing and surplus lines alike.
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() != songs.size() + 1 || !lines.last().isEmpty())
        return false;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        // Built with a time of 0 and no path, so only its part before "Zeit: " can be compared;
        // the path is checked separately at the end of the line.
        const QString want = BitrateReport::reportLine(expected[std::size_t(i)].code,
                                                       expected[std::size_t(i)].result, 0, QString());
        const QString got = QString::fromUtf8(lines[i]);
        // Cuts off the ":5" that main appends to each song; a priority of another length would
        // break this.
        const QString path = songs[i].chopped(2);
        // If the text were missing this would be -1, and left(-1) returns the whole string, so the
        // comparison would become stricter, not looser.
        const qsizetype zeit = want.indexOf(QLatin1String("Zeit: "));
        // A song the library could not analyse counts as a failure even if the report says the
        // same, since all the songs are generated to be readable. The carriage return is still
        // there because the split was at the line feed only.
        if (expected[std::size_t(i)].code != 0 || !got.startsWith(want.left(zeit))
            || !got.endsWith(QStringLiteral("  -  ") + path + QLatin1Char('\r')))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList songs;
    std::vector<QByteArray> paths;
    qint64 bytes = 0;
    for (int i = 0; i < kSongs; ++i) {
        const QString path = dir.filePath(QStringLiteral("Lied %1.mp3").arg(i, 4, 10, QLatin1Char('0')));
        QFile f(path);
        const QByteArray data = song(i);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
            std::printf("cannot write %s\n", qPrintable(path));
            return 1;
        }
        bytes += data.size();
        // The list entry carries a priority while the path for the library does not; both lists
        // must keep the same order.
        songs << path + QStringLiteral(":5");
        paths.push_back(QFile::encodeName(path));
    }

    // The window's two lines, drawn at once when asked, as the main window does.
    platform::SystemClock clock;
    TextLine status;
    TextLine progress;
    QWidget window;
    auto *FStatus = new QLineEdit;
    auto *FTest = new QLineEdit;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(FStatus);
    layout->addWidget(FTest);
    window.show();
    for (auto [line, field] : {std::pair{&status, FStatus}, std::pair{&progress, FTest}}) {
        QObject::connect(line, &TextLine::textChanged, field, [field](const QString &t, bool now) {
            // Setting the text alone only schedules a paint for the event loop. When the sender
            // asks for it at once, repaint draws before returning, and that cost falls within the
            // report's time.
            field->setText(t);
            if (now)
                field->repaint();
        });
    }

    Playlists lists(clock, status);
    // Set directly, without reading a playlist file, so that the report starts from exactly these
    // songs.
    lists.SongList = songs;
    bench::SilentDialogs dialogs;
    // The answer is set beforehand, so that no run has to wait for a user.
    dialogs.answer = platform::MessageAnswer::Yes;
    dialogs.echo = false;
    platform::Mp3ProbeLibrary library(QCoreApplication::applicationDirPath());
    std::uint16_t lastKeyCode = 0;
    BitrateReport report(lists, status, progress, dialogs, clock, library, lastKeyCode);
    report.filePath = dir.filePath(QStringLiteral("MP3Probe.txt"));

    std::printf("bench_reports: bitrate report over %d generated songs (%.0f MB), warm cache, best of %d runs\n",
                kSongs, double(bytes) / 1e6, kRuns);
    if (!library.available()) {
        std::printf("  MP3Probe not found beside the benchmark\n");
        return 1;
    }
    std::vector<Expected> expected;
    bareCalls(paths, expected); // warms the cache
    double bare = -1;
    double reportTime = -1;
    bool agree = true;
    for (int run = 0; run < kRuns; ++run) {
        // Measured anew right before each report, so that both sides meet similar conditions on
        // the machine.
        const double b = bareCalls(paths, expected);
        bare = bare < 0 ? b : std::min(bare, b);
        const auto t0 = bench::Clock::now();
        report.run();
        const double r = bench::secondsSince(t0);
        reportTime = reportTime < 0 ? r : std::min(reportTime, r);
        // Checked after the clock has stopped. The status text must say that the report finished,
        // and one failure keeps agree false for the remaining runs.
        agree &= status.text().startsWith(QLatin1String("Bitrate Report fertig."))
            && linesAgree(report.filePath, songs, expected);
    }

    std::printf("  %-36s %8.3f s %8.1f us per song\n", "bare library calls", bare, bare / kSongs * 1e6);
    std::printf("  %-36s %8.3f s %8.1f us per song\n", "bitrate report", reportTime, reportTime / kSongs * 1e6);
    const double ratio = reportTime / bare;
    std::printf("  %-36s %8.2fx (target <= 1.3x)\n", "report time / library time", ratio);
    bench::verdict("every song analysed and written as the library answered", agree);
    // A fast report counts only if its lines were right in every run.
    bench::verdict("report within 1.3x of the bare library calls", agree && ratio <= 1.3);
    return 0;
}
