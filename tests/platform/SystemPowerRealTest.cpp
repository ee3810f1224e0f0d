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

// Takes the probe's lines that have come: the refusals it reported go to
// refused; returns how many "called" lines there were.
int takeLines(QProcess &probe, QStringList &refused)
{
    int called = 0;
    while (probe.canReadLine()) {
        const QString line = QString::fromUtf8(probe.readLine().trimmed());
        if (line == QLatin1String("called"))
            ++called;
        else if (line.startsWith(QLatin1String("refused: ")))
            refused << line.mid(9);
        else
            ADD_FAILURE() << "unexpected line: " << line.toStdString();
    }
    return called;
}

// Sends one request to the probe and waits until it has been made.
bool request(QProcess &probe, const char *what, QStringList &refused)
{
    probe.write(QByteArray(what) + '\n');
    QElapsedTimer t;
    t.start();
    int called = takeLines(probe, refused);
    while (called == 0 && probe.state() == QProcess::Running && t.elapsed() < 30000) {
        probe.waitForReadyRead(100);
        called += takeLines(probe, refused);
    }
    return called == 1;
}

TEST(SystemPowerReal, LogindFirstThenSystemctlOneRequestAtATime)
{
    struct Case {
        const char *name;
        std::optional<Logind> logind; // none: nobody owns the name on the bus
        bool holdSystemctl;
        bool failSystemctl;
        int answerTimeoutMs;
        std::vector<const char *> requests;
        int logindCalls;
        int systemctlRuns;
        // What each reported refusal must contain; none reported when empty.
        QStringList refusals;
    };
    const QString denied = QStringLiteral("Access denied");
    const Case cases[] = {
        {"logind switches off", Logind::Answers, false, false, 10000, {"call"}, 1, 0, {}},
        {"logind is asked again each time", Logind::Answers, false, false, 10000, {"call", "call", "call"}, 3, 0, {}},
        {"logind refuses: systemctl may still be allowed", Logind::Refuses, false, false, 10000, {"call"}, 1, 1, {}},
        {"logind refuses and systemctl fails: both reasons", Logind::Refuses, false, true, 10000, {"call"}, 1, 1,
         {QStringLiteral("logind lehnt ab (Permission denied); systemctl poweroff endete mit Code 1 (Call to "
                         "PowerOff failed: Access denied)")}},
        {"logind never answers", Logind::Silent, false, false, 300, {"call"}, 1, 1, {}},
        {"logind never answers and systemctl fails", Logind::Silent, false, true, 300, {"call"}, 1, 1,
         {QStringLiteral("logind antwortet nicht")}},
        {"logind has not answered yet: not asked again", Logind::Silent, false, false, 60000,
         {"call", "call", "call"}, 1, 0, {}},
        {"no logind", std::nullopt, false, false, 10000, {"call"}, 0, 1, {}},
        {"no logind and systemctl fails, each time", std::nullopt, false, true, 10000, {"call", "call-when-idle"}, 0,
         2, {denied, denied}},
        {"no logind, each command ends before the next", std::nullopt, false, false, 10000,
         {"call", "call-when-idle", "call-when-idle"}, 0, 3, {}},
        {"no logind, the first command still runs", std::nullopt, true, false, 10000, {"call", "call", "call"}, 0, 1,
         {}},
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
        probe.start(QStringLiteral(POWER_OFF_PROBE), {QString::number(c.answerTimeoutMs)});
        ASSERT_TRUE(probe.waitForStarted(10000));
        QStringList refused;
        for (const char *r : c.requests)
            ASSERT_TRUE(request(probe, r, refused)) << r << ": " << probe.readAllStandardError().toStdString();
        // A logind that never answers is given up on after the answer's
        // time limit; only then does systemctl run.
        if (c.logind == Logind::Silent && c.systemctlRuns > 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return bus.systemctlCalls().size() >= c.systemctlRuns; }, 20000))
                << "systemctl never ran";
        }
        bus.releaseSystemctl();
        // A refusal is reported when its last way out has ended.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                takeLines(probe, refused);
                return refused.size() >= c.refusals.size();
            },
            20000))
            << str(refused);
        // At the end of its requests the probe ends once its commands have:
        // everything it was going to do is recorded by then.
        probe.closeWriteChannel();
        EXPECT_TRUE(probe.waitForFinished(20000));
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        EXPECT_EQ(takeLines(probe, refused), 0);

        EXPECT_EQ(bus.logindCalls(), QStringList(c.logindCalls, kPowerOff)) << str(bus.logindCalls());
        EXPECT_EQ(bus.systemctlCalls(), QStringList(c.systemctlRuns, QStringLiteral("poweroff")))
            << str(bus.systemctlCalls());
        ASSERT_EQ(refused.size(), c.refusals.size()) << str(refused);
        for (qsizetype i = 0; i < refused.size(); ++i)
            EXPECT_TRUE(refused[i].contains(c.refusals[i])) << refused[i].toStdString();
    }
}

} // namespace
