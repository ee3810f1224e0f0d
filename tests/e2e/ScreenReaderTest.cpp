// The program driven the way a blind user drives it: only through the
// accessibility bus (AT-SPI), as a screen reader reaches it, in a real X
// session with a session bus and an accessibility bus of the test's own.
// What it reads is what Qt's bridge publishes, not what the widgets hold.
#include "PrivateBus.h"
#include "ScreenReader.h"
#include "XSession.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace kiva::e2e;
using Logind = kiva::test::PrivateSystemBus::Logind;

namespace {

// The session bus with its bus launcher, which starts the accessibility bus
// on demand; everything it starts lives in the session's own home.
class ScreenReaderSession {
public:
    explicit ScreenReaderSession(const XSession &x)
        : x_(x), bus_({}, launcherEnvironment(x)), reader_(bus_.address())
    {
    }

    QString error() const { return bus_.error().isEmpty() ? reader_.error() : bus_.error(); }
    ScreenReader &reader() { return reader_; }

    // Starts the jukebox on the session bus; its application once it is on
    // the accessibility bus and its main window shows there.
    std::optional<Accessible> startJukebox(const JukeboxHome &home)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        app_ = std::make_unique<Jukebox>(x_, home, QStringList(), env);
        if (!app_->started())
            return std::nullopt;
        std::optional<Accessible> app;
        const bool found = waitUntil(
            [&] {
                app = reader_.application(QStringLiteral("KivaMP3Player"));
                return app && reader_.find(*app, QStringLiteral("frame"), QStringLiteral("Kiva MP3 Player!"));
            },
            kStartMs);
        return found ? app : std::nullopt;
    }

private:
    static QProcessEnvironment launcherEnvironment(const XSession &x)
    {
        QProcessEnvironment env = x.clientEnvironment();
        // The daemon tells the services it starts its own address.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // No settings database in any home: the launcher keeps its state.
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        return env;
    }

    const XSession &x_;
    kiva::test::PrivateBus bus_;
    ScreenReader reader_;
    std::unique_ptr<Jukebox> app_; // ended before the buses
};

// A control the screen reader finds in the application, waited for.
Accessible control(ScreenReader &r, const Accessible &app, const QString &role, const QString &name)
{
    std::optional<Accessible> found;
    waitUntil([&] { return (found = r.find(app, role, name)).has_value(); }, kUiMs);
    return found.value_or(Accessible{});
}

