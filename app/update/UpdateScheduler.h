#pragma once

#include "UpdateSchedule.h"
#include "platform/TextLine.h"

#include <QObject>
#include <cstdint>

namespace kiva {

namespace platform {
class SettingsStore;
class Ticker;
} // namespace platform

class UpdateSession;

// The automatic check: TimerCheck counts minutes and starts a check of the
// session every UpdateInterval minutes while the mode is 1. The schedule
// values are the core's; the settings window changes them while this runs.
class UpdateScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 60000;

    UpdateScheduler(UpdateSchedule &schedule, UpdateSession &session,
                    platform::Ticker &timerCheck, QObject *parent = nullptr);

    // At start-up: reads the mode, and in mode 1 the interval, which arms the
    // timer; in mode 2 the reminder interval. Throws SettingsError for a
    // stored value that is not a number of its size.
    void readAtStartup(const platform::SettingsStore &settings);

    // One minute has passed.
    void tick();
    void CheckForUpdate();

    int16_t UpdateCheckMinutes = 0;
    TextLine FCheck; // "minutes/interval"
    bool running() const;

private:
    void showCount();

    UpdateSchedule &schedule_;
    UpdateSession &session_;
    platform::Ticker &timer_;
};

} // namespace kiva
