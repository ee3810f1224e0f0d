#pragma once

#include "TempDir.h"
#include "UpdateTestKit.h"
#include "platform/doubles/FakeTcpClient.h"
#include "platform/doubles/FixedEnvironment.h"
#include "platform/doubles/ManualTicker.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "update/Signature.h"
#include "update/UpdateSession.h"

#include <memory>

namespace kiva::test {

// An update session whose server the test plays through the fake connection,
// with the program directory in a temporary directory and the test key set.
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
        settings.values[{QStringLiteral("Update"), QStringLiteral("UpdatePublicKey")}] =
            testSigner().publicKey();
        session = std::make_unique<UpdateSession>(settings, env, dialogs, tcp, timeout);
    }

    // Answers the download that has just connected with `body`.
    void answer(const QByteArray &body)
    {
        tcp.accept();
        tcp.deliver(TestHttpServer::ok(body));
        tcp.hangUp();
    }
    // Answers the versions file and then its signature.
    void answerVersions(const QByteArray &player, const QByteArray &updater = "1")
    {
        const QByteArray body = "KivaMP3Player: " + player + "\r\nKivaMP3Update: " + updater + "\r\n";
        answer(body);
        answer(testSigner().sign(body, releaseComment(kReleaseVersions)));
    }
};

} // namespace kiva::test
