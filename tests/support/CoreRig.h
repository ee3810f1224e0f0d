#pragma once

#include "platform/Platform.h"
#include "platform/doubles/FakePlayerWindow.h"
#include "platform/doubles/FakeTcpClient.h"
#include "platform/doubles/FakeSessionEnd.h"
#include "platform/doubles/FakeTrayIcon.h"
#include "platform/doubles/FixedEnvironment.h"
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/ManualTicker.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/RecordingLauncher.h"
#include "platform/doubles/RecordingPower.h"
#include "platform/doubles/RecordingSessionBus.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "platform/doubles/ScriptedMp3Probe.h"
#include "platform/doubles/ScriptedRandom.h"
#include "shell/KivaCore.h"

namespace kiva::test {

// Every platform effect as its test double, and the bundle of them. A test
// may bring its own player, such as a real one.
struct PlatformDoubles {
    explicit PlatformDoubles(platform::PlayerWindowApi *player = nullptr)
        : platform{&dialogs, &clock,    &environment, player ? player : &playerWindow,
                   &random,  &mp3probe, &tray,        &launcher,
                   &power,   &tcp,      &downloadTimer, &updateCheckTimer}
    {
        platform.sessionBus = &sessionBus;
        platform.sessionEnd = &sessionEnd;
    }

    platform::ScriptedDialogs dialogs;
    platform::ManualClock clock;
    platform::FixedEnvironment environment;
    platform::MemorySettingsStore settings;
    platform::FakePlayerWindow playerWindow;
    platform::ScriptedRandom random;
    platform::ScriptedMp3Probe mp3probe;
    platform::FakeTrayIcon tray;
    platform::RecordingLauncher launcher;
    platform::RecordingPower power;
    platform::FakeTcpClient tcp;
    platform::ManualTicker downloadTimer;
    platform::ManualTicker updateCheckTimer;
    platform::RecordingSessionBus sessionBus;
    platform::FakeSessionEnd sessionEnd;
    platform::Platform platform;
};

// The application core on the doubles, without a window. The monitor's
// timer is stopped: tests tick by hand.
class CoreRig : public PlatformDoubles {
public:
    explicit CoreRig(platform::PlayerWindowApi *player = nullptr)
        : PlatformDoubles(player), core(platform, settings)
    {
        core.monitor.tmrTime.stop();
    }

    KivaCore core;
};

} // namespace kiva::test
