#pragma once

#include <cstdint>

namespace kiva {

namespace platform { class SystemPower; }

// The operating system's version record, as far as shutting down needs it.
struct VersionRecord {
    uint32_t size = 148;
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0; // 2: the NT family
};

inline constexpr uint32_t kPlatformNT = 2;

// This system as the record describes it: of the NT family, 2000 or later,
// so it powers off, and shutting down is a right a process must hold.
VersionRecord hostVersionRecord();

bool IsWinNT(const VersionRecord &version);
bool IsWin2000OrLater(const VersionRecord &version);

// Shutdown flags.
inline constexpr uint32_t kShutDown = 1;
inline constexpr uint32_t kForce = 4;
inline constexpr uint32_t kPowerOff = 8;
inline constexpr uint32_t kForceIfHung = 16;

// What a shutdown asks of the system: whether the shutdown privilege is
// switched on first, and the flags.
struct ShutdownRequest {
    bool enableShutdownPrivilege = false;
    uint32_t flags = 0;
    bool operator==(const ShutdownRequest &) const = default;
};

// Mode 1: a forced shutdown; mode 2: one that forces only hung programs;
// any other mode: a plain shutdown.
ShutdownRequest planShutdown(int32_t mode, const VersionRecord &version);

// The one place the program shuts the computer down. The system's one
// operation powers off and closes programs without asking, whatever the
// flags; they say what the request means.
class ShutdownModule {
public:
    explicit ShutdownModule(platform::SystemPower &power, VersionRecord version = hostVersionRecord());

    VersionRecord version;

    // No result: a system that refuses leaves the program running.
    ShutdownRequest ShutdownWindows(int32_t mode);

private:
    platform::SystemPower &power_;
};

} // namespace kiva
