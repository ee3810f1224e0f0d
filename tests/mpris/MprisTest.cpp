// The jukebox on a session bus of the test's own, called the way the
// desktop's sound menu calls it: through a second connection to that bus.
#include "CoreRig.h"
#include "EnvScope.h"
#include "Mp3Frames.h"
#include "PrivateBus.h"
#include "TagFiles.h"
#include "TempDir.h"
#include "mpris/MediaControls.h"
#include "platform/DBusSessionBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kiva;
using State = platform::FakePlayerWindow::State;

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A name of its own makes QtDBus open a second connection instead of handing out the shared
// session bus one. TearDown has to close it under the same name.
const QString kClientName = QStringLiteral("mpris-test-client");

// The bus is set up once: the program's own session bus connection reads
// its address from the environment the first time it is used.
class BusEnvironment : public ::testing::Environment {
public:
    // Runs once, before the first test. Without an address the environment variable stays as it
    // was, and the fixture's SetUp then checks the bus's error().
    void SetUp() override
    {
        bus = std::make_unique<test::PrivateBus>();
        if (!bus->address().isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    }
    void TearDown() override { bus.reset(); }

    // Static, because googletest owns the environment object and the fixture can only reach the
    // bus through the class.
    static inline std::unique_ptr<test::PrivateBus> bus;
};
// The initializer registers the environment before main runs, and googletest takes ownership of
// the object. The pointer itself is not used again.
[[maybe_unused]] ::testing::Environment *const kBus = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// Runs the event loop of this thread until the condition holds or the time is up. It returns
// nothing about which of the two happened, so callers check the result themselves. A condition
// that holds at once costs no event round.
void waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A QObject with a slot, since QDBusConnection::connect wants a receiver and a SLOT signature. A
// slot that takes just the QDBusMessage gets the whole message whatever arguments the signal has,
// so one slot serves both PropertiesChanged and Seeked.
class Recorder : public QObject {
    Q_OBJECT
public:
    std::vector<QDBusMessage> messages;
public slots:
    void record(const QDBusMessage &m) { messages.push_back(m); }
};

// Puts the core with its fake player window at one end of the bus and a plain client at the other.
// Both live in the test's thread, so each exchange needs the event loop to run, which call() and
// changed() see to through waitFor().
class MprisTest : public ::testing::Test {
protected:
    test::CoreRig rig;
    // The references point into rig and so have to be declared after it.
    platform::FakePlayerWindow &player = rig.playerWindow;
    KivaCore &core = rig.core;
    platform::DBusSessionBus sessionBus;
    // QDBusConnection has no default constructor. This one is not connected and is replaced in
    // SetUp.
    QDBusConnection client{QString()};
    Recorder recorder;

    // Each line is a path, a colon and one digit, the form path() relies on. The umlauts in the
    // first one exercise the UTF-8 and URL encoding, and the 0 of the last one matters to the
    // shuffle test.
    const QStringList songs = {QString::fromUtf8("/musik/Ärzte/Süß.mp3:5"), "/musik/b/Zwei.mp3:5",
                               "/musik/b/Drei.mp3:0"};

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing bus shows up as
        // this message and not as a row of timeouts.
        ASSERT_TRUE(BusEnvironment::bus->error().isEmpty()) << BusEnvironment::bus->error().toStdString();
        client = QDBusConnection::connectToBus(BusEnvironment::bus->address(), kClientName);
        ASSERT_TRUE(client.isConnected());
        // The empty service name matches any sender; path, interface and signal name do the
        // selecting. Subscribing before publish() means that no signal of the published player is
        // missed.
        client.connect(QString(), kMprisPath, kProperties, QStringLiteral("PropertiesChanged"), &recorder,
                       SLOT(record(QDBusMessage)));
        client.connect(QString(), kMprisPath, kMprisPlayerInterface, QStringLiteral("Seeked"), &recorder,
                       SLOT(record(QDBusMessage)));

        player.running = true;
        core.winamp.WinampWindow = player.handle;
        setList(songs);
        ASSERT_TRUE(core.mediaControls.publish(sessionBus));
    }
    // QtDBus keeps named connections in a table and would give the next test this same one back.
    // The connection closes when the last copy, the member client, is gone.
    void TearDown() override { QDBusConnection::disconnectFromBus(kClientName); }

