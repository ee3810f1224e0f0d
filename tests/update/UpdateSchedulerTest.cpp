/*
 * Tests how ticks of one ticker turn into automatic update checks and what ends them. The fixture
 * stores settings, readAtStartup fills the shared schedule from them, and firings of timerCheck
 * then move the count shown in FCheck until a check begins on the fake session. Ticks depend on
 * readAtStartup having run first; a finished comparison, a changed mode or an unusable key stops
 * the scheduler.
 */
#include "update/UpdateScheduler.h"

#include "FakeSession.h"

#include <gtest/gtest.h>

using namespace kiva;

namespace {

class UpdateSchedulerTest : public ::testing::Test, protected test::FakeSession {
protected:
    // Two tickers run side by side: this alias is the session's answer time-out, while timerCheck
    // below belongs to the scheduler, so a test can fire either without moving the other.
    platform::ManualTicker &timerTimeout = timeout;
    platform::ManualTicker timerCheck;
    UpdateSchedule schedule;
    std::unique_ptr<UpdateScheduler> scheduler =
        std::make_unique<UpdateScheduler>(schedule, *session, timerCheck);

    void store(const char *key, const char *value)
    {
        settings.values[{QStringLiteral("Settings"), QString::fromLatin1(key)}] = QString::fromLatin1(value);
    }
};

} // namespace

TEST_F(UpdateSchedulerTest, StartUpArmsTheTimerOnlyForAnInterval)
{
    // The expected interval and reminder depend on the mode: with "30" and "7" stored, mode 1
    // yields 30 and 0, mode 2 yields 0 and 7. The null row stores nothing and expects zeros.
    const struct {
        const char *mode, *interval, *remind;
        bool running;
        const char *fcheck;
        int interval16, remind16;
    } cases[] = {
        {"1", "30", "7", true, "0/30", 30, 0},
        {"1", "0", "7", false, "0/0", 0, 0},
        {"2", "30", "7", false, "0/0", 0, 7},
        {nullptr, nullptr, nullptr, false, "0/0", 0, 0},
    };
    for (const auto &c : cases) {
        settings.values.clear();
        // The schedule is emptied before the new scheduler is built, so values from the previous
        // row cannot satisfy this one.
        schedule = {};
        if (c.mode) {
            store("UpdateMode", c.mode);
            store("UpdateInterval", c.interval);
            store("UpdateIntervalRemind", c.remind);
        }
        timerCheck.stop();
        scheduler = std::make_unique<UpdateScheduler>(schedule, *session, timerCheck);
        scheduler->readAtStartup(settings);
        EXPECT_EQ(scheduler->running(), c.running) << c.mode;
        EXPECT_EQ(scheduler->FCheck.text(), QString::fromLatin1(c.fcheck)) << c.mode;
        EXPECT_EQ(schedule.UpdateInterval, c.interval16);
        EXPECT_EQ(schedule.UpdateIntervalRemind, c.remind16);
        if (c.running) {
            EXPECT_EQ(timerCheck.interval, 60000);
        }
    }
}

TEST_F(UpdateSchedulerTest, ChecksEveryIntervalUntilAComparisonIsMade)
{
    store("UpdateMode", "1");
    store("UpdateInterval", "3");
    scheduler->readAtStartup(settings);
    timerCheck.fire(2);
    EXPECT_EQ(scheduler->FCheck.text(), QStringLiteral("2/3"));
    EXPECT_EQ(tcp.connects, 0);
    // With interval 3 the third tick starts the check and sets the count back in the same step, so
    // the text reads 0/3 rather than 3/3.
    timerCheck.fire();
    EXPECT_EQ(scheduler->FCheck.text(), QStringLiteral("0/3"));
    EXPECT_EQ(session->UpdateStep, 11);
    EXPECT_EQ(tcp.connects, 1);
    tcp.accept();
    EXPECT_TRUE(tcp.sent.startsWith("GET /KivaMP3/Downloads/Versions.txt HTTP/1.0\r\n"));

    // A time-out leaves the schedule counting towards the next attempt.
    timerTimeout.fire(15);
    EXPECT_TRUE(scheduler->running());
    timerCheck.fire(3);
    EXPECT_EQ(tcp.connects, 2);

    answerVersions("0.152");
    EXPECT_FALSE(scheduler->running());
    EXPECT_TRUE(session->FLog.text().endsWith(
        QStringLiteral("Aktuellste Version des Update-Programms bereits vorhanden.\r\n")));
}

TEST_F(UpdateSchedulerTest, ModeChangedAwayStopsOnTheNextTick)
{
    store("UpdateMode", "1");
    store("UpdateInterval", "30");
    scheduler->readAtStartup(settings);
    timerCheck.fire(4);
    schedule.UpdateMode = 3; // the settings window saved another mode
    // The tick that notices the changed mode does not count: the text stays at 4/30.
    timerCheck.fire();
    EXPECT_FALSE(scheduler->running());
    EXPECT_EQ(scheduler->FCheck.text(), QStringLiteral("4/30"));
    EXPECT_EQ(tcp.connects, 0);
}

TEST_F(UpdateSchedulerTest, AnsweredNoEndsTheAutomaticAttempts)
{
    store("UpdateMode", "1");
    store("UpdateInterval", "1");
    scheduler->readAtStartup(settings);
    dialogs.answers = {platform::MessageAnswer::No};
    timerCheck.fire();
    answerVersions("0.153");
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(scheduler->running());
    // A stored empty status differs from a missing one, which would come back as the fallback "-".
    EXPECT_EQ(settings.get(QStringLiteral("Settings"), QStringLiteral("LastUpdateCheckStatus"), QStringLiteral("-")),
              QString());
    EXPECT_EQ(tcp.connects, 2); // the versions file and its signature
}

TEST_F(UpdateSchedulerTest, WithoutAUsableKeyTheFirstAttemptIsTheLast)
{
    for (const char *key : {"", "RWnot-a-key"}) {
        SCOPED_TRACE(key);
        settings.values.clear();
        settings.values[{QStringLiteral("Update"), QStringLiteral("UpdatePublicKey")}] = QString::fromLatin1(key);
        store("UpdateMode", "1");
        store("UpdateInterval", "1");
        tcp.connects = 0;
        scheduler = std::make_unique<UpdateScheduler>(schedule, *session, timerCheck);
        scheduler->readAtStartup(settings);
        timerCheck.fire();
        EXPECT_FALSE(scheduler->running());
        EXPECT_EQ(tcp.connects, 0);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_TRUE(session->FLog.text().endsWith(QStringLiteral("Automatisches Update abgebrochen!")));
    }
}
