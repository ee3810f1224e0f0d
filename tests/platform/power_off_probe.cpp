// Runs the real power-off operation against a test's private system bus:
//   power_off_probe CALLS INTERVAL_MS ANSWER_TIMEOUT_MS LINGER_MS
// asks CALLS times, INTERVAL_MS apart, waits LINGER_MS and prints "done";
// before that, a line "refused: REASON" for every refusal reported.
// Refuses to run unless the system bus and systemctl both lie in the
// temporary directory, so that it can never reach the machine's own.
#include "platform/SystemPower.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fputs("usage: power_off_probe CALLS INTERVAL_MS ANSWER_TIMEOUT_MS LINGER_MS\n", stderr);
        return 2;
    }
    const QString temp = QDir::tempPath() + QLatin1Char('/');
    const QString bus = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (!bus.startsWith(QStringLiteral("unix:path=") + temp) || !systemctl.startsWith(temp)) {
        std::fputs("power_off_probe: not on a private bus with a recording systemctl\n", stderr);
        return 3;
    }
    const int calls = args[1].toInt();
    const int interval = args[2].toInt();
    const int linger = args[4].toInt();

    kiva::platform::LogindPower power(args[3].toInt());
    power.onRefused([](const QString &reason) {
        std::printf("refused: %s\n", reason.toUtf8().constData());
        std::fflush(stdout);
    });
    int made = 0;
    QTimer ask;
    ask.setInterval(interval);
    const auto askOnce = [&] {
        power.powerOff();
        if (++made < calls)
            return;
        ask.stop();
        QTimer::singleShot(linger, &app, [] {
            std::puts("done");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    };
    QObject::connect(&ask, &QTimer::timeout, askOnce);
    QTimer::singleShot(0, &app, [&] {
        askOnce();
        if (made < calls)
            ask.start();
    });
    return app.exec();
}
