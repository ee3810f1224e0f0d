#include "MpvPlayerWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace kiva::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Deadline = SteadyClock::time_point;

// A player that sends this much without a line end is not speaking the protocol.
constexpr qsizetype kMaxLineBytes = 1 << 20;

bool fillAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

int millisecondsLeft(Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0)
        return 0;
    return static_cast<int>((left.count() + 999) / 1000);
}

// A connected non-blocking socket, or -1 with errno set. Never waits past
// the deadline: a listener whose queue is full because it takes no
// connections counts as not there (ETIMEDOUT).
int connectTo(const QString &path, Deadline deadline)
{
    sockaddr_un address;
    if (!fillAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const auto fail = [fd](int error) {
        ::close(fd);
        errno = error;
        return -1;
    };
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return fd;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int ms = millisecondsLeft(deadline);
            if (ms == 0 || ::poll(&p, 1, ms) <= 0)
                return fail(ETIMEDOUT);
            int soError = 0;
            socklen_t length = sizeof soError;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
                soError = errno;
            return soError == 0 ? fd : fail(soError);
        }
        // A local socket answers a full queue with EAGAIN instead of
        // waiting: try again until the deadline.
        if (error != EAGAIN)
            return fail(error);
        if (millisecondsLeft(deadline) == 0)
            return fail(ETIMEDOUT);
        ::poll(nullptr, 0, 1);
    }
}

bool isSocketFile(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A socket file nobody listens on any more is left behind by a killed player.
void removeStaleSocket(const QString &path, Deadline deadline)
{
    if (!isSocketFile(path))
        return;
    const int fd = connectTo(path, deadline);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno == ECONNREFUSED)
        ::unlink(QFile::encodeName(path).constData());
}

int32_t clampToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(std::lround(value));
}

// A JSON string of the bytes as they are: a file name that is no valid
// UTF-8 still names the file (the player reads the bytes back unchanged).
QByteArray jsonStringOfBytes(const QByteArray &bytes)
{
    QByteArray out("\"");
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

QJsonArray getProperty(const char *name)
{
    return QJsonArray{QStringLiteral("get_property"), QLatin1String(name)};
}

QJsonArray setProperty(const char *name, const QJsonValue &value)
{
    return QJsonArray{QStringLiteral("set_property"), QLatin1String(name), value};
}

QString replayGainOf(LoudnessMode mode)
{
    switch (mode) {
    case LoudnessMode::Track: return QStringLiteral("track");
    case LoudnessMode::Album: return QStringLiteral("album");
    case LoudnessMode::Off: break;
    }
    return QStringLiteral("no");
}

// Levels a song as it plays: towards the loudness ReplayGain gives tagged
// songs (-20 dBFS RMS) within a window of about two seconds, raising quiet
// songs by up to 26 dB and never past the peak; from the song's first
// moment, without a fade in. Written without commas, which would end the
// option list of the file it is given with.
const QByteArray kLevellingFilter = "af=lavfi=[dynaudnorm=f=150:g=15:p=0.95:m=20:r=0.1:b=1]";

} // namespace

QString defaultPlayerSocketPath()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QFile::decodeName(runtime) + QStringLiteral("/kivamp3player-player.sock");

    const QString dir = QDir::tempPath() + QStringLiteral("/kivamp3player-") + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(dir);
    ::mkdir(name.constData(), 0700);
    // Someone else's directory (or a link to one) would let them talk to our
    // player or replace it.
    struct stat info;
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 0077) != 0)
        return {};
    return dir + QStringLiteral("/player.sock");
}

struct MpvPlayerWindow::Reply {
    bool answered = false; // the player answered at all
    bool success = false;  // ...and did what was asked
    QJsonValue data;

    bool flag() const { return success && data.toBool(); }
    bool isNumber() const { return success && data.isDouble(); }
};

