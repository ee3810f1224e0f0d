#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>

namespace kiva {

class TextLine;

// The sleep mode: once armed, it counts minutes down and then asks for the
// computer to be shut down. Nothing of it is kept between runs. The views
// show its check box, and the countdown in the label line.
class SleepMode : public QObject {
    Q_OBJECT
public:
    // label: LSleepmode. minute: the tick of the countdown.
    explicit SleepMode(TextLine &label, std::chrono::milliseconds minute = std::chrono::minutes(1),
                       QObject *parent = nullptr);

    // The minutes of one of the nine time texts ("1 min" ... "60 min").
    static std::optional<uint8_t> minutesOf(const QString &timeText);
    static const QStringList &timeTexts();

    uint8_t SleepMinutes = 0;
    uint8_t SleepElapsed = 0;
    QString SleepTimeText; // the time text last taken over

    // Runs only while the sleep mode is armed. It counts its own ticks and
    // never reads the clock, so a clock that jumps changes nothing.
    QTimer TimerSleepmode;

    // The check box FSleepmode.
    bool checked() const { return checked_; }
    // The countdown has ended with its request for the power-off, and the
    // box has not been touched since.
    bool askedForPowerOff() const { return asked_; }

    // The check box changed to `on`; timeText is the time box's text.
    void FSleepmodeClick(bool on, const QString &timeText);
    // A click on the caption beside the check box turns it over.
    void LabelSleepClick(const QString &timeText);
    // A time chosen in the time box.
    void FSleepmodeTimeClick(const QString &timeText);
    void tick();
    // The system refused to switch off: a countdown that asked for it ends,
    // the box unchecked and the label empty, so that nothing claims the
    // computer is about to go off.
    void shutdownRefused();

signals:
    // The check box turned over without the user clicking it.
    void checkedChanged(bool on);
    void shutdownRequested();

private:
    void showRemaining(int minutes);

    TextLine &label_;
    bool checked_ = false;
    bool asked_ = false; // the countdown asked for the shutdown
};

} // namespace kiva
