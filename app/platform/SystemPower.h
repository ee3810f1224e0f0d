#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <functional>
#include <utility>

class QDBusPendingCallWatcher;

namespace kiva::platform {

// Switching the machine off. A system that goes down ends the program; one
// that refuses leaves it running and says why to the handler given.
class SystemPower {
public:
    using RefusalHandler = std::function<void(const QString &reason)>;

    virtual ~SystemPower() = default;
    // Shuts the system down and powers it off without asking other programs.
    virtual void powerOff() = 0;

    // Who is told when a request was refused, with the reason.
    void onRefused(RefusalHandler handler) { refused_ = std::move(handler); }

protected:
    void reportRefusal(const QString &reason) const
    {
        if (refused_)
            refused_(reason);
    }

private:
    RefusalHandler refused_;
};

// Asks logind on the system bus (PowerOff, not interactive); when logind
// does not answer or refuses, runs `systemctl poweroff` instead. When that
// fails too, the refusal is reported with both reasons. A request that is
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
    void fallBack(const QString &logindReason);
    void commandEnded(int exitCode, QProcess::ExitStatus status);

    int answerTimeoutMs_;
    QDBusPendingCallWatcher *pending_ = nullptr;
    QProcess command_;
    QString logindReason_; // why logind did not switch off, for the report
};

} // namespace kiva::platform