// One IPC connection: line-delimited JSON, replies matched by request_id,
// events mixed in between.
class MpvPlayerWindow::Connection {
public:
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection() { ::close(fd_); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool alive() const { return !broken_; }
    bool stalled() const { return stalled_; }
    bool idleSeen() const { return idleSeen_; }
    int fd() const { return fd_; }

    // The entries the player started since the last look, oldest first.
    std::deque<PlayerEntry> takeStartedEntries()
    {
        std::deque<PlayerEntry> out;
        out.swap(started_);
        return out;
    }
    bool hasStartedEntries() const { return !started_.empty(); }

    // Sends all commands in one write, then collects their answers; a
    // command not answered by the deadline comes back unanswered.
    std::vector<Reply> call(const std::vector<QJsonArray> &commands, Deadline deadline)
    {
        std::vector<QByteArray> texts;
        for (const QJsonArray &command : commands)
            texts.push_back(QJsonDocument(command).toJson(QJsonDocument::Compact));
        return callText(texts, deadline);
    }

    // The same with each command array already written as JSON text.
    std::vector<Reply> callText(const std::vector<QByteArray> &commands, Deadline deadline)
    {
        // A player that let a request time out is not asked again until it
        // answers: one stalled player costs one timeout, not one for every
        // request of every tick.
        if (stalled_)
            return std::vector<Reply>(commands.size());
        std::vector<int64_t> ids;
        QByteArray out;
        for (const QByteArray &command : commands) {
            const int64_t id = nextId_++;
            ids.push_back(id);
            pending_[id] = Reply{};
            out += "{\"command\":" + command + ",\"request_id\":" + QByteArray::number(id) + "}\n";
        }
        if (write(out, deadline))
            readUntil(deadline, [&] { return allAnswered(ids); });
        if (alive() && !allAnswered(ids))
            stalled_ = true;
        std::vector<Reply> replies;
        for (int64_t id : ids) {
            replies.push_back(pending_[id]);
            pending_.erase(id);
        }
        return replies;
    }

    // Sends and does not wait; the answer is dropped when it comes.
    bool post(const QJsonArray &command, Deadline deadline)
    {
        QByteArray out = QJsonDocument(QJsonObject{{QStringLiteral("command"), command},
                                                   {QStringLiteral("request_id"), static_cast<qint64>(nextId_++)}})
                             .toJson(QJsonDocument::Compact);
        out += '\n';
        return write(out, deadline);
    }

    // Takes in what has arrived, without waiting; notices a player that went away.
    // Reads what has arrived, to its end: events queued before the player
    // died would otherwise hide the closed connection behind them. Bounded,
    // so that a player flooding events cannot hold the caller.
    void drain()
    {
        // Bounded in time too: parsing a flood of lines is what takes long.
        const Deadline until = SteadyClock::now() + std::chrono::milliseconds(50);
        for (int chunk = 0; chunk < 64 && SteadyClock::now() < until && readSome(SteadyClock::now()); ++chunk) {
        }
    }

    bool waitForIdle(Deadline deadline)
    {
        readUntil(deadline, [&] { return idleSeen_; });
        return idleSeen_;
    }

    // Until the player closes its end.
    bool waitForClose(Deadline deadline)
    {
        readUntil(deadline, [] { return false; });
        return !alive();
    }

private:
    // Reads until done or the deadline, whatever arrives meanwhile: a peer
    // that keeps talking without saying what we wait for does not hold us.
    template <typename Done>
    void readUntil(Deadline deadline, Done done)
    {
        while (alive() && !done() && SteadyClock::now() < deadline && readSome(deadline)) {
        }
    }

    bool allAnswered(const std::vector<int64_t> &ids) const
    {
        for (int64_t id : ids)
            if (!pending_.at(id).answered)
                return false;
        return true;
    }

    bool write(const QByteArray &bytes, Deadline deadline)
    {
        qsizetype done = 0;
        while (alive() && done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done),
                                     MSG_NOSIGNAL);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd_, POLLOUT, 0};
                const int ms = millisecondsLeft(deadline);
                if (ms == 0 || ::poll(&p, 1, ms) == 0)
                    return false;
                continue;
            }
            broken_ = true;
        }
        return alive();
    }

    // Waits until data arrives or the deadline passes; false when nothing came.
    bool readSome(Deadline deadline)
    {
        for (;;) {
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                in_.append(buffer, n);
                parseLines();
                return true;
            }
            if (n == 0) {
                broken_ = true;
                return false;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                broken_ = true;
                return false;
            }
            pollfd p{fd_, POLLIN, 0};
            const int ms = millisecondsLeft(deadline);
            if (ms == 0)
                return false;
            const int ready = ::poll(&p, 1, ms);
            if (ready == 0)
                return false;
            if (ready < 0 && errno != EINTR) {
                broken_ = true;
                return false;
            }
        }
    }

    void parseLines()
    {
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = in_.indexOf('\n', start);
            if (end < 0)
                break;
            parseLine(QByteArrayView(in_).sliced(start, end - start));
            start = end + 1;
        }
        in_.remove(0, start);
        if (in_.size() > kMaxLineBytes)
            broken_ = true;
    }

    void parseLine(QByteArrayView line)
    {
        if (line.trimmed().isEmpty())
            return;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            // Not the player's protocol: treat it as gone rather than guess.
            broken_ = true;
            return;
        }
        const QJsonObject object = doc.object();
        const QJsonValue event = object.value(QStringLiteral("event"));
        if (event.isString()) {
            if (event.toString() == QLatin1String("idle"))
                idleSeen_ = true;
            // A player that floods these is not heard beyond a bound.
            const QJsonValue entry = object.value(QStringLiteral("playlist_entry_id"));
            if (event.toString() == QLatin1String("start-file") && entry.isDouble() && started_.size() < 64)
                started_.push_back(entry.toInteger());
            return;
        }
        // Any answer, even a late one, shows the player takes requests again.
        stalled_ = false;
        const QJsonValue id = object.value(QStringLiteral("request_id"));
        if (!id.isDouble())
            return;
        const auto it = pending_.find(id.toInteger());
        if (it == pending_.end())
            return; // the answer to a request that already timed out, or to a post
        it->second.answered = true;
        it->second.success = object.value(QStringLiteral("error")).toString() == QLatin1String("success");
        it->second.data = object.value(QStringLiteral("data"));
    }

    int fd_;
    bool stalled_ = false;
    bool broken_ = false;
    bool idleSeen_ = false;
    std::deque<PlayerEntry> started_;
    QByteArray in_;
    int64_t nextId_ = 1;
    std::map<int64_t, Reply> pending_;
};