    // Replaces list 1, shows it and selects its first entry, which is the one a following Play
    // starts.
    void setList(const QStringList &lines)
    {
        core.playlists.SongList = lines;
        core.playlists.FuncDisplayPlaylist(true, 1);
        core.playlists.SelectSong(0, 1);
    }

    // Sends the call without blocking: the answer is produced in this very thread, so a blocking
    // call would wait for a reply nobody could write. A call that fails or times out is recorded
    // as a test failure, yet the test goes on and gets a reply that may have no arguments.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kMprisService, kMprisPath, interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = client.asyncCall(m, 10000);
        waitFor([&] { return pending.isFinished(); });
        const QDBusMessage reply = pending.reply();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply;
    }
    void command(const QString &method, const QVariantList &args = {})
    {
        call(kMprisPlayerInterface, method, args);
    }
    // Get answers with a variant inside the message, hence the unwrapping. After a failed call the
    // result is an invalid QVariant, which reads as false, 0 or an empty text; the failure itself
    // has been noted by call().
    QVariant get(const QString &name, const QString &interface = kMprisPlayerInterface)
    {
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {interface, name});
        return reply.arguments().isEmpty() ? QVariant()
                                           : reply.arguments().at(0).value<QDBusVariant>().variant();
    }
    void set(const QString &name, const QVariant &value)
    {
        // Set takes a D-Bus variant as its third argument. A bare double would travel as type d
        // and not match the signature ssv.
        call(kProperties, QStringLiteral("Set"),
             {kMprisPlayerInterface, name, QVariant::fromValue(QDBusVariant(value))});
    }
    // A nested dictionary arrives as a QDBusArgument that is still packed, and qdbus_cast unpacks
    // it.
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(get(QStringLiteral("Metadata"))); }

    // The value of a property in the next PropertiesChanged that names it.
    QVariant changed(const QString &name)
    {
        // Stays invalid when no fitting signal comes within the ten seconds of waitFor().
        QVariant value;
        waitFor([&] {
            for (const QDBusMessage &m : recorder.messages) {
                // Seeked signals land in the same recorder, and PropertiesChanged can speak for
                // another interface. The size check guards the access to the second argument, the
                // map of changed values.
                if (m.member() != QLatin1String("PropertiesChanged") || m.arguments().size() < 2
                    || m.arguments().at(0).toString() != kMprisPlayerInterface)
                    continue;
                const QVariantMap props = qdbus_cast<QVariantMap>(m.arguments().at(1));
                if (props.contains(name)) {
                    value = props.value(name);
                    return true;
                }
            }
            return false;
        });
        // Drops every recorded message, also those about other properties and those that came
        // after the match. Two properties told in the same signal can therefore not be asked for
        // one after the other.
        recorder.messages.clear();
        return value;
    }

    // The file the fake player is on, or a null string when it is stopped or its index lies
    // outside its playlist.
    QString playing() const
    {
        if (player.state == State::Stopped || player.current < 0 || player.current >= player.playlist.size())
            return {};
        return player.playlist.at(player.current);
    }
    // Cuts the colon and the digit: "/musik/b/Zwei.mp3:5" becomes "/musik/b/Zwei.mp3". For -1 it
    // gives the same null string that playing() gives when nothing plays.
    QString path(int song) const { return song < 0 ? QString() : songs.at(song).chopped(2); }
};

TEST_F(MprisTest, RootInterfaceNamesThePlayerAndBringsTheWindowOrTheEnd)
{
    EXPECT_EQ(get("Identity", kMprisRootInterface).toString(), "Kiva MP3 Player");
    EXPECT_EQ(get("DesktopEntry", kMprisRootInterface).toString(), "kivamp3player");
    EXPECT_TRUE(get("CanQuit", kMprisRootInterface).toBool());
    EXPECT_TRUE(get("CanRaise", kMprisRootInterface).toBool());
    EXPECT_FALSE(get("HasTrackList", kMprisRootInterface).toBool());

    QSignalSpy raised(&core, &KivaCore::raiseRequested);
    QSignalSpy quitting(&core, &KivaCore::quitRequested);
    call(kMprisRootInterface, "Raise");
    // Read right after the reply, so the request has to be emitted by the time the caller is
    // answered.
    EXPECT_EQ(raised.count(), 1);
    EXPECT_EQ(quitting.count(), 0);
    call(kMprisRootInterface, "Quit");
    EXPECT_EQ(quitting.count(), 1);
}

