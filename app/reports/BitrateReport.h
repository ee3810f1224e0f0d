#pragma once

#include "platform/Mp3ProbeLibrary.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kiva {

namespace platform {
class Clock;
class Dialogs;
} // namespace platform
class Playlists;
class TextLine;

// Runs every song of playlist 1 through MP3Probe into a report file, one
// line per song, after a speed test and the user's consent. Progress goes to
// the test line, the outcome to the status line. Holding Escape between two
// songs offers to stop.
class BitrateReport {
public:
    static constexpr std::uint16_t kEscape = 27;

    // lastKeyCode: the key code of the last key-down of the main window.
    BitrateReport(const Playlists &lists, TextLine &status, TextLine &test,
                  platform::Dialogs &dialogs, const platform::Clock &clock,
                  platform::Mp3Probe &probe, std::uint16_t &lastKeyCode);

    // MP3Probe.txt in the home directory, unless a test says otherwise.
    QString filePath;

    // The button's click. Returns once the report has ended, however it ended.
    void run();
    bool running() const { return running_; }

    // One line of the report file.
    static QString reportLine(std::int32_t code, const platform::Mp3Probe::Result &result,
                              double seconds, const QString &path);

private:
    // Probes one song; seconds receives the time the call took, end the
    // clock's reading after it.
    std::int32_t timedProbe(const QString &path, platform::Mp3Probe::Result &result,
                            double &seconds, double &end);
    void runSongs(const QStringList &songs);

    const Playlists &lists_;
    TextLine &status_;
    TextLine &test_;
    platform::Dialogs &dialogs_;
    const platform::Clock &clock_;
    platform::Mp3Probe &probe_;
    std::uint16_t &lastKeyCode_;
    bool running_ = false;
};

} // namespace kiva