MpvPlayerWindow::MpvPlayerWindow(MpvPlayerOptions options)
    : options_(std::move(options)), context_(std::make_unique<QObject>())
{
    if (options_.socketPath.isEmpty())
        options_.socketPath = defaultPlayerSocketPath();
}

MpvPlayerWindow::~MpvPlayerWindow()
{
    close();
    if (startedFd_ >= 0)
        ::close(startedFd_);
}

QStringList MpvPlayerWindow::startArguments() const
{
    // --audio-fallback-to-null: without a usable sound device mpv would
    // refuse every file; silent playback keeps the jukebox's view of the
    // player true.
    QStringList args{QStringLiteral("--idle=yes"),
                     QStringLiteral("--no-video"),
                     QStringLiteral("--force-window=no"),
                     QStringLiteral("--no-terminal"),
                     // Stays on the last entry when it ends, but moves on by
                     // itself, without a gap, to an entry queued after it.
                     QStringLiteral("--keep-open=yes"),
                     // Also between songs of different sample rates: the
                     // sound output is kept and the next song resampled, where
                     // reopening it costs a second of silence and more.
                     QStringLiteral("--gapless-audio=yes"),
                     QStringLiteral("--keep-open-pause=no"),
                     QStringLiteral("--audio-fallback-to-null=yes"),
                     // A user's own mpv.conf must not keep a song from
                     // ending or start it in the middle.
                     QStringLiteral("--loop-file=no"),
                     QStringLiteral("--loop-playlist=no"),
                     QStringLiteral("--shuffle=no"),
                     QStringLiteral("--resume-playback=no"),
                     QStringLiteral("--save-position-on-quit=no"),
                     QStringLiteral("--input-ipc-server=") + options_.socketPath};
    args += options_.extraArguments;
    return args;
}

