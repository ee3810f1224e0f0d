/*
 * Runs whole update sequences of UpdateSession against a test HTTP server and judges them by the
 * log, the stored settings, the requested paths and the files left in a temporary directory. SetUp
 * points the session at that server and at the test key; a test then prepares routes, calls
 * startCheck or startAutomaticCheck and usually lets settle run the event loop until the downloads
 * have ended. Settings, dialogs and the time-out ticker are doubles under the test's control,
 * while the bytes travel through SocketTcpClient. Several table tests call SetUp again for a row,
 * so what it does not reset carries over.
 */
#include "update/UpdateSession.h"

#include "TempDir.h"
#include "update/KivaMP3Update.h"
#include "update/Signature.h"
#include "UpdateTestKit.h"
#include "platform/TcpClient.h"
#include "platform/doubles/FixedEnvironment.h"
#include "platform/doubles/ManualTicker.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kiva;
using kiva::test::readBytes;
using kiva::test::TestHttpServer;

namespace {

using test::kPlayerPath;
using test::kSig;
using test::kUpdaterPath;
using test::kVersionsPath;
const QByteArray kOldUpdater = "#!/bin/sh\necho old updater\n";
// The padding brings the new player to 3026 bytes: 26 for the two script lines and 3000 for the
// '#' signs. The truncated download further down names this size in its expected message.
const QByteArray kNewPlayer = "#!/bin/sh\necho new player\n" + QByteArray(3000, '#');
const QByteArray kNewUpdater = "#!/bin/sh\necho new updater\n";
// Qt reports the owner's and the current user's rights separately, so both groups are listed for
// the comparison with QFile::permissions to hold. Others get no right, which makes a replacement
// with merely default permissions stand out.
const QFile::Permissions kUpdaterPerms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                         | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser
                                         | QFile::ReadGroup | QFile::ExeGroup;

// Hidden and System are included so that a dot file or a dangling link counts as left over too.
// QDir sorts by name by default, so expected lists are written in that order.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

class UpdateSessionTest : public ::testing::Test {
protected:
    test::TempDir dir;
    TestHttpServer server;
    platform::FixedEnvironment env;
    platform::MemorySettingsStore settings;
    platform::ScriptedDialogs dialogs;
    platform::SocketTcpClient tcp;
    platform::ManualTicker timeout;
    std::unique_ptr<UpdateSession> session;
    QString updater;

    // Also called from test bodies at the start of a table row, in addition to gtest's own call.
    // It renews routes, settings, the updater file and the session, but neither empties the
    // directory nor clears dialogs.messages; a test that leaves files there has to remove them
    // itself.
    void SetUp() override
    {
        env.directory = dir.path();
        server.clearRoutes();
        settings.values.clear();
        settings.values[{QStringLiteral("Update"), QStringLiteral("UpdateHost")}] = server.hostSetting();
        settings.values[{QStringLiteral("Update"), QStringLiteral("UpdatePublicKey")}] =
            test::testSigner().publicKey();
        updater = dir.write(QStringLiteral("KivaMP3Update"), kOldUpdater);
        QFile::setPermissions(updater, kUpdaterPerms);
        session = std::make_unique<UpdateSession>(settings, env, dialogs, tcp, timeout);
        session->load();
    }

