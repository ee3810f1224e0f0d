// The sleep mode armed through the main window, in a real X session: a
// minute later the program asks logind, a stand-in on the session's private
// system bus, exactly once to switch the machine off.
#include "XSession.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace kiva::e2e;
using Logind = kiva::test::PrivateSystemBus::Logind;

namespace {

TEST(SleepMode, ArmedInTheWindowSwitchesOffOnceAfterItsMinute)
{
    XSession x(true);
    ASSERT_EQ(x.error().toStdString(), "");
    kiva::test::PrivateSystemBus &bus = x.systemBus();
    ASSERT_TRUE(bus.startLogind(Logind::Answers));
    JukeboxHome home(x, 2, 30.0);
    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value()) << "the main window did not show";
    const auto shows = [&](const QString &text) { return x.textAt(*main, text).has_value(); };
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("20 min")); }, kUiMs));

    // "1 min" typed into the time box, then a click on the caption "Sleepmode".
    ASSERT_TRUE(x.clickText(*main, QStringLiteral("20 min")));
    ASSERT_TRUE(x.key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1 min")}).ok());
    ASSERT_TRUE(x.key(QStringLiteral("Return")));
    ASSERT_TRUE(x.clickText(*main, QStringLiteral("Sleepmode")));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Herunterfahren in 1 min")); }, kUiMs))
        << "the countdown does not show";
    QElapsedTimer armed;
    armed.start();

    ASSERT_TRUE(waitUntil([&] { return !bus.logindCalls().isEmpty(); }, 90000)) << "logind was never asked";
    EXPECT_GE(armed.elapsed(), 55000) << "switched off before the minute was over";
    // The countdown has ended with its request, and the display says so; a
    // second one would need a further minute of a countdown that has
    // stopped (counted on a clock of the test's own in the sleep mode's
    // unit test).
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Herunterfahren...")); }, kUiMs))
        << "the display does not say that the computer goes off";
    EXPECT_EQ(bus.logindCalls(), QStringList{QStringLiteral("org.freedesktop.login1.Manager.PowerOff(false)")})
        << joined(bus.logindCalls());
    EXPECT_EQ(bus.systemctlCalls(), QStringList()) << joined(bus.systemctlCalls());
    // The system would end the program; the stand-in leaves it running.
    EXPECT_TRUE(app.running());
}

} // namespace
