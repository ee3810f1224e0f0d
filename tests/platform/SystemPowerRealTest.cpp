// The real power-off operation against a private system bus: a stand-in
// logind records the calls, a recording systemctl lies first on PATH. The
// operation runs in a child process that sees only these.
#include "PrivateSystemBus.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kiva;
using Logind = test::PrivateSystemBus::Logind;

namespace {

const QString kPowerOff = QStringLiteral("org.freedesktop.login1.Manager.PowerOff(false)");

std::string str(const QStringList &l)
{
    return l.join(QStringLiteral(" | ")).toStdString();
}

// Each case runs the probe once and counts what reached logind and systemctl. An answer from
// logind, even a refusal, settles the request; silence until the timeout, or no logind at all,
// leads to systemctl, and no second systemctl starts while one is running.
TEST(SystemPowerReal, LogindFirstThenSystemctlOneRequestAtATime)
{
    struct Case {
        const char *name;
        std::optional<Logind> logind; // none: nobody owns the name on the bus
        bool holdSystemctl;
        int calls;
        int intervalMs;
        int answerTimeoutMs;
        int logindCalls;
        int systemctlRuns;
    };
    // The probe lingers 800 ms after its last request, so in the silent case the 300 ms answer
    // timeout passes and systemctl runs before the counts are read. With systemctl held, three
    // requests 300 ms apart yield one run; not held and 500 ms apart, they yield three.
    const Case cases[] = {
        {"logind switches off", Logind::Answers, false, 1, 0, 10000, 1, 0},
        {"logind is asked again each time", Logind::Answers, false, 3, 300, 10000, 3, 0},
        {"logind refuses: nothing more", Logind::Refuses, false, 1, 0, 10000, 1, 0},
        {"logind never answers", Logind::Silent, false, 1, 0, 300, 1, 1},
        {"no logind", std::nullopt, false, 1, 0, 10000, 0, 1},
        {"no logind, each command ends before the next", std::nullopt, false, 3, 500, 10000, 0, 3},
        {"no logind, the first command still runs", std::nullopt, true, 3, 300, 10000, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::PrivateSystemBus bus(dir.path(), QStringLiteral(FAKE_LOGIND));
        ASSERT_EQ(bus.error().toStdString(), "");
        if (c.logind) {
            ASSERT_TRUE(bus.startLogind(*c.logind));
        }
        if (c.holdSystemctl)
            bus.holdSystemctl();

        QProcess probe;
        probe.setProcessEnvironment(bus.environment());
        probe.setStandardInputFile(QProcess::nullDevice());
        probe.start(QStringLiteral(POWER_OFF_PROBE),
                    {QString::number(c.calls), QString::number(c.intervalMs), QString::number(c.answerTimeoutMs),
                     QStringLiteral("800")});
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(probe.waitForStarted(10000));
        // Ends when a line is there, the probe has stopped or 30 s have passed. A probe that
        // refuses to run thus fails the next check, with its stderr as the message.
        while (!probe.canReadLine() && probe.state() == QProcess::Running && t.elapsed() < 30000)
            probe.waitForReadyRead(100);
        ASSERT_EQ(probe.readLine().trimmed(), "done") << probe.readAllStandardError().toStdString();

        // Comparing with a list of n equal entries checks number and content at once; n = 0
        // expects an empty list.
        EXPECT_EQ(bus.logindCalls(), QStringList(c.logindCalls, kPowerOff)) << str(bus.logindCalls());
        EXPECT_EQ(bus.systemctlCalls(), QStringList(c.systemctlRuns, QStringLiteral("poweroff")))
            << str(bus.systemctlCalls());
        // Comes after the counts, so the held case is judged while its first command is still
        // running.
        bus.releaseSystemctl();
        EXPECT_TRUE(probe.waitForFinished(10000));
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    }
}

} // namespace
