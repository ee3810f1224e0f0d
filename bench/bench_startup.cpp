// The start of the program to a visible main window with a one-song playlist
// against a 100,000-song playlist whose stored position lies in the middle.
// Every start is a fresh process that runs the program's entry on the real
// platform with the real player, as a log-in does; the starts alternate and
// the medians are compared. A start counts only when it did the whole work:
// every song in the list, the stored entry selected and in view, the status
// line as the user reads it, the player answering.
//
// Measured twice: as at log-in, where the program starts the player, and with
// a player already running (left over from an earlier run), where nothing
// else keeps the start waiting.
#include "BenchSupport.h"
#include "SilentDialogs.h"
#include "platform/MpvPlayerWindow.h"
#include "platform/PlayerWindow.h"
#include "platform/RealPlatform.h"
#include "platform/SettingsStore.h"
#include "playlist/SongListView.h"
#include "shell/KivaCore.h"
#include "shell/MainWindow.h"
#include "shell/QtTexts.h"
#include "shell/SubMain.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <functional>
#include <optional>

using namespace kiva;

namespace {

// What a start is told by the benchmark: its case folder, when it was
// launched, and the socket of a player already running, if any.
constexpr const char *kCaseVariable = "KIVA_BENCH_STARTUP_CASE";
constexpr const char *kLaunchVariable = "KIVA_BENCH_STARTUP_LAUNCHED_NS";
constexpr const char *kPlayerVariable = "KIVA_BENCH_STARTUP_PLAYER";
constexpr int kQuitPlayer = 40001;
const QString kMpv = QStringLiteral("/usr/bin/mpv");

platform::MpvPlayerOptions playerOptions(const QString &socketPath)
{
    platform::MpvPlayerOptions options;
    options.socketPath = socketPath;
    options.extraArguments = {QStringLiteral("--ao=null"), QStringLiteral("--no-config")};
    return options;
}

// Watches the start from outside: when the playlist has first been painted
// in an exposed window (once the event loop is back after that paint, the
// user sees the list), and when the monitor's timer first fired.
class StartWatch : public QObject {
public:
    std::optional<bench::Clock::time_point> listSeenAt;
    std::optional<bench::Clock::time_point> firstTickAt;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && !firstTickAt && watched->objectName() == QLatin1String("tmrTime"))
            firstTickAt = bench::Clock::now();
        if (event->type() == QEvent::Paint && !painted_ && watched->parent()
            && watched->parent()->objectName() == QLatin1String("FPlaylist")) {
            const QWindow *window = static_cast<QWidget *>(watched)->window()->windowHandle();
            if (window && window->isExposed()) {
                painted_ = true;
                QTimer::singleShot(0, this, [this] { listSeenAt = bench::Clock::now(); });
            }
        }
        return false;
    }

private:
    bool painted_ = false;
};

