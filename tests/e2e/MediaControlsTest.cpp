// The built program on a session bus of the test's own, driven only the way
// the desktop's sound menu drives it, with the real player, from an M3U8
// playlist another program wrote.
#include "PrivateBus.h"
#include "XSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>

#include <gtest/gtest.h>

using namespace kiva::e2e;

namespace {

// The bus name to call. The object path and the interfaces below belong to the MPRIS standard,
// except the last, which is D-Bus's general one for reading and setting properties.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kivamp3player");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A client with its own named connection to the given address, apart from the process's default
// session bus. The name is fixed, and Qt hands back an existing connection for a name already in
// use, so only one of these should live at a time.
class SoundMenu {
public:
    explicit SoundMenu(const QString &address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("e2e-sound-menu")))
    {
    }
    // Qt forgets the name here; the connection itself closes once bus_, the last reference, is
    // gone too.
    ~SoundMenu() { QDBusConnection::disconnectFromBus(QStringLiteral("e2e-sound-menu")); }

    bool connected() const { return bus_.isConnected(); }
    bool playerOnBus() const
    {
        // interface() is null without a connection, and a failed query yields false, so this can
        // be polled.
        return bus_.interface() && bus_.interface()->isServiceRegistered(kService).value();
    }
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        m.setArguments(args);
        // Blocks for up to 10 seconds. A failure comes back as an error message, which the test's
        // action calls ignore: they check the effect instead.
        return bus_.call(m, QDBus::Block, 10000);
    }
    QVariant get(const QString &name)
    {
        const QDBusMessage r = call(kProperties, QStringLiteral("Get"), {kPlayer, name});
        // Get wraps the value in a D-Bus variant, which is taken off here. Without a usable reply
        // the result is an invalid QVariant, whose text is empty, so a poll simply goes on.
        return r.arguments().isEmpty() ? QVariant() : r.arguments().at(0).value<QDBusVariant>().variant();
    }

private:
    QDBusConnection bus_;
};

} // namespace

TEST(MediaControls, TheSoundMenuPlaysSkipsPausesSetsTheVolumeRaisesAndQuits)
{
    XSession x(true);
    ASSERT_EQ(x.error().toStdString(), "");
    JukeboxHome home(x, 3, 30.0);
    // Written elsewhere: a byte order mark, CR LF, comments and paths
    // relative to the list's folder.
    const QString m3u8 = home.root + QStringLiteral("/lists/Andere.m3u8");
    QFile list(m3u8);
    // Opened without the Text flag, so the bytes, CR LF included, reach the file unchanged.
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("\xef\xbb\xbf#EXTM3U\r\n#EXTINF:30,Eins\r\n../music/Song 01.mp3\r\n"
               "#EXTINF:30,Zwei\r\n../music/Song 02.mp3\r\n../music/Song 03.mp3\r\n");
    // Closing flushes the list to disk before the program can read it.
    list.close();
    home.writeSettings({{QStringLiteral("Settings/PlaylistFile"), m3u8}});

    kiva::test::PrivateBus bus;
    ASSERT_EQ(bus.error().toStdString(), "");
    QProcessEnvironment onBus;
    onBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    Jukebox app(x, home, {QStringLiteral("/start")}, onBus);
    ASSERT_TRUE(app.started());

    SoundMenu menu(bus.address());
    ASSERT_TRUE(menu.connected());
    // The name must be registered before the first call, as Play is sent once and not repeated.
    ASSERT_TRUE(waitUntil([&] { return menu.playerOnBus(); }, kStartMs)) << "the player never showed on the bus";
    // Asks the player over its own socket, so the checks do not rest only on what the program
    // reports on the bus.
    PlayerProbe player(home.socketPath());

    menu.call(kPlayer, QStringLiteral("Play"));
    QString playing;
    EXPECT_TRUE(waitUntil([&] { return (playing = playingSong(player)) == home.songs.at(0); }, kUiMs))
        << "Play did not start the first song; the player plays \"" << playing.toStdString() << "\"";
    EXPECT_TRUE(waitUntil([&] { return menu.get(QStringLiteral("PlaybackStatus")).toString() == "Playing"; }, kUiMs));

    menu.call(kPlayer, QStringLiteral("Next"));
    EXPECT_TRUE(waitUntil([&] { return (playing = playingSong(player)) == home.songs.at(1); }, kUiMs))
        << "Next did not start the second song; the player plays \"" << playing.toStdString() << "\"";
    // The map arrives still marshalled, and qdbus_cast unpacks it. The title is expected to be
    // "Song 02", not the "Zwei" of the list's #EXTINF line.
    const QVariantMap metadata = qdbus_cast<QVariantMap>(menu.get(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString().toStdString(), "Song 02");

    menu.call(kPlayer, QStringLiteral("Pause"));
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<QJsonValue> paused = player.get(QStringLiteral("pause"));
            return paused && paused->toBool();
        },
        kUiMs));
    EXPECT_TRUE(waitUntil([&] { return menu.get(QStringLiteral("PlaybackStatus")).toString() == "Paused"; }, kUiMs));

    // Set expects a variant as its third argument, so the number has to be wrapped.
    menu.call(kProperties, QStringLiteral("Set"),
              {kPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.5))});
    double volume = -1;
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<QJsonValue> v = player.get(QStringLiteral("volume"));
            volume = v ? v->toDouble() : -1;
            // Half volume is step 128 of 255, which is about 50.2 on the player's percent scale.
            return std::abs(volume - 128 * 100.0 / 255) < 0.5;
        },
        kUiMs))
        << "the player's volume is " << volume;

    // No window may be viewable yet, or its appearance below would say nothing about Raise.
    EXPECT_FALSE(app.viewableMainWindow().has_value());
    menu.call(kRoot, QStringLiteral("Raise"));
    EXPECT_TRUE(app.waitForMainWindow(kUiMs).has_value()) << "Raise did not bring the window";

    // Comes last, because it ends the program that the other calls need.
    menu.call(kRoot, QStringLiteral("Quit"));
    EXPECT_TRUE(app.waitForExit(kUiMs)) << "Quit did not end the program";
}
