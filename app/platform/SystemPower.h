#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

class QDBusPendingCallWatcher;

namespace kiva::platform {

// Switching the machine off. One operation without a result: a system that
// refuses leaves the program running, and nobody is told.
class SystemPower {
public:
    virtual ~SystemPower() = default;
    // Shuts the system down and powers it off without asking other programs.
    virtual void powerOff() = 0;
};

// Asks logind on the system bus (PowerOff, not interactive); when logind
// does not answer, runs `systemctl poweroff` instead. A request that is
// still under way (a call waiting for its answer, a command still running)
// is not repeated.
class LogindPower final : public QObject, public SystemPower {
    Q_OBJECT
public:
    explicit LogindPower(int answerTimeoutMs = 10000, QObject *parent = nullptr);
    ~LogindPower() override;

    void powerOff() override;

private:
    void answered(QDBusPendingCallWatcher *call);
    void fallBack();

    int answerTimeoutMs_;
    QDBusPendingCallWatcher *pending_ = nullptr;
    QProcess command_;
};

} // namespace kiva::platform
