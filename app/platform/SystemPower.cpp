/*
 * Requests a power-off from logind over the system bus and turns to a systemctl child process when
 * the bus is not connected or the error shows that nobody handled the call. The call is
 * asynchronous: powerOff() returns at once, and answered() decides later whether fallBack() runs.
 * While pending_ is set no second call goes out, and while command_ runs no second process starts.
 */
#include "SystemPower.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace kiva::platform {

namespace {

// Errors that mean nobody answered for logind, as opposed to logind saying no.
bool unanswered(const QDBusError &error)
{
    // Any other error, such as access denied, counts as logind's own answer, so a refusal is not
    // retried through systemctl.
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
    case QDBusError::NoNetwork:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

LogindPower::LogindPower(int answerTimeoutMs, QObject *parent)
    : QObject(parent), answerTimeoutMs_(answerTimeoutMs)
{
    command_.setStandardInputFile(QProcess::nullDevice());
    command_.setStandardOutputFile(QProcess::nullDevice());
    command_.setStandardErrorFile(QProcess::nullDevice());
}

// QProcess kills a child still running when it is destroyed, so the wait comes first; it blocks
// for at most 5 seconds.
LogindPower::~LogindPower()
{
    // The system is going down: let the command finish its work rather than
    // kill it with the program.
    if (command_.state() != QProcess::NotRunning)
        command_.waitForFinished(5000);
}

void LogindPower::powerOff()
{
    if (pending_)
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << false; // not interactive: nobody is asked
    pending_ = new QDBusPendingCallWatcher(bus.asyncCall(call, answerTimeoutMs_), this);
    connect(pending_, &QDBusPendingCallWatcher::finished, this, &LogindPower::answered);
}

void LogindPower::answered(QDBusPendingCallWatcher *call)
{
    // Cleared first, so that a later powerOff() can place a new call. The watcher is still
    // emitting its signal here, hence deleteLater() instead of delete.
    pending_ = nullptr;
    call->deleteLater();
    if (call->isError() && unanswered(call->error()))
        fallBack();
}

void LogindPower::fallBack()
{
    if (command_.state() != QProcess::NotRunning)
        return;
    command_.start(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

} // namespace kiva::platform
