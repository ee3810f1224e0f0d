#pragma once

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