TEST_F(MprisTest, CommandsDriveThePlayerAsTheTransportButtonsDo)
{
    struct Step {
        const char *method;
        const char *status;
        int song;       // the song the player plays, -1 none
        int filesGiven; // files handed to the player so far
    };
    // One continuous run on the same rig: each row starts from the state the row before has left.
    // The file count rises only where a song is started anew, so resuming after a pause leaves it
    // at 1, while Previous hands over song 0 a second time and makes it 3.
    const std::vector<Step> steps = {
        {"Play", "Playing", 0, 1},      // the selected entry
        {"Pause", "Paused", 0, 1},
        {"Pause", "Paused", 0, 1},      // no toggle back
        {"Play", "Playing", 0, 1},      // resumes, no new start
        {"PlayPause", "Paused", 0, 1},
        {"PlayPause", "Playing", 0, 1},
        {"Play", "Playing", 0, 1},      // already playing
        {"Next", "Playing", 1, 2},
        {"Previous", "Playing", 0, 3},  // the song before, from the history
        {"Stop", "Stopped", -1, 3},
        {"PlayPause", "Playing", 0, 4},
    };
    for (const Step &s : steps) {
        command(s.method);
        EXPECT_EQ(get("PlaybackStatus").toString(), s.status) << s.method;
        EXPECT_EQ(playing(), path(s.song)) << s.method;
        EXPECT_EQ(player.playlist.size(), s.filesGiven) << s.method;
    }
    EXPECT_EQ(core.player.PlayMode, 1);
    command("Stop");
    EXPECT_EQ(core.player.PlayMode, 0);
}

TEST_F(MprisTest, NextWithShuffleDrawsByPriority)
{
    set("Shuffle", true);
    EXPECT_TRUE(core.player.ShuffleStatus);
    // Song 3 (priority 0) is drawn and refused, then song 2 accepted.
    rig.random.numbers = {0.9, 0.5, 0.4, 0.99};
    command("Next");
    EXPECT_EQ(playing(), path(1));
    // The numbers go in pairs, one for the song and one for the dice. With three songs 0.9 falls
    // into the last third and 0.4 into the middle one; 0.99 appears as 99 and stays below the
    // priority of 100, on the second attempt.
    EXPECT_EQ(core.test.text(), QString::fromUtf8("gewonnen - Liedpriorität=100   Schicksalswürfel=99    Versuche=2"));
}

