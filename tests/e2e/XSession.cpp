/*
 * Runs the built program on a private X display and drives it from outside, as a user would.
 * XSession brings up a system bus, Xvfb, the window manager and, if asked, a tray, in that order,
 * and leaves a text in error_ when a step fails. Its queries run command-line X tools in the
 * environment from clientEnvironment() and parse what they print. JukeboxHome fills the same
 * directory with settings, songs and a playlist, Jukebox starts the program on them, and
 * PlayerProbe asks the player over its socket. State is polled, so waits take a condition and a
 * timeout.
 */
#include "XSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <sys/stat.h>

namespace kiva::e2e {

namespace {

const QString kMainTitle = QStringLiteral("^Kiva MP3 Player!$");

// A file that cannot be opened reads as empty, so callers that poll or print a log need no case of
// their own for one that does not exist yet.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// Reads xprop's form for a window property: "window id # 0x1400003" gives 20971523. Without a "#"
// and a number, as when the property is not set, the result is nullopt; an id of 0x0 comes back as
// window 0.
std::optional<WindowId> firstHexAfterHash(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("#\\s*(0x[0-9a-fA-F]+)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const WindowId w = m.captured(1).toULongLong(&ok, 16);
    return ok ? std::optional<WindowId>(w) : std::nullopt;
}

// Gives -1 for a missing label, which a coordinate can also have as its real value. Only for a
// field that cannot be negative does -1 prove that it was missing.
int fieldAfter(const QString &text, const QString &label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep. With 250 ms and a quick condition the tests fall at about 0,
// 100, 200 and 300 ms. No Qt events run meanwhile, so a condition that depends on this thread's
// event loop cannot come true here.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (done())
            return true;
        if (t.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(100);
    }
}

// The counterpart of waitUntil: the first failed test ends it, and a last test is made after the
// time is up. A lapse that begins and ends between two tests, 100 ms apart, goes unnoticed.
bool holdsFor(const std::function<bool()> &holds, int durationMs)
{
    QElapsedTimer t;
    t.start();
    do {
        if (!holds())
            return false;
        QThread::msleep(100);
    } while (t.elapsed() < durationMs);
    return holds();
}

Child::Child(QString name, const QString &program, const QStringList &args,
             const QProcessEnvironment &env, const QString &logFile)
    : name_(std::move(name)), logFile_(logFile)
{
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setProcessEnvironment(env);
    process_.setStandardInputFile(QProcess::nullDevice());
    // Standard output gets a file of its own because startServer reads the display number from
    // Xvfb's, where log lines would be in the way. Both files are appended to, so a program
    // started several times in one home keeps the logs of its earlier runs.
    process_.setStandardOutputFile(logFile + QStringLiteral(".out"), QIODevice::Append);
    process_.setStandardErrorFile(logFile, QIODevice::Append);
    process_.start();
    // This tells that the program was launched, not that it is ready or still running; callers
    // wait for a sign of their own.
    started_ = process_.waitForStarted(10000);
}

Child::~Child()
{
    stop();
}

// Asks with SIGTERM first and kills after 5 seconds. Calling it again, as the destructor does
// after an explicit stop, returns at once because the process is no longer running.
void Child::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// The cut is made after decoding, so the count is in characters of the text; a shorter log comes
// back whole.
QString Child::logTail(int bytes) const
{
    const QString text = readFile(logFile_);
    return text.right(bytes);
}

// A failed step sets error_ and returns, leaving the later members null, so a test has to check
// error() before it uses the session.
XSession::XSession(bool withTray) : dir_(QDir::tempPath() + QStringLiteral("/kiva-e2e-XXXXXX"))
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary directory");
        return;
    }
    for (const char *sub : {"home", "config", "cache", "data", "run", "mpv"})
        QDir(dir_.path()).mkpath(QLatin1String(sub));
    ::chmod(QFile::encodeName(dir_.path() + QStringLiteral("/run")).constData(), 0700);

