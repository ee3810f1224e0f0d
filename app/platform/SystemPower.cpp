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

// The last line a command wrote to its error output, short enough for the
// status line.
QString lastLine(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return QString::fromLocal8Bit(lines.isEmpty() ? QByteArray() : lines.last().trimmed()).left(200);
}

} // namespace

LogindPower::LogindPower(int answerTimeoutMs, QObject *parent)
    : QObject(parent), answerTimeoutMs_(answerTimeoutMs)
{
    command_.setStandardInputFile(QProcess::nullDevice());
    // Its error output stays readable: it says why it failed.
    command_.setStandardOutputFile(QProcess::nullDevice());
    connect(&command_, &QProcess::finished, this, &LogindPower::commandEnded);
    connect(&command_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            reportRefusal(logindReason_ + QStringLiteral("; systemctl konnte nicht gestartet werden"));
    });
}

LogindPower::~LogindPower()
{
    // The system is going down: let the command finish its work rather than
    // kill it with the program.
    if (command_.state() != QProcess::NotRunning) {
        disconnect(&command_, nullptr, this, nullptr);
        command_.waitForFinished(5000);
    }
}

void LogindPower::powerOff()
{
    if (pending_ || command_.state() != QProcess::NotRunning)
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        fallBack(QStringLiteral("logind: kein Systembus"));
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
    pending_ = nullptr;
    call->deleteLater();
    if (!call->isError())
        return;
    const QDBusError error = call->error();
    const QString why = error.message().isEmpty() ? error.name() : error.message();
    // Nobody answered for logind, or logind said no: the command may still
    // be allowed what the call was not.
    fallBack((unanswered(error) ? QStringLiteral("logind antwortet nicht (") : QStringLiteral("logind lehnt ab ("))
             + why.left(200) + QLatin1Char(')'));
}

void LogindPower::fallBack(const QString &logindReason)
{
    if (command_.state() != QProcess::NotRunning)
        return;
    logindReason_ = logindReason;
    command_.start(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

void LogindPower::commandEnded(int exitCode, QProcess::ExitStatus status)
{
    QString why;
    if (status == QProcess::CrashExit) {
        why = QStringLiteral("systemctl poweroff wurde abgebrochen");
    } else if (exitCode != 0) {
        why = QStringLiteral("systemctl poweroff endete mit Code ") + QString::number(exitCode);
        if (const QString said = lastLine(command_.readAllStandardError()); !said.isEmpty())
            why += QStringLiteral(" (") + said + QLatin1Char(')');
    } else {
        return; // the system goes down
    }
    reportRefusal(logindReason_ + QStringLiteral("; ") + why);
}

} // namespace kiva::platform
