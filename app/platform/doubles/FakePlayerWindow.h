#pragma once

#include "../PlayerWindow.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

namespace kiva::platform {

// An in-process player: its state is set by the test, it answers the
// requests and obeys the commands the way the real player layer does, and it
// records every call in order.
class FakePlayerWindow final : public PlayerWindowApi {
public:
    enum class State { Stopped, Playing, Paused };

    struct Call {
        enum Kind { Find, Send, CopyData, Post, Title, Start };
        Kind kind;
        PlayerHandle window = 0;
        uint32_t message = 0;
        int32_t wParam = 0;
        int32_t lParam = 0;
        QString text;        // class name, appended file, started program
        uint32_t dwData = 0; // copy-data only
        uint32_t cbData = 0;
        bool untagged = false; // copy-data only
    };

    // Scripted state.
    bool running = false;          // false: no window, everything is lost
    // Running but answering nothing in time: requests answer 0, commands
    // are lost, and lastReply() is Unknown rather than NoPlayer.
    bool stalled = false;
    PlayerHandle handle = 0x1001;  // the window while running
    QStringList playlist;
    QList<PlayerEntry> entries;    // the id of each playlist entry
    int32_t current = -1;          // entry that play starts
    State state = State::Stopped;
    int32_t positionMs = 0;        // answered while playing or paused
    int32_t lengthSeconds = 0;
    int32_t bitrateKbps = 128;
    int32_t sampleRateKHz = 44;
    int32_t volume = 255;          // last value set, 0-255
    int32_t version = 3501;
    QString title;                 // the window title; empty: built as the real layer does
    Loudness loudness;             // as last set
    QList<PlayerEntry> removed;    // entries taken out again

    // Start-up behaviour: after startProgram the window appears at this
    // find (1: the first); 0 or less: never.
    int findsUntilRunning = 1;
    bool startFails = false;
    int startFailureNumber = 2;
    // The started program ends at once without ever opening its window.
    bool startedProgramExits = false;
    // Runs at every find, e.g. to act while the caller waits for the window.
    std::function<void()> onFind;

    std::vector<Call> calls;
    QStringList started;

    PlayerHandle findWindow(const QString &className) override
    {
        calls.push_back({Call::Find, 0, 0, 0, 0, className, 0, 0});
        if (onFind)
            onFind();
        if (startCountdown_ > 0 && --startCountdown_ == 0)
            running = true;
        return running ? handle : 0;
    }

    int32_t sendMessage(PlayerHandle window, uint32_t message, int32_t wParam, int32_t lParam) override
    {
        calls.push_back({Call::Send, window, message, wParam, lParam, {}, 0, 0});
        if (!answers(window) || message != kMsgUser)
            return 0;
        const bool loaded = state != State::Stopped;
        switch (lParam) {
        case 0: return version;
        case 101:
            playlist.clear();
            entries.clear();
            current = -1;
            state = State::Stopped;
            return 1;
        case 104: return state == State::Playing ? 1 : state == State::Paused ? 3 : 0;
        case 105:
            if (wParam == 0)
                return loaded ? positionMs : -1;
            return wParam == 1 && loaded ? lengthSeconds : 0;
        case 106:
            if (!loaded)
                return 0;
            positionMs = std::max(wParam, 0);
            return 1;
        case 120: return wParam == 3 ? current : 0;
        case 122:
            volume = std::clamp(wParam, 0, 255);
            return 1;
        case 124: return static_cast<int32_t>(playlist.size());
        case 125: return current;
        case 126:
            if (!loaded)
                return 0;
            return wParam == 0 ? sampleRateKHz : wParam == 1 ? bitrateKbps : 0;
        default: return 0;
        }
    }

    int32_t sendCopyData(PlayerHandle window, const CopyDataRecord &record) override
    {
        QByteArray bytes = record.bytes;
        if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
            bytes.truncate(nul);
        const QString path = QString::fromUtf8(bytes);
        calls.push_back({Call::CopyData, window, kMsgCopyData, 0, 0, path, record.dwData, record.cbData(),
                         record.untagged});
        lastAppended_ = 0;
        if (!answers(window) || record.dwData != kCopyDataAppendFile)
            return 0;
        playlist << path;
        entries << ++lastEntry_;
        lastAppended_ = lastEntry_;
        return 1;
    }

