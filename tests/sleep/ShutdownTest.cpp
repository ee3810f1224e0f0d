/*
 * Checks, from a table of modes and version records, which privilege need and flag value a
 * shutdown request gets, then counts the power-offs the module passes to a recording double.
 */
#include "platform/doubles/RecordingPower.h"
#include "sleep/Shutdown.h"

#include <gtest/gtest.h>

using namespace kiva;

namespace {

VersionRecord record(uint32_t platformId, uint32_t major)
{
    VersionRecord v;
    v.platformId = platformId;
    v.majorVersion = major;
    return v;
}

TEST(Shutdown, FlagsByFamilyAndMode)
{
    struct Case {
        const char *system;
        uint32_t platformId;
        uint32_t major;
        int32_t mode;
        bool privilege;
        uint32_t flags;
    };
    // Compared with the plain rows, mode 1 adds 4 to the flags (9 to 13, 1 to 5). Mode 2 adds 16
    // from major version 5 on (9 to 25) but acts as mode 1 below it. The modes 0, 7 and -1 stand
    // for values that match neither.
    const Case cases[] = {
        {"NT 4", 2, 4, 1, true, 13},
        {"NT 4, force if hung is forced", 2, 4, 2, true, 13},
        {"NT 4, plain", 2, 4, 0, true, 9},
        {"older family", 1, 4, 1, false, 5},
        {"older family, force if hung is forced", 1, 4, 2, false, 5},
        {"older family, plain", 1, 4, 7, false, 1},
        {"2000 or later", 2, 5, 1, true, 13},
        {"2000 or later, force if hung", 2, 5, 2, true, 25},
        {"2000 or later, plain", 2, 10, -1, true, 9},
    };
    for (const Case &c : cases) {
        const VersionRecord v = record(c.platformId, c.major);
        EXPECT_EQ(planShutdown(c.mode, v), (ShutdownRequest{c.privilege, c.flags})) << c.system;
    }
    EXPECT_TRUE(IsWinNT(record(2, 4)));
    EXPECT_FALSE(IsWin2000OrLater(record(2, 4)));
    EXPECT_TRUE(IsWin2000OrLater(record(2, 5)));
    // The major version alone does not decide: 5 counts only together with platform id 2.
    EXPECT_FALSE(IsWin2000OrLater(record(1, 5)));
}

TEST(Shutdown, TheComputerIsSwitchedOffOnceARequest)
{
    platform::RecordingPower power;
    ShutdownModule module(power);
    // This system powers off, and shutting down is a right it must hold.
    EXPECT_EQ(module.ShutdownWindows(1), (ShutdownRequest{true, 13}));
    EXPECT_EQ(power.powerOffs, 1);
    module.ShutdownWindows(1);
    EXPECT_EQ(power.powerOffs, 2);
}

} // namespace