void waitUntil(const std::function<bool()> &done, int maxMs)
{
    const auto t0 = bench::Clock::now();
    while (!done() && bench::secondsSince(t0) * 1000 < maxMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The work a start must have done; empty when all of it was.
QString missingWork(KivaMP3PlayerMain &window, const StartWatch &watch, int messages, int songs)
{
    KivaCore &core = window.core();
    const int position = songs / 2;
    const QModelIndex current = window.FPlaylist->currentIndex();
    const QRegularExpression status(QStringLiteral("^Playliste 1 aus Datei geladen in [0-9]+([,.][0-9]+)? s  "
                                                   "----->>>  %1 Songs( - .*)?$")
                                        .arg(songs));
    if (!watch.listSeenAt)
        return QStringLiteral("the playlist was never painted");
    if (core.winamp.WinampWindow == 0)
        return QStringLiteral("the player did not answer");
    if (messages != 0)
        return QStringLiteral("a message was shown");
    if (window.FPlaylist->model()->rowCount() != songs)
        return QStringLiteral("%1 songs shown").arg(window.FPlaylist->model()->rowCount());
    if (current.row() != position || core.playlists.selectedRows(1) != QList<int>{position})
        return QStringLiteral("entry %1 is current").arg(current.row());
    if (!window.FPlaylist->viewport()->rect().contains(window.FPlaylist->visualRect(current)))
        return QStringLiteral("the selected entry is out of view");
    if (!status.match(window.FStatus->text()).hasMatch())
        return QStringLiteral("status \"%1\"").arg(window.FStatus->text());
    if (!watch.firstTickAt)
        return QStringLiteral("the monitor never ticked");
    return {};
}

// One start, in its own process: prints "visible <s> tick <s> rss <MB>" or
// "failed: <why>".
int startOnce(int argc, char **argv)
{
    const bench::Clock::time_point launched(std::chrono::nanoseconds(qgetenv(kLaunchVariable).toLongLong()));
    const QDir caseDir(qEnvironmentVariable(kCaseVariable));
    const QString runningPlayer = qEnvironmentVariable(kPlayerVariable);

    // As the program's entry does.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivaMP3Player"));
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtTexts;
    installGermanQtTexts(qtTexts);
    platform::RealPlatform real(playerOptions(
        runningPlayer.isEmpty()
            ? caseDir.filePath(QStringLiteral("player-%1.sock").arg(QCoreApplication::applicationPid()))
            : runningPlayer));
    bench::SilentDialogs dialogs;
    platform::Platform platform = real.bundle();
    platform.dialogs = &dialogs;
    platform::IniSettingsStore settings(caseDir.filePath(QStringLiteral("KivaMP3Player.ini")));

    StartWatch watch;
    app.installEventFilter(&watch);
    Program program = SubMain(platform, settings);
    if (!program.window) {
        std::printf("failed: no main window\n");
        return 1;
    }
    waitUntil([&] { return watch.listSeenAt && watch.firstTickAt; }, 60000);
    app.removeEventFilter(&watch);

    const QString failure = missingWork(*program.window, watch, dialogs.messages, caseDir.dirName().toInt());
    if (failure.isEmpty()) {
        std::printf("visible %.6f tick %.6f rss %.1f\n",
                    std::chrono::duration<double>(*watch.listSeenAt - launched).count(),
                    std::chrono::duration<double>(*watch.firstTickAt - launched).count(), bench::residentMegabytes());
    } else {
        std::printf("failed: %s\n", qPrintable(failure));
    }
    std::fflush(stdout);
    if (runningPlayer.isEmpty())
        program.core->winamp.SendWinampCommand(kQuitPlayer);
    return failure.isEmpty() ? 0 : 1;
}

struct Start {
    double visible = 0;
    double tick = 0;
    double rss = 0;
};

// Launches one start of the case and reads what it saw.
std::optional<Start> launch(const QString &caseDir, const QString &runningPlayer, QString &failure)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCaseVariable), caseDir);
    if (!runningPlayer.isEmpty())
        env.insert(QString::fromLatin1(kPlayerVariable), runningPlayer);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProgram(QCoreApplication::applicationFilePath());
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(bench::Clock::now().time_since_epoch());
    env.insert(QString::fromLatin1(kLaunchVariable), QString::number(now.count()));
    p.setProcessEnvironment(env);
    p.start();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        failure = QStringLiteral("a start did not end");
        return std::nullopt;
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    const QStringList w = out.split(QLatin1Char(' '));
    if (p.exitCode() != 0 || w.size() != 6 || w[0] != QLatin1String("visible")) {
        failure = (out.isEmpty() ? QStringLiteral("a start ended with %1").arg(p.exitCode()) : out)
                  + QLatin1Char('\n') + QString::fromLocal8Bit(p.readAllStandardError());
        return std::nullopt;
    }
    return Start{w[1].toDouble(), w[3].toDouble(), w[5].toDouble()};
}