    QDir(dir_.path()).mkpath(QStringLiteral("bus"));
    // The bus comes before every client, because clientEnvironment() takes the bus settings from
    // it.
    bus_ = std::make_unique<test::PrivateSystemBus>(dir_.filePath(QStringLiteral("bus")),
                                                    QStringLiteral(E2E_FAKE_LOGIND));
    if (!bus_->error().isEmpty()) {
        error_ = QStringLiteral("no private system bus: ") + bus_->error();
        return;
    }
    if (!startServer())
        return;
    // Needs the display number that startServer has just stored: clientEnvironment() is worked out
    // at each call and passes on the display_ of that moment.
    wm_ = std::make_unique<Child>(QStringLiteral("openbox"), QStringLiteral("openbox"),
                                  QStringList{QStringLiteral("--sm-disable")}, clientEnvironment(),
                                  dir_.filePath(QStringLiteral("openbox.log")));
    if (!wm_->started() || !waitForWindowManager()) {
        error_ = QStringLiteral("the window manager did not come up (%1): ")
                     .arg(wm_->running() ? QStringLiteral("still starting") : QStringLiteral("it ended"))
                 + wm_->logTail();
        return;
    }
    // The result can be dropped here because startTray also puts its failure into error_.
    if (withTray)
        startTray();
}

bool XSession::startTray()
{
    tray_ = std::make_unique<Child>(
        QStringLiteral("trayer"), QStringLiteral("trayer"),
        QStringList{QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                    QStringLiteral("--width"), QStringLiteral("96"), QStringLiteral("--heighttype"),
                    QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("32"),
                    QStringLiteral("--SetDockType"), QStringLiteral("true"), QStringLiteral("--expand"),
                    QStringLiteral("false")},
        clientEnvironment(), dir_.filePath(QStringLiteral("trayer.log")));
    if (!tray_->started() || !waitForTray()) {
        error_ = QStringLiteral("the tray host did not come up (%1): ")
                     .arg(tray_->running() ? QStringLiteral("still starting") : QStringLiteral("it ended"))
                 + tray_->logTail();
        return false;
    }
    return true;
}

XSession::~XSession()
{
    // Clients first, the server last.
    tray_.reset();
    wm_.reset();
    xvfb_.reset();
    bus_.reset();
}

bool XSession::startServer()
{
    // -displayfd: the server takes the first free display number itself and
    // writes it to its standard output, so parallel tests never collide.
    const QString log = dir_.filePath(QStringLiteral("xvfb.log"));
    xvfb_ = std::make_unique<Child>(
        QStringLiteral("Xvfb"), QStringLiteral("Xvfb"),
        QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")},
        QProcessEnvironment::systemEnvironment(), log);
    if (!xvfb_->started()) {
        error_ = QStringLiteral("Xvfb did not start");
        return false;
    }
    const bool numbered = waitUntil(
        [&] {
            const QString out = readFile(log + QStringLiteral(".out"));
            // The number counts once its line is complete: "1" may be the first half of "12\n",
            // which becomes ":12". An ended Xvfb also stops the wait, with display_ still empty,
            // and that is how the test after the wait tells the two apart.
            if (!out.endsWith(QLatin1Char('\n')) || !xvfb_->running())
                return !xvfb_->running();
            display_ = QLatin1Char(':') + out.trimmed();
            return true;
        },
        kStartMs);
    if (!numbered || display_.isEmpty()) {
        error_ = QStringLiteral("Xvfb gave no display: ") + xvfb_->logTail();
        return false;
    }
    return true;
}

// A busy machine may take long to bring the session's programs up; one that
// has ended will not come up at all.
bool XSession::waitForWindowManager()
{
    // The wait ends either when the property is set or when openbox has ended, so the second look
    // at running() is what turns an early end into a failure without using up the whole timeout.
    return waitUntil(
               [&] {
                   return !wm_->running()
                          || run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                 .out.contains("window id");
               },
               kStartMs)
           && wm_->running();
}

bool XSession::waitForTray()
{
    // Same pattern as waitForWindowManager: the inner condition is also true for a tray that has
    // ended, and the last check sorts that out.
    return waitUntil([&] { return !tray_->running() || helper({QStringLiteral("tray")}).ok(); }, kStartMs)
           && tray_->running();
}

QProcessEnvironment XSession::clientEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These would lead a client to the desktop the tests were started from, or change how Qt and
    // mpv behave there. MPV_HOME is set again below, to the session's own directory.
    for (const char *name : {"WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "DESKTOP_SESSION",
                             "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORMTHEME", "MPV_HOME"})
        env.remove(QLatin1String(name));
    const QString root = dir_.path();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A bus address that leads nowhere: no desktop bus of the machine, and no
    // bus daemon launched on demand.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    // The directories below are the ones the constructor made and JukeboxHome writes to; the names
    // have to agree in all three places, or the program will not find its settings and the player
    // will miss its mpv.conf.
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.insert(QStringLiteral("MPV_HOME"), root + QStringLiteral("/mpv"));
    // Leak reports of the system libraries at exit would turn a clean exit
    // into a failure; memory errors still abort.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    if (!bus_) {
        // No private bus came up: nothing the session starts may find a
        // system bus or systemctl.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
        env.insert(QStringLiteral("PATH"), root + QStringLiteral("/no-path"));
        return env;
    }
    return bus_->environment(env);
}

