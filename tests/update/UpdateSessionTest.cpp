/*
 * Runs the update session from the versions request to the hand-over against a local HTTP server
 * over real sockets; the timer, settings, dialogs and program directory are test doubles. A test
 * sets routes on the server, starts a manual or automatic check and calls settle() to wait for the
 * chain of downloads to end. It then reads the step, the requested paths, the log and the stored
 * settings. The session replaces the updater program itself, but only stages a new player as a
 * .tmp file for the updater. Tests that run a table call SetUp() by hand for a fresh session in
 * each row.
 */
#include "update/UpdateSession.h"

#include "TempDir.h"
#include "UpdateTestKit.h"
#include "platform/TcpClient.h"
#include "platform/doubles/FixedEnvironment.h"
#include "platform/doubles/ManualTicker.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kiva;
using kiva::test::readBytes;
using kiva::test::TestHttpServer;

namespace {

const QString kVersionsPath = QStringLiteral("/KivaMP3/Downloads/Versions.txt");
const QString kPlayerPath = QStringLiteral("/KivaMP3/Downloads/KivaMP3Player");
const QString kUpdaterPath = QStringLiteral("/KivaMP3/Downloads/KivaMP3Update");
const QString kSig = QStringLiteral(".minisig");
const QByteArray kOldUpdater = "#!/bin/sh\necho old updater\n";
const QByteArray kNewPlayer = "#!/bin/sh\necho new player\n" + QByteArray(3000, '#');
const QByteArray kNewUpdater = "#!/bin/sh\necho new updater\n";
// The group may read and run the file and others nothing. A newly created file is not executable
// by default, so an updater replaced without its permissions shows up. The User flags stand beside
// the Owner flags because Qt reports both for a file of the current user, and the tests compare
// the exact value.
const QFile::Permissions kUpdaterPerms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                         | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser
                                         | QFile::ReadGroup | QFile::ExeGroup;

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

    void SetUp() override
    {
        // Directory and settings are filled before the session is made, and load() comes last.
        // Called again in a loop, this restores the old updater and drops the routes, but it
        // neither empties the settings nor deletes a staged player; the loops do that themselves.
        env.directory = dir.path();
        server.clearRoutes();
        settings.values[{QStringLiteral("Update"), QStringLiteral("UpdateHost")}] = server.hostSetting();
        settings.values[{QStringLiteral("Update"), QStringLiteral("UpdatePublicKey")}] =
            test::testSigner().publicKey();
        updater = dir.write(QStringLiteral("KivaMP3Update"), kOldUpdater);
        QFile::setPermissions(updater, kUpdaterPerms);
        session = std::make_unique<UpdateSession>(settings, env, dialogs, tcp, timeout);
        session->load();
    }

