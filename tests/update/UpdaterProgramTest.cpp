// Runs the updater program KivaMP3Update against a dummy player in a
// temporary program directory.
#include "ChildProcesses.h"
#include "TempDir.h"
#include "UpdateTestKit.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

using kiva::test::readBytes;

namespace {

// Mode 0750. QFile::permissions() reports the owner's rights and those of the current user as
// separate flags, so both sets must be listed for the comparison after an installation to hold.
const QFile::Permissions kPlayerPerms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                        | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser
                                        | QFile::ReadGroup | QFile::ExeGroup;

// Plays the player's side around the real updater program. SetUp installs an old player, handOver
// leaves a pending update, runUpdater runs the program to its end, and the tests then read the
// files, the ini values and the marker to see what it did. programDir must stay declared before
// the three paths, which are initialised from it.
class UpdaterProgramTest : public ::testing::Test {
protected:
    kiva::test::TempDir home;
    kiva::test::TempDir programDir;
    QString player = programDir.file(QStringLiteral("KivaMP3Player"));
    QString updated = programDir.file(QStringLiteral("KivaMP3Player.tmp"));
    QString marker = programDir.file(QStringLiteral("started"));

    // A player that writes its name into the marker file when started.
    QByteArray playerScript(const char *name) const
    {
        // The quotes keep a path with blanks in one piece. The newline that echo adds is what
        // startedPlayer waits for.
        return "#!/bin/sh\necho " + QByteArray(name) + " > '" + marker.toLocal8Bit() + "'\n";
    }

    void SetUp() override
    {
        home.useAsConfigHome();
        programDir.write(QStringLiteral("KivaMP3Player"), playerScript("old"));
        // The updater starts this file as a program, so it needs the execute right; the same
        // rights are expected on the new player later.
        QFile::setPermissions(player, kPlayerPerms);
    }

