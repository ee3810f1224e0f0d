/*
 * Generates test songs, polls for conditions, cleans up processes and speaks the player's socket
 * protocol, both as a client and as a fake server. Requests and replies are single lines of JSON
 * matched by request_id. The server runs one poll loop on its own thread, passes requests to the
 * test's callback and acts on the bytes it returns. Counters are atomic and the command log has a
 * mutex, because the test reads them while that thread runs. A test that uses an endless answer
 * must stop the flood or close the reading end before destroying the server, whose destructor
 * joins the thread.
 */
#include "PlayerTestKit.h"

#include <QDir>

#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kiva::test {

namespace {

sockaddr_un addressOf(const QString &path)
{
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // Copies at most one byte less than sun_path holds, so the zeroed last byte still ends the
    // path. A longer path is cut off.
    std::memcpy(address.sun_path, bytes.constData(),
                std::min(static_cast<size_t>(bytes.size()), sizeof address.sun_path - 1));
    return address;
}

// An empty result also stands for a process that has ended, which processGone() relies on.
QByteArray procFile(qint64 pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes all of the bytes, however long the reader takes; false once the
// reader has gone.
bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished reader into an error return; without it SIGPIPE would end
        // the whole test program.
        const ssize_t n = ::send(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The length is given because the text starts with a NUL: read as a C string it would be empty,
// and then every answer would pass the startsWith() test in serve(). The leading NUL also keeps
// the mark apart from JSON replies.
const QByteArray kEndless = QByteArray("\0kiva-endless\0", 14);

} // namespace

QByteArray silentMp3(double seconds)
{
    // 417 bytes a frame at 128 kbit/s and 44.1 kHz without padding; 1152
    // samples a frame.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    // The cast rounds down and the extra frame makes up for it, so the song is not shorter than
    // asked: 1 second gives 38.28, hence 39 frames or about 1.02 seconds.
    const int frames = static_cast<int>(seconds * 44100.0 / 1152.0) + 1;
    return frame.repeated(frames);
}

platform::MpvPlayerOptions testPlayerOptions(const QString &dir, int requestTimeoutMs)
{
    platform::MpvPlayerOptions options;
    options.socketPath = dir + QStringLiteral("/player.sock");
    options.requestTimeoutMs = requestTimeoutMs;
    options.extraArguments = {QStringLiteral("--ao=null"), QStringLiteral("--no-config")};
    return options;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so it gets one try even with a timeout of 0, and a
    // change during the last sleep still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool processGone(qint64 pid)
{
    // Signal 0 delivers nothing and only checks that the pid exists. Other errors, such as EPERM,
    // mean that there is a process.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    // The process can end between the two checks; its stat file is then unreadable.
    const QByteArray stat = procFile(pid, "stat");
    if (stat.isEmpty())
        return true;
    // "pid (comm) S ...": the state follows the last parenthesis.
    const qsizetype close = stat.lastIndexOf(')');
    // In "123 (mpv) S 1" the last parenthesis is at index 8 and the state at 10. Searching from
    // the end matters because the command name may contain parentheses itself.
    if (close < 0 || stat.mid(close + 2, 1) != "Z")
        return false;
    // The leader turns zombie before its other threads have ended; the
    // process's sockets close only with the last of them.
    return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() <= 1;
}

StartedProcesses::~StartedProcesses()
{
    // This is the member kill(), which returns at once for processes that are already gone and may
    // wait up to 30 seconds for each of the others.
    for (qint64 pid : pids_)
        kill(pid);
}

void StartedProcesses::add(qint64 pid)
{
    // To ::kill, 0 and negative numbers mean process groups or everything reachable, so they must
    // not get into the list.
    if (pid > 0)
        pids_.push_back(pid);
}

bool StartedProcesses::kill(qint64 pid)
{
    if (pid <= 0 || processGone(pid))
        return true;
    // Only what this test started: mpv, or the stand-in that never opens a socket.
    const QByteArray comm = procFile(pid, "comm").trimmed();
    // The pid may have been reused by an unrelated process since it was added; a different name
    // leaves that process alone and returns false.
    if (comm != "mpv" && comm != "sleep")
        return false;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // A loaded machine can keep a killed process around for a while.
    return waitUntil([pid] { return processGone(pid); }, 30000);
}

RawPlayerClient::RawPlayerClient(const QString &socketPath)
{
    const sockaddr_un address = addressOf(socketPath);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd_);
        // A failed connection is not reported here; connected() turns false and call() returns an
        // empty object.
        fd_ = -1;
    }
}

RawPlayerClient::~RawPlayerClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QJsonObject RawPlayerClient::call(const QJsonArray &command, int timeoutMs)
{
    if (fd_ < 0)
        return {};
    // Each call has its own id, so a late reply to a call that timed out is not taken for the
    // current one: the reply to 1000 arriving during call 1001 is read and dropped.
    const qint64 id = nextId_++;
    QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("command"), command},
                                                {QStringLiteral("request_id"), id}})
                          .toJson(QJsonDocument::Compact)
                      + '\n';
    if (::send(fd_, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL) != line.size())
        return {};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        qsizetype nl;
        // Lines already buffered are examined before the deadline. Whatever follows the matching
        // reply stays in in_ for the next call, as does an incomplete line.
        while ((nl = in_.indexOf('\n')) >= 0) {
            const QJsonObject reply = QJsonDocument::fromJson(in_.left(nl)).object();
            in_.remove(0, nl + 1);
            // A line without a request_id, such as an event, yields 0 here and is skipped, since
            // the ids start at 1000.
            if (reply.value(QStringLiteral("request_id")).toInteger() == id)
                return reply;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char buffer[8192];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {};
        in_.append(buffer, n);
    }
}