    void serveVersions(const QByteArray &player, const QByteArray &update)
    {
        server.serve(kVersionsPath, TestHttpServer::ok("KivaMP3Player: " + player
                                                       + "\r\nKivaMP3Update: " + update + "\r\n"));
    }
    void serveSignedFiles()
    {
        server.serveSigned(kPlayerPath, kNewPlayer);
        server.serveSigned(kUpdaterPath, kNewUpdater);
    }
    // Runs the event loop until the sequence has no download running.
    void settle()
    {
        // The wait ends at the first moment without a running download, so it relies on the
        // session starting the next one before control returns to the event loop. On failure only
        // settle() returns while the test goes on, and the printed log shows where the sequence
        // got stuck.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !session->download().running(); }, 20000))
            << session->FLog.text().toStdString();
    }
    QString setting(const char *section, const char *key) const
    {
        return settings.get(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
    }
    QString log() const { return session->FLog.text(); }
    bool handedOver() const
    {
        return session->UpdatePending() || settings.has(QStringLiteral("Update"), QStringLiteral("PlayerToUpdate"));
    }
};

// Pieces of the expected log, joined in the order the session writes them. 0.152 and 1 are the
// installed versions, so 0.153 and 2 count as new and 0.151 as older.
const QString kCheckLine = QStringLiteral("Überprüfe Player Version (aktuelle Version 0.152) ...\r\n");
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
    // step is where the sequence ends: 1 for an own player that is newer, 2 for nothing new, 3 for
    // a new player, 4 for a new updater, 5 for both. In paths each program is followed by its
    // signature. An own player that is newer ends the check before the updater's version is looked
    // at.
    const struct {
        const char *name;
        const char *own;
        QByteArray player, update;
        bool automatic;
        int step;
        QStringList paths;
        QString log;
        QString status;
        bool handOver, updaterReplaced;
    } cases[] = {
        {"all current", nullptr, "0.152", "1", false, 2, {kVersionsPath},
         kCheckLine + kPlayerCurrent + "\r\n" + kUpdaterCheck + kUpdaterCurrent, kPlayerCurrent, false, false},
        {"new player, updater current", nullptr, "0.153", "1", false, 3,
         {kVersionsPath, kPlayerPath, kPlayerPath + kSig},
         kCheckLine + newPlayer + " - Starte Download ...\r\n" + kUpdaterCheck + kUpdaterCurrent + kHandOver,
         newPlayer, true, false},
        {"player current, new updater", nullptr, "0.152", "2", false, 4,
         {kVersionsPath, kUpdaterPath, kUpdaterPath + kSig},
         kCheckLine + kPlayerCurrent + "\r\n" + kUpdaterCheck + newUpdater + kUpdaterDone, kPlayerCurrent,
         false, true},
        {"new player and new updater", nullptr, "0.153", "2", false, 5,
         {kVersionsPath, kPlayerPath, kPlayerPath + kSig, kUpdaterPath, kUpdaterPath + kSig},
         kCheckLine + newPlayer + " - Starte Download ...\r\n" + kUpdaterCheck + newUpdater + kHandOver,
         newPlayer, true, true},
        {"automatic, new updater: no question", nullptr, "0.152", "2", true, 4,
         {kVersionsPath, kUpdaterPath, kUpdaterPath + kSig},
         kPlayerCurrent + "\r\n" + kUpdaterCheck + newUpdater + kUpdaterDone, kPlayerCurrent, false, true},
        {"own player newer", nullptr, "0.151", "1", false, 1, {kVersionsPath},
         kCheckLine + "Ihre Player Version ist neuer(!) als die neuste Version (0.151) !\r\n",
         "Ihre Player Version ist neuer(!) als die neuste Version (0.151) !", false, false},
        {"0.99 is above 0.100", "0.99", "0.100", "1", false, 1, {kVersionsPath},
         "Überprüfe Player Version (aktuelle Version 0.99) ...\r\n"
         "Ihre Player Version ist neuer(!) als die neuste Version (0.100) !\r\n",
         "Ihre Player Version ist neuer(!) als die neuste Version (0.100) !", false, false},
    };
    // 0.99 counts as above 0.100 in the last row. Comparing the parts behind the dot as whole
    // numbers, 99 against 100, would say the opposite and offer the served version as new.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        serveVersions(c.player, c.update);
        serveSignedFiles();
        server.requestedPaths.clear();
        QSignalSpy compared(session.get(), &UpdateSession::versionCompared);
        QSignalSpy handedOverSpy(session.get(), &UpdateSession::handedOver);
        if (c.own)
            session->ActPlayerVersion = QString::fromLatin1(c.own);
        // The automatic check leaves out the line that announces the player check, so its expected
        // log starts with the result.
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
            // The hand-over consists of two paths, the program and the staged file, and the mark
            // "1". Putting the new player in place is left to the updater.
            EXPECT_EQ(setting("Update", "PlayerPath"), dir.file(QStringLiteral("KivaMP3Player")));
            EXPECT_EQ(setting("Update", "PlayerPathUpdated"), dir.file(QStringLiteral("KivaMP3Player.tmp")));
            EXPECT_EQ(setting("Update", "PlayerToUpdate"), QStringLiteral("1"));
            EXPECT_EQ(readBytes(session->PlayerTmpFile), kNewPlayer);
            EXPECT_TRUE(QFile::exists(session->PlayerTmpFile + kSig)); // the updater checks again
        } else {
            EXPECT_FALSE(handedOver());
        }
        EXPECT_EQ(readBytes(updater), c.updaterReplaced ? kNewUpdater : kOldUpdater);
        // This holds for a replaced updater too: the new file takes over the permissions of the
        // old one and so stays executable.
        EXPECT_EQ(QFile::permissions(updater), kUpdaterPerms);
        EXPECT_FALSE(QFile::exists(session->updaterStagingFile()));
        // A stored PlayerToUpdate would make the next row look handed over, and SetUp() does not
        // remove it.
        settings.values.clear();
        QFile::remove(session->PlayerTmpFile);
        QFile::remove(session->PlayerTmpFile + kSig);
    }
}

TEST_F(UpdateSessionTest, VersionsLineWithoutItsKeyCountsAsOlder)
{
    // The number alone is higher than 0.152, but without its key it is not taken as the player
    // version, which stays empty.
    server.serve(kVersionsPath, TestHttpServer::ok("0.153\r\n"));
    session->startCheck();
    settle();
    EXPECT_EQ(session->NewPlayerVersion, QString());
    EXPECT_TRUE(log().endsWith(QStringLiteral("Ihre Player Version ist neuer(!) als die neuste Version () !\r\n")));
}

