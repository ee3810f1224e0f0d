/*
 * Builds the platform effects and lends them out as one struct of pointers.
 */
#include "RealPlatform.h"

namespace kiva::platform {

RealPlatform::RealPlatform(MpvPlayerOptions playerOptions)
    : player_(std::move(playerOptions)), mp3probe_(environment_.programDirectory())
{
}

Platform RealPlatform::bundle()
{
    // Positional, so the order must match Platform's fields up to updateCheckTimer.
    Platform p{&dialogs_, &clock_,    &environment_, &player_, &random_,        &mp3probe_,
               &tray_,    &launcher_, &power_,       &tcp_,    &downloadTimer_, &updateCheckTimer_};
    p.sessionBus = &sessionBus_;
    p.sessionEnd = &sessionEnd_;
    return p;
}

} // namespace kiva::platform
