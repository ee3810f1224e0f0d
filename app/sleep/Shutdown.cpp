/*
 * Works out the privilege and flags of a shutdown from a mode and a system version, then triggers
 * the power-off. The planning is a pure function; only ShutdownWindows() acts on the system.
 */
#include "Shutdown.h"

#include "platform/SystemPower.h"

namespace kiva {

VersionRecord hostVersionRecord()
{
    VersionRecord v;
    v.majorVersion = 10;
    v.platformId = kPlatformNT;
    return v;
}

bool IsWinNT(const VersionRecord &version)
{
    return version.platformId == kPlatformNT;
}

bool IsWin2000OrLater(const VersionRecord &version)
{
    return version.platformId == kPlatformNT && version.majorVersion > 4;
}

ShutdownRequest planShutdown(int32_t mode, const VersionRecord &version)
{
    ShutdownRequest r;
    r.enableShutdownPrivilege = IsWinNT(version);
    const bool nt = IsWinNT(version) || IsWin2000OrLater(version);
    // On the host record, mode 2 gives 1 + 8 + 16 = 25. On NT with major version 4 it becomes mode
    // 1 and gives 1 + 8 + 4 = 13.
    r.flags = nt ? kShutDown | kPowerOff : kShutDown;
    // Older systems know no "force if hung": they force.
    if (!IsWin2000OrLater(version) && mode == 2)
        mode = 1;
    if (mode == 1)
        r.flags |= kForce;
    else if (mode == 2)
        r.flags |= kForceIfHung;
    return r;
}

ShutdownModule::ShutdownModule(platform::SystemPower &power, VersionRecord v) : version(v), power_(power) {}

ShutdownRequest ShutdownModule::ShutdownWindows(int32_t mode)
{
    const ShutdownRequest r = planShutdown(mode, version);
    power_.powerOff();
    return r;
}

} // namespace kiva