// A program that cannot be started or runs past the timeout gives a result without output and with
// finished not set to true. One that crashed has finished but gets exit code -1, so it cannot pass
// for a success.
CommandResult XSession::run(const QString &program, const QStringList &args, int timeoutMs) const
{
    CommandResult r;
    QProcess p;
    p.setProcessEnvironment(clientEnvironment());
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

CommandResult XSession::helper(const QStringList &args, int timeoutMs) const
{
    return run(QStringLiteral(E2E_X_HELPER), args, timeoutMs);
}

std::vector<WindowId> XSession::windowsOf(qint64 pid, const QString &titleRegex, bool onlyViewable) const
{
    // With --all a window has to match both the process and the title; by default xdotool takes a
    // window that matches either one.
    QStringList args{QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"), QString::number(pid)};
    if (onlyViewable)
        args << QStringLiteral("--onlyvisible");
    if (!titleRegex.isEmpty())
        args << QStringLiteral("--name") << titleRegex;
    std::vector<WindowId> found;
    const CommandResult r = xdotool(args);
    // One decimal id a line; the empty piece after the last line break does not parse and is
    // skipped. The exit code is not looked at, so a failed search and one without a match both
    // give an empty list.
    for (const QByteArray &line : r.out.split('\n')) {
        bool ok = false;
        const WindowId w = line.trimmed().toULongLong(&ok);
        if (ok)
            found.push_back(w);
    }
    return found;
}

// The state xwininfo prints for a mapped window whose ancestors are mapped too. "IsUnMapped" and
// "IsUnviewable" do not contain this text. A window covered by others still counts as viewable.
bool XSession::viewable(WindowId w) const
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w)}).out.contains("IsViewable");
}

std::optional<Rect> XSession::geometry(WindowId w) const
{
    const CommandResult r = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w)});
    if (!r.ok())
        return std::nullopt;
    const QString text = QString::fromLocal8Bit(r.out);
    Rect g{fieldAfter(text, QStringLiteral("Absolute upper-left X")),
           fieldAfter(text, QStringLiteral("Absolute upper-left Y")), fieldAfter(text, QStringLiteral("Width")),
           fieldAfter(text, QStringLiteral("Height"))};
    // A missing width or height arrives as -1 and is refused here. The position is not tested,
    // since a window partly off the screen has a negative one.
    if (g.width <= 0 || g.height <= 0)
        return std::nullopt;
    return g;
}

QString XSession::property(WindowId w, const QString &name) const
{
    return QString::fromLocal8Bit(run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w), name}).out);
}

