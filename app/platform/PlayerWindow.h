#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace kiva::platform {

// The outside player as the jukebox sees it: one window that takes messages.
// The numbers are the player's own message interface, so the code that
// drives it keeps them whatever program stands behind this layer.

// A player window; 0 means none. Stays valid for as long as the player that
// it was found for runs; a later player gets another one.
using PlayerHandle = uint32_t;

inline constexpr uint32_t kMsgUser = 1024;    // requests: lParam selects, wParam is the argument
inline constexpr uint32_t kMsgCopyData = 74;  // a data record; dwData 100 appends a file
inline constexpr uint32_t kMsgCommand = 273;  // menu commands, posted
inline constexpr uint32_t kCopyDataAppendFile = 100;

// The class name the player's main window is found by.
inline const QString kPlayerWindowClass = QStringLiteral("Winamp v1.x");

// A copy-data record as handed over: the bytes include the terminating NUL,
// so their count is what the receiver is told (cbData).
struct CopyDataRecord {
    uint32_t dwData = 0;
    QByteArray bytes;

    uint32_t cbData() const { return static_cast<uint32_t>(bytes.size()); }
};

// A platform operation that failed for a reason the caller should report
// (a program that cannot be started, no private place for the socket).
class PlayerFailure : public std::runtime_error {
public:
    PlayerFailure(const QString &description, int number)
        : std::runtime_error(description.toStdString()), number_(number)
    {
    }
    int number() const { return number_; }

private:
    int number_;
};

// How the last message to the player ended. A player that is not there (a
// handle of 0, a stale one, a refused or closed connection) is gone; one
// that is there but did not answer in time may only be busy: what it would
// have answered is unknown, and callers that act on the play state keep
// what they knew.
enum class PlayerReply { Answered, NoPlayer, Unknown };

// Messages to a handle of 0, to a stale handle or to a player that does not
// answer in time are lost: sends answer 0, the title is empty; lastReply()
// tells the cases apart. No request to the player waits longer than the
// implementation's request timeout.
class PlayerWindowApi {
public:
    virtual ~PlayerWindowApi() = default;

    // The running player's window, 0 when none runs.
    virtual PlayerHandle findWindow(const QString &className) = 0;
    // Synchronous; the answer of the player.
    virtual int32_t sendMessage(PlayerHandle window, uint32_t message, int32_t wParam,
                                int32_t lParam) = 0;
    // kMsgCopyData with wParam 0 and the record; the record need only live
    // for the call.
    virtual int32_t sendCopyData(PlayerHandle window, const CopyDataRecord &record) = 0;
    // Queued; false when the window does not exist or does not answer in time.
    virtual bool postMessage(PlayerHandle window, uint32_t message, int32_t wParam,
                             int32_t lParam) = 0;
    // The title bar text; empty for no window.
    virtual QString windowText(PlayerHandle window) = 0;
    // Starts the player program minimised and returns without waiting for
    // its window. Throws PlayerFailure when the program cannot be started.
    virtual void startProgram(const QString &path) = 0;

    // How the last sendMessage, sendCopyData, postMessage or windowText ended.
    virtual PlayerReply lastReply() const = 0;
    // Whether the program the last startProgram started has ended: it will
    // not open a window any more. False while it runs or when none was started.
    virtual bool startedProgramEnded() = 0;
};

} // namespace kiva::platform
