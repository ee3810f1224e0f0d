#include "RealPlatform.h"

namespace kiva::platform {

RealPlatform::RealPlatform(MpvPlayerOptions playerOptions)
    : player_(std::move(playerOptions)), mp3probe_(environment_.programDirectory())
{
}

Platform RealPlatform::bundle()
{
    return Platform{&dialogs_, &clock_,    &environment_, &player_, &random_,        &mp3probe_,
                    &tray_,    &launcher_, &power_,       &tcp_,    &downloadTimer_, &updateCheckTimer_};
}

} // namespace kiva::platform
