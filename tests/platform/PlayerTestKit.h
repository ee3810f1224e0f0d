#pragma once

// Helpers for tests that drive a real mpv: generated songs, a raw client that
// reads the player's state behind the jukebox's back, a fake player server,
// and clean-up of the processes a test started itself.

#include "platform/MpvPlayerWindow.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kiva::test {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz frames with empty bodies: silence
// that every decoder accepts.
QByteArray silentMp3(double seconds);

// Options for a player that belongs to one test: its socket lies in `dir`,
// no user configuration, no sound card.
platform::MpvPlayerOptions testPlayerOptions(const QString &dir, int requestTimeoutMs = 2000);

// Polls `done` until it holds or the time is up; true when it held.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// The process has ended (or only its zombie remains).
bool processGone(qint64 pid);

// Kills the processes a test started, by their own pids, when it ends.
class StartedProcesses {
public:
    ~StartedProcesses();
    void add(qint64 pid);
    // SIGKILL to one of ours; waits until it is gone.
    // True once the process is gone.
    bool kill(qint64 pid);

private:
    std::vector<qint64> pids_;
};

// A plain IPC client, independent of the code under test.
class RawPlayerClient {
public:
    explicit RawPlayerClient(const QString &socketPath);
    ~RawPlayerClient();
    bool connected() const { return fd_ >= 0; }
    // The reply object ("error", "data"), empty when none came in time.
    QJsonObject call(const QJsonArray &command, int timeoutMs = 2000);
    QJsonValue get(const QString &property) { return call({QStringLiteral("get_property"), property}).value(QStringLiteral("data")); }

private:
    int fd_ = -1;
    QByteArray in_;
    qint64 nextId_ = 1000;
};

// A player stand-in on a socket, served from its own thread: every request
// line goes to `answer`, whose bytes are written back as they are; nullopt
// leaves the request unanswered, a null QByteArray hangs up. `greeting` is
// sent once on each connection. It keeps a log of what it was asked and of
// what it has written back, so that a test counts requests and timeouts
// instead of timing them.
class FakePlayerServer {
public:
    using Answer = std::function<std::optional<QByteArray>(const QJsonObject &request)>;
    FakePlayerServer(const QString &socketPath, Answer answer, QByteArray greeting = {});
    ~FakePlayerServer();
    int requestsSeen() const { return requests_.load(); }
    // The first word of every command received, in order ("get_property pid"
    // for a property request).
    QStringList commandsSeen() const;
    // Answers written back whole, and requests left unanswered.
    int answersSent() const { return answers_.load(); }
    int leftUnanswered() const { return unanswered_.load(); }
    // Connections of the code under test (the ones sync() makes not counted).
    int connectionsAccepted() const { return connections_.load() - syncs_.load(); }
    // Returns once the server has taken in everything sent to it before the
    // call, on any connection: the log is complete up to here.
    bool sync(int timeoutMs = 20000);
    // An answer that is `chunk` sent again and again, for as long as the
    // reader takes it, until stopFlooding().
    static QByteArray endlessly(const QByteArray &chunk);
    void stopFlooding() { stopFlood_ = true; }

private:
    void serve();
    void flood(int fd, const QByteArray &chunk);
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    Answer answer_;
    QByteArray greeting_;
    std::atomic<int> requests_{0};
    std::atomic<int> answers_{0};
    std::atomic<int> unanswered_{0};
    std::atomic<int> connections_{0};
    std::atomic<int> syncs_{0};
    std::atomic<bool> stopFlood_{false};
    QString socketPath_;
    mutable std::mutex logMutex_;
    QStringList commands_;
    std::thread thread_;
};

// A well-formed reply line to a request.
QByteArray replyTo(const QJsonObject &request, const QJsonValue &data, const QString &error = QStringLiteral("success"));

} // namespace kiva::test
