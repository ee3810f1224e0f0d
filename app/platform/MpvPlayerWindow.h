#pragma once

#include "PlayerWindow.h"

#include <QStringList>
#include <chrono>
#include <memory>

class QObject;
class QSocketNotifier;

namespace kiva::platform {

struct MpvPlayerOptions {
    // The player's IPC socket; empty for the per-user place (see
    // defaultPlayerSocketPath). Tests give their own so that they never meet
    // the user's player.
    QString socketPath;
    // The longest any one request, or a connect with its first requests,
    // waits for the player. The monitor asks several things every tick and
    // must be done well within a third of a second even when the player
    // stops answering; the player answers in well under a millisecond.
    int requestTimeoutMs = 250;
    // Added after the fixed start arguments (tests add --ao=null).
    QStringList extraArguments;
};

// $XDG_RUNTIME_DIR/kivamp3player-player.sock, or player.sock in a private
// directory (0700, ours) under the temp directory. Empty when that directory
// cannot be made private.
QString defaultPlayerSocketPath();

// The player window emulated on mpv through its JSON IPC socket. The window
// exists while the socket accepts and answers; its handle is mpv's process
// id, so a new player never inherits an old handle. Requests are synchronous
// and time out; everything runs on the calling thread.
class MpvPlayerWindow final : public PlayerWindowApi {
public:
    explicit MpvPlayerWindow(MpvPlayerOptions options = {});
    ~MpvPlayerWindow() override;
    MpvPlayerWindow(const MpvPlayerWindow &) = delete;
    MpvPlayerWindow &operator=(const MpvPlayerWindow &) = delete;

    QString socketPath() const { return options_.socketPath; }
    // The arguments the player program is started with.
    QStringList startArguments() const;
    // Process id of the last program this object started, 0 if none.
    qint64 lastStartedPid() const { return lastStartedPid_; }

    PlayerHandle findWindow(const QString &className) override;
    int32_t sendMessage(PlayerHandle window, uint32_t message, int32_t wParam,
                        int32_t lParam) override;
    int32_t sendCopyData(PlayerHandle window, const CopyDataRecord &record) override;
    bool postMessage(PlayerHandle window, uint32_t message, int32_t wParam,
                     int32_t lParam) override;
    QString windowText(PlayerHandle window) override;
    void startProgram(const QString &path) override;
    PlayerReply lastReply() const override { return lastReply_; }
    bool startedProgramEnded() override;
    PlayerEntry lastAppendedEntry() const override { return lastAppended_; }
    bool removeEntry(PlayerHandle window, PlayerEntry entry) override;
    void setEntryStartedHandler(std::function<void(PlayerEntry)> handler) override;
    void deliverStartedEntries() override;
    void setLoudness(PlayerHandle window, const Loudness &loudness) override;

private:
    class Connection;
    struct Reply;

    // Whether a request can go to the window now; sets lastReply_.
    bool usable(PlayerHandle window);
    // lastReply_ from the state of the connection after a request.
    void settle();
    int32_t request(int32_t wParam, int32_t lParam);
    void command(int32_t commandId);
    int32_t playState();
    int32_t currentEntry();
    void close();
    // Watches the connection for what the player says unasked.
    void watch();
    // Tells the handler, from the event loop, of entries the player started.
    void scheduleDelivery();
    // The options the jukebox relies on, on a player just found.
    void applySettings(std::chrono::steady_clock::time_point deadline);

    MpvPlayerOptions options_;
    std::unique_ptr<Connection> connection_;
    PlayerHandle handle_ = 0;
    // The entry "play" starts: mpv forgets its current entry on stop, the
    // player this stands for does not.
    int32_t rememberedEntry_ = -1;
    qint64 lastStartedPid_ = 0;
    bool startSettled_ = false; // the started player has sent its first idle event
    PlayerReply lastReply_ = PlayerReply::NoPlayer;
    int startedFd_ = -1;       // watches the end of the last started program
    bool startedGone_ = false;
    PlayerEntry lastAppended_ = 0;
    Loudness loudness_;
    std::function<void(PlayerEntry)> entryStarted_;
    std::unique_ptr<QObject> context_; // runs the deliveries; gone with this object
    std::unique_ptr<QSocketNotifier> notifier_;
    bool deliveryDue_ = false;
};

} // namespace kiva::platform
