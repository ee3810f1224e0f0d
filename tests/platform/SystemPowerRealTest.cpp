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

TEST(SystemPowerReal, LogindFirstThenSystemctlOneRequestAtATime)
{
    struct Case {
        const char *name;
        std::optional<Logind> logind; // none: nobody owns the name on the bus
        bool holdSystemctl;
        bool failSystemctl;
        int calls;
        int intervalMs;
        int answerTimeoutMs;
        int logindCalls;
        int systemctlRuns;
        // What each reported refusal must contain; none reported when empty.
        QStringList refusals;
    };
    const QString denied = QStringLiteral("Access denied");
    const Case cases[] = {
        {"logind switches off", Logind::Answers, false, false, 1, 0, 10000, 1, 0, {}},
        {"logind is asked again each time", Logind::Answers, false, false, 3, 300, 10000, 3, 0, {}},
        {"logind refuses: systemctl may still be allowed", Logind::Refuses, false, false, 1, 0, 10000, 1, 1, {}},
        {"logind refuses and systemctl fails: both reasons", Logind::Refuses, false, true, 1, 0, 10000, 1, 1,
         {QStringLiteral("logind lehnt ab (Permission denied); systemctl poweroff endete mit Code 1 (Call to "
                         "PowerOff failed: Access denied)")}},
        {"logind never answers", Logind::Silent, false, false, 1, 0, 300, 1, 1, {}},
        {"logind never answers and systemctl fails", Logind::Silent, false, true, 1, 0, 300, 1, 1,
         {QStringLiteral("logind antwortet nicht")}},
        {"no logind", std::nullopt, false, false, 1, 0, 10000, 0, 1, {}},
        {"no logind and systemctl fails, each time", std::nullopt, false, true, 2, 800, 10000, 0, 2,
         {denied, denied}},
        {"no logind, each command ends before the next", std::nullopt, false, false, 3, 500, 10000, 0, 3, {}},
        {"no logind, the first command still runs", std::nullopt, true, false, 3, 300, 10000, 0, 1, {}},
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
        if (c.failSystemctl)
            bus.failSystemctl();

        QProcess probe;
        probe.setProcessEnvironment(bus.environment());
        probe.setStandardInputFile(QProcess::nullDevice());
        probe.start(QStringLiteral(POWER_OFF_PROBE),
                    {QString::number(c.calls), QString::number(c.intervalMs), QString::number(c.answerTimeoutMs),
                     QStringLiteral("800")});
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(probe.waitForStarted(10000));
        QStringList refused;
        bool done = false;
        while (!done && t.elapsed() < 30000) {
            while (probe.canReadLine()) {
                const QString line = QString::fromUtf8(probe.readLine().trimmed());
                if (line == QLatin1String("done"))
                    done = true;
                else if (line.startsWith(QLatin1String("refused: ")))
                    refused << line.mid(9);
                else
                    ADD_FAILURE() << "unexpected line: " << line.toStdString();
            }
            if (!done && probe.state() != QProcess::Running)
                break;
            if (!done)
                probe.waitForReadyRead(100);
        }
        ASSERT_TRUE(done) << probe.readAllStandardError().toStdString();

        EXPECT_EQ(bus.logindCalls(), QStringList(c.logindCalls, kPowerOff)) << str(bus.logindCalls());
        EXPECT_EQ(bus.systemctlCalls(), QStringList(c.systemctlRuns, QStringLiteral("poweroff")))
            << str(bus.systemctlCalls());
        ASSERT_EQ(refused.size(), c.refusals.size()) << str(refused);
        for (qsizetype i = 0; i < refused.size(); ++i)
            EXPECT_TRUE(refused[i].contains(c.refusals[i])) << refused[i].toStdString();
        bus.releaseSystemctl();
        EXPECT_TRUE(probe.waitForFinished(10000));
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    }
}

} // namespace