TEST(ScreenReader, SetsPrioritiesPlaysBothListsAndReadsTheTitleAndTheUpdateLog)
{
    XSession x(true);
    ASSERT_EQ(x.error().toStdString(), "");
    // Songs long enough that none ends while the test reads the title.
    JukeboxHome home(x, 3, 120.0);
    const QString second = home.root + QStringLiteral("/lists/zwei.txt");
    {
        QFile f(second);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QFile::encodeName(home.songs.at(2)) + ":4\r\n");
    }
    home.writeSettings({{QStringLiteral("Settings/PlaylistFile2"), second}});
    ScreenReaderSession session(x);
    ASSERT_EQ(session.error().toStdString(), "");
    ScreenReader &r = session.reader();
    const std::optional<Accessible> jukebox = session.startJukebox(home);
    ASSERT_TRUE(jukebox.has_value()) << "the program never showed on the accessibility bus";

    const Accessible status = control(r, *jukebox, QStringLiteral("text"), QStringLiteral("Status"));
    const auto statusIs = [&](const QString &text) { return waitUntil([&] { return r.text(status) == text; }, kUiMs); };
    ASSERT_TRUE(waitUntil([&] { return r.text(status).startsWith(QStringLiteral("Playliste 2 aus Datei geladen")); },
                          kUiMs))
        << r.text(status).toStdString();

    // Priorities by option button: the first song is current and selected
    // at start; more are selected as a screen reader selects list items.
    const auto prio = [&](const char *caption) {
        return control(r, *jukebox, QStringLiteral("radio button"), QString::fromUtf8(caption));
    };
    const Accessible prio5 = prio("Liedpriorität 5 = normal");
    const Accessible prio2 = prio("Liedpriorität 2 = selten");
    EXPECT_TRUE(waitUntil([&] { return r.checked(prio5); }, kUiMs)) << "the first song's priority does not show";
    ASSERT_TRUE(r.act(prio2, QStringLiteral("Toggle")));
    EXPECT_TRUE(statusIs(QStringLiteral("Priorität 2 bei allen markierten Einträgen (1) gesetzt!")))
        << r.text(status).toStdString();
    EXPECT_TRUE(r.checked(prio2));
    ASSERT_TRUE(r.act(control(r, *jukebox, QStringLiteral("list item"), QStringLiteral("2. Song 02")),
                      QStringLiteral("Toggle")));
    // The option chosen already, chosen again, gives its priority to the
    // whole selection, as a click on it does.
    ASSERT_TRUE(r.act(prio2, QStringLiteral("Toggle")));
    EXPECT_TRUE(statusIs(QStringLiteral("Priorität 2 bei allen markierten Einträgen (2) gesetzt!")))
        << r.text(status).toStdString();
    EXPECT_TRUE(r.checked(prio2)) << "the chosen option let go";
    ASSERT_TRUE(r.act(control(r, *jukebox, QStringLiteral("push button"), QStringLiteral("Playliste speichern")),
                      QStringLiteral("Press")));
    EXPECT_TRUE(waitUntil(
        [&] {
            QFile f(home.playlistFile);
            return f.open(QIODevice::ReadOnly)
                   && f.readAll() == QFile::encodeName(home.songs.at(0)) + ":2\r\n" + QFile::encodeName(home.songs.at(1))
                                         + ":2\r\n" + QFile::encodeName(home.songs.at(2)) + ":5\r\n";
        },
        kUiMs))
        << "the saved playlist lacks the new priorities";

    // The title names the song that plays, whichever list is active.
    PlayerProbe player(home.socketPath());
    const Accessible title = control(r, *jukebox, QStringLiteral("label"), QStringLiteral("Titel"));
    const auto plays = [&](const QString &song, const QString &name) {
        return waitUntil([&] { return playingSong(player) == song && r.description(title) == name; }, kStartMs);
    };
    // Monitor ticks seen by the play time moving on by two seconds.
    const Accessible playTime = control(r, *jukebox, QStringLiteral("label"), QStringLiteral("Spielzeit"));
    const auto seconds = [&] {
        const QString shown = r.description(playTime).section(QLatin1Char('/'), 0, 0);
        return shown.section(QLatin1Char(':'), 0, 0).toInt() * 60 + shown.section(QLatin1Char(':'), 1, 1).toInt();
    };
    const auto ticksPassed = [&] {
        const int from = seconds();
        return waitUntil([&] { return seconds() >= from + 2; }, kUiMs);
    };
    const Accessible play = control(r, *jukebox, QStringLiteral("push button"), QStringLiteral("Play"));
    ASSERT_TRUE(r.act(play, QStringLiteral("Press")));
    EXPECT_TRUE(plays(home.songs.at(0), QStringLiteral("Song 01")))
        << "plays \"" << playingSong(player).toStdString() << "\", the title reads \""
        << r.description(title).toStdString() << "\"";
    ASSERT_TRUE(r.act(control(r, *jukebox, QStringLiteral("push button"), QStringLiteral("Playliste 2 anzeigen")),
                      QStringLiteral("Press")));
    const Accessible pl1 = control(r, *jukebox, QStringLiteral("radio button"), QStringLiteral("Aktive Playliste PL1"));
    const Accessible pl2 = control(r, *jukebox, QStringLiteral("radio button"), QStringLiteral("Aktive Playliste PL2"));
    EXPECT_TRUE(waitUntil([&] { return r.checked(pl2); }, kUiMs)) << "list 2 did not become the active list";
    // Ticks of the monitor with list 2 active: still the song of list 1.
    EXPECT_TRUE(ticksPassed()) << "the play time stands at " << r.description(playTime).toStdString();
    EXPECT_TRUE(plays(home.songs.at(0), QStringLiteral("Song 01")))
        << "plays \"" << playingSong(player).toStdString() << "\", the title reads \""
        << r.description(title).toStdString() << "\"";
    ASSERT_TRUE(r.act(play, QStringLiteral("Press")));
    EXPECT_TRUE(plays(home.songs.at(2), QStringLiteral("Song 03")))
        << "plays \"" << playingSong(player).toStdString() << "\", the title reads \""
        << r.description(title).toStdString() << "\"";
    ASSERT_TRUE(r.act(pl1, QStringLiteral("Toggle")));
    EXPECT_TRUE(waitUntil([&] { return r.checked(pl1) && !r.checked(pl2); }, kUiMs));
    EXPECT_TRUE(ticksPassed()) << "the play time stands at " << r.description(playTime).toStdString();
    EXPECT_TRUE(plays(home.songs.at(2), QStringLiteral("Song 03")))
        << "plays \"" << playingSong(player).toStdString() << "\", the title reads \""
        << r.description(title).toStdString() << "\"";

    // The update window's log, read out: without a key nothing is asked,
    // and the log says why.
    ASSERT_TRUE(r.act(control(r, *jukebox, QStringLiteral("menu item"), QStringLiteral("Update")),
                      QStringLiteral("Press")));
    const Accessible start = control(r, *jukebox, QStringLiteral("push button"), QStringLiteral("Start"));
    ASSERT_TRUE(r.act(start, QStringLiteral("Press")));
    const Accessible log = control(r, *jukebox, QStringLiteral("label"), QStringLiteral("Protokoll"));
    EXPECT_TRUE(waitUntil(
        [&] {
            const QStringList lines = r.description(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.size() >= 2 && lines.first() == QStringLiteral("Überprüfe Player Version (aktuelle Version 0.152) ...")
                   && lines.at(1).startsWith(QStringLiteral("Kein öffentlicher Schlüssel"));
        },
        kUiMs))
        << "the log reads \"" << r.description(log).toStdString() << "\"";
}