// The window manager keeps this list of the windows it manages, so override-redirect windows such
// as menus are not in it. Taking the text after the first "#" gives an empty list when the
// property is not set.
std::vector<WindowId> XSession::clientList() const
{
    const QString text = QString::fromLocal8Bit(
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}).out);
    std::vector<WindowId> list;
    static const QRegularExpression re(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = re.globalMatch(text.section(QLatin1Char('#'), 1)); it.hasNext();)
        list.push_back(it.next().captured(0).toULongLong(nullptr, 16));
    return list;
}

std::optional<WindowId> XSession::activeWindow() const
{
    return firstHexAfterHash(QString::fromLocal8Bit(
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}).out));
}

std::vector<WindowId> XSession::descendantsOf(WindowId w) const
{
    const QString text = QString::fromLocal8Bit(
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w), QStringLiteral("-tree")}).out);
    // The id must come first on its line, as it does for the windows in the tree. The lines for
    // the window itself, the root and the parent start with words, so they stay out of the list.
    static const QRegularExpression re(QStringLiteral("^\\s*(0x[0-9a-fA-F]+)\\s"), QRegularExpression::MultilineOption);
    std::vector<WindowId> list;
    for (auto it = re.globalMatch(text); it.hasNext();)
        list.push_back(it.next().captured(1).toULongLong(nullptr, 16));
    return list;
}

// The icon is a window of the program that sits inside a window of the tray host, so it is found
// as one that belongs to pid and is also a descendant of a host window. Viewability is asked last
// because it costs a process for each window. Without a tray there is no icon.
std::optional<WindowId> XSession::trayIconOf(qint64 pid) const
{
    if (!tray_)
        return std::nullopt;
    const std::vector<WindowId> ours = windowsOf(pid);
    for (WindowId host : windowsOf(tray_->pid()))
        for (WindowId w : descendantsOf(host))
            if (std::find(ours.begin(), ours.end(), w) != ours.end() && viewable(w))
                return w;
    return std::nullopt;
}

std::optional<WindowId> XSession::popupMenuOf(qint64 pid) const
{
    // Qt marks its pop-up menus only as override-redirect windows; the tray
    // icon and tool tips are override-redirect too.
    const std::optional<WindowId> icon = trayIconOf(pid);
    for (WindowId w : windowsOf(pid, {}, true)) {
        // When there is no icon, the comparison with an empty optional is false and no window is
        // skipped.
        if (w == icon)
            continue;
        const QByteArray info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w)}).out;
        if (!info.contains("Override Redirect State: yes"))
            continue;
        const QString props = QString::fromLocal8Bit(run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w)}).out);
        if (props.contains(QLatin1String("_NET_WM_WINDOW_TYPE_TOOLTIP")))
            continue;
        return w;
    }
    return std::nullopt;
}

// Takes screen coordinates. The short sleep gives the window under the pointer time to notice it
// before the button goes down. True means that xdotool succeeded, not that anything reacted to the
// click.
bool XSession::click(int x, int y, int button) const
{
    return xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("sleep"),
                    QStringLiteral("0.2"), QStringLiteral("click"), QString::number(button)})
        .ok();
}

bool XSession::clickTrayIcon(qint64 pid, int button) const
{
    const std::optional<WindowId> icon = trayIconOf(pid);
    const std::optional<Rect> g = icon ? geometry(*icon) : std::nullopt;
    return g && click(g->centerX(), g->centerY(), button);
}

// The timeout applies to each of the two waits, so a call can take about twice as long. False can
// mean a missing icon, an old menu that stayed open, or no new menu after the click.
bool XSession::openTrayMenu(qint64 pid, int timeoutMs) const
{
    // A menu still closing after the last choice would pass for the new one,
    // and a click while it is open only closes it.
    return waitUntil([&] { return !popupMenuOf(pid).has_value() && trayIconOf(pid).has_value(); }, timeoutMs)
           && clickTrayIcon(pid, 3) && waitUntil([&] { return popupMenuOf(pid).has_value(); }, timeoutMs);
}

