#pragma once

#include "TempDir.h"
#include "platform/doubles/FakeTcpClient.h"
#include "platform/doubles/FixedEnvironment.h"
#include "platform/doubles/ManualTicker.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "update/UpdateSession.h"

#include <memory>

namespace kiva::test {

// An update session whose server the test plays through the fake connection,
// with the program directory in a temporary directory.
struct FakeSession {
    TempDir dir;
    platform::FixedEnvironment env;
    platform::MemorySettingsStore settings;
    platform::ScriptedDialogs dialogs;
    platform::FakeTcpClient tcp;
    platform::ManualTicker timeout;
    std::unique_ptr<UpdateSession> session;

    FakeSession()
    {
        env.directory = dir.path();
        session = std::make_unique<UpdateSession>(settings, env, dialogs, tcp, timeout);
    }
};

} // namespace kiva::test