void MpvPlayerWindow::close()
{
    notifier_.reset(); // before its descriptor closes
    connection_.reset();
    handle_ = 0;
    deliveryDue_ = false;
}

void MpvPlayerWindow::watch()
{
    // Without an event loop the starts are still told after the next call.
    if (!QCoreApplication::instance())
        return;
    notifier_ = std::make_unique<QSocketNotifier>(connection_->fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(), [this] {
        if (!connection_)
            return;
        connection_->drain();
        // A closed connection stays readable; the next call notices it.
        if (!connection_->alive())
            notifier_->setEnabled(false);
        scheduleDelivery();
    });
}

void MpvPlayerWindow::scheduleDelivery()
{
    if (deliveryDue_ || !entryStarted_ || !connection_ || !connection_->hasStartedEntries()
        || !QCoreApplication::instance())
        return;
    deliveryDue_ = true;
    // From the event loop: the handler may well call this object.
    QTimer::singleShot(0, context_.get(), [this] { deliverStartedEntries(); });
}

void MpvPlayerWindow::deliverStartedEntries()
{
    deliveryDue_ = false;
    if (!connection_)
        return;
    for (const PlayerEntry entry : connection_->takeStartedEntries()) {
        if (entryStarted_)
            entryStarted_(entry);
        if (!connection_)
            break;
    }
}

void MpvPlayerWindow::applySettings(Deadline deadline)
{
    // A player found running may have been started with other options.
    // Not waited for: a player that never answers these costs nothing here.
    connection_->post(setProperty("keep-open", QStringLiteral("yes")), deadline);
    connection_->post(setProperty("gapless-audio", QStringLiteral("yes")), deadline);
    connection_->post(setProperty("replaygain", replayGainOf(loudness_.mode)), deadline);
}

void MpvPlayerWindow::setEntryStartedHandler(std::function<void(PlayerEntry)> handler)
{
    entryStarted_ = std::move(handler);
}

void MpvPlayerWindow::setLoudness(PlayerHandle window, const Loudness &loudness)
{
    loudness_ = loudness;
    if (!usable(window))
        return;
    const Deadline deadline = SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs);
    connection_->call({setProperty("replaygain", replayGainOf(loudness_.mode))}, deadline);
    settle();
}

bool MpvPlayerWindow::removeEntry(PlayerHandle window, PlayerEntry entry)
{
    if (entry <= 0 || !usable(window))
        return false;
    const Deadline deadline = SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs);
    const Reply count = connection_->call({getProperty("playlist-count")}, deadline)[0];
    if (!count.isNumber()) {
        settle();
        return false;
    }
    // A queued entry is one of the last: only they are looked at, however
    // long the playlist has grown.
    const int32_t n = clampToInt32(count.data.toDouble());
    const int32_t first = std::max(0, n - 8);
    std::vector<QJsonArray> asks{getProperty("playlist-playing-pos")};
    for (int32_t i = first; i < n; ++i)
        asks.push_back(QJsonArray{QStringLiteral("get_property"), QStringLiteral("playlist/%1/id").arg(i)});
    const std::vector<Reply> r = connection_->call(asks, deadline);
    const int32_t playing = r[0].isNumber() ? clampToInt32(r[0].data.toDouble()) : -1;
    bool removed = false;
    for (size_t k = 1; k < r.size(); ++k) {
        const int32_t index = first + int32_t(k - 1);
        if (!r[k].isNumber() || r[k].data.toInteger() != entry)
            continue;
        if (index != playing)
            removed = connection_->call({QJsonArray{QStringLiteral("playlist-remove"), index}}, deadline)[0].success;
        break;
    }
    settle();
    return removed;
}

