// The real power-off operation against a private system bus: a stand-in
// logind records the calls, a recording systemctl lies first on PATH. The
// operation runs in a child process that sees only these, and asks when
// the test tells it to, once the answers to its earlier requests are in.
#include "PrivateSystemBus.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kiva;
using Logind = test::PrivateSystemBus::Logind;

namespace {

const QString kPowerOff = QStringLiteral("org.freedesktop.login1.Manager.PowerOff(false)");

std::string str(const QStringList &l)
{
    return l.join(QStringLiteral(" | ")).toStdString();
}

// Sends one request to the probe and waits until it has been made.
bool request(QProcess &probe, const char *what)
{
    probe.write(QByteArray(what) + '\n');
    QElapsedTimer t;
    t.start();
    while (!probe.canReadLine() && probe.state() == QProcess::Running && t.elapsed() < 30000)
        probe.waitForReadyRead(100);
    return probe.canReadLine() && probe.readLine().trimmed() == "called";
}

TEST(SystemPowerReal, LogindFirstThenSystemctlOneRequestAtATime)
{
    struct Case {
        const char *name;
        std::optional<Logind> logind; // none: nobody owns the name on the bus
        bool holdSystemctl;
        int answerTimeoutMs;
        std::vector<const char *> requests;
        int logindCalls;
        int systemctlRuns;
    };
    const Case cases[] = {
        {"logind switches off", Logind::Answers, false, 10000, {"call"}, 1, 0},
        {"logind is asked again each time", Logind::Answers, false, 10000, {"call", "call", "call"}, 3, 0},
        {"logind refuses: nothing more", Logind::Refuses, false, 10000, {"call"}, 1, 0},
        {"logind never answers", Logind::Silent, false, 300, {"call"}, 1, 1},
        {"logind has not answered yet: not asked again", Logind::Silent, false, 60000, {"call", "call", "call"}, 1, 0},
        {"no logind", std::nullopt, false, 10000, {"call"}, 0, 1},
        {"no logind, each command ends before the next", std::nullopt, false, 10000,
         {"call", "call-when-idle", "call-when-idle"}, 0, 3},
        {"no logind, the first command still runs", std::nullopt, true, 10000, {"call", "call", "call"}, 0, 1},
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
        probe.start(QStringLiteral(POWER_OFF_PROBE), {QString::number(c.answerTimeoutMs)});
        ASSERT_TRUE(probe.waitForStarted(10000));
        for (const char *r : c.requests)
            ASSERT_TRUE(request(probe, r)) << r << ": " << probe.readAllStandardError().toStdString();
        // A logind that never answers is given up on after the answer's
        // time limit; only then does systemctl run.
        if (c.logind == Logind::Silent && c.systemctlRuns > 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return bus.systemctlCalls().size() >= c.systemctlRuns; }, 20000))
                << "systemctl never ran";
        }
        bus.releaseSystemctl();
        // At the end of its requests the probe ends once its commands have:
        // everything it was going to do is recorded by then.
        probe.closeWriteChannel();
        EXPECT_TRUE(probe.waitForFinished(20000));
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

        EXPECT_EQ(bus.logindCalls(), QStringList(c.logindCalls, kPowerOff)) << str(bus.logindCalls());
        EXPECT_EQ(bus.systemctlCalls(), QStringList(c.systemctlRuns, QStringLiteral("poweroff")))
            << str(bus.systemctlCalls());
    }
}

} // namespace
