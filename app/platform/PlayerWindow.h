#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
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
    // A file whose loudness no tag evens out: levelled as it plays when
    // the loudness settings ask for that.
    bool untagged = false;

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

// An entry of the player's own playlist, as the player names it; 0 is none.
// Unlike a position it stays with its file while entries come and go.
using PlayerEntry = int64_t;

// How the player evens out the loudness of songs: by their ReplayGain tags
// (of the song or of its album), and songs without such tags by a filter
// that levels them as they play.
enum class LoudnessMode { Off, Track, Album };
struct Loudness {
    LoudnessMode mode = LoudnessMode::Off;
    bool levelUntagged = false;

    bool operator==(const Loudness &) const = default;
};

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

    // The entry the last successful sendCopyData appended; 0 after a failed one.
    virtual PlayerEntry lastAppendedEntry() const = 0;
    // Takes an entry out of the player's playlist before it starts. False
    // when the player does not have it or already plays it.
    virtual bool removeEntry(PlayerHandle window, PlayerEntry entry) = 0;
    // Called each time the player starts an entry, also one it moved on to
    // by itself at the end of the one before. Runs from the event loop,
    // never inside another call to this object.
    virtual void setEntryStartedHandler(std::function<void(PlayerEntry)> handler) = 0;
    // Tells the handler at once of starts the player has reported so far,
    // instead of from the event loop; for a caller outside any call to this
    // object that acts on what plays (the monitor's tick).
    virtual void deliverStartedEntries() = 0;
    // How the player levels loudness from now on, also after it was started
    // again or found anew.
    virtual void setLoudness(PlayerHandle window, const Loudness &loudness) = 0;
};

} // namespace kiva::platform