// The sleep mode armed by a screen reader alone: its time typed into the
// time box, its check box toggled; the countdown is read out, and a minute
// later logind, a stand-in on the session's system bus, is asked once to
// switch the machine off.
TEST(ScreenReader, ArmsTheSleepModeWhichSwitchesOffAfterItsMinute)
{
    XSession x(true);
    ASSERT_EQ(x.error().toStdString(), "");
    kiva::test::PrivateSystemBus &system = x.systemBus();
    ASSERT_TRUE(system.startLogind(Logind::Answers));
    JukeboxHome home(x, 2, 30.0);
    ScreenReaderSession session(x);
    ASSERT_EQ(session.error().toStdString(), "");
    ScreenReader &r = session.reader();
    const std::optional<Accessible> jukebox = session.startJukebox(home);
    ASSERT_TRUE(jukebox.has_value()) << "the program never showed on the accessibility bus";

    const Accessible time = control(r, *jukebox, QStringLiteral("text"), QStringLiteral("Sleepmode-Zeit"));
    ASSERT_TRUE(r.setText(time, QStringLiteral("1 min")));
    ASSERT_TRUE(waitUntil([&] { return r.text(time) == QStringLiteral("1 min"); }, kUiMs));
    const Accessible box = control(r, *jukebox, QStringLiteral("check box"), QStringLiteral("Sleepmode"));
    const Accessible shown = control(r, *jukebox, QStringLiteral("label"), QStringLiteral("Sleepmode-Anzeige"));
    ASSERT_FALSE(r.checked(box));
    ASSERT_TRUE(r.act(box, QStringLiteral("Toggle")));
    EXPECT_TRUE(waitUntil([&] { return r.checked(box); }, kUiMs));
    ASSERT_TRUE(waitUntil([&] { return r.description(shown) == QStringLiteral("Herunterfahren in 1 min"); }, kUiMs))
        << "the countdown reads \"" << r.description(shown).toStdString() << "\"";
    QElapsedTimer armed;
    armed.start();

    ASSERT_TRUE(waitUntil([&] { return !system.logindCalls().isEmpty(); }, 90000)) << "logind was never asked";
    EXPECT_GE(armed.elapsed(), 55000) << "switched off before the minute was over";
    // The countdown has ended with its request, and the display says so; a
    // second one would need a further minute of a countdown that has
    // stopped (counted on a clock of the test's own in the sleep mode's
    // unit test).
    EXPECT_TRUE(waitUntil([&] { return r.description(shown) == QStringLiteral("Herunterfahren..."); }, kUiMs))
        << "the display reads \"" << r.description(shown).toStdString() << "\"";
    EXPECT_EQ(system.logindCalls(), QStringList{QStringLiteral("org.freedesktop.login1.Manager.PowerOff(false)")})
        << joined(system.logindCalls());
    EXPECT_EQ(system.systemctlCalls(), QStringList()) << joined(system.systemctlCalls());
}

} // namespace