// Looks at viewable windows only, and returns the first in xdotool's order if several match; an
// empty title matches whatever window the process shows.
std::optional<WindowId> XSession::waitForWindowOf(qint64 pid, const QString &titleRegex, int timeoutMs) const
{
    std::optional<WindowId> found;
    waitUntil(
        [&] {
            const std::vector<WindowId> w = windowsOf(pid, titleRegex, true);
            if (!w.empty())
                found = w.front();
            return found.has_value();
        },
        timeoutMs);
    return found;
}

// The box is relative to the window, not to the screen; textAt adds the window's position. Each
// miss prints a line, so a test that polls for a text not yet there leaves several of them in its
// output.
std::optional<Rect> XSession::findText(WindowId w, const QString &text, const QString &monospaceFamily) const
{
    QStringList args{QStringLiteral("findbox"), QString::number(w), text};
    if (!monospaceFamily.isEmpty())
        args << monospaceFamily;
    const CommandResult r = helper(args);
    const QList<QByteArray> n = r.out.trimmed().split(' ');
    if (!r.ok() || n.size() != 4) {
        std::cerr << "findbox \"" << text.toStdString() << "\": " << r.err.constData() << "\n";
        return std::nullopt;
    }
    return Rect{n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()};
}

// Turns the centre of the box into a screen position: with the window at x 100 and the centre at
// 40 inside it, the click goes to 140. The window must not move between this and the click.
std::optional<std::pair<int, int>> XSession::textAt(WindowId w, const QString &text) const
{
    const std::optional<Rect> g = geometry(w);
    const std::optional<Rect> box = g ? findText(w, text) : std::nullopt;
    if (!box)
        return std::nullopt;
    return std::make_pair(g->x + box->centerX(), g->y + box->centerY());
}

bool XSession::clickText(WindowId w, const QString &text, int button) const
{
    const std::optional<std::pair<int, int>> at = textAt(w, text);
    return at && click(at->first, at->second, button);
}

// Both clicks come from one xdotool call, 80 ms apart. Two calls of click() would put a new
// process and its sleep of 0.2 s between them, which could be too slow to count as a double click.
bool XSession::doubleClickText(WindowId w, const QString &text) const
{
    const std::optional<std::pair<int, int>> at = textAt(w, text);
    return at
           && xdotool({QStringLiteral("mousemove"), QString::number(at->first), QString::number(at->second),
                       QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("--repeat"),
                       QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")})
                  .ok();
}

bool XSession::activate(WindowId w) const
{
    return xdotool({QStringLiteral("windowactivate"), QString::number(w)}).ok();
}

// The keys go to whichever window has the focus, so activate() has to come first when a certain
// window is meant. Modifiers that are held down are released for the time of the key press.
bool XSession::key(const QString &keys) const
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}).ok();
}

// Rounds up by adding a frame: 1 second is 38.28 frames of 1152 samples, so 39 are written, and 0
// seconds still gives one. Behind each 4-byte header there are just zeros, which decode to
// silence.
QByteArray silentMp3(double seconds)
{
    // 144 * 128000 / 44100 = 417.96 bytes a frame: a padded frame (418
    // bytes) whenever the fractions add up to a whole byte.
    const int frames = static_cast<int>(seconds * 44100.0 / 1152.0) + 1;
    QByteArray out;
    out.reserve(frames * 418);
    int fraction = 0;
    for (int i = 0; i < frames; ++i) {
        // Carries the remainder from frame to frame. The first sum is 42300, below 44100, so that
        // frame has 417 bytes; the second is 84600, so it is padded to 418 and 40500 is carried
        // on. The header must agree with the length, 0x92 having the padding bit that 0x90 lacks,
        // or the decoder would look for the next frame in the wrong place.
        fraction += 42300; // 18432000 mod 44100
        const bool pad = fraction >= 44100;
        if (pad)
            fraction -= 44100;
        QByteArray frame(pad ? 418 : 417, '\0');
        frame[0] = char(0xFF);
        frame[1] = char(0xFB);
        frame[2] = char(pad ? 0x92 : 0x90);
        frame[3] = char(0x64);
        out += frame;
    }
    return out;
}

