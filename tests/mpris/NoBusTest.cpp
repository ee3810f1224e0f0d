// A desktop without a session bus: the player is not published, and the
// program plays on without a word about it.
#include "CoreRig.h"
#include "TempDir.h"
#include "mpris/MediaControls.h"
#include "platform/DBusSessionBus.h"

#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kiva;

namespace {

QStringList qtMessages;

void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    qtMessages << text;
}

TEST(NoSessionBus, NothingIsPublishedAndNothingIsSaid)
{
    test::TempDir dir;
    // This program's session bus connection is made here, to nowhere.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("kein-bus")).toUtf8());

    const QString errFile = dir.file("stderr");
    std::fflush(stderr);
    const int savedErr = ::dup(STDERR_FILENO);
    ASSERT_TRUE(std::freopen(qPrintable(errFile), "w", stderr));
    const QtMessageHandler previous = qInstallMessageHandler(collect);

    test::CoreRig rig;
    rig.playerWindow.running = true;
    rig.core.winamp.WinampWindow = rig.playerWindow.handle;
    rig.core.playlists.SongList = {"/musik/a/Eins.mp3:5"};
    rig.core.playlists.FuncDisplayPlaylist(true, 1);
    platform::DBusSessionBus bus;
    const bool published = rig.core.mediaControls.publish(bus);
    rig.core.transport.PlaySong(0, 1);
    rig.core.player.setVolume(10);

    qInstallMessageHandler(previous);
    std::fflush(stderr);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedErr);

    EXPECT_FALSE(published);
    EXPECT_EQ(rig.playerWindow.playlist, QStringList{"/musik/a/Eins.mp3"});
    EXPECT_TRUE(qtMessages.isEmpty()) << qtMessages.join('\n').toStdString();
    QFile err(errFile);
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    EXPECT_EQ(err.readAll(), QByteArray());
}

} // namespace