    bool postMessage(PlayerHandle window, uint32_t message, int32_t wParam, int32_t lParam) override
    {
        calls.push_back({Call::Post, window, message, wParam, lParam, {}, 0, 0});
        if (!answers(window))
            return false;
        if (message != kMsgCommand)
            return true;
        switch (wParam) {
        case 40045:
            if (!playlist.isEmpty()) {
                current = std::clamp<int32_t>(current, 0, static_cast<int32_t>(playlist.size()) - 1);
                state = State::Playing;
                positionMs = 0;
            }
            break;
        case 40046:
            if (state == State::Playing)
                state = State::Paused;
            else if (state == State::Paused)
                state = State::Playing;
            break;
        case 40047: state = State::Stopped; break;
        case 40158: current = static_cast<int32_t>(playlist.size()) - 1; break;
        case 40001:
            running = false;
            state = State::Stopped;
            break;
        default: break;
        }
        return true;
    }

    QString windowText(PlayerHandle window) override
    {
        calls.push_back({Call::Title, window, 0, 0, 0, {}, 0, 0});
        if (!answers(window))
            return {};
        if (!title.isEmpty())
            return title;
        if (state == State::Stopped || current < 0 || current >= playlist.size())
            return QStringLiteral("mpv - Winamp");
        QString name = playlist[current].section(QLatin1Char('/'), -1);
        QString text = QString::number(current + 1) + QStringLiteral(". ") + name + QStringLiteral(" - Winamp");
        if (state == State::Paused)
            text += QStringLiteral(" [Paused]");
        return text;
    }

    void startProgram(const QString &path) override
    {
        calls.push_back({Call::Start, 0, 0, 0, 0, path, 0, 0});
        if (startFails)
            throw PlayerFailure(QStringLiteral("Program cannot be started"), startFailureNumber);
        started << path;
        ++handle; // a new player never has the old window
        startCountdown_ = findsUntilRunning > 0 && !startedProgramExits ? findsUntilRunning : 0;
        startedEnded_ = startedProgramExits;
    }

    PlayerReply lastReply() const override { return lastReply_; }
    bool startedProgramEnded() override { return startedEnded_; }

    PlayerEntry lastAppendedEntry() const override { return lastAppended_; }
    bool removeEntry(PlayerHandle window, PlayerEntry entry) override
    {
        if (!answers(window))
            return false;
        const qsizetype at = entries.indexOf(entry);
        if (at < 0 || (at == current && state != State::Stopped))
            return false;
        playlist.removeAt(at);
        entries.removeAt(at);
        if (at < current)
            --current;
        removed << entry;
        return true;
    }
    void setEntryStartedHandler(std::function<void(PlayerEntry)> handler) override
    {
        entryStarted_ = std::move(handler);
    }
    // The fake tells each start as it happens.
    void deliverStartedEntries() override {}
    void setLoudness(PlayerHandle window, const Loudness &value) override
    {
        loudness = value;
        answers(window);
    }

    // The song that plays has ended: the player moves on by itself to the
    // entry after it and says so, or, at the last entry, stays there
    // stopped. (Starts by the play command are not told: the real layer
    // tells them, but nothing waits for them.)
    void finishSong()
    {
        if (state == State::Stopped)
            return;
        if (current + 1 >= playlist.size()) {
            state = State::Stopped;
            return;
        }
        ++current;
        state = State::Playing;
        positionMs = 0;
        if (entryStarted_)
            entryStarted_(entries.at(current));
    }
    // The file the player plays, empty when it is stopped.
    QString playing() const
    {
        return state == State::Stopped || current < 0 || current >= playlist.size() ? QString()
                                                                                    : playlist.at(current);
    }

    // Helpers for assertions.
    std::vector<Call> callsOf(Call::Kind kind) const
    {
        std::vector<Call> out;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                     [kind](const Call &c) { return c.kind == kind; });
        return out;
    }
    // Everything but the window searches, which a wait repeats many times.
    std::vector<Call> messages() const
    {
        std::vector<Call> out;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                     [](const Call &c) { return c.kind != Call::Find; });
        return out;
    }

private:
    // Records how a message to the window ends; true when it is answered.
    bool answers(PlayerHandle window)
    {
        const bool reaches = running && window != 0 && window == handle;
        lastReply_ = !reaches ? PlayerReply::NoPlayer : stalled ? PlayerReply::Unknown : PlayerReply::Answered;
        return lastReply_ == PlayerReply::Answered;
    }

    int startCountdown_ = 0;
    bool startedEnded_ = false;
    PlayerEntry lastEntry_ = 0;
    PlayerEntry lastAppended_ = 0;
    std::function<void(PlayerEntry)> entryStarted_;
    PlayerReply lastReply_ = PlayerReply::NoPlayer;
};

} // namespace kiva::platform