    // The player's hand-off: the new file, its signature, and section
    // "Update" as the player writes it for a new version 0.153 of 0.152.
    void handOver(const QByteArray &content, const QByteArray &signature, const char *toUpdate = "1")
    {
        // No rights are set on the new file here, so the installed player can only have the
        // expected ones if the updater sees to it.
        programDir.write(QStringLiteral("KivaMP3Player.tmp"), content);
        // With an empty signature no file is written, and one left from an earlier call would stay
        // in place.
        if (!signature.isEmpty())
            programDir.write(QStringLiteral("KivaMP3Player.tmp.minisig"), signature);
        // Writes its values to disk at the latest when it is destroyed at the end of this
        // function, and so before a test starts the updater.
        QSettings ini(iniFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Update/PlayerPath"), player);
        ini.setValue(QStringLiteral("Update/PlayerPathUpdated"), updated);
        ini.setValue(QStringLiteral("Update/PlayerVersion"), QStringLiteral("0.152"));
        ini.setValue(QStringLiteral("Update/PlayerVersionUpdated"), QStringLiteral("0.153"));
        ini.setValue(QStringLiteral("Update/PlayerToUpdate"), QString::fromLatin1(toUpdate));
        ini.setValue(QStringLiteral("Update/UpdatePublicKey"), kiva::test::testSigner().publicKey());
    }
    void setUpdate(const char *key, const QString &value)
    {
        // Changes a single value, so for a key that handOver writes too it has to be called after
        // handOver, or the change is lost.
        QSettings ini(iniFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Update/") + QString::fromLatin1(key), value);
    }
    QString iniFile() const { return home.file(QStringLiteral("KivaMP3Player/KivaMP3Player.ini")); }
    static QByteArray signedAs(const QByteArray &content, const char *comment)
    {
        return kiva::test::testSigner().sign(content, comment);
    }

    int runUpdater()
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Started without arguments: the updater has to find the ini file in the config home by
        // itself and take the paths, versions and key from there.
        p.start(QStringLiteral(KIVA_UPDATER), {});
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    }

    QString update(const char *key) const
    {
        // A new object for each read, so that it sees what the updater process has written in the
        // meantime.
        QSettings ini(iniFile(), QSettings::IniFormat);
        return ini.value(QStringLiteral("Update/") + QString::fromLatin1(key)).toString();
    }
    QString playerToUpdate() const { return update("PlayerToUpdate"); }

    // The player may still be starting when the updater has ended. The shell creates the marker
    // before echo fills it, so existence alone is not enough and the final newline is awaited.
    // Running out of time is not reported here; it shows in the caller's comparison.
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
    handOver(newPlayer, signedAs(newPlayer, "file:KivaMP3Player version:0.153"));
    // An old refusal is put there so that the check for an empty UpdateError below proves it was
    // cleared.
    setUpdate("UpdateError", QStringLiteral("Fehler: an earlier refusal"));
    EXPECT_EQ(runUpdater(), 0);
    EXPECT_EQ(readBytes(player), newPlayer);
    EXPECT_EQ(QFile::permissions(player), kPlayerPerms);
    EXPECT_FALSE(QFile::exists(updated));
    EXPECT_FALSE(QFile::exists(updated + QStringLiteral(".minisig")));
    EXPECT_EQ(playerToUpdate(), QStringLiteral("0"));
    EXPECT_EQ(update("UpdateError"), QString());
    EXPECT_EQ(startedPlayer(), QByteArray("new"));
}

// Each refusal keeps the old player, starts it, and leaves the reason for it
// to show at its start.
TEST_F(UpdaterProgramTest, RefusesAnUnverifiedPlayerAndKeepsTheOldOne)
{
    const QByteArray newPlayer = playerScript("new");
    const QByteArray oldPlayer = readBytes(player);
    // Matches the unaltered new player and version 0.153. Rows that use it therefore fail through
    // the one thing they change: the content, a recorded version or the key.
    const QByteArray good = signedAs(newPlayer, "file:KivaMP3Player version:0.153");
    const QString key = kiva::test::testSigner().publicKey();
    const struct {
        const char *name;
        QByteArray content, signature;
        // Run after handOver, which writes the full section anew for each row and thereby also
        // undoes the change of the row before.
        std::function<void()> change;
        bool signatureRefused; // else refused before the signature is looked at
        QString reason;
    } cases[] = {
        {"tampered", newPlayer + "# tampered\n", good, [] {}, true, QStringLiteral("Datei passt nicht zur Signatur")},
        {"unsigned", newPlayer, {}, [] {}, true, QStringLiteral("keine Signatur vorhanden")},
        {"the updater's signature", newPlayer, signedAs(newPlayer, "file:KivaMP3Update version:0.153"), [] {}, true,
         QStringLiteral("Signatur gilt für \"file:KivaMP3Update version:0.153\", erwartet \"file:KivaMP3Player version:0.153\"")},
        {"signed as an older version", newPlayer, signedAs(newPlayer, "file:KivaMP3Player version:0.151"), [] {}, true,
         QStringLiteral("Signatur gilt für \"file:KivaMP3Player version:0.151\", erwartet \"file:KivaMP3Player version:0.153\"")},
        // The version the player recorded counts, not one the updater knows.
        {"signed for another version than the recorded one", newPlayer, good,
         [this] { setUpdate("PlayerVersionUpdated", QStringLiteral("0.154")); }, true,
         QStringLiteral("Signatur gilt für \"file:KivaMP3Player version:0.153\", erwartet \"file:KivaMP3Player version:0.154\"")},
        {"announced version not newer", newPlayer, signedAs(newPlayer, "file:KivaMP3Player version:0.152"),
         [this] { setUpdate("PlayerVersionUpdated", QStringLiteral("0.152")); }, false,
         QStringLiteral("Version \"0.152\" ist nicht neuer als \"0.152\"")},
        {"no announced version", newPlayer, good, [this] { setUpdate("PlayerVersionUpdated", QString()); }, false,
         QStringLiteral("Version \"\" ist nicht neuer als \"0.152\"")},
        {"no key", newPlayer, good, [this] { setUpdate("UpdatePublicKey", QString()); }, false,
         QStringLiteral("kein öffentlicher Schlüssel eingestellt")},
        {"invalid key", newPlayer, good, [this, key] { setUpdate("UpdatePublicKey", key.left(20)); }, false,
         QStringLiteral("der eingestellte öffentliche Schlüssel ist ungültig")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A marker from the row before would satisfy startedPlayer at once, whether or not the old
        // player was started this time.
        QFile::remove(marker);
        // The unsigned row writes no signature, so it must not find one from an earlier row.
        QFile::remove(updated + QStringLiteral(".minisig"));
        handOver(c.content, c.signature);
        c.change();
        EXPECT_EQ(runUpdater(), 1);
        EXPECT_EQ(readBytes(player), oldPlayer);
        // A refusal also clears the hand-off: both files are gone and PlayerToUpdate is 0, so
        // nothing stays pending.
        EXPECT_FALSE(QFile::exists(updated));
        EXPECT_FALSE(QFile::exists(updated + QStringLiteral(".minisig")));
        EXPECT_EQ(playerToUpdate(), QStringLiteral("0"));
        // For the unsigned row this gives "Signatur ungültig: ", the path of the new file and
        // "(keine Signatur vorhanden)"; for the row without a key just the bare reason.
        const QString why = c.signatureRefused
                                ? QStringLiteral("Signatur ungültig: ") + updated + QStringLiteral(" (") + c.reason + QLatin1Char(')')
                                : c.reason;
        EXPECT_EQ(update("UpdateError"), QStringLiteral("Fehler: Das Update wurde nicht eingespielt: ") + why);
        EXPECT_EQ(startedPlayer(), QByteArray("old"));
    }
}

TEST_F(UpdaterProgramTest, DoesNothingWithoutAPendingUpdate)
{
    const QByteArray newPlayer = playerScript("new");
    // The same valid hand-off as in the installing test except for the "0", so that flag alone
    // must hold the updater back.
    handOver(newPlayer, signedAs(newPlayer, "file:KivaMP3Player version:0.153"), "0");
    const QByteArray oldPlayer = readBytes(player);
    // What the updater starts, it starts detached, and it has started it by
    // the time it ends: as the nearest subreaper this test takes it over
    // then, running or ended, so that a player started wrongly shows as a
    // child of ours however late it writes its marker.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    EXPECT_EQ(runUpdater(), 0);
    // The updater itself is not in this list, as QProcess has already collected it in runUpdater.
    const QList<qint64> started = kiva::test::childProcesses();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    // Collects each process so that no ended child is left for later tests. It also means that a
    // wrongly started player has written its marker before the last check looks for it.
    for (qint64 pid : started)
        ::waitpid(pid_t(pid), nullptr, 0); // ours now: ended by itself (the stand-in player only writes a line)
    EXPECT_TRUE(started.isEmpty()) << "the updater started " << started.size() << " program(s)";
    EXPECT_EQ(readBytes(player), oldPlayer);
    // Unlike after a refusal, the new file stays where it is.
    EXPECT_TRUE(QFile::exists(updated));
    EXPECT_FALSE(QFile::exists(marker));
}