// The other paths are built from root, so the class has to declare root before them: members are
// initialised in the order of their declaration.
JukeboxHome::JukeboxHome(const XSession &x, int songCount, double secondsEach)
    : root(x.dir()),
      configHome(root + QStringLiteral("/config")),
      runtimeDir(root + QStringLiteral("/run")),
      mpvHome(root + QStringLiteral("/mpv")),
      musicDir(root + QStringLiteral("/music")),
      playlistFile(root + QStringLiteral("/lists/main.txt"))
{
    QDir().mkpath(musicDir);
    QDir().mkpath(root + QStringLiteral("/lists"));
    const QByteArray song = silentMp3(secondsEach);
    QByteArray list;
    for (int i = 1; i <= songCount; ++i) {
        const QString path = musicDir + QStringLiteral("/Song %1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(song);
        songs << path;
        // The name is encoded just as QFile encodes it for the disk, so the bytes in the list
        // match the file's. The 5 is fixed and does not follow secondsEach.
        list += QFile::encodeName(path) + ":5\r\n";
    }
    QFile pl(playlistFile);
    if (pl.open(QIODevice::WriteOnly))
        pl.write(list);
    // With ao=null mpv plays without a sound device, so the tests run on a machine that has none.
    QFile conf(mpvHome + QStringLiteral("/mpv.conf"));
    if (conf.open(QIODevice::WriteOnly))
        conf.write("ao=null\naudio-display=no\nload-scripts=no\nytdl=no\ninput-default-bindings=no\n");

    writeSettings({{QStringLiteral("Settings/WinampPath"), QStringLiteral("/usr/bin/mpv")},
                   {QStringLiteral("Settings/UserMP3Directory"), musicDir},
                   {QStringLiteral("Settings/PlaylistFile"), playlistFile},
                   {QStringLiteral("Settings/PlaylistFile2"), QStringLiteral("0")},
                   {QStringLiteral("Settings/ShuffleStatus"), QStringLiteral("False")},
                   {QStringLiteral("Settings/CurrentPlaylistPosition"), QStringLiteral("0")},
                   {QStringLiteral("Settings/Volume"), QStringLiteral("170")},
                   {QStringLiteral("Settings/DialogLastpath"), root + QStringLiteral("/lists/")}});
}

QString JukeboxHome::settingsFile() const
{
    return configHome + QStringLiteral("/KivaMP3Player/KivaMP3Player.ini");
}

QString JukeboxHome::socketPath() const
{
    return runtimeDir + QStringLiteral("/kivamp3player-player.sock");
}

// Sets the given keys and leaves the others in the file as they are. The sync puts them on disk
// before the call returns, so a program started next will read them.
void JukeboxHome::writeSettings(const QList<QPair<QString, QString>> &values) const
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    for (const auto &[key, value] : values)
        s.setValue(key, value);
    s.sync();
}

// A key that is not there gives an empty string, just like one with an empty value.
QString JukeboxHome::setting(const QString &key) const
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    return s.value(key).toString();
}

void JukeboxHome::removeSettings(const QStringList &keys) const
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    for (const QString &k : keys)
        s.remove(k);
    s.sync();
}