PlayerHandle MpvPlayerWindow::findWindow(const QString &)
{
    if (connection_) {
        connection_->drain();
        if (connection_->alive())
            return handle_;
        close();
    }
    // Connecting and the probe share one time limit.
    const Deadline deadline = SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs);
    const int fd = connectTo(options_.socketPath, deadline);
    if (fd < 0)
        return 0;
    auto connection = std::make_unique<Connection>(fd);
    const std::vector<Reply> r = connection->call(
        {getProperty("pid"), getProperty("idle-active"), getProperty("playlist-count")}, deadline);
    const qint64 pid = r[0].isNumber() ? r[0].data.toInteger() : 0;
    if (pid <= 0 || pid > static_cast<qint64>(UINT32_MAX))
        return 0;
    if (pid == lastStartedPid_ && !startSettled_) {
        // The player we just started answers "idle" before it has finished
        // starting: commands sent then are overtaken by its own start-up,
        // which plays the first entry. Its first idle event is the sign.
        // Only when that event was missed (we came late) does idle-active
        // count.
        if (!connection->waitForIdle(deadline) && !r[1].flag())
            return 0;
        startSettled_ = true;
    } else {
        // One already running never sends that event again.
        const bool ready = r[1].flag() || (r[2].isNumber() && r[2].data.toInteger() > 0)
                           || connection->idleSeen();
        if (!ready && !connection->waitForIdle(deadline))
            return 0;
    }
    if (static_cast<PlayerHandle>(pid) != handle_)
        rememberedEntry_ = -1;
    close();
    connection_ = std::move(connection);
    handle_ = static_cast<PlayerHandle>(pid);
    applySettings(deadline);
    watch();
    scheduleDelivery();
    return handle_;
}

bool MpvPlayerWindow::usable(PlayerHandle window)
{
    if (window == 0 || window != handle_ || !connection_) {
        lastReply_ = PlayerReply::NoPlayer;
        return false;
    }
    connection_->drain(); // notices a player that went away since the last call
    settle();
    return lastReply_ == PlayerReply::Answered;
}

void MpvPlayerWindow::settle()
{
    if (!connection_ || !connection_->alive()) {
        close();
        lastReply_ = PlayerReply::NoPlayer;
        return;
    }
    lastReply_ = connection_->stalled() ? PlayerReply::Unknown : PlayerReply::Answered;
    scheduleDelivery();
}

int32_t MpvPlayerWindow::sendMessage(PlayerHandle window, uint32_t message, int32_t wParam, int32_t lParam)
{
    if (!usable(window) || message != kMsgUser)
        return 0;
    const int32_t answer = request(wParam, lParam);
    settle();
    return lastReply_ == PlayerReply::Answered ? answer : 0;
}

int32_t MpvPlayerWindow::playState()
{
    // One request instead of three: the monitor asks this on every tick.
    const Deadline deadline = SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs);
    const Reply r = connection_->call(
        {QJsonArray{QStringLiteral("expand-text"), QStringLiteral("${idle-active} ${eof-reached} ${pause}")}},
        deadline)[0];
    const QStringList words = r.data.toString().split(QLatin1Char(' '));
    if (!r.success || words.size() != 3)
        return 0;
    const auto yes = [&](int i) { return words[i] == QLatin1String("yes"); };
    // pause stays set while idle, so idleness decides first; eof-reached is
    // "(unavailable)" while idle.
    if (yes(0) || yes(1))
        return 0;
    return yes(2) ? 3 : 1;
}

int32_t MpvPlayerWindow::currentEntry()
{
    const Deadline deadline = SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs);
    const Reply r = connection_->call({getProperty("playlist-current-pos")}, deadline)[0];
    const int32_t current = r.isNumber() ? clampToInt32(r.data.toDouble()) : -1;
    return current >= 0 ? current : rememberedEntry_;
}