double median(const std::vector<Start> &starts, double Start::*field)
{
    std::vector<double> v;
    for (const Start &s : starts)
        v.push_back(s.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Alternating starts of both cases; prints the medians and the verdict.
// False when a start failed.
bool compare(const char *title, const QString &one, const QString &big, const QString &runningPlayer, int runs)
{
    std::vector<Start> ones;
    std::vector<Start> bigs;
    QString failure;
    // The first pair warms the caches and is not counted; then the order
    // alternates so that neither case always follows the other.
    for (int i = -1; i < runs && failure.isEmpty(); ++i) {
        const bool bigFirst = i % 2 != 0;
        for (const QString &c : bigFirst ? QStringList{big, one} : QStringList{one, big}) {
            const std::optional<Start> s = launch(c, runningPlayer, failure);
            if (!s)
                break;
            if (i >= 0)
                (c == big ? bigs : ones).push_back(*s);
        }
    }
    std::printf("start to a visible main window, %s (%d alternating starts each)\n", title, runs);
    const char *goal = "100,000-song start within 1.15x of the one-song start";
    if (!failure.isEmpty()) {
        std::printf("  a start failed: %s\n", qPrintable(failure));
        bench::verdict(goal, false);
        return false;
    }
    const double tOne = median(ones, &Start::visible);
    const double tBig = median(bigs, &Start::visible);
    std::printf("  one song:                       %8.1f ms  (first tick at %.0f ms, %.1f MB resident)\n",
                tOne * 1000, median(ones, &Start::tick) * 1000, median(ones, &Start::rss));
    std::printf("  100,000 songs, entry 50,000:    %8.1f ms  (first tick at %.0f ms, %.1f MB resident)\n",
                tBig * 1000, median(bigs, &Start::tick) * 1000, median(bigs, &Start::rss));
    std::printf("  ratio 100,000 songs/one song:   %8.2f x\n", tBig / tOne);
    bench::verdict(goal, tBig <= 1.15 * tOne);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kCaseVariable))
        return startOnce(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    // A case is a folder named by its song count, with the user's settings
    // and playlist; the stored position is the middle of the list.
    const auto makeCase = [&](int songs) {
        const QString path = dir.filePath(QString::number(songs));
        QDir().mkpath(path);
        const QString list = path + QStringLiteral("/liste.txt");
        if (!bench::writePlaylist(list, songs))
            qFatal("bench: cannot write %s", qPrintable(list));
        platform::IniSettingsStore settings(path + QStringLiteral("/KivaMP3Player.ini"));
        for (const auto &[key, value] : {std::pair{"WinampPath", kMpv}, {"UserMP3Directory", dir.path()},
                                         {"PlaylistFile", list},
                                         {"CurrentPlaylistPosition", QString::number(songs / 2)}}) {
            if (!settings.save(QStringLiteral("Settings"), QLatin1String(key), value))
                qFatal("bench: cannot write the settings");
        }
        return path;
    };
    const QString one = makeCase(1);
    const QString big = makeCase(100000);

    bool ok = compare("the program starts the player", one, big, {}, runs);

    // A player of the benchmark's own, which every start finds running.
    platform::MpvPlayerWindow player(playerOptions(dir.filePath(QStringLiteral("running.sock"))));
    player.startProgram(kMpv);
    platform::PlayerHandle handle = 0;
    for (int i = 0; i < 1000 && handle == 0 && !player.startedProgramEnded(); ++i) {
        handle = player.findWindow(platform::kPlayerWindowClass);
        if (handle == 0)
            QThread::msleep(10);
    }
    if (handle == 0) {
        std::printf("  the benchmark's own player did not start\n");
        return 1;
    }
    ok = compare("the player already running", one, big, player.socketPath(), runs) && ok;
    player.postMessage(handle, platform::kMsgCommand, kQuitPlayer, 0);
    return ok ? 0 : 1;
}