TEST_F(MprisTest, MetadataOfTheSongThatPlaysAndItsLengthOnceKnown)
{
    // With no song playing the id is the special no-track path, so a client still gets a valid
    // object path.
    EXPECT_EQ(metadata().value("mpris:trackid").value<QDBusObjectPath>().path(), kMprisNoTrack);
    EXPECT_FALSE(get("CanSeek").toBool());

    command("Play");
    const QVariantMap announced = qdbus_cast<QVariantMap>(changed("Metadata"));
    EXPECT_EQ(announced.value("xesam:title").toString(), QString::fromUtf8("Süß"));
    QVariantMap m = metadata();
    // The path ends in the list number and the index counted from 0: list 1, entry 0.
    EXPECT_EQ(m.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/kivamp3player/track/1/0");
    EXPECT_EQ(m.value("xesam:title").toString(), QString::fromUtf8("Süß"));
    // Each letter outside ASCII is encoded by its UTF-8 bytes, so Ä becomes %C3%84, while the
    // slashes stay.
    EXPECT_EQ(m.value("xesam:url").toString(), "file:///musik/%C3%84rzte/S%C3%BC%C3%9F.mp3");
    // An unknown length is left out and not told as 0.
    EXPECT_FALSE(m.contains("mpris:length"));

    player.lengthSeconds = 215;
    // The test calls the tick itself and waits for no timer. The announcement that follows carries
    // the length in microseconds: 215 s × 1,000,000.
    core.monitor.tick();
    EXPECT_EQ(qdbus_cast<QVariantMap>(changed("Metadata")).value("mpris:length").toLongLong(), 215000000);
    EXPECT_EQ(metadata().value("mpris:length").toLongLong(), 215000000);

    command("Next");
    EXPECT_EQ(qdbus_cast<QVariantMap>(changed("Metadata")).value("xesam:title").toString(), "Zwei");
}

TEST_F(MprisTest, PlayStateAndVolumeChangesAreAnnounced)
{
    command("Play");
    EXPECT_EQ(changed("PlaybackStatus").toString(), "Playing");

    // Paused elsewhere (the tray menu, the player): noticed by the monitor.
    player.state = State::Paused;
    core.monitor.tick();
    EXPECT_EQ(changed("PlaybackStatus").toString(), "Paused");

    // The knob moved by the user.
    core.monitor.volumeChanged(51);
    // 51 of 255 knob steps are 0.2.
    EXPECT_DOUBLE_EQ(changed("Volume").toDouble(), 0.2);
}

TEST_F(MprisTest, VolumeMapsOntoTheKnob)
{
    EXPECT_DOUBLE_EQ(get("Volume").toDouble(), 200 / 255.0);
    struct Case {
        double volume;
        int knob;
    };
    // The volume is clamped to 0..1 and scaled to 0..255 with rounding: 0.5 × 255 = 127.5 gives
    // 128, 1.7 ends at 255 and -0.3 at 0.
    for (const Case c : {Case{0.5, 128}, Case{1.0, 255}, Case{1.7, 255}, Case{-0.3, 0}, Case{0.2, 51}}) {
        set("Volume", c.volume);
        EXPECT_EQ(core.player.Volume, c.knob) << c.volume;
        EXPECT_EQ(player.volume, c.knob) << c.volume;
        // What is read back is the knob's step and not the number that was set: after 0.5 it is
        // 128 / 255, about 0.502.
        EXPECT_DOUBLE_EQ(get("Volume").toDouble(), c.knob / 255.0) << c.volume;
    }
}

TEST_F(MprisTest, PositionSeekAndSetPosition)
{
    command("Play");
    player.lengthSeconds = 215;
    core.monitor.tick();
    player.positionMs = 42500;
    // The player counts in milliseconds, the bus in microseconds, hence the factor of 1000.
    EXPECT_EQ(get("Position").toLongLong(), 42500000);
    const QDBusObjectPath track(metadata().value("mpris:trackid").value<QDBusObjectPath>());

    struct Step {
        const char *what;
        std::function<void()> act;
        int positionMs;
    };
    // The steps build on each other: 42.5 s plus 10 s is 52.5 s, and going back 100 s from there
    // stops at 0. The last three SetPosition calls name another track or lie outside 0 to 215 s,
    // so they are ignored and the position stays at 30.25 s.
    const std::vector<Step> steps = {
        {"forward", [&] { command("Seek", {qlonglong(10000000)}); }, 52500},
        {"before the start", [&] { command("Seek", {qlonglong(-100000000)}); }, 0},
        {"to a position", [&] { command("SetPosition", {QVariant::fromValue(track), qlonglong(30250000)}); }, 30250},
        {"another track",
         [&] { command("SetPosition", {QVariant::fromValue(QDBusObjectPath("/org/kivamp3player/track/1/2")),
                                       qlonglong(10000000)}); },
         30250},
        {"past the end", [&] { command("SetPosition", {QVariant::fromValue(track), qlonglong(216000000)}); }, 30250},
        {"negative", [&] { command("SetPosition", {QVariant::fromValue(track), qlonglong(-1)}); }, 30250},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(player.positionMs, s.positionMs) << s.what;
    }
    // Every jump that happened is told, with the new position.
    waitFor([&] { return recorder.messages.size() >= 3; });
    // The recorder also holds the PropertiesChanged signals, so the jumps are picked out in their
    // order of arrival.
    QList<qlonglong> seeked;
    for (const QDBusMessage &m : recorder.messages)
        if (m.member() == QLatin1String("Seeked"))
            seeked << m.arguments().at(0).toLongLong();
    // Three entries for six steps: an ignored SetPosition sends no Seeked. The jump that was cut
    // off tells 0, where it really ended.
    EXPECT_EQ(seeked, QList<qlonglong>({52500000, 0, 30250000}));

    // Beyond the end of the song: the next one.
    command("Seek", {qlonglong(500000000)});
    EXPECT_EQ(playing(), path(1));
}

TEST_F(MprisTest, NothingToPlayNothingToDo)
{
    EXPECT_TRUE(get("CanPlay").toBool());
    EXPECT_TRUE(get("CanGoNext").toBool());
    core.playlists.resetList(1);
    core.playlists.FuncDisplayPlaylist(true, 1);
    core.playlists.announceList1Reordered();
    EXPECT_FALSE(changed("CanPlay").toBool());
    EXPECT_FALSE(get("CanGoNext").toBool());
    EXPECT_FALSE(get("CanGoPrevious").toBool());
    for (const char *method : {"Play", "Next", "PlayPause", "Previous"})
        command(method);
    // With an empty list the four commands are still answered without an error, which call()
    // checks, but no file reaches the player.
    EXPECT_TRUE(player.playlist.isEmpty());
    EXPECT_EQ(get("PlaybackStatus").toString(), "Stopped");
}

// An ID3v2.3 picture frame: encoding, type, picture type, description, data.
QByteArray pictureFrame(const QByteArray &mime, char pictureType, const QByteArray &data)
{
    // The first zero byte selects Latin-1, the second ends the MIME type, and the one after the
    // picture type ends an empty description. They are added as characters because the literal
    // "\0" would append nothing.
    return QByteArray(1, '\0') + mime + '\0' + pictureType + '\0' + data;
}

// Tells whether a file was replaced, which its content cannot show when the same bytes are written
// again. It gives -1 when the file cannot be examined.
qint64 inodeOf(const QString &file)
{
    struct stat info;
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? qint64(info.st_ino) : -1;
}

// Real song files with tags as taggers write them, played in turn: what the
// sound menu is told of each.
TEST_F(MprisTest, TheSongsTagsAndCoverFillTheMetadata)
{
    test::TempDir dir;
    // Sends the cover cache into the temporary folder for as long as this object lives. Being
    // declared after dir, it goes before the folder does.
    const test::EnvScope cache("XDG_CACHE_HOME", (dir.path() + "/cache").toUtf8());
    // The length is given because the literal contains a zero byte. The data starts with the JPEG
    // signature FF D8 FF; the rest need not be a picture.
    const QByteArray cover = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + QByteArray(3000, 'c');
    const QByteArray sound = test::mp3Frames(400); // 400 × 1152 samples: 10.45 s
    const QString tagged = dir.write("musik/Datei Name.mp3",
        test::id3v2(3, {{"TIT2", test::latin1Text("Echter Titel")},
                        {"TPE1", test::utf16Text(QString::fromUtf8("Künstlerin"))},
                        {"TALB", test::latin1Text("Das Album")},
                        {"TRCK", test::latin1Text("7/12")},
                        {"APIC", pictureFrame("image/png", 0, "\x89PNG-not-the-cover")},
                        {"APIC", pictureFrame("image/jpeg", 3, cover)}},
                    64) + sound);
    const QString plain = dir.write("musik/Ohne Tags.mp3", sound);
    // A title far too long, with line breaks in it, and a "picture" that is none.
    const QString hostile = dir.write("musik/Feind.mp3",
        test::id3v2(3, {{"TIT2", test::latin1Text(QByteArray("Zeile\nneu").repeated(1000))},
                        {"APIC", pictureFrame("image/jpeg", 3, "<html>no picture</html>")}},
                    0) + sound);
    setList({tagged + ":5", plain + ":5", hostile + ":5"});

    // The first telling comes at once, the tags follow once read.
    const auto metadataWith = [&](const QString &key) {
        // Asks again and again, since the first answers may come before the file has been read. If
        // the key never appears, the last map is returned and the checks that follow fail.
        QVariantMap m;
        waitFor([&] {
            m = metadata();
            return m.contains(key);
        });
        return m;
    };
    command("Play");
    QVariantMap m = metadataWith("xesam:artist");
    EXPECT_EQ(m.value("xesam:title").toString(), "Echter Titel");
    EXPECT_EQ(m.value("xesam:artist").toStringList(), QStringList{QString::fromUtf8("Künstlerin")});
    EXPECT_EQ(m.value("xesam:album").toString(), "Das Album");
    EXPECT_EQ(m.value("xesam:trackNumber").toInt(), 7);
    // 460800 samples at 44100 Hz are 10.449 s. The tolerance of 0.06 s is a little more than two
    // frames of 26 ms.
    EXPECT_NEAR(m.value("mpris:length").toLongLong(), 10449000, 60000);
    // The front cover, whatever picture comes first, in the user's cache,
    // named by its content.
    const QString coverFile = dir.path() + "/cache/KivaMP3Player/covers/"
                              + QCryptographicHash::hash(cover, QCryptographicHash::Sha256).toHex() + ".jpg";
    EXPECT_EQ(m.value("mpris:artUrl").toString(), "file://" + QUrl::toPercentEncoding(coverFile, "/"));
    QFile written(coverFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), cover);
    const qint64 inode = inodeOf(coverFile);

    command("Next");
    // The file has no tags, so the length is the key that shows it has been read.
    m = metadataWith("mpris:length");
    EXPECT_EQ(m.value("xesam:title").toString(), "Ohne Tags");
    // The keys are missing altogether, and nothing of the song before is carried over.
    for (const char *key : {"xesam:artist", "xesam:album", "xesam:trackNumber", "mpris:artUrl"})
        EXPECT_FALSE(m.contains(key)) << key;

    command("Next");
    m = metadataWith("mpris:length");
    const QString title = m.value("xesam:title").toString();
    // The tag holds 9000 characters. The title told is cut to 1024 at most, and its line breaks
    // have become spaces.
    EXPECT_LE(title.size(), 1024);
    EXPECT_TRUE(title.startsWith("Zeile neu")) << title.left(40).toStdString();
    EXPECT_FALSE(title.contains('\n'));
    // The frame claims image/jpeg, but its data is HTML, so the claim alone does not make a cover.
    EXPECT_FALSE(m.contains("mpris:artUrl"));

    // Every start is told, also of the song that just played; a cover
    // already in the cache is not written again.
    for (int round = 0; round < 2; ++round) {
        command("Stop");
        // Without this, changed() could find an announcement from an earlier start.
        recorder.messages.clear();
        core.playlists.SelectSong(0, 1);
        command("Play");
        const QVariantMap announced = qdbus_cast<QVariantMap>(changed("Metadata"));
        EXPECT_EQ(announced.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/kivamp3player/track/1/0");
        // Waits until the cover has been dealt with again; only then does comparing the inode
        // afterwards mean something.
        metadataWith("mpris:artUrl");
    }
    EXPECT_EQ(inodeOf(coverFile), inode);
}

// Without the real bus: the name another jukebox holds, and no bus at all.
TEST(MediaControlsPublish, TakesANameOfItsOwnBesideAnotherJukeboxAndStaysQuietWithoutABus)
{
    test::CoreRig rig;
    rig.sessionBus.takenNames = {kMprisService};
    EXPECT_TRUE(rig.core.mediaControls.publish(rig.sessionBus));
    // The usual name is taken, so the process id is appended, which keeps players running side by
    // side apart.
    EXPECT_EQ(rig.sessionBus.services,
              QStringList{kMprisService + ".instance" + QString::number(QCoreApplication::applicationPid())});

    test::CoreRig none;
    none.sessionBus.present = false;
    EXPECT_FALSE(none.core.mediaControls.publish(none.sessionBus));
    // A volume change is normally announced; after a failed publish() nothing may be sent.
    none.core.player.setVolume(10);
    EXPECT_TRUE(none.sessionBus.sent.empty());
}

} // namespace

#include "MprisTest.moc"
