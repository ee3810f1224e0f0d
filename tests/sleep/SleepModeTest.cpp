/*
 * Checks a sleep countdown that turns a text such as "20 min" into label updates and, at the end,
 * one shutdown request. The fixture tests feed clicks and hand-made ticks into one object, then
 * read its label, timer state and recorded signals, so an hour passes without waiting. They cover
 * running to the end, changing the time midway, rejected texts, unchecking and a refused shutdown.
 * The last test uses a real, much shorter timer and the event loop to show that ticks also arrive
 * by themselves.
 */
#include "platform/TextLine.h"
#include "sleep/SleepMode.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kiva;
using namespace std::chrono_literals;

namespace {

class SleepModeTest : public ::testing::Test {
protected:
    TextLine label;
    // Declared after the label because it is built with a reference to it and writes to it on
    // later ticks.
    SleepMode sleep{label};
    int shutdowns = 0;
    std::vector<bool> boxShown;

    SleepModeTest()
    {
        QObject::connect(&sleep, &SleepMode::shutdownRequested, [this] { ++shutdowns; });
        QObject::connect(&sleep, &SleepMode::checkedChanged, [this](bool on) { boxShown.push_back(on); });
    }

    // Minutes pass: the timer ticks while it runs.
    void minutes(int n)
    {
        // The timer is checked before every tick, since a tick can stop it. Minutes after the end
        // therefore do nothing, and a zero or negative count runs no loop at all.
        for (int i = 0; i < n; ++i)
            if (sleep.TimerSleepmode.isActive())
                sleep.tick();
    }

