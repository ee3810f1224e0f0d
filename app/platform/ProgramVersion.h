#pragma once

namespace kiva::platform {

// The program's own version: major.minor is the player version, the
// revision the version of the updater program that belongs to this build.
inline constexpr int kProgramMajor = 0;
inline constexpr int kProgramMinor = 152;
inline constexpr int kProgramRevision = 1;

} // namespace kiva::platform
