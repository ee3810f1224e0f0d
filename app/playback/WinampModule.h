#pragma once

#include "platform/PathStyle.h"
#include "platform/PlayerWindow.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <variant>

namespace kiva {

class TextLine;
namespace platform { class Dialogs; }

// What QueryWinamp answers: a number for the message codes, the title text
// for code 13, nothing for the codes that send nothing.
class WinampValue {
public:
    WinampValue() = default;
    explicit WinampValue(int32_t number) : value_(number) {}
    explicit WinampValue(QString text) : value_(std::move(text)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    bool isNumber() const { return std::holds_alternative<int32_t>(value_); }
    bool isText() const { return std::holds_alternative<QString>(value_); }

    // Empty reads as 0, text as the number it spells (0 when it spells none).
    int32_t toInt32() const;
    // Empty reads as "", a number in decimal.
    QString toString() const;

    bool operator==(const WinampValue &other) const = default;

private:
    std::variant<std::monostate, int32_t, QString> value_;
};

// JumpToTime's target in milliseconds does not fit 32 bits. Callers (the
// position slider, the list views' skip key) catch it and drop the jump.
class WinampOverflow : public std::overflow_error {
public:
    WinampOverflow() : std::overflow_error("Overflow") {}
    static constexpr int kNumber = 6;
};

// The only code that talks to the player. One per process, owned by the main
// window; the player layer, the dialogs and the status line outlive it.
class WinampModule {
public:
    // Polls StartWinamp makes before it gives up on a started player.
    static constexpr int kStartPolls = 60000;

    WinampModule(platform::PlayerWindowApi &player, platform::Dialogs &dialogs, TextLine &status);

    platform::PlayerHandle WinampWindow = 0;
    QString WinampPath;
    QString LastRawTitle;
    QString LastCleanTitle;

    // Finds the running player, or starts the one at path and waits for it
    // (keeping the user interface alive). Shows the invalid-path message
    // for a path that names no file; ends the program when a started player
    // never shows up. A started program that ends is not waited for.
    void StartWinamp(const QString &path);
    // Starts the player at WinampPath again when it is gone (killed,
    // crashed), at the given volume; true when one runs. Does nothing
    // without a stored path.
    bool EnsureWinampRunning(uint8_t volume);
    // volume 0-255; the player's answer, 0 on failure.
    int32_t SetWinampVolume(uint8_t volume);
    // Seeks to seconds × 1000 + milliseconds. Throws WinampOverflow when
    // that does not fit 32 bits; every caller must catch it.
    int32_t JumpToTime(int32_t seconds, int32_t milliseconds);
    // Appends one file to the player's playlist; one trailing separator of
    // the path style is dropped first.
    void AddFileToWinamp(const QString &path);
    // The entry the last AddFileToWinamp made; 0 when the player took none.
    platform::PlayerEntry LastAddedEntry() const { return player_.lastAppendedEntry(); }
    // Takes an appended entry out before the player starts it; false when
    // it has started (or is gone).
    bool RemoveWinampEntry(platform::PlayerEntry entry);
    // How the player evens out loudness, from now on.
    void SetLoudness(const platform::Loudness &loudness);
    const platform::Loudness &loudness() const { return loudness_; }
    // Tells whether a song file carries ReplayGain tags; asked only when
    // songs without them are to be levelled as they play.
    // Told of every entry the player starts, from the event loop.
    void setEntryStartedHandler(std::function<void(platform::PlayerEntry)> handler)
    {
        player_.setEntryStartedHandler(std::move(handler));
    }
    // Those starts the player has reported so far, told now.
    void DeliverPlayerStarts() { player_.deliverStartedEntries(); }
    void setReplayGainCheck(std::function<bool(const QString &path)> check) { hasReplayGain_ = std::move(check); }
    void SendWinampCommand(int32_t commandId);
    WinampValue QueryWinamp(uint8_t code);

    // How the player took the last volume, seek, append, command or query:
    // NoPlayer when it is not there (never found, closed, killed), Unknown
    // when it is there but did not answer in time. A code that sends nothing
    // counts as answered.
    platform::PlayerReply lastReply() const { return lastReply_; }

    // What StartWinamp does between two polls besides running queued
    // events; by default it sleeps about a millisecond.
    void setPollWait(std::function<void()> wait) { pollWait_ = std::move(wait); }
    // How the program ends after the time-out message; by default at once,
    // without any clean-up.
    void setEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }
    void setPathStyle(platform::PathStyle style) { pathStyle_ = style; }

private:
    void ReportWinampError(const QString &description, int number);
    QString cleanTitle();

    platform::PlayerWindowApi &player_;
    platform::Dialogs &dialogs_;
    TextLine &status_;
    std::function<void()> pollWait_;
    std::function<void()> endProgram_;
    platform::PathStyle pathStyle_ = platform::nativePathStyle();
    platform::PlayerReply lastReply_ = platform::PlayerReply::NoPlayer;
    platform::Loudness loudness_;
    std::function<bool(const QString &)> hasReplayGain_;
};

// The texts of the two start-up messages.
inline const QString kWinampTimeoutMessage = QStringLiteral(
    "Winamp failed to open in the time given.  Please contact the program creator for more information");
inline const QString kWinampBadPathMessage = QStringLiteral(
    "The winamp path provided is incorrect.  Please specify a correct path");

} // namespace kiva