    bool running() const { return sleep.TimerSleepmode.isActive(); }
};

TEST_F(SleepModeTest, ArmedCountdownsEndInOneShutdown)
{
    struct Case {
        const char *text;
        int minutes;
    };
    // The box is still checked from the case before, so each later round also shows that a
    // finished countdown can be armed again without unchecking first.
    for (const Case c : {Case{"1 min", 1}, Case{"2 min", 2}, Case{"20 min", 20}, Case{"60 min", 60}}) {
        shutdowns = 0;
        sleep.FSleepmodeClick(true, c.text);
        EXPECT_EQ(label.text(), QStringLiteral("Herunterfahren in %1 min").arg(c.minutes)) << c.text;
        EXPECT_TRUE(running());
        EXPECT_EQ(sleep.TimerSleepmode.interval(), 60000);
        EXPECT_EQ(sleep.SleepTimeText, c.text);
        if (c.minutes > 1) {
            minutes(1);
            EXPECT_EQ(label.text(), QStringLiteral("Herunterfahren in %1 min").arg(c.minutes - 1)) << c.text;
        }
        // Leaves exactly one minute to go: for 20 min, 1 + 18 ticks have passed and the next one
        // asks for the shutdown. For 1 min the count is -1, so no tick happens here.
        minutes(c.minutes - 2);
        EXPECT_EQ(shutdowns, 0) << c.text;
        minutes(1);
        EXPECT_EQ(shutdowns, 1) << c.text;
        EXPECT_FALSE(running());
        EXPECT_EQ(sleep.SleepElapsed, 0);
        minutes(5);
        EXPECT_EQ(shutdowns, 1) << c.text;
        // The box stays checked after the request.
        EXPECT_TRUE(sleep.checked());
    }
    // Clicks on the box itself are not echoed through checkedChanged.
    EXPECT_TRUE(boxShown.empty());
}

TEST_F(SleepModeTest, ChangingTheTimeRestartsOnlyAnArmedCountdown)
{
    sleep.SleepTimeText = "20 min"; // remembered at start
    sleep.FSleepmodeTimeClick("5 min");
    EXPECT_FALSE(running());
    EXPECT_EQ(label.text(), "");
    EXPECT_EQ(sleep.SleepTimeText, "5 min");

    sleep.FSleepmodeClick(true, "20 min");
    minutes(3);
    EXPECT_EQ(label.text(), "Herunterfahren in 17 min");
    sleep.FSleepmodeTimeClick("5 min");
    EXPECT_EQ(label.text(), "Herunterfahren in 5 min");
    EXPECT_EQ(sleep.SleepElapsed, 0);
    minutes(4);
    EXPECT_EQ(label.text(), "Herunterfahren in 1 min");
    EXPECT_EQ(shutdowns, 0);
    // The same text again changes nothing.
    sleep.FSleepmodeTimeClick("5 min");
    EXPECT_EQ(label.text(), "Herunterfahren in 1 min");
    // One tick is enough because four of the five minutes still count; a restart by the repeated
    // text would have needed five.
    minutes(1);
    EXPECT_EQ(shutdowns, 1);
}

TEST_F(SleepModeTest, TextsOutsideTheNineChangeNothing)
{
    // The match is exact: a missing unit, a capital letter or a stray space at either end is
    // enough to be rejected.
    for (const char *typed : {"7 min", "", "20", "20 Min", " 20 min", "20 min ", "0 min", "-1 min", "999 min"}) {
        sleep.FSleepmodeClick(true, typed);
        EXPECT_FALSE(running()) << typed;
        EXPECT_EQ(label.text(), "") << typed;
        EXPECT_EQ(sleep.SleepMinutes, 0) << typed;
        EXPECT_FALSE(SleepMode::minutesOf(typed).has_value()) << typed;
    }
    // An armed countdown runs on with its minutes.
    sleep.FSleepmodeClick(true, "10 min");
    minutes(2);
    sleep.FSleepmodeTimeClick("7 min");
    EXPECT_TRUE(running());
    EXPECT_EQ(label.text(), "Herunterfahren in 8 min");
    minutes(8);
    EXPECT_EQ(shutdowns, 1);
}

TEST_F(SleepModeTest, UncheckingAndTheCaptionClick)
{
    // The caption toggles the box, so unlike a click on the box it has to announce the new state
    // through checkedChanged.
    sleep.LabelSleepClick("30 min");
    EXPECT_EQ(boxShown, std::vector<bool>{true});
    EXPECT_TRUE(sleep.checked());
    EXPECT_EQ(label.text(), "Herunterfahren in 30 min");
    minutes(29);
    EXPECT_EQ(label.text(), "Herunterfahren in 1 min");

    sleep.LabelSleepClick("30 min");
    EXPECT_EQ(boxShown, (std::vector<bool>{true, false}));
    EXPECT_FALSE(running());
    EXPECT_EQ(label.text(), "");
    EXPECT_EQ(sleep.SleepElapsed, 0);

    // Armed again, the count starts from the beginning.
    sleep.FSleepmodeClick(true, "30 min");
    // Had the 29 minutes from before the unchecking been kept, the first tick here would already
    // have asked for the shutdown.
    minutes(29);
    EXPECT_EQ(shutdowns, 0);
    sleep.FSleepmodeClick(false, "30 min");
    minutes(5);
    EXPECT_EQ(shutdowns, 0);
}

// While the request is under way the label says so; a refusal ends the
// sleep mode, and only a refusal of the request the countdown made.
TEST_F(SleepModeTest, ARefusedShutdownEndsTheCountdownVisibly)
{
    struct Case {
        const char *name;
        bool asked;       // the countdown reached its end first
        bool rearmed;     // armed anew before the answer came
        bool offAfter;    // the sleep mode is off after the refusal
        const char *label;
    };
    // Only the first case has a request still open when the refusal comes. In the second none was
    // made, and in the third arming again has replaced it, so both keep their full 2 minutes.
    const Case cases[] = {
        {"refused after the countdown asked", true, false, true, ""},
        {"refused with the countdown still running", false, false, false, "Herunterfahren in 2 min"},
        {"refused after the user armed it again", true, true, false, "Herunterfahren in 2 min"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxShown.clear();
        sleep.FSleepmodeClick(true, "2 min");
        if (c.asked) {
            minutes(2);
            EXPECT_EQ(label.text(), "Herunterfahren...");
        }
        if (c.rearmed)
            sleep.FSleepmodeClick(true, "2 min");
        sleep.shutdownRefused();
        EXPECT_EQ(label.text(), c.label);
        EXPECT_EQ(sleep.checked(), !c.offAfter);
        EXPECT_EQ(running(), !c.offAfter);
        // Switching off by refusal is reported once, as the user did not click the box.
        EXPECT_EQ(boxShown, c.offAfter ? std::vector<bool>{false} : std::vector<bool>{});
        sleep.FSleepmodeClick(false, "2 min");
    }
}

TEST(SleepModeTimer, TheTimerDrivesTheCountdown)
{
    TextLine label;
    SleepMode sleep(label, 5ms);
    int shutdowns = 0;
    QObject::connect(&sleep, &SleepMode::shutdownRequested, [&] { ++shutdowns; });
    sleep.FSleepmodeClick(true, "2 min");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shutdowns > 0; }, 5000));
    // Time for about ten more ticks at 5 ms, so a timer left running after the request would show
    // up.
    QTest::qWait(50);
    EXPECT_EQ(shutdowns, 1);
    EXPECT_FALSE(sleep.TimerSleepmode.isActive());
}

} // namespace
