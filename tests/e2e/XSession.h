#pragma once

// The harness of the end-to-end tests: a private X server with a window
// manager and a tray host, the built program started in it with a home of
// its own, and the X tools that look at it and click it. Every process is
// owned by an object here and ended by it, by its own pid.

#include <QByteArray>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "PrivateSystemBus.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kiva::e2e {

using WindowId = quint64;

// The program under test is an ASan build: start-up and player start are slow.
inline constexpr int kStartMs = 45000;
inline constexpr int kUiMs = 20000;

inline std::string str(const QString &s)
{
    return s.toStdString();
}

// Lines joined for a failure message.
inline std::string joined(const QStringList &lines)
{
    return lines.join(QStringLiteral(" | ")).toStdString();
}

struct CommandResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return finished && exitCode == 0; }
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int centerX() const { return x + width / 2; }
    int centerY() const { return y + height / 2; }
};

// Polls `done` every 100 ms until it holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// Polls `holds` every 100 ms for the whole time; false at the first poll
// that finds it broken.
bool holdsFor(const std::function<bool()> &holds, int durationMs);

// A process that ends with its owner: SIGTERM, then SIGKILL, to its own pid.
class Child {
public:
    Child(QString name, const QString &program, const QStringList &args,
          const QProcessEnvironment &env, const QString &logFile);
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool started() const { return started_; }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    bool waitForExit(int timeoutMs) { return process_.waitForFinished(timeoutMs); }
    QProcess &process() { return process_; }
    void stop();
    QString logTail(int bytes = 4000) const;

private:
    QString name_;
    QString logFile_;
    QProcess process_;
    bool started_ = false;
};

// Xvfb on a display number it picks itself, openbox, and (optionally) trayer.
// Its clients see a system bus of the session's own and a recording
// systemctl first on PATH: a program asked to switch the machine off reaches
// nothing real.
class XSession {
public:
    explicit XSession(bool withTray);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Starts the tray host (a panel that comes up after the programs).
    bool startTray();

    // Empty when everything came up; otherwise what did not.
    QString error() const { return error_; }
    QString display() const { return display_; }
    QString dir() const { return dir_.path(); }
    // The environment of an X client of this session, with a home of its own.
    QProcessEnvironment clientEnvironment() const;
    test::PrivateSystemBus &systemBus() { return *bus_; }

    CommandResult run(const QString &program, const QStringList &args, int timeoutMs = 10000) const;
    CommandResult xdotool(const QStringList &args) const { return run(QStringLiteral("xdotool"), args); }
    CommandResult helper(const QStringList &args, int timeoutMs = 20000) const;

    // Windows of a process, optionally only viewable ones and with a title
    // matching the regular expression exactly.
    std::vector<WindowId> windowsOf(qint64 pid, const QString &titleRegex = {}, bool onlyViewable = false) const;
    bool viewable(WindowId w) const;
    std::optional<Rect> geometry(WindowId w) const; // the client area, in root coordinates
    QString property(WindowId w, const QString &name) const; // xprop's text
    std::vector<WindowId> clientList() const;                // the window manager's window list
    std::optional<WindowId> activeWindow() const;
    // A window of the process that lies inside the tray host's window.
    std::optional<WindowId> trayIconOf(qint64 pid) const;
    // A pop-up menu of the process that is showing.
    std::optional<WindowId> popupMenuOf(qint64 pid) const;

    bool click(int x, int y, int button) const;
    bool clickTrayIcon(qint64 pid, int button) const;
    // Right click on the tray icon; true once the pop-up menu shows.
    bool openTrayMenu(qint64 pid, int timeoutMs) const;
    // The first viewable window of the process with a matching title.
    std::optional<WindowId> waitForWindowOf(qint64 pid, const QString &titleRegex, int timeoutMs) const;
    // Where a caption shows once in the window (its ink, relative to the
    // window), found in a picture of it; in the application's font, or in
    // the fixed-pitch family given.
    std::optional<Rect> findText(WindowId w, const QString &text, const QString &monospaceFamily = {}) const;
    // The centre of that caption, in root coordinates.
    std::optional<std::pair<int, int>> textAt(WindowId w, const QString &text) const;
    bool clickText(WindowId w, const QString &text, int button = 1) const;
    // A double click with the left button on that caption.
    bool doubleClickText(WindowId w, const QString &text) const;
    bool activate(WindowId w) const;
    bool key(const QString &keys) const;

private:
    bool startServer();
    bool waitForWindowManager();
    bool waitForTray();
    std::vector<WindowId> descendantsOf(WindowId w) const;

    QTemporaryDir dir_;
    QString display_;
    QString error_;
    std::unique_ptr<test::PrivateSystemBus> bus_;
    std::unique_ptr<Child> xvfb_;
    std::unique_ptr<Child> wm_;
    std::unique_ptr<Child> tray_;
};

// One test's home for the program: settings, player socket, player
// configuration, music folder with generated songs and a playlist.
struct JukeboxHome {
    explicit JukeboxHome(const XSession &x, int songs, double secondsEach);

    QString root;
    QString configHome;
    QString runtimeDir;
    QString mpvHome;
    QString musicDir;
    QString playlistFile;
    QStringList songs; // full paths, in playlist and in name order

    QString settingsFile() const;
    QString socketPath() const;
    // The settings a set-up user has, as QSettings writes them.
    void writeSettings(const QList<QPair<QString, QString>> &values) const;
    QString setting(const QString &key) const;
    void removeSettings(const QStringList &keys) const;
};

// A plain client of the player's socket, independent of the program.
class PlayerProbe {
public:
    explicit PlayerProbe(QString socketPath) : socketPath_(std::move(socketPath)) {}
    // The property's value, or nullopt when the player did not answer.
    std::optional<QJsonValue> get(const QString &property, int timeoutMs = 3000);

private:
    QString socketPath_;
    int nextId_ = 1;
};

// The program under test, started in the session with the given words.
class Jukebox {
public:
    // extra: variables that differ from the session's client environment;
    // program: a copy of the built program elsewhere, or the built one.
    Jukebox(const XSession &x, const JukeboxHome &home, const QStringList &words,
            const QProcessEnvironment &extra = {}, const QString &program = {});
    ~Jukebox(); // ends the program and the player it started, if left running
    Jukebox(const Jukebox &) = delete;
    Jukebox &operator=(const Jukebox &) = delete;

    bool started() const { return child_->started(); }
    qint64 pid() const { return child_->pid(); }
    bool running() const { return child_->running(); }
    bool waitForExit(int timeoutMs) { return child_->waitForExit(timeoutMs); }
    QProcess &process() { return child_->process(); }
    QString logTail() const { return child_->logTail(); }

    // The main window once it is viewable.
    std::optional<WindowId> waitForMainWindow(int timeoutMs) const;
    std::optional<WindowId> viewableMainWindow() const;

private:
    const XSession &x_;
    const JukeboxHome &home_;
    std::unique_ptr<Child> child_;
};

// The file the player is playing, or empty while it is idle or silent.
QString playingSong(PlayerProbe &player);

// Pids of players that run on this socket (their command line names it).
std::vector<qint64> playersOnSocket(const QString &socketPath);
bool processGone(qint64 pid);

// MPEG-1 Layer III frames at 128 kbit/s and 44.1 kHz with empty bodies.
QByteArray silentMp3(double seconds);

} // namespace kiva::e2e