    // A release signed by the test key, of the test's program files.
    static test::Release release(const char *player, const char *update)
    {
        return test::testSigner().release(QString::fromUtf8(player), QString::fromUtf8(update), kNewPlayer,
                                          kNewUpdater);
    }
    void serveRelease(const char *player, const char *update) { server.serveRelease(release(player, update)); }
    // A versions file of any content, signed as one.
    void serveSignedVersions(const QByteArray &content)
    {
        // The expected file comment and the test key let the given content pass the signature
        // check, so a test gets as far as the parsing of odd version lines.
        server.serve(kVersionsPath, TestHttpServer::ok(content));
        server.serve(kVersionsPath + kSig,
                     TestHttpServer::ok(test::testSigner().sign(content, releaseComment(kReleaseVersions))));
    }
    // Runs the event loop until the sequence has no download running.
    void settle()
    {
        // The condition is evaluated between rounds of event handling, so a download started
        // directly by the end of the previous one shows no gap. On failure the assertion leaves
        // settle only, and the calling test goes on. Called before a check has begun, it returns
        // at once.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !session->download().running(); }, 20000))
            << session->FLog.text().toStdString();
    }
    QString setting(const char *section, const char *key) const
    {
        // The fallback makes a missing entry distinguishable from one stored as an empty string.
        return settings.get(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
    }
    QString log() const { return session->FLog.text(); }
    bool handedOver() const
    {
        return session->UpdatePending() || settings.has(QStringLiteral("Update"), QStringLiteral("PlayerToUpdate"));
    }
};

const QString kCheckLine = QStringLiteral("Überprüfe Player Version (aktuelle Version 0.152) ...\r\n");
// Has no line end because the same text is compared with the stored status; log expectations
// append it.
const QString kPlayerCurrent = QStringLiteral("Aktuellste Version des Players bereits vorhanden.");
const QString kUpdaterCheck = QStringLiteral("Überprüfe Update-Programm Version (aktuelle Version 1) ...\r\n");
const QString kUpdaterCurrent = QStringLiteral("Aktuellste Version des Update-Programms bereits vorhanden.\r\n");
const QString kHandOver = QStringLiteral("Neue Version erfolgreich heruntergeladen.\r\n\r\n"
                                         "Einspielen der neuen Version und Neustart des Players ...\r\n");
const QString kUpdaterDone = QStringLiteral("Update-Programm wurde aktualisiert.\r\n\r\n"
                                            "Automatisches Update erfolgreich abgeschlossen.\r\n");

} // namespace

TEST_F(UpdateSessionTest, EveryPathOfTheSequence)
{
    const QString newPlayer = QStringLiteral("Neue Player Version (0.153) verfügbar");
    const QString newUpdater = QStringLiteral("Neue Update-Programm Version (2) verfügbar - Starte Download ...\r\n");
    // A row holds the expected outcome of one run. Paths are in request order, each file directly
    // followed by its signature: versions 0.153 and 2 give six requests, for the versions file,
    // the player and the updater.
    const struct {
        const char *name;
        // Null keeps the session's own version, 0.152 in the expected log lines; a value replaces
        // it before the check starts.
        const char *own;
        QByteArray player, update;
        bool automatic;
        // Final UpdateStep: 1 when the own player is newer, 2 when both programs are current, 3
        // for a new player, 4 for a new updater and 5 for both.
        int step;
        QStringList paths;
        QString log;
        QString status;
        bool handOver, updaterReplaced;
    } cases[] = {
        {"all current", nullptr, "0.152", "1", false, 2, {kVersionsPath, kVersionsPath + kSig},
         kCheckLine + kPlayerCurrent + "\r\n" + kUpdaterCheck + kUpdaterCurrent, kPlayerCurrent, false, false},
        {"new player, updater current", nullptr, "0.153", "1", false, 3,
         {kVersionsPath, kVersionsPath + kSig, kPlayerPath, kPlayerPath + kSig},
         kCheckLine + newPlayer + " - Starte Download ...\r\n" + kUpdaterCheck + kUpdaterCurrent + kHandOver,
         newPlayer, true, false},
        {"player current, new updater", nullptr, "0.152", "2", false, 4,
         {kVersionsPath, kVersionsPath + kSig, kUpdaterPath, kUpdaterPath + kSig},
         kCheckLine + kPlayerCurrent + "\r\n" + kUpdaterCheck + newUpdater + kUpdaterDone, kPlayerCurrent,
         false, true},
        {"new player and new updater", nullptr, "0.153", "2", false, 5,
         {kVersionsPath, kVersionsPath + kSig, kPlayerPath, kPlayerPath + kSig, kUpdaterPath, kUpdaterPath + kSig},
         kCheckLine + newPlayer + " - Starte Download ...\r\n" + kUpdaterCheck + newUpdater + kHandOver,
         newPlayer, true, true},
        {"automatic, new updater: no question", nullptr, "0.152", "2", true, 4,
         {kVersionsPath, kVersionsPath + kSig, kUpdaterPath, kUpdaterPath + kSig},
         kPlayerCurrent + "\r\n" + kUpdaterCheck + newUpdater + kUpdaterDone, kPlayerCurrent, false, true},
        {"own player newer", nullptr, "0.151", "1", false, 1, {kVersionsPath, kVersionsPath + kSig},
         kCheckLine + "Ihre Player Version ist neuer(!) als die neuste Version (0.151) !\r\n",
         "Ihre Player Version ist neuer(!) als die neuste Version (0.151) !", false, false},
        {"0.99 is above 0.100", "0.99", "0.100", "1", false, 1, {kVersionsPath, kVersionsPath + kSig},
         "Überprüfe Player Version (aktuelle Version 0.99) ...\r\n"
         "Ihre Player Version ist neuer(!) als die neuste Version (0.100) !\r\n",
         "Ihre Player Version ist neuer(!) als die neuste Version (0.100) !", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        serveRelease(c.player, c.update);
        QSignalSpy compared(session.get(), &UpdateSession::versionCompared);
        QSignalSpy handedOverSpy(session.get(), &UpdateSession::handedOver);
        // The last row sets 0.99 against the served 0.100 and expects the own version to win;
        // comparing the parts after the dot as whole numbers, 99 against 100, would give the
        // opposite.
        if (c.own)
            session->ActPlayerVersion = QString::fromLatin1(c.own);
        // The automatic start leaves out the opening line about the player version, which is why
        // that row's log begins with kPlayerCurrent. No question comes up there either, as just
        // the updater is new.
        c.automatic ? session->startAutomaticCheck() : session->startCheck();
        settle();
        EXPECT_EQ(session->UpdateStep, c.step);
        EXPECT_EQ(server.requestedPaths, c.paths);
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(setting("Settings", "LastUpdateCheckStatus"), c.status);
        EXPECT_NE(setting("Settings", "LastUpdateCheck"), QStringLiteral("<none>"));
        EXPECT_EQ(compared.size(), 1);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(session->UpdatePending(), c.handOver);
        EXPECT_EQ(handedOverSpy.size(), c.handOver ? 1 : 0);
        if (c.handOver) {
            // The player is not exchanged by the session: it stays in the .tmp file, and the
            // settings name its present and its final path together with both versions.
            EXPECT_EQ(setting("Update", "PlayerPath"), dir.file(QStringLiteral("KivaMP3Player")));
            EXPECT_EQ(setting("Update", "PlayerPathUpdated"), dir.file(QStringLiteral("KivaMP3Player.tmp")));
            EXPECT_EQ(setting("Update", "PlayerToUpdate"), QStringLiteral("1"));
            EXPECT_EQ(setting("Update", "PlayerVersion"), QStringLiteral("0.152"));
            EXPECT_EQ(setting("Update", "PlayerVersionUpdated"), QString::fromLatin1(c.player));
            EXPECT_EQ(readBytes(session->PlayerTmpFile), kNewPlayer);
        } else {
            EXPECT_FALSE(handedOver());
        }
        // The updater, in contrast, is exchanged during the sequence itself and has to keep its
        // permissions.
        EXPECT_EQ(readBytes(updater), c.updaterReplaced ? kNewUpdater : kOldUpdater);
        EXPECT_EQ(QFile::permissions(updater), kUpdaterPerms);
        // Only the handed-over player and its signature, which the updater
        // checks again, stay beside the program.
        EXPECT_EQ(entries(dir.path()),
                  c.handOver ? QStringList({"KivaMP3Player.tmp", "KivaMP3Player.tmp.minisig", "KivaMP3Update"})
                             : QStringList({"KivaMP3Update"}));
        // SetUp leaves other files in the directory alone, so a handed-over file would turn up in
        // the next row's listing. In rows without one, remove just returns false.
        QFile::remove(session->PlayerTmpFile);
        QFile::remove(session->PlayerTmpFile + kSig);
    }
}

TEST_F(UpdateSessionTest, VersionsLineWithoutItsKeyCountsAsOlder)
{
    // The line carries a version but not the KivaMP3Player key, so parsing yields an empty
    // version. That compares as older than 0.152, and the log shows empty brackets instead of an
    // update being offered.
    serveSignedVersions("0.153\r\n");
    session->startCheck();
    settle();
    EXPECT_EQ(session->NewPlayerVersion, QString());
    EXPECT_TRUE(log().endsWith(QStringLiteral("Ihre Player Version ist neuer(!) als die neuste Version () !\r\n")));
}

TEST_F(UpdateSessionTest, AutomaticCheckAsksBeforeDownloadingANewPlayer)
{
    serveRelease("0.153", "1");
    // Both answers go through one session without SetUp in between, so the recorded paths and
    // messages are emptied by hand to keep the counts per pass.
    for (const auto answer : {platform::MessageAnswer::No, platform::MessageAnswer::Yes}) {
        server.requestedPaths.clear();
        dialogs.messages.clear();
        dialogs.answers = {answer};
        QSignalSpy compared(session.get(), &UpdateSession::versionCompared);
        QSignalSpy show(session.get(), &UpdateSession::showRequested);
        session->startAutomaticCheck();
        settle();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Neue Version"));
        EXPECT_EQ(dialogs.messages[0].buttons, platform::MessageButtons::YesNoCancel);
        EXPECT_EQ(dialogs.messages[0].text,
                  QStringLiteral("Es ist eine neue Version (0.153) von KivaMP3 Player verfügbar!\r\n\r\n"
                                 "Möchten Sie den Updatevorgang starten?"));
        // Holds for Yes as well: that answer emits showRequested, but the player is not fetched by
        // this automatic run.
        EXPECT_EQ(server.requestedPaths, QStringList({kVersionsPath, kVersionsPath + kSig}));
        EXPECT_EQ(setting("Settings", "LastUpdateCheckStatus"), QString());
        EXPECT_EQ(compared.size(), 1);
        EXPECT_EQ(show.size(), answer == platform::MessageAnswer::Yes ? 1 : 0);
        EXPECT_FALSE(handedOver());
        EXPECT_EQ(entries(dir.path()), QStringList{"KivaMP3Update"});
    }
}

// What an attacker on the network or on the server can send. Each attempt
// ends with a line in the log, no hand-off, nothing left on disk, and a
// session that checks normally afterwards.
TEST_F(UpdateSessionTest, NothingUntrustedIsHandedOverOrInstalled)
{
    // Target for the planted links, kept outside the program directory; a write through a link
    // would show up as a changed victim.
    test::TempDir elsewhere;
    const QString victim = elsewhere.write(QStringLiteral("victim"), "precious\n");
    const QString playerTmp = dir.file(QStringLiteral("KivaMP3Player.tmp"));
    const QString versionsFile = dir.file(QStringLiteral("KivaMP3Versions.txt"));
    const QString refusedPlayer = QStringLiteral("Signatur ungültig: ") + playerTmp + QStringLiteral(" (");
    const test::Release current = release("0.153", "2");
    const test::Release old = release("0.151", "1");
    const auto otherVersions = [&](const QByteArray &content) {
        server.serve(kVersionsPath, TestHttpServer::ok(content));
        server.serve(kVersionsPath + kSig, TestHttpServer::ok(current.versionsSig));
    };
    const struct {
        const char *name;
        // Runs after SetUp has emptied the routes. Most rows serve a whole release first and then
        // replace single paths, so the order inside prepare matters: a later serve for a path
        // takes the place of the earlier one.
        std::function<void()> prepare;
        QString logPart;
        bool compared = true; // the versions file was believed
    } cases[] = {
        {"tampered player",
         [&] {
             server.serveRelease(current);
             server.serve(kPlayerPath, TestHttpServer::ok(kNewPlayer + "tampered"));
         },
         refusedPlayer + QStringLiteral("Datei passt nicht zur Signatur)")},
        {"unsigned player",
         [&] {
             server.serveRelease(current);
             server.serve(kPlayerPath + kSig, TestHttpServer::notFound());
         },
         refusedPlayer + QStringLiteral("keine Signatur erhalten)")},
        {"player signed by another key",
         [&] {
             // A new Signer signs the release with its own key. The versions file and its
             // signature are then put back to the test key's, otherwise the check would stop there
             // and not get as far as the player.
             server.serveRelease(test::Signer().release(QStringLiteral("0.153"), QStringLiteral("2"), kNewPlayer, kNewUpdater));
             server.serve(kVersionsPath, TestHttpServer::ok(current.versions));
             server.serve(kVersionsPath + kSig, TestHttpServer::ok(current.versionsSig));
         },
         refusedPlayer + QStringLiteral("mit einem anderen Schlüssel signiert)")},
        {"another file's signature: the updater served as the player",
         [&] {
             server.serveRelease(current);
             // Content and signature belong together here, so checking the bytes against the
             // signature would pass. The refusal rests on the signed comment, which names file and
             // version and is compared with what was asked for.
             server.serve(kPlayerPath, TestHttpServer::ok(current.updater));
             server.serve(kPlayerPath + kSig, TestHttpServer::ok(current.updaterSig));
         },
         refusedPlayer + QStringLiteral("Signatur gilt für \"file:KivaMP3Update version:2\", "
                                        "erwartet \"file:KivaMP3Player version:0.153\")")},
        {"another file's signature: the player served as the updater",
         [&] {
             server.serveRelease(release("0.152", "2"));
             server.serve(kUpdaterPath, TestHttpServer::ok(current.player));
             server.serve(kUpdaterPath + kSig, TestHttpServer::ok(current.playerSig));
         },
         QStringLiteral("Signatur ungültig: ") + dir.file(QStringLiteral("KivaMP3Update.tmp"))
             + QStringLiteral(" (Signatur gilt für \"file:KivaMP3Player version:0.153\", "
                              "erwartet \"file:KivaMP3Update version:2\")")},
        {"another file's signature: the player's for the versions file",
         [&] {
             server.serveRelease(current);
             server.serve(kVersionsPath + kSig, TestHttpServer::ok(current.playerSig));
         },
         QStringLiteral("Signatur ungültig: ") + versionsFile
             + QStringLiteral(" (Signatur gilt für \"file:KivaMP3Player version:0.153\", erwartet \"file:Versions.txt\")"),
         false},
        {"an older version: the signed 0.151 served for 0.153",
         [&] {
             server.serveRelease(current);
             // The expected comment takes its version from the versions file, 0.153, so a
             // correctly signed 0.151 does not match.
             server.serve(kPlayerPath, TestHttpServer::ok(old.player));
             server.serve(kPlayerPath + kSig, TestHttpServer::ok(old.playerSig));
         },
         refusedPlayer + QStringLiteral("Signatur gilt für \"file:KivaMP3Player version:0.151\", "
                                        "erwartet \"file:KivaMP3Player version:0.153\")")},
        {"an older version announced as 0.999 in a forged versions file",
         [&] {
             server.serveRelease(old);
             // The signature served here covers the current release's versions file, so the
             // changed content fails before 0.999 is compared with the own version.
             otherVersions("KivaMP3Player: 0.999\r\nKivaMP3Update: 1\r\n");
         },
         QStringLiteral("Signatur ungültig: ") + versionsFile + QStringLiteral(" (Datei passt nicht zur Signatur)"),
         false},
        {"an unsigned versions file",
         [&] {
             server.serveRelease(current);
             server.serve(kVersionsPath + kSig, TestHttpServer::notFound());
         },
         QStringLiteral("Signatur ungültig: ") + versionsFile + QStringLiteral(" (keine Signatur erhalten)"), false},
        {"a versions file signed by another key",
         [&] {
             server.serveRelease(current);
             server.serve(kVersionsPath + kSig,
                          TestHttpServer::ok(test::Signer().sign(current.versions, "file:Versions.txt")));
         },
         QStringLiteral("Signatur ungültig: ") + versionsFile + QStringLiteral(" (mit einem anderen Schlüssel signiert)"),
         false},
        {"a lying Content-Length: 100 promised, endless sent",
         [&] {
             server.serveRelease(current);
             // The header is acceptable, so the stop comes from counting: the download fails once
             // more than the announced 100 bytes have come in.
             server.serveEndless(kPlayerPath, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n");
         },
         QStringLiteral("Download fehlgeschlagen: Server sendet mehr als die angekündigten 100 Bytes (http://")
             + server.hostSetting() + kPlayerPath + QLatin1Char(')')},
        {"an endless Content-Length",
         [&] {
             server.serveRelease(current);
             // Refused for the announced number itself: 1000000000000 exceeds the limit of
             // 268435456 bytes, which is 256 MiB.
             server.serveEndless(kPlayerPath, "HTTP/1.0 200 OK\r\nContent-Length: 1000000000000\r\n\r\n");
         },
         QStringLiteral("Download fehlgeschlagen: Server kündigt 1000000000000 Bytes an, erlaubt sind höchstens 268435456")},
        {"an over-long versions line",
         [&] {
             server.serveRelease(current);
             server.serveEndless(kVersionsPath, "HTTP/1.0 200 OK\r\nContent-Length: 52428800\r\n\r\nKivaMP3Player: 0.");
         },
         QStringLiteral("Download fehlgeschlagen: Server kündigt 52428800 Bytes an, erlaubt sind höchstens 4096"), false},
        {"an over-long versions line with a lying length",
         [&] {
             server.serveRelease(current);
             // 4000 lies below the versions file's limit of 4096 and passes that test; the surplus
             // after 4000 bytes ends the download instead.
             server.serveEndless(kVersionsPath, "HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\nKivaMP3Player: 0.");
         },
         QStringLiteral("Download fehlgeschlagen: Server sendet mehr als die angekündigten 4000 Bytes"), false},
        {"a planted symlink at the player's download",
         [&] {
             server.serveRelease(current);
             // The link sits where the download will be written. The message says it was removed,
             // and the directory comparison below confirms it because the listing it uses was
             // taken before prepare.
             QFile::link(victim, playerTmp);
         },
         QStringLiteral("Download fehlgeschlagen: ") + playerTmp
             + QStringLiteral(" war eine symbolische Verknüpfung; sie wurde entfernt")},
        {"a planted symlink at the versions file",
         [&] {
             server.serveRelease(current);
             QFile::link(victim, versionsFile);
         },
         QStringLiteral("Download fehlgeschlagen: ") + versionsFile
             + QStringLiteral(" war eine symbolische Verknüpfung; sie wurde entfernt"),
         false},
        {"markup in the version text",
         [&] {
             // The version is taken as literal text, tags included, and still counts as newer. The
             // player is therefore fetched, and its comment with plain 0.153 fails to match the
             // expected one.
             serveSignedVersions("KivaMP3Player: <b>0.153</b>\r\nKivaMP3Update: 1\r\n");
             server.serve(kPlayerPath, TestHttpServer::ok(current.player));
             server.serve(kPlayerPath + kSig, TestHttpServer::ok(current.playerSig));
         },
         refusedPlayer + QStringLiteral("Signatur gilt für \"file:KivaMP3Player version:0.153\", "
                                        "erwartet \"file:KivaMP3Player version:<b>0.153</b>\")")},
        {"truncated player",
         [&] {
             server.serveRelease(current);
             // 500 bytes are promised beyond what is sent: 3026 arrive of 3526.
             server.serve(kPlayerPath, TestHttpServer::truncated(kNewPlayer, 500));
         },
         QStringLiteral("Download fehlgeschlagen: %1 von %2 Bytes erhalten (http://%3%4)")
             .arg(kNewPlayer.size()).arg(kNewPlayer.size() + 500).arg(server.hostSetting(), kPlayerPath)},
        {"tampered updater after a new player",
         [&] {
             server.serveRelease(current);
             // The player has passed its check by now and sits in its .tmp file. The updater's
             // failure drops that as well, so no half of the pair is handed over.
             server.serve(kUpdaterPath, TestHttpServer::ok("#!/bin/sh\necho something else\n"));
         },
         QStringLiteral("Signatur ungültig: ") + dir.file(QStringLiteral("KivaMP3Update.tmp"))
             + QStringLiteral(" (Datei passt nicht zur Signatur)")},
        {"no updater program to hand over to",
         [&] {
             server.serveRelease(release("0.153", "1"));
             // Served updater version 1 equals the own one, so no new updater is fetched and the
             // absence is noticed at the hand-over.
             QFile::remove(updater);
         },
         QStringLiteral("Update-Programm nicht gefunden: ") + dir.file(QStringLiteral("KivaMP3Update"))},
        {"versions file answered with 404",
         [&] {},
         QStringLiteral("Download fehlgeschlagen: Server antwortet \"HTTP/1.0 404 Not Found\""), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QStringList before = entries(dir.path());
        c.prepare();
        session->startCheck();
        settle();
        EXPECT_TRUE(log().contains(c.logPart)) << log().toStdString();
        EXPECT_TRUE(log().endsWith(QStringLiteral("\r\n\r\nAutomatisches Update abgebrochen!")));
        EXPECT_FALSE(handedOver());
        // LastUpdateCheck is written once the versions file was accepted, even if a later step
        // fails; rows that fail at the versions file leave it unset.
        EXPECT_EQ(setting("Settings", "LastUpdateCheck") != QStringLiteral("<none>"), c.compared);
        QStringList left = before;
        if (!QFile::exists(updater))
            left.removeAll(QStringLiteral("KivaMP3Update"));
        EXPECT_EQ(entries(dir.path()), left);
        EXPECT_EQ(entries(elsewhere.path()), QStringList{"victim"});
        EXPECT_EQ(readBytes(victim), QByteArray("precious\n"));
        if (QFile::exists(updater)) {
            EXPECT_EQ(readBytes(updater), kOldUpdater);
        }
        // Waits because the server learns of a closed connection only through further event
        // handling. This also covers the rows whose route would go on sending without end.
        EXPECT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 0; }, 5000));

        // The session is still good for an honest check.
        server.clearRoutes();
        // Uses the same session without unload or load in between, so state left from the aborted
        // sequence would show here. The row without an updater file passes too, as the version
        // number decides and not the file.
        serveRelease("0.152", "1");
        session->startCheck();
        settle();
        EXPECT_TRUE(log().endsWith(kUpdaterCurrent)) << log().toStdString();
    }
}

TEST_F(UpdateSessionTest, StoredStatusIsOneShortLine)
{
    // Long enough to be cut, yet the whole versions file is 3038 bytes and stays under the limit
    // of 4096. As 0.1 followed by '!' it counts as older than 0.152, so the version ends up in the
    // status text.
    const QString longVersion = QStringLiteral("0.1") + QString(3000, QLatin1Char('!'));
    serveSignedVersions("KivaMP3Player: " + longVersion.toLatin1() + "\r\nKivaMP3Update: 1\r\n");
    session->startCheck();
    settle();
    EXPECT_EQ(session->NewPlayerVersion, longVersion);
    const QString status = setting("Settings", "LastUpdateCheckStatus");
    EXPECT_EQ(status.size(), UpdateSession::kMaxStatusChars);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Ihre Player Version ist neuer(!) als die neuste Version (0.1!!!")));
    EXPECT_TRUE(status.endsWith(QStringLiteral("!!\u2026")));
}

TEST_F(UpdateSessionTest, ServerTextIsShownAsWritten)
{
    // The automatic check writes the server's version into the log's first
    // line, where a label would take markup for rich text.
    serveSignedVersions("KivaMP3Player: 0.0<b>1</b><br><img src=x>\r\nKivaMP3Update: 1\r\n");
    KivaMP3Update window(*session);
    session->startAutomaticCheck();
    settle();
    const QString line =
        QStringLiteral("Ihre Player Version ist neuer(!) als die neuste Version (0.0<b>1</b><br><img src=x>) !");
    EXPECT_EQ(setting("Settings", "LastUpdateCheckStatus"), line);
    ASSERT_TRUE(log().startsWith(line)) << log().toStdString();
    // What the log label shows, not only what it was given: drawn once, its
    // text is laid out in a document.
    window.FLog->grab();
    const QTextDocument *shown = window.FLog->findChild<QTextDocument *>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->toPlainText().startsWith(line)) << shown->toPlainText().toStdString();
    // Covers labels beyond the log, since a label left on Qt's automatic text format would render
    // tags it recognises.
    for (const QLabel *label : window.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(UpdateSessionTest, WithoutAUsableKeyNothingIsBelievedOrAsked)
{
    const QString missing = QStringLiteral("Kein öffentlicher Schlüssel zur Signaturprüfung eingestellt "
                                           "(UpdatePublicKey): es wird nichts heruntergeladen und nichts eingespielt.");
    const QString invalid = QStringLiteral("Der eingestellte öffentliche Schlüssel (UpdatePublicKey) ist ungültig: "
                                           "es wird nichts heruntergeladen und nichts eingespielt.");
    const QString valid = test::testSigner().publicKey();
    // Blank characters count as no key, while text that cannot be read as a key counts as invalid:
    // the two lead to different log lines. Both occur with a manual and an automatic start.
    const struct {
        const char *name;
        QString key;
        bool automatic;
        QString line;
    } cases[] = {
        {"no key, by the user", QString(), false, missing},
        {"no key, automatic", QStringLiteral("  "), true, missing},
        {"broken key, by the user", valid.left(valid.size() - 4), false, invalid},
        {"the key file's comment line, automatic", QStringLiteral("untrusted comment: minisign public key"), true,
         invalid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Set after SetUp has loaded the session and still effective, so the key is looked up when
        // a check starts rather than at load.
        settings.values[{QStringLiteral("Update"), QStringLiteral("UpdatePublicKey")}] = c.key;
        serveRelease("0.153", "2");
        QSignalSpy impossible(session.get(), &UpdateSession::checkImpossible);
        c.automatic ? session->startAutomaticCheck() : session->startCheck();
        settle();
        EXPECT_TRUE(log().contains(c.line + QStringLiteral("\r\n\r\nAutomatisches Update abgebrochen!")))
            << log().toStdString();
        EXPECT_EQ(impossible.size(), 1);
        EXPECT_EQ(server.requests.size(), 0);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(setting("Settings", "LastUpdateCheck"), QStringLiteral("<none>"));
        EXPECT_FALSE(handedOver());
    }
}

TEST_F(UpdateSessionTest, ReadOnlyInstallationIsOnlyTold)
{
    test::TempDir cache;
    // A process-wide variable, so its former value is kept. The loop body itself holds just EXPECT
    // checks: an ASSERT there would leave the test before the value is put back.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    // Set after SetUp built its session; each row therefore makes a new one, which then works with
    // the write-protected directory.
    env.writable = false;
    const struct {
        const char *name;
        const char *player, *update;
        bool automatic;
        QString told;
    } cases[] = {
        {"new updater", "0.152", "2", false, QStringLiteral("Neue Update-Programm Version (2) verfügbar\r\n")},
        {"new player, by the user", "0.153", "1", false, QStringLiteral("Neue Player Version (0.153) verfügbar\r\n")},
        // No question for a download that could not follow.
        {"new player, automatic", "0.153", "1", true, QStringLiteral("Neue Player Version (0.153) verfügbar\r\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        serveRelease(c.player, c.update);
        session = std::make_unique<UpdateSession>(settings, env, dialogs, tcp, timeout);
        c.automatic ? session->startAutomaticCheck() : session->startCheck();
        settle();
        EXPECT_EQ(server.requestedPaths, QStringList({kVersionsPath, kVersionsPath + kSig}));
        EXPECT_TRUE(session->VersionsFile.startsWith(cache.path()));
        EXPECT_TRUE(log().contains(c.told + QStringLiteral("Das Programmverzeichnis ist schreibgeschützt")))
            << log().toStdString();
        EXPECT_TRUE(log().contains(QStringLiteral("durch Neuinstallieren aktualisiert")));
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(readBytes(updater), kOldUpdater);
        EXPECT_EQ(entries(cache.file(QStringLiteral("KivaMP3Player"))), QStringList());
    }
    // A null byte array means the variable was not set, which differs from set but empty, so it is
    // removed again in that case.
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}

// Proxies may split the answer's header or change the case of its names.
TEST_F(UpdateSessionTest, UpdateWorksBehindProxies)
{
    const test::Release r = release("0.153", "2");
    // The status line stays: its "HTTP" is written in capitals by any server.
    const auto lowerCase = [](QByteArray response) {
        // Splits at the first line end and at the blank line: the header lines between are
        // lowered, names and values alike, while the status line and the body stay as they are. A
        // changed body would fail its signature.
        const qsizetype names = response.indexOf("\r\n");
        const qsizetype end = response.indexOf("\r\n\r\n");
        return response.left(names) + response.mid(names, end - names).toLower() + response.mid(end);
    };
    const auto tookFirstPiece = [this] {
        // True once the client has taken in part of a header and waits for the rest. The second
        // piece depends on this condition, since both could otherwise arrive in one read and the
        // split would go untested.
        return session->download().HeaderPending && !session->download().HeaderText.isEmpty();
    };
    const struct {
        const char *name;
        std::function<void(const QString &, const QByteArray &)> serve;
    } cases[] = {
        {"header in two pieces",
         [&](const QString &path, const QByteArray &body) {
             const QByteArray response = TestHttpServer::ok(body);
             // Cuts inside a header name: nine characters on, the first piece ends in "Content-L"
             // and the second begins with "ength".
             const qsizetype cut = response.indexOf("Content-Length") + 9;
             server.serveInPieces(path, {response.left(cut), response.mid(cut)}, tookFirstPiece);
         }},
        {"lower-case header names",
         [&](const QString &path, const QByteArray &body) { server.serve(path, lowerCase(TestHttpServer::ok(body))); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.serve(kVersionsPath, r.versions);
        c.serve(kVersionsPath + kSig, r.versionsSig);
        c.serve(kPlayerPath, r.player);
        c.serve(kPlayerPath + kSig, r.playerSig);
        c.serve(kUpdaterPath, r.updater);
        c.serve(kUpdaterPath + kSig, r.updaterSig);
        session->startCheck();
        ASSERT_TRUE(QTest::qWaitFor([this] { return session->UpdatePending(); }, 20000)) << log().toStdString();
        EXPECT_EQ(server.requestedPaths.size(), 6);
        EXPECT_TRUE(log().endsWith(kHandOver)) << log().toStdString();
        EXPECT_EQ(readBytes(updater), kNewUpdater);
        EXPECT_EQ(readBytes(session->PlayerTmpFile), kNewPlayer);
    }
}

TEST_F(UpdateSessionTest, ServerThatNeverAnswersTimesOut)
{
    server.hang(kVersionsPath);
    session->startCheck();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requests.size() == 1; }, 10000));
    EXPECT_TRUE(server.requests[0].contains(QStringLiteral("\r\nHost: ") + server.hostSetting() + QStringLiteral("\r\n\r\n")));
    // The limit is 15 ticks: 14 leave the download running, the next one ends it.
    timeout.fire(14);
    EXPECT_TRUE(session->download().running());
    timeout.fire();
    EXPECT_FALSE(session->download().running());
    EXPECT_EQ(log(), kCheckLine + QStringLiteral("Zeitüberschreitung beim Warten auf Antwort...\r\n\r\n"
                                                 "Automatisches Update abgebrochen!"));
    EXPECT_EQ(session->UpdateStep, 1);
    EXPECT_EQ(setting("Settings", "LastUpdateCheck"), QStringLiteral("<none>"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 0; }, 5000));
}

TEST_F(UpdateSessionTest, UnloadEndsTheDownloadAndStartsAfresh)
{
    server.hang(kVersionsPath);
    session->startCheck();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 1; }, 10000));
    // unload ends the download, stops the ticker and closes the connection; after the load that
    // follows, step and log are back at their starting values, with nothing of the earlier run in
    // either.
    session->unload();
    EXPECT_FALSE(session->download().running());
    EXPECT_FALSE(timeout.isActive());
    EXPECT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 0; }, 5000));
    session->load();
    EXPECT_EQ(session->UpdateStep, 0);
    EXPECT_EQ(log(), QString());
}

