/*
 * Counts timer ticks and starts an automatic update check when the count reaches the interval.
 * readAtStartup arms the timer, tick does the counting, and signals from the session stop it. The
 * schedule is a shared reference, so an interval changed elsewhere applies from the next tick.
 */
#include "UpdateScheduler.h"

#include "UpdateSession.h"
#include "platform/SettingsStore.h"
#include "platform/Ticker.h"

namespace kiva {

UpdateScheduler::UpdateScheduler(UpdateSchedule &schedule, UpdateSession &session,
                                 platform::Ticker &timerCheck, QObject *parent)
    : QObject(parent), schedule_(schedule), session_(session), timer_(timerCheck)
{
    FCheck.setText(QStringLiteral("0/0"));
    connect(&timer_, &platform::Ticker::tick, this, &UpdateScheduler::tick);
    // Once a comparison has been made, this run makes no further attempt.
    connect(&session_, &UpdateSession::versionCompared, this, [this] { timer_.stop(); });
    // A failed download emits neither signal, so the timer runs on and the next interval tries
    // again.
    connect(&session_, &UpdateSession::checkImpossible, this, [this] { timer_.stop(); });
}

void UpdateScheduler::readAtStartup(const platform::SettingsStore &settings)
{
    schedule_.UpdateMode = settings.getByte(keys::UpdateMode);
    if (schedule_.UpdateMode == 1) {
        schedule_.UpdateInterval = settings.getInt16(keys::UpdateInterval);
        // An interval of 0 leaves the timer off; tick would otherwise check every minute, since 1
        // >= 0.
        if (schedule_.UpdateInterval != 0) {
            showCount();
            timer_.start(kTickMs);
        }
    } else if (schedule_.UpdateMode == 2) {
        schedule_.UpdateIntervalRemind = settings.getInt16(keys::UpdateIntervalRemind);
    }
}

void UpdateScheduler::tick()
{
    if (schedule_.UpdateMode != 1) {
        timer_.stop();
    } else {
        ++UpdateCheckMinutes;
        // With an interval of 3, the third tick starts a check and the display returns to 0/3. The
        // >= also catches an interval lowered below the current count.
        if (UpdateCheckMinutes >= schedule_.UpdateInterval) {
            CheckForUpdate();
            UpdateCheckMinutes = 0;
        }
    }
    showCount();
}

void UpdateScheduler::CheckForUpdate()
{
    session_.startAutomaticCheck();
}

bool UpdateScheduler::running() const
{
    return timer_.isActive();
}

void UpdateScheduler::showCount()
{
    FCheck.setText(QString::number(UpdateCheckMinutes) + QLatin1Char('/')
                   + QString::number(schedule_.UpdateInterval));
}

} // namespace kiva
