#include "SleepMode.h"

#include "platform/TextLine.h"

namespace kiva {

SleepMode::SleepMode(TextLine &label, std::chrono::milliseconds minute, QObject *parent)
    : QObject(parent), label_(label)
{
    TimerSleepmode.setObjectName(QStringLiteral("TimerSleepmode"));
    TimerSleepmode.setInterval(minute);
    connect(&TimerSleepmode, &QTimer::timeout, this, &SleepMode::tick);
}

const QStringList &SleepMode::timeTexts()
{
    static const QStringList texts{QStringLiteral("1 min"),  QStringLiteral("2 min"),  QStringLiteral("5 min"),
                                   QStringLiteral("10 min"), QStringLiteral("20 min"), QStringLiteral("30 min"),
                                   QStringLiteral("40 min"), QStringLiteral("50 min"), QStringLiteral("60 min")};
    return texts;
}

std::optional<uint8_t> SleepMode::minutesOf(const QString &timeText)
{
    if (!timeTexts().contains(timeText))
        return std::nullopt;
    // Takes the number before the blank, so "20 min" gives 20. The membership test above keeps it
    // within 60, which fits the byte.
    return uint8_t(timeText.section(QLatin1Char(' '), 0, 0).toUInt());
}

void SleepMode::showRemaining(int minutes)
{
    label_.setText(QStringLiteral("Herunterfahren in ") + QString::number(minutes) + QStringLiteral(" min"));
}

void SleepMode::FSleepmodeClick(bool on, const QString &timeText)
{
    checked_ = on;
    asked_ = false;
    if (!on) {
        SleepElapsed = 0;
        label_.setText(QString());
        TimerSleepmode.stop();
        return;
    }
    const std::optional<uint8_t> minutes = minutesOf(timeText);
    if (!minutes)
        return;
    SleepMinutes = *minutes;
    SleepTimeText = timeText;
    SleepElapsed = 0;
    showRemaining(SleepMinutes);
    // A fresh minute, also when the countdown was already running.
    TimerSleepmode.start();
}

void SleepMode::LabelSleepClick(const QString &timeText)
{
    // Worked out before the signal, so a slot that changes the check state cannot turn the value
    // back.
    const bool on = !checked_;
    emit checkedChanged(on);
    FSleepmodeClick(on, timeText);
}

void SleepMode::FSleepmodeTimeClick(const QString &timeText)
{
    // Choosing the same time again does not restart a running countdown.
    if (timeText != SleepTimeText)
        FSleepmodeClick(checked_, timeText);
    SleepTimeText = timeText;
}

void SleepMode::tick()
{
    ++SleepElapsed;
    if (SleepElapsed < SleepMinutes) {
        showRemaining(SleepMinutes - SleepElapsed);
        return;
    }
    SleepElapsed = 0;
    TimerSleepmode.stop();
    label_.setText(QStringLiteral("Herunterfahren..."));
    asked_ = true;
    emit shutdownRequested();
}

void SleepMode::shutdownRefused()
{
    if (!asked_)
        return;
    asked_ = false;
    if (checked_)
        emit checkedChanged(false);
    FSleepmodeClick(false, SleepTimeText);
}

} // namespace kiva