QByteArray replyTo(const QJsonObject &request, const QJsonValue &data, const QString &error)
{
    QJsonObject reply{{QStringLiteral("request_id"), request.value(QStringLiteral("request_id"))},
                      {QStringLiteral("error"), error}};
    // Undefined data leaves the key out, while a JSON null is sent as a value.
    if (!data.isUndefined())
        reply.insert(QStringLiteral("data"), data);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
}

namespace {
const QString kSyncCommand = QStringLiteral("kiva-test-sync");
}

FakePlayerServer::FakePlayerServer(const QString &socketPath, Answer answer, QByteArray greeting)
    : answer_(std::move(answer)), greeting_(std::move(greeting)), socketPath_(socketPath)
{
    const sockaddr_un address = addressOf(socketPath);
    ::unlink(address.sun_path);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The socket already listens when the thread starts, so a client can connect as soon as the
    // constructor returns. The leftover socket file is removed first because bind fails on an
    // existing path.
    if (::bind(listenFd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listenFd_, 8) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        qFatal("fake player server cannot listen on %s", qPrintable(socketPath));
    thread_ = std::thread([this] { serve(); });
}

QByteArray FakePlayerServer::endlessly(const QByteArray &chunk)
{
    // serve() recognises the mark, strips it and passes the rest to flood().
    return kEndless + chunk;
}

void FakePlayerServer::flood(int fd, const QByteArray &chunk)
{
    qsizetype at = 0;
    while (!stopFlood_) {
        pollfd p{fd, POLLOUT, 0};
        // The short wait lets the loop notice stopFlood_ within about 50 ms even when the reader
        // takes nothing.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP))
            return;
        const ssize_t n = ::send(fd, chunk.constData() + at, static_cast<size_t>(chunk.size() - at),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return;
        // Continues inside the chunk after a partial send: with 10 bytes, sending 4 and then 6
        // moves from 0 to 4 and back to 0. An empty chunk has already returned above, so the
        // remainder is not taken by zero.
        at = (at + n) % chunk.size();
    }
}

bool FakePlayerServer::sync(int timeoutMs)
{
    // A connection of its own is accepted after the earlier ones and therefore served after them
    // in a round.
    RawPlayerClient client(socketPath_);
    return client.connected()
           && client.call({kSyncCommand}, timeoutMs).value(QStringLiteral("error")).toString() == QLatin1String("success");
}

QStringList FakePlayerServer::commandsSeen() const
{
    // The copy is made while the lock is held, as the server thread may be appending.
    const std::lock_guard<std::mutex> lock(logMutex_);
    return commands_;
}

FakePlayerServer::~FakePlayerServer()
{
    (void)::write(stopPipe_[1], "x", 1);
    // The byte in the pipe wakes the poll, which has no timeout. The descriptors are closed only
    // after the join because serve() uses them until then.
    thread_.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void FakePlayerServer::serve()
{
    std::vector<int> clients;
    // Runs parallel to clients: the same index belongs to the same connection, so both lists must
    // grow and shrink together.
    std::vector<QByteArray> buffers;
    for (;;) {
        std::vector<pollfd> fds{{stopPipe_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (int c : clients)
            fds.push_back({c, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        // Taken before accepting, since a client added in this round has no entry in fds and
        // reading one would run past its end.
        const size_t polled = clients.size();
        if (fds[1].revents & POLLIN) {
            const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                if (!greeting_.isEmpty())
                    (void)::send(c, greeting_.constData(), static_cast<size_t>(greeting_.size()), MSG_NOSIGNAL);
                clients.push_back(c);
                buffers.emplace_back();
                ++connections_;
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            if (!fds[i + 2].revents)
                continue;
            char buffer[8192];
            const ssize_t n = ::recv(clients[i], buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::close(clients[i]);
                // Only marked here; erasing at once would shift the later clients away from their
                // entries in fds.
                clients[i] = -1;
                continue;
            }
            buffers[i].append(buffer, n);
            qsizetype nl;
            // One read may bring several requests or part of one; an unfinished line waits in the
            // buffer for the next read.
            while (clients[i] >= 0 && (nl = buffers[i].indexOf('\n')) >= 0) {
                const QJsonObject request = QJsonDocument::fromJson(buffers[i].left(nl)).object();
                buffers[i].remove(0, nl + 1);
                const QJsonArray command = request.value(QStringLiteral("command")).toArray();
                if (command.at(0).toString() == kSyncCommand) {
                    // Everything sent before the sync is in: the code under
                    // test wrote it earlier, and earlier connections are read
                    // first in each round.
                    ++syncs_;
                    (void)sendAll(clients[i], replyTo(request, QJsonValue()));
                    continue;
                }
                {
                    QString words = command.at(0).toString();
                    if (words == QLatin1String("get_property"))
                        words += QLatin1Char(' ') + command.at(1).toString();
                    // The lock ends with this block, before the callback runs, so the callback may
                    // call commandsSeen() itself.
                    const std::lock_guard<std::mutex> lock(logMutex_);
                    commands_ << words;
                }
                // Counted after logging, so a test that sees this count finds at least as many
                // commands in the log.
                ++requests_;
                const std::optional<QByteArray> out = answer_(request);
                if (!out) {
                    ++unanswered_;
                    continue;
                }
                if (out->isNull()) { // a null answer hangs up
                    ::close(clients[i]);
                    clients[i] = -1;
                    break;
                }
                if (out->startsWith(kEndless)) {
                    flood(clients[i], out->mid(kEndless.size()));
                    continue;
                }
                if (sendAll(clients[i], *out))
                    ++answers_;
            }
        }
        // Goes backwards so that an erase moves only entries that have been checked already.
        for (size_t i = clients.size(); i-- > 0;) {
            if (clients[i] < 0) {
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
                buffers.erase(buffers.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (int c : clients)
        ::close(c);
}

} // namespace kiva::test
