/*
 * Runs a dbus-daemon as a child process: the constructor starts it and waits for the address it
 * prints, the destructor ends it. Failure throws nothing; it leaves the address empty and a text
 * in error_.
 */
#include "PrivateBus.h"

#include <QDeadlineTimer>

namespace kiva::test {

PrivateBus::PrivateBus(const QString &configFile, const QProcessEnvironment &environment)
{
    daemon_.setProcessEnvironment(environment);
    const QStringList bus = configFile.isEmpty()
                                ? QStringList{QStringLiteral("--session"), QStringLiteral("--address=unix:dir=") + dir_.path()}
                                : QStringList{QStringLiteral("--config-file=") + configFile};
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon stays the direct child, so that terminate and kill reach it.
    daemon_.setArguments(bus + QStringList{QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                           QStringLiteral("--print-address=1")});
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    if (!daemon_.waitForStarted(10000)) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    // Waiting in slices of 100 ms lets the loop notice a daemon that exited early, for instance
    // over a bad configuration, instead of using up the whole ten seconds.
    while (!daemon_.canReadLine() && !deadline.hasExpired() && daemon_.state() == QProcess::Running)
        daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        error_ = QStringLiteral("dbus-daemon told no address: ") + QString::fromUtf8(daemon_.readAllStandardError());
}

PrivateBus::~PrivateBus()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

} // namespace kiva::test
