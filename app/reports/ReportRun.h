#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <cmath>

namespace kiva {

// Set while a report runs; a click that arrives meanwhile starts nothing.
class RunningFlag {
public:
    explicit RunningFlag(bool &flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

private:
    bool &flag_;
};

// When a running report draws its progress line and lets pending events
// through: after the first step and whenever the caller insists (the last
// step), in between at most as often as anyone can read a changing line.
// Drawing after every song would cost more than analysing a short song.
class ProgressPacer {
public:
    static constexpr double kIntervalSeconds = 0.05;

    // now: the report clock's reading after the step.
    bool due(double now, bool force)
    {
        if (started_ && !force && platform::elapsedSeconds(shownAt_, now) < kIntervalSeconds)
            return false;
        started_ = true;
        shownAt_ = now;
        return true;
    }

private:
    bool started_ = false;
    double shownAt_ = 0;
};

// Halves to even, as the reports' figures are rounded.
inline double roundTwoDecimals(double value)
{
    return std::nearbyint(value * 100.0) / 100.0;
}

// The reports' question: Yes, No and Cancel, Cancel the default. True on Yes.
inline bool askYes(platform::Dialogs &dialogs, const QString &question)
{
    return dialogs.message(question, platform::MessageButtons::YesNoCancel, {},
                           platform::MessageAnswer::Cancel)
        == platform::MessageAnswer::Yes;
}

} // namespace kiva