int32_t MpvPlayerWindow::request(int32_t wParam, int32_t lParam)
{
    const Deadline deadline = SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs);
    auto one = [&](const QJsonArray &command) { return connection_->call({command}, deadline)[0]; };
    auto number = [&](const char *property) -> std::optional<double> {
        const Reply r = one(getProperty(property));
        if (r.isNumber())
            return r.data.toDouble();
        return std::nullopt;
    };

    switch (lParam) {
    case 0: { // version: "mpv 0.35.1" as 3501
        const QString text = one(getProperty("mpv-version")).data.toString();
        const QStringList parts = text.section(QLatin1Char(' '), 1, 1).split(QLatin1Char('.'));
        int32_t version = 0;
        for (int i = 0; i < 3; ++i)
            version = version * 100 + (i < parts.size() ? parts[i].toInt() % 100 : 0);
        return version;
    }
    case 101: { // clear the playlist
        rememberedEntry_ = -1;
        return one(QJsonArray{QStringLiteral("stop")}).success ? 1 : 0;
    }
    case 104:
        return playState();
    case 105:
        if (wParam == 0) {
            const Reply r = one(getProperty("time-pos"));
            if (!r.answered)
                return 0;
            return r.isNumber() ? clampToInt32(r.data.toDouble() * 1000.0) : -1;
        }
        if (wParam == 1)
            return clampToInt32(number("duration").value_or(0.0));
        return 0;
    case 106: {
        // mpv counts a negative absolute time from the end; a position left
        // of the start means the start.
        const double seconds = wParam < 0 ? 0.0 : wParam / 1000.0;
        return one(QJsonArray{QStringLiteral("seek"), seconds, QStringLiteral("absolute")}).success ? 1 : 0;
    }
    case 120: // the player has no playlist file of its own; answers the position
        return wParam == 3 ? clampToInt32(number("playlist-pos").value_or(0.0)) : 0;
    case 122: {
        const int32_t volume = std::clamp(wParam, 0, 255) * 100 / 255;
        return one(setProperty("volume", volume)).success ? 1 : 0;
    }
    case 124:
        return clampToInt32(number("playlist-count").value_or(0.0));
    case 125:
        return clampToInt32(number("playlist-pos").value_or(0.0));
    case 126:
        if (wParam == 0)
            return clampToInt32(number("audio-params/samplerate").value_or(0.0)) / 1000; // 44100 is 44
        if (wParam == 1)
            return clampToInt32(number("audio-bitrate").value_or(0.0) / 1000.0);
        return 0;
    default:
        return 0;
    }
}

int32_t MpvPlayerWindow::sendCopyData(PlayerHandle window, const CopyDataRecord &record)
{
    lastAppended_ = 0;
    if (!usable(window) || record.dwData != kCopyDataAppendFile)
        return 0;
    // The receiver reads a C string: up to the first NUL within cbData.
    QByteArray bytes = record.bytes;
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const Deadline deadline = SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs);
    // The name travels as one JSON string of the command array: nothing in
    // it is parsed as a command or an option.
    // The filter goes with this one file only; the player drops it when
    // the file ends.
    const bool level = loudness_.levelUntagged && (loudness_.mode == LoudnessMode::Off || record.untagged);
    const QByteArray options = level ? ",\"" + kLevellingFilter + "\"" : QByteArray();
    const Reply r = connection_->callText(
        {"[\"loadfile\"," + jsonStringOfBytes(bytes) + ",\"append\"" + options + "]"}, deadline)[0];
    if (r.success)
        lastAppended_ = r.data.toObject().value(QStringLiteral("playlist_entry_id")).toInteger();
    settle();
    return r.success ? 1 : 0;
}

bool MpvPlayerWindow::postMessage(PlayerHandle window, uint32_t message, int32_t wParam, int32_t)
{
    if (!usable(window))
        return false;
    if (message == kMsgCommand)
        command(wParam);
    // Closing the player leaves no connection, and is what was asked.
    if (connection_)
        settle();
    return true;
}

