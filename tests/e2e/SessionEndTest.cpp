// SIGTERM, as the system sends it when it switches off, in a real X
// session during play: the program writes its settings, keeps the changed
// playlist in a recovery copy beside the settings file (never over the
// playlist's own file), closes its player and ends; the next start names
// the copy in its status line.
#include "XSession.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

using namespace kiva::e2e;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SessionEnd, SigtermDuringPlaySavesLikeACloseAndKeepsTheChangedListInACopy)
{
    XSession x(true);
    ASSERT_EQ(x.error().toStdString(), "");
    JukeboxHome home(x, 3, 30.0);
    home.removeSettings({QStringLiteral("Screen/FormPositionLeft"), QStringLiteral("PreviousSongs/Prev01")});
    const QByteArray listBefore = readAll(home.playlistFile);
    const QString copy = home.configHome + QStringLiteral("/KivaMP3Player/Wiederherstellung Playliste 1.txt");

    {
        Jukebox app(x, home, {QStringLiteral("play")});
        ASSERT_TRUE(app.started());
        const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
        ASSERT_TRUE(main.has_value()) << "the main window did not show";
        PlayerProbe player(home.socketPath());
        QString playing;
        ASSERT_TRUE(waitUntil([&] { return !(playing = playingSong(player)).isEmpty(); }, kStartMs))
            << "nothing plays";
        const std::vector<qint64> players = playersOnSocket(home.socketPath());
        ASSERT_FALSE(players.empty());

        // The song that plays is the selected entry: Delete takes it out of
        // playlist 1, which is now changed and not saved.
        ASSERT_TRUE(x.activate(*main));
        ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == main; }, kUiMs));
        ASSERT_TRUE(x.key(QStringLiteral("Delete")));
        ASSERT_TRUE(waitUntil([&] { return x.textAt(*main, QStringLiteral("1 Eintrag gelöscht!")).has_value(); },
                              kUiMs))
            << "the entry was not deleted";

        ASSERT_EQ(::kill(pid_t(app.pid()), SIGTERM), 0);
        ASSERT_TRUE(app.waitForExit(kStartMs)) << "the program did not end";
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process().exitCode(), 0);
        EXPECT_TRUE(waitUntil(
            [&] {
                for (qint64 pid : players)
                    if (!processGone(pid))
                        return false;
                return true;
            },
            10000))
            << "the player was left running";

        // The settings of a normal close.
        EXPECT_NE(home.setting(QStringLiteral("Screen/FormPositionLeft")), QString());
        EXPECT_NE(home.setting(QStringLiteral("PreviousSongs/Prev01")), QString());
        // The playlist's own file untouched, the copy holds the list without the song.
        EXPECT_EQ(readAll(home.playlistFile), listBefore);
        QByteArray expected = listBefore;
        expected.replace(QFile::encodeName(playing) + ":5\r\n", "");
        ASSERT_NE(expected, listBefore) << "the playing song is no entry of the list: " << str(playing);
        EXPECT_EQ(readAll(copy), expected);
        EXPECT_TRUE(home.setting(QStringLiteral("Settings/RecoveryNote")).contains(copy))
            << str(home.setting(QStringLiteral("Settings/RecoveryNote")));
    }

    // The next start says where the copy is, once.
    Jukebox again(x, home, {});
    ASSERT_TRUE(again.started());
    const std::optional<WindowId> main = again.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value());
    EXPECT_TRUE(waitUntil([&] { return x.textAt(*main, QStringLiteral("Die ungespeicherten")).has_value(); }, kUiMs))
        << "the status line does not name the copy";
    EXPECT_TRUE(waitUntil([&] { return home.setting(QStringLiteral("Settings/RecoveryNote")).isEmpty(); }, kUiMs));
}

} // namespace
