// Runs the updater program KivaMP3Update against a dummy player in a
// temporary program directory.
#include "TempDir.h"
#include "UpdateTestKit.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using kiva::test::readBytes;

namespace {

// This is mode 0750. Qt reports the rights of the owner and of the current user as separate flags,
// so both sets are needed for the exact comparison after an update.
const QFile::Permissions kPlayerPerms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                        | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser
                                        | QFile::ReadGroup | QFile::ExeGroup;

class UpdaterProgramTest : public ::testing::Test {
protected:
    kiva::test::TempDir home;
    // Must stay declared before the three paths below, whose initialisers use it.
    kiva::test::TempDir programDir;
    QString player = programDir.file(QStringLiteral("KivaMP3Player"));
    QString updated = programDir.file(QStringLiteral("KivaMP3Player.tmp"));
    QString marker = programDir.file(QStringLiteral("started"));

    // A player that writes its name into the marker file when started.
    QByteArray playerScript(const char *name) const
    {
        // The quotes keep a path with blanks in one piece, and the newline from echo tells
        // startedPlayer that the marker is complete.
        return "#!/bin/sh\necho " + QByteArray(name) + " > '" + marker.toLocal8Bit() + "'\n";
    }

    void SetUp() override
    {
        home.useAsConfigHome();
        programDir.write(QStringLiteral("KivaMP3Player"), playerScript("old"));
        QFile::setPermissions(player, kPlayerPerms);
    }

    // Leaves the state the updater expects to find: the new player, its signature and the
    // settings. An empty signature writes no file but does not remove an existing one either. The
    // settings reach the disk at the latest when ini is destroyed on return, so the updater can
    // read them.
    void handOver(const QByteArray &content, const QByteArray &signature, const char *toUpdate = "1")
    {
        programDir.write(QStringLiteral("KivaMP3Player.tmp"), content);
        if (!signature.isEmpty())
            programDir.write(QStringLiteral("KivaMP3Player.tmp.minisig"), signature);
        QSettings ini(home.file(QStringLiteral("KivaMP3Player/KivaMP3Player.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Update/PlayerPath"), player);
        ini.setValue(QStringLiteral("Update/PlayerPathUpdated"), updated);
        ini.setValue(QStringLiteral("Update/PlayerToUpdate"), QString::fromLatin1(toUpdate));
        ini.setValue(QStringLiteral("Update/UpdatePublicKey"), kiva::test::testSigner().publicKey());
    }

    int runUpdater()
    {
        QProcess p;
        // Lets the updater's error messages appear in the test output.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(KIVA_UPDATER), {});
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    }

    QString playerToUpdate() const
    {
        QSettings ini(home.file(QStringLiteral("KivaMP3Player/KivaMP3Player.ini")), QSettings::IniFormat);
        return ini.value(QStringLiteral("Update/PlayerToUpdate")).toString();
    }

    // The player can still be starting when the updater has already exited, so this waits up to 10
    // seconds for a complete line. The result of the wait is ignored; the caller's comparison
    // reports a missing marker.
    QByteArray startedPlayer() const
    {
        (void)QTest::qWaitFor([this] { return QFile::exists(marker) && readBytes(marker).endsWith('\n'); }, 10000);
        return readBytes(marker).trimmed();
    }
};

} // namespace

TEST_F(UpdaterProgramTest, InstallsTheSignedPlayerAndStartsIt)
{
    const QByteArray newPlayer = playerScript("new");
    handOver(newPlayer, kiva::test::testSigner().sign(newPlayer));
    EXPECT_EQ(runUpdater(), 0);
    EXPECT_EQ(readBytes(player), newPlayer);
    // handOver sets no permissions on the new file, so the updater has to carry over those of the
    // old player.
    EXPECT_EQ(QFile::permissions(player), kPlayerPerms);
    EXPECT_FALSE(QFile::exists(updated));
    EXPECT_FALSE(QFile::exists(updated + QStringLiteral(".minisig")));
    EXPECT_EQ(playerToUpdate(), QStringLiteral("0"));
    EXPECT_EQ(startedPlayer(), QByteArray("new"));
}

// A refusal still has to clear the pending update and start the old player, so that the user is
// not left without one. The unsigned case also relies on the first case's signature being gone,
// since that one matches newPlayer.
TEST_F(UpdaterProgramTest, RefusesAnUnverifiedPlayerAndKeepsTheOldOne)
{
    const QByteArray newPlayer = playerScript("new");
    const QByteArray oldPlayer = readBytes(player);
    const struct {
        const char *name;
        QByteArray content, signature;
    } cases[] = {
        {"tampered", newPlayer + "# tampered\n", kiva::test::testSigner().sign(newPlayer)},
        {"unsigned", newPlayer, {}},
    };
    for (const auto &c : cases) {
        // A marker left by the previous case would also say "old" and hide a player that was not
        // started.
        QFile::remove(marker);
        handOver(c.content, c.signature);
        EXPECT_EQ(runUpdater(), 1) << c.name;
        EXPECT_EQ(readBytes(player), oldPlayer) << c.name;
        EXPECT_FALSE(QFile::exists(updated)) << c.name;
        EXPECT_EQ(playerToUpdate(), QStringLiteral("0")) << c.name;
        EXPECT_EQ(startedPlayer(), QByteArray("old")) << c.name;
    }
}

TEST_F(UpdaterProgramTest, DoesNothingWithoutAPendingUpdate)
{
    const QByteArray newPlayer = playerScript("new");
    // The update is complete and correctly signed; only the "0" keeps it from being installed.
    handOver(newPlayer, kiva::test::testSigner().sign(newPlayer), "0");
    const QByteArray oldPlayer = readBytes(player);
    EXPECT_EQ(runUpdater(), 0);
    EXPECT_EQ(readBytes(player), oldPlayer);
    EXPECT_TRUE(QFile::exists(updated));
    // Something that must not happen cannot be waited for, so a wrongly started player gets 200 ms
    // to write its marker.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(marker));
}
