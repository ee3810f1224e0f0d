// Runs the real power-off operation against a test's private system bus:
//   power_off_probe ANSWER_TIMEOUT_MS
// and asks for a power-off for every line read from its standard input:
//   call             asks at once
//   call-when-idle   asks once no command it started runs any more
// After each request it makes sure that every answer the bus had for it has
// been taken in (a call of its own to logind's name, answered after them,
// has come back) and prints "called"; a line "refused: REASON" for every
// refusal the operation reports, whenever it comes. At the end of its input it ends, once
// the commands it started have. Refuses to run unless the system bus and
// systemctl both lie in the temporary directory, so that it can never reach
// the machine's own.
#include "ChildProcesses.h"
#include "platform/SystemPower.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// A round trip to logind's name behind the request: its answer (or the
// bus's, when nobody owns the name) comes after the answers to every call
// sent before it, which are then delivered.
void takeInAnswers()
{
    const QDBusMessage sync = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.kivamp3player.Test"), QStringLiteral("Sync"));
    QDBusConnection::systemBus().call(sync, QDBus::Block, 20000);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: power_off_probe ANSWER_TIMEOUT_MS < requests\n", stderr);
        return 2;
    }
    const QString temp = QDir::tempPath() + QLatin1Char('/');
    const QString bus = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (!bus.startsWith(QStringLiteral("unix:path=") + temp) || !systemctl.startsWith(temp)) {
        std::fputs("power_off_probe: not on a private bus with a recording systemctl\n", stderr);
        return 3;
    }

    int status = 0;
    {
        kiva::platform::LogindPower power(args[1].toInt());
        power.onRefused([](const QString &reason) {
            std::printf("refused: %s\n", reason.toUtf8().constData());
            std::fflush(stdout);
        });
        QByteArray input;
        QSocketNotifier requests(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&requests, &QSocketNotifier::activated, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            requests.setEnabled(false); // no request inside another one
            if (n <= 0) {
                QCoreApplication::quit();
                return;
            }
            input.append(buffer, n);
            qsizetype end;
            while ((end = input.indexOf('\n')) >= 0) {
                const QByteArray request = input.left(end).trimmed();
                input.remove(0, end + 1);
                if (request == "call-when-idle") {
                    QElapsedTimer waited;
                    waited.start();
                    while (!kiva::test::childProcesses().isEmpty() && waited.elapsed() < 20000) {
                        QEventLoop loop; // the command's end is an event
                        QTimer::singleShot(20, &loop, &QEventLoop::quit);
                        loop.exec();
                    }
                    if (!kiva::test::childProcesses().isEmpty()) {
                        std::fputs("power_off_probe: the last command does not end\n", stderr);
                        status = 1;
                    }
                } else if (request != "call") {
                    std::fprintf(stderr, "power_off_probe: unknown request \"%s\"\n", request.constData());
                    status = 2;
                    continue;
                }
                power.powerOff();
                takeInAnswers();
                std::puts("called");
                std::fflush(stdout);
            }
            requests.setEnabled(true);
        });
        app.exec();
    } // waits for a command still running
    return status;
}