TEST_F(UpdateSessionTest, AutomaticCheckAsksBeforeDownloadingANewPlayer)
{
    serveVersions("0.153", "1");
    serveSignedFiles();
    // Both answers end the automatic check after the versions file. Yes adds only the
    // showRequested signal and does not fetch the player, so the requested paths are the same.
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
        EXPECT_EQ(server.requestedPaths, QStringList{kVersionsPath});
        EXPECT_EQ(setting("Settings", "LastUpdateCheckStatus"), QString());
        EXPECT_EQ(compared.size(), 1);
        EXPECT_EQ(show.size(), answer == platform::MessageAnswer::Yes ? 1 : 0);
        EXPECT_FALSE(handedOver());
    }
}

TEST_F(UpdateSessionTest, NothingUntrustedIsHandedOverOrInstalled)
{
    const QByteArray otherContent = "#!/bin/sh\necho something else\n";
    // prepare is a function because SetUp() drops the routes and must run first. The log texts are
    // built together with the table, which works because the server and its host setting stay the
    // same over all rows.
    const struct {
        const char *name;
        std::function<void()> prepare;
        QString logPart;
        bool playerKept = false; // checked and kept; only the step after it failed
    } cases[] = {
        {"tampered player",
         [&] {
             serveVersions("0.153", "1");
             server.serve(kPlayerPath, TestHttpServer::ok(kNewPlayer + "tampered"));
             server.serve(kPlayerPath + kSig, TestHttpServer::ok(test::testSigner().sign(kNewPlayer)));
         },
         QStringLiteral("Signatur ungültig: ") + dir.file(QStringLiteral("KivaMP3Player.tmp"))
             + QStringLiteral(" (Datei passt nicht zur Signatur)")},
        {"unsigned player",
         [&] {
             // The signature path has no route and is answered with 404, as the versions file is
             // in the last row. The session reports this as a missing signature and not as a
             // failed download.
             serveVersions("0.153", "1");
             server.serve(kPlayerPath, TestHttpServer::ok(kNewPlayer));
         },
         QStringLiteral("Signatur ungültig: ") + dir.file(QStringLiteral("KivaMP3Player.tmp"))
             + QStringLiteral(" (keine Signatur erhalten)")},
        {"player signed by another key",
         [&] {
             serveVersions("0.153", "1");
             test::Signer other;
             server.serve(kPlayerPath, TestHttpServer::ok(kNewPlayer));
             server.serve(kPlayerPath + kSig, TestHttpServer::ok(other.sign(kNewPlayer)));
         },
         QStringLiteral("(mit einem anderen Schlüssel signiert)")},
        {"truncated player",
         [&] {
             serveVersions("0.153", "1");
             // The header announces 500 bytes more than are sent, so the log tells of 3026
             // received out of 3526.
             server.serve(kPlayerPath, TestHttpServer::truncated(kNewPlayer, 500));
         },
         QStringLiteral("Download fehlgeschlagen: %1 von %2 Bytes erhalten (http://%3%4)")
             .arg(kNewPlayer.size()).arg(kNewPlayer.size() + 500).arg(server.hostSetting(), kPlayerPath)},
        {"tampered updater after a new player",
         [&] {
             // The player is already downloaded and checked when the updater's signature fails.
             // The update still stops as a whole: the player stays staged without being handed
             // over, and the old updater remains.
             serveVersions("0.153", "2");
             server.serveSigned(kPlayerPath, kNewPlayer);
             server.serve(kUpdaterPath, TestHttpServer::ok(otherContent));
             server.serve(kUpdaterPath + kSig, TestHttpServer::ok(test::testSigner().sign(kNewUpdater)));
         },
         QStringLiteral("Signatur ungültig: ") + dir.file(QStringLiteral("KivaMP3Update.tmp")), true},
        {"no updater program to hand over to",
         [&] {
             serveVersions("0.153", "1");
             server.serveSigned(kPlayerPath, kNewPlayer);
             QFile::remove(updater);
         },
         QStringLiteral("Update-Programm nicht gefunden: ") + dir.file(QStringLiteral("KivaMP3Update")), true},
        {"versions file answered with 404",
         [&] {},
         QStringLiteral("Download fehlgeschlagen: Server antwortet \"HTTP/1.0 404 Not Found\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare();
        session->startCheck();
        settle();
        EXPECT_TRUE(log().contains(c.logPart)) << log().toStdString();
        EXPECT_TRUE(log().endsWith(QStringLiteral("\r\n\r\nAutomatisches Update abgebrochen!")));
        EXPECT_FALSE(handedOver());
        EXPECT_EQ(QFile::exists(session->PlayerTmpFile), c.playerKept);
        EXPECT_FALSE(QFile::exists(session->updaterStagingFile()));
        if (QFile::exists(updater)) {
            EXPECT_EQ(readBytes(updater), kOldUpdater);
        }
        settings.values.clear();
        // A staged player kept in one row would fail a following row that expects none.
        QFile::remove(session->PlayerTmpFile);
    }
}

TEST_F(UpdateSessionTest, WithoutPublicKeyNothingIsDownloaded)
{
    // The key is taken out after SetUp() has called load(), so the session has to look it up
    // during the check and not keep it from loading.
    settings.values.remove({QStringLiteral("Update"), QStringLiteral("UpdatePublicKey")});
    serveVersions("0.153", "2");
    serveSignedFiles();
    session->startCheck();
    settle();
    EXPECT_EQ(server.requestedPaths, QStringList{kVersionsPath});
    EXPECT_TRUE(log().contains(QStringLiteral("Neue Player Version (0.153) verfügbar\r\n"
                                              "Kein öffentlicher Schlüssel zur Signaturprüfung eingestellt")));
    // The comparison still takes place and its result is stored; only the downloads are left out,
    // as their signatures could not be checked.
    EXPECT_EQ(setting("Settings", "LastUpdateCheckStatus"), QStringLiteral("Neue Player Version (0.153) verfügbar"));
    EXPECT_FALSE(handedOver());
}

TEST_F(UpdateSessionTest, ReadOnlyInstallationIsOnlyTold)
{
    test::TempDir cache;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    // The cache variable and the write flag are both set before a new session is made, because the
    // one from SetUp() was built for a writable program directory.
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    env.writable = false;
    session = std::make_unique<UpdateSession>(settings, env, dialogs, tcp, timeout);
    serveVersions("0.152", "2");
    serveSignedFiles();
    session->startCheck();
    settle();
    EXPECT_EQ(server.requestedPaths, QStringList{kVersionsPath});
    EXPECT_TRUE(session->VersionsFile.startsWith(cache.path()));
    EXPECT_TRUE(log().contains(QStringLiteral("Neue Update-Programm Version (2) verfügbar\r\n"
                                              "Das Programmverzeichnis ist schreibgeschützt")));
    EXPECT_TRUE(log().contains(QStringLiteral("durch Neuinstallieren aktualisiert")));
    EXPECT_EQ(readBytes(updater), kOldUpdater);
    // Puts the environment back as it was for tests that run later in the same process. A variable
    // that was not set before is removed again and not left empty.
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}

TEST_F(UpdateSessionTest, ServerThatNeverAnswersTimesOut)
{
    server.hang(kVersionsPath);
    session->startCheck();
    // Waits until the request has reached the server, so that the ticks below count the wait for
    // an answer and not the connecting.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requests.size() == 1; }, 10000));
    EXPECT_TRUE(server.requests[0].contains(QStringLiteral("\r\nHost: ") + server.hostSetting() + QStringLiteral("\r\n\r\n")));
    timeout.fire(14);
    EXPECT_TRUE(session->download().running());
    timeout.fire();
    EXPECT_FALSE(session->download().running());
    EXPECT_EQ(log(), kCheckLine + QStringLiteral("Zeitüberschreitung beim Warten auf Antwort...\r\n\r\n"
                                                 "Automatisches Update abgebrochen!"));
    // No versions were compared, so the step stays where the manual check began and no time of a
    // last check is stored.
    EXPECT_EQ(session->UpdateStep, 1);
    EXPECT_EQ(setting("Settings", "LastUpdateCheck"), QStringLiteral("<none>"));
    // The server notices the closed connection only while the event loop runs, hence a wait and
    // not a direct check.
    EXPECT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 0; }, 5000));
}

TEST_F(UpdateSessionTest, UnloadEndsTheDownloadAndStartsAfresh)
{
    server.hang(kVersionsPath);
    session->startCheck();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 1; }, 10000));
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
    serveVersions("0.152", "1");
    session->startAutomaticCheck();
    settle();
    // The second request belongs to the automatic check, which dropped the waiting manual download
    // and asked again.
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(session->UpdateStep, 2);
    // The first line comes from the manual check. The automatic one writes no such line and
    // appends its results, so the log is not cleared when it takes over.
    EXPECT_EQ(log(), kCheckLine + kPlayerCurrent + "\r\n" + kUpdaterCheck + kUpdaterCurrent);
}
