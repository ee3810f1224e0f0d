#pragma once

#include <QString>

namespace kiva {

namespace platform {
class Clock;
class Dialogs;
} // namespace platform
class Playlists;
class TextLine;

// Lists the songs of playlist 1 that play rarely or never (priority below 4)
// in a report file, in list order: priority, " - ", path.
class PrioReport {
public:
    PrioReport(const Playlists &lists, TextLine &status, TextLine &test,
               platform::Dialogs &dialogs, const platform::Clock &clock);

    // MP3Prio.txt in the home directory, unless a test says otherwise.
    QString filePath;

    // The button's click. Returns once the report has ended.
    void run();
    bool running() const { return running_; }

    // The line of one playlist entry, or a null string when the entry is not
    // listed (priority 4 or 5, or no priority digit).
    static QString reportLine(const QString &entry);

private:
    const Playlists &lists_;
    TextLine &status_;
    TextLine &test_;
    platform::Dialogs &dialogs_;
    const platform::Clock &clock_;
    bool running_ = false;
};

} // namespace kiva
