// The built program's update against a server on 127.0.0.1 that attacks
// it, started by the user in the update window: every attempt ends with the
// log's closing line, no hand-off, nothing left beside the program, and the
// program still running. The program runs from a copy in a directory of the
// test's own, so that what it leaves there can be seen.
#include "UpdateTestKit.h"
#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

using namespace kiva::e2e;
using namespace kiva::test;

namespace {

// Handed to xdotool as a regular expression by waitForWindowOf; the anchors let no longer title
// match.
const QString kUpdateWindow = QStringLiteral("^Kiva MP3 Update$");
const QString kAbandoned = QStringLiteral("Automatisches Update abgebrochen!");

// Hidden and system entries are listed too, because Qt leaves out a symlink with a missing target
// unless System is set. The result is sorted names, so two calls can be compared, but changed
// contents under the same name do not show.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The program and what it finds beside it.
bool copyProgram(const QString &to)
{
    const QString from = QFileInfo(QStringLiteral(E2E_PROGRAM)).absolutePath();
    for (const char *name : {"KivaMP3Player", "KivaMP3Update", "libMP3Probe.so", "Button129x22.bmp",
                             "Button129x22over.bmp", "Button86x22.bmp", "Button86x22over.bmp"}) {
        const QString n = QString::fromLatin1(name);
        // QFile::copy carries the permissions over, so the copied programs stay executable. It
        // refuses to overwrite, so the target directory must not hold these names yet.
        if (!QFile::copy(from + QLatin1Char('/') + n, to + QLatin1Char('/') + n))
            return false;
    }
    return true;
}

// A missing file reads as empty, so comparing with the expected bytes also catches a deleted one.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(UpdateAttacks, EachEndsInTheLogWithNothingLeftAndTheProgramStillRunning)
{
    XSession x(false);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 0, 0);
    QTemporaryDir programDir;
    ASSERT_TRUE(copyProgram(programDir.path()));
    const QString program = programDir.filePath(QStringLiteral("KivaMP3Player"));
    // Taken before the first case and compared after each one. The planted link of the last case
    // is not in it, so that link has to be gone for the case to pass.
    const QStringList installed = entries(programDir.path());
    const QString victim = home.root + QStringLiteral("/victim");

    TestHttpServer server;
    const Signer &signer = testSigner();
    const Release current = signer.release(QStringLiteral("0.153"), QStringLiteral("2"), "#!/bin/sh\necho player\n",
                                           "#!/bin/sh\necho updater\n");
    const struct {
        const char *name;
        std::function<void()> prepare;
        // The exact paths in order, which show where an attempt must stop: with an unsigned
        // versions file, two requests and no download of the player.
        QStringList requested;
    } cases[] = {
        {"another file's signature: the updater served as the player",
         [&] {
             server.serveRelease(current);
             // The bytes and the signature match each other, both being the updater's; what is
             // wrong is the path they are served under.
             server.serve(kPlayerPath, TestHttpServer::ok(current.updater));
             server.serve(kPlayerPath + kSig, TestHttpServer::ok(current.updaterSig));
         },
         {kVersionsPath, kVersionsPath + kSig, kPlayerPath, kPlayerPath + kSig}},
        {"an unsigned versions file",
         [&] {
             server.serveRelease(current);
             server.serve(kVersionsPath + kSig, TestHttpServer::notFound());
         },
         {kVersionsPath, kVersionsPath + kSig}},
        {"an endless Content-Length",
         [&] {
             server.serveRelease(current);
             server.serveEndless(kPlayerPath, "HTTP/1.0 200 OK\r\nContent-Length: 1000000000000\r\n\r\n");
         },
         {kVersionsPath, kVersionsPath + kSig, kPlayerPath}},
        {"a planted symlink at the player's download",
         [&] {
             server.serveRelease(current);
             QFile::link(victim, programDir.filePath(QStringLiteral("KivaMP3Player.tmp")));
         },
         {kVersionsPath, kVersionsPath + kSig}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        QFile v(victim);
        // Opening for writing truncates, so each case starts with the same 9 bytes whatever the
        // one before did to them.
        ASSERT_TRUE(v.open(QIODevice::WriteOnly) && v.write("precious\n") == 9);
        v.close();
        // The previous iteration's app has been destroyed by now, so no running program can write
        // its own values over these.
        home.removeSettings({QStringLiteral("Update/PlayerToUpdate"), QStringLiteral("Settings/LastUpdateCheck")});
        home.writeSettings({{QStringLiteral("Update/UpdateHost"), server.hostSetting()},
                            {QStringLiteral("Update/UpdatePublicKey"), signer.publicKey()}});
        c.prepare();

        Jukebox app(x, home, {}, {}, program);
        ASSERT_TRUE(app.started());
        const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
        ASSERT_TRUE(main.has_value()) << str(app.logTail());
        ASSERT_TRUE(x.activate(*main) && x.key(QStringLiteral("alt+u")));
        // This wait sleeps without running events, so it has to come before alt+s starts the
        // requests that the server answers from this thread.
        const std::optional<WindowId> window = x.waitForWindowOf(app.pid(), kUpdateWindow, kUiMs);
        ASSERT_TRUE(window.has_value());
        ASSERT_TRUE(x.activate(*window) && x.key(QStringLiteral("alt+s")));

        // The server answers from this thread: wait with its events running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return x.findText(*window, kAbandoned).has_value(); }, kUiMs))
            << joined(server.requestedPaths);
        EXPECT_EQ(server.requestedPaths, c.requested);
        EXPECT_TRUE(app.running());
        EXPECT_TRUE(app.viewableMainWindow().has_value());
        EXPECT_EQ(home.setting(QStringLiteral("Update/PlayerToUpdate")), QString());
        EXPECT_EQ(entries(programDir.path()), installed);
        EXPECT_EQ(readBytes(victim), QByteArray("precious\n"));
        // The app is still in scope, so its destructor is not what closes the connections; this
        // matters most after the endless download.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, kUiMs));
    }
}
