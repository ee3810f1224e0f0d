/*
 * Drives tick from a repeating QTimer; calling start() while it runs restarts the wait with the
 * new interval.
 */
#include "Ticker.h"

#include <QTimer>

namespace kiva::platform {

TimerTicker::TimerTicker(QObject *parent) : Ticker(parent), timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, &Ticker::tick);
}

void TimerTicker::start(int intervalMs)
{
    timer_->start(intervalMs);
}

void TimerTicker::stop()
{
    timer_->stop();
}

bool TimerTicker::isActive() const
{
    return timer_->isActive();
}

} // namespace kiva::platform