// Three outcomes have to be kept apart: nullopt means no connection or no reply in time, a null
// value means the player answered with an error, and anything else is the property's data. Each
// call opens a connection of its own.
std::optional<QJsonValue> PlayerProbe::get(const QString &property, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(std::min(timeoutMs, 2000)))
        return std::nullopt;
    const int id = nextId_++;
    const QJsonObject request{{QStringLiteral("command"), QJsonArray{QStringLiteral("get_property"), property}},
                              {QStringLiteral("request_id"), id}};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    socket.flush();
    // Events arrive on the same connection, mixed with the reply.
    while (t.elapsed() < timeoutMs) {
        // Reads all complete lines before waiting, because waitForReadyRead reports new data only
        // and would not return for a line already buffered. Events carry no request_id, read as
        // -1, and are passed over.
        while (socket.canReadLine()) {
            const QJsonObject reply = QJsonDocument::fromJson(socket.readLine()).object();
            if (reply.value(QStringLiteral("request_id")).toInt(-1) != id)
                continue;
            if (reply.value(QStringLiteral("error")).toString() != QLatin1String("success"))
                return QJsonValue(QJsonValue::Null);
            return reply.value(QStringLiteral("data"));
        }
        if (socket.state() != QLocalSocket::ConnectedState)
            break;
        // The time may run out between the loop's test and this line. The lower bound of 1 keeps
        // the argument from reaching -1, which Qt takes as waiting without a limit.
        socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - t.elapsed())));
    }
    return std::nullopt;
}

Jukebox::Jukebox(const XSession &x, const JukeboxHome &home, const QStringList &words,
                 const QProcessEnvironment &extra, const QString &program)
    : x_(x), home_(home)
{
    QProcessEnvironment env = x.clientEnvironment();
    // Inserted last, so the test's own variables win over those of the session.
    env.insert(extra);
    child_ = std::make_unique<Child>(QStringLiteral("KivaMP3Player"),
                                     program.isEmpty() ? QStringLiteral(E2E_PROGRAM) : program, words, env,
                                     home.root + QStringLiteral("/program.log"));
}

Jukebox::~Jukebox()
{
    if (::testing::Test::HasFailure())
        std::cerr << "--- program log (tail) ---\n" << child_->logTail().toStdString() << "\n---\n";
    // The program is stopped before the search, so it cannot start another player after the list
    // has been made.
    child_->stop();
    // The program starts its player detached; a player left behind on this
    // test's own socket is ours to end.
    for (qint64 pid : playersOnSocket(home_.socketPath())) {
        ::kill(pid_t(pid), SIGKILL);
        // Waits for the end so that the next program on the same socket path does not meet the old
        // player.
        waitUntil([pid] { return processGone(pid); }, 5000);
    }
}

std::optional<WindowId> Jukebox::viewableMainWindow() const
{
    const std::vector<WindowId> w = x_.windowsOf(pid(), kMainTitle, true);
    return w.empty() ? std::nullopt : std::optional<WindowId>(w.front());
}

std::optional<WindowId> Jukebox::waitForMainWindow(int timeoutMs) const
{
    std::optional<WindowId> w;
    waitUntil([&] { return (w = viewableMainWindow()).has_value(); }, timeoutMs);
    return w;
}

// Empty when the player does not answer, is idle or has no path. The two properties are asked one
// after the other, so the song can change in between.
QString playingSong(PlayerProbe &player)
{
    const std::optional<QJsonValue> idle = player.get(QStringLiteral("idle-active"));
    if (!idle || !idle->isBool() || idle->toBool())
        return {};
    const std::optional<QJsonValue> path = player.get(QStringLiteral("path"));
    return path ? path->toString() : QString();
}

std::vector<qint64> playersOnSocket(const QString &socketPath)
{
    const QByteArray needle = "--input-ipc-server=" + QFile::encodeName(socketPath);
    std::vector<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = f.readAll().split('\0');
        // The arguments in cmdline are separated by zero bytes, and a whole one has to match. A
        // socket path that merely begins with this one therefore does not count, which keeps
        // players of other tests out.
        if (args.contains(needle) && !processGone(pid))
            pids.push_back(pid);
    }
    return pids;
}

// A zombie counts as gone: it still answers signal 0 until its parent collects it, and a detached
// player's parent is not this test. Failing with an error other than ESRCH, such as a lack of
// permission, means that the process exists.
bool processGone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = f.readAll();
    // The name in parentheses may itself hold spaces and parentheses, so the search is for the
    // last one: in "12 (a) b) Z 1" the state is the Z two places after it.
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

} // namespace kiva::e2e