TEST_F(UpdateSessionTest, AutomaticCheckTakesOverARunningManualOne)
{
    server.hang(kVersionsPath);
    session->startCheck();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requests.size() == 1; }, 10000));
    server.stopHanging();
    serveRelease("0.152", "1");
    session->startAutomaticCheck();
    settle();
    // One request of the cut-off manual check plus two, versions file and signature, of the
    // automatic one.
    EXPECT_EQ(server.requests.size(), 3);
    EXPECT_EQ(session->UpdateStep, 2);
    // The opening line comes from the manual check: taking over keeps the log, and the automatic
    // check adds no such line itself.
    EXPECT_EQ(log(), kCheckLine + kPlayerCurrent + "\r\n" + kUpdaterCheck + kUpdaterCurrent);
}

// A sequence cut off while the player's signature is still on its way leaves
// neither the player nor anything else of it behind.
TEST_F(UpdateSessionTest, CutOffSequenceLeavesNothing)
{
    const struct {
        const char *name;
        std::function<void()> cut;
    } cases[] = {
        {"time-out", [this] { timeout.fire(15); }},
        {"window closed", [this] { session->unload(); }},
        {"an automatic check takes over", [this] {
             server.stopHanging();
             // Version 0.153 leads this check to its question and not to a download, so a player
             // file found afterwards could come from the cut-off sequence alone.
             session->startAutomaticCheck();
             settle();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        serveRelease("0.153", "1");
        server.hang(kPlayerPath + kSig);
        session->startCheck();
        // Asking for the signature means the player has been received, so the cut falls between
        // the two. The next assertion makes sure there is a file for the cut to remove.
        ASSERT_TRUE(QTest::qWaitFor([this] { return server.requestedPaths.contains(kPlayerPath + kSig); }, 10000));
        ASSERT_TRUE(QFile::exists(session->PlayerTmpFile));
        c.cut();
        EXPECT_FALSE(handedOver());
        EXPECT_EQ(entries(dir.path()), QStringList{"KivaMP3Update"});
    }
}