void MpvPlayerWindow::command(int32_t commandId)
{
    const Deadline deadline = SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs);
    auto run = [&](std::vector<QJsonArray> commands) { connection_->call(commands, deadline); };

    switch (commandId) {
    case 40045: { // play the current entry
        const int32_t entry = std::max(currentEntry(), 0);
        rememberedEntry_ = entry;
        run({setProperty("pause", false), QJsonArray{QStringLiteral("playlist-play-index"), entry}});
        break;
    }
    case 40046: // pause / resume
        if (const int32_t state = playState(); state == 1 || state == 3)
            run({QJsonArray{QStringLiteral("cycle"), QStringLiteral("pause")}});
        break;
    case 40047: // stop, keeping the entry that play starts again
        rememberedEntry_ = currentEntry();
        run({QJsonArray{QStringLiteral("stop"), QStringLiteral("keep-playlist")}});
        break;
    case 40158: { // go to the last entry
        const Reply r = connection_->call({getProperty("playlist-count")}, deadline)[0];
        const int32_t count = r.isNumber() ? clampToInt32(r.data.toDouble()) : 0;
        if (count > 0) {
            rememberedEntry_ = count - 1;
            run({setProperty("playlist-current-pos", count - 1)});
        }
        break;
    }
    case 40001: { // close
        const QString socket = options_.socketPath;
        if (connection_->post(QJsonArray{QStringLiteral("quit")}, deadline))
            connection_->waitForClose(deadline);
        close();
        // mpv leaves its socket file behind.
        if (isSocketFile(socket))
            ::unlink(QFile::encodeName(socket).constData());
        break;
    }
    default:
        break;
    }
}

QString MpvPlayerWindow::windowText(PlayerHandle window)
{
    if (!usable(window))
        return {};
    const Deadline deadline = SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs);
    const std::vector<Reply> r = connection_->call(
        {getProperty("idle-active"), getProperty("playlist-pos"), getProperty("media-title"),
         getProperty("metadata/by-key/artist"), getProperty("metadata/by-key/title"),
         getProperty("pause")},
        deadline);
    settle();
    if (!r[0].answered)
        return {};
    const QString suffix = QStringLiteral(" - Winamp");
    if (r[0].flag())
        return QStringLiteral("mpv") + suffix;
    const int32_t entry = r[1].isNumber() ? clampToInt32(r[1].data.toDouble()) : 0;
    const QString artist = r[3].data.toString();
    const QString title = r[4].data.toString();
    const QString song = r[3].success && r[4].success && !artist.isEmpty() && !title.isEmpty()
                             ? artist + QStringLiteral(" - ") + title
                             : r[2].data.toString();
    QString text = QString::number(static_cast<qint64>(entry) + 1) + QStringLiteral(". ") + song + suffix;
    if (r[5].flag())
        text += QStringLiteral(" [Paused]");
    return text;
}

void MpvPlayerWindow::startProgram(const QString &path)
{
    if (options_.socketPath.isEmpty())
        throw PlayerFailure(QStringLiteral("No private directory for the player's socket"), EACCES);
    removeStaleSocket(options_.socketPath,
                      SteadyClock::now() + std::chrono::milliseconds(options_.requestTimeoutMs));

    QProcess process;
    process.setProgram(path);
    process.setArguments(startArguments());
    // The player must not hold our output open: whoever waits for it to
    // close (a terminal, a test runner) would wait for the player too.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        const int number = ::access(QFile::encodeName(path).constData(), X_OK) == 0 ? ENOEXEC : errno;
        throw PlayerFailure(process.errorString(), number);
    }
    lastStartedPid_ = pid;
    startSettled_ = false;
    // The started program is no child of ours (it is started detached), so
    // its end is watched through a descriptor that becomes readable when it
    // ends; unlike its number, that descriptor is never reused.
    if (startedFd_ >= 0)
        ::close(startedFd_);
    startedFd_ = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    startedGone_ = startedFd_ < 0 && errno == ESRCH;
}

bool MpvPlayerWindow::startedProgramEnded()
{
    if (startedFd_ >= 0) {
        pollfd p{startedFd_, POLLIN, 0};
        startedGone_ = ::poll(&p, 1, 0) > 0;
    }
    return startedGone_;
}

} // namespace kiva::platform
