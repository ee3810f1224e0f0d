// The second playlist window in a real X session: a song dragged from the
// main list onto the scrolled second list lands on the row under the
// pointer; list 2 played to its end with the shutdown box checked asks
// logind, a stand-in on the session's private system bus, to switch the
// machine off, and nothing else; a song of list 1 that ends while an empty
// or unplayed list 2 is shown with the box checked switches nothing off.
#include "XSession.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <utility>

using namespace kiva::e2e;
using Logind = kiva::test::PrivateSystemBus::Logind;

namespace {

// A playlist file of list 2, remembered as "PlaylistFile2".
QString writeListTwo(const JukeboxHome &home, const QStringList &lines)
{
    const QString file = home.root + QStringLiteral("/lists/zwei.txt");
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(QFile::encodeName(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    home.writeSettings({{QStringLiteral("Settings/PlaylistFile2"), file}});
    return file;
}

// Short silent songs of the given names in folder, remembered as list 2.
QStringList writeSongsOfListTwo(const JukeboxHome &home, const QString &folder, const QStringList &names)
{
    QDir().mkpath(folder);
    QStringList two;
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".mp3");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(silentMp3(1.5));
        two << path + QStringLiteral(":5");
    }
    writeListTwo(home, two);
    return two;
}

QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Whether the second window's client area lies at the main window's right
// edge, level with the main window's (the two have the same frame).
bool docked(const XSession &x, WindowId main, WindowId second)
{
    const std::optional<Rect> g1 = x.geometry(main);
    const std::optional<Rect> g2 = x.geometry(second);
    return g1 && g2 && g2->x > g1->x + g1->width && g2->x <= g1->x + g1->width + 20 && g2->y == g1->y;
}

std::string where(const XSession &x, WindowId w)
{
    const std::optional<Rect> g = x.geometry(w);
    return g ? QStringLiteral("%1,%2 %3x%4").arg(g->x).arg(g->y).arg(g->width).arg(g->height).toStdString()
             : std::string("nowhere");
}

struct Windows {
    WindowId main;
    WindowId second;
};

// The main window once it shows, and the second one that
// "Playliste 2 anzeigen" shows beside it.
std::optional<Windows> showSecondWindow(const XSession &x, const Jukebox &app)
{
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    const QString button = QStringLiteral("Playliste 2 anzeigen");
    if (!main || !waitUntil([&] { return x.textAt(*main, button).has_value(); }, kUiMs) || !x.clickText(*main, button))
        return std::nullopt;
    const std::optional<WindowId> second = x.waitForWindowOf(app.pid(), QStringLiteral("^Playliste 2$"), kUiMs);
    return second ? std::optional<Windows>(Windows{*main, *second}) : std::nullopt;
}

QString entry(int number, const QString &name)
{
    return QStringLiteral("%1. %2").arg(number).arg(name);
}

TEST(SecondPlaylist, ASongDraggedOntoTheScrolledSecondListLandsUnderThePointer)
{
    XSession x(true);
    ASSERT_EQ(x.error().toStdString(), "");
    // Two songs: the captions are found on screen by their look, and "1" is
    // a part of other digits.
    JukeboxHome home(x, 2, 30.0);
    // Names that no other name resembles on screen.
    const QStringList names{"Aachen", "Bonn",     "Celle",   "Dachau",  "Emden",  "Fulda",   "Gera",   "Hagen",
                            "Jena",   "Kiel",     "Lahr",    "Mainz",   "Neuss",  "Olpe",    "Passau", "Quedlinburg",
                            "Rostock", "Soest",   "Trier",   "Ulm",     "Verden", "Wesel",   "Xanten", "Zwickau",
                            "Bremen", "Coburg",   "Detmold", "Erfurt",  "Freiburg", "Goslar", "Husum", "Itzehoe",
                            "Kassel", "Landshut", "Minden",  "Nauen",   "Oschatz", "Pirna",  "Riesa",  "Speyer"};
    QStringList two;
    for (const QString &name : names)
        two << home.root + QStringLiteral("/music2/") + name + QStringLiteral(".mp3:4");
    const QString file2 = writeListTwo(home, two);
    // Entry number row showing song i (from 1) of list 2.
    const auto zweiAt = [&](int row, int i) { return entry(row, names.at(i - 1)); };
    const auto zwei = [&](int i) { return zweiAt(i, i); };

    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<Windows> shown = showSecondWindow(x, app);
    ASSERT_TRUE(shown.has_value()) << "no main window, or \"Playliste 2 anzeigen\" showed no window \"Playliste 2\"";
    const WindowId main = shown->main;
    const WindowId second = shown->second;

    // Docked at the right edge of the main window from the start, and it
    // stays there.
    EXPECT_TRUE(docked(x, main, second)) << "the second window did not show beside the main window";
    // Over two ticks of the playback monitor, which dock it again.
    EXPECT_TRUE(holdsFor([&] { return docked(x, main, second); }, 1600)) << "the second window moved after it showed";
    // It follows the main window; minimised to the tray, the main window
    // takes it along, and brings it back from there.
    ASSERT_TRUE(x.xdotool({QStringLiteral("windowmove"), QString::number(main), QStringLiteral("60"),
                           QStringLiteral("90")})
                    .ok());
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<Rect> moved = x.geometry(main);
            return moved && moved->x < 100 && docked(x, main, second);
        },
        kUiMs))
        << "the second window did not follow the main window";
    ASSERT_TRUE(x.xdotool({QStringLiteral("windowminimize"), QString::number(main)}).ok());
    EXPECT_TRUE(waitUntil([&] { return !x.viewable(second); }, kUiMs)) << "the second window stayed in sight";
    ASSERT_TRUE(x.clickTrayIcon(app.pid(), 1));
    EXPECT_TRUE(waitUntil([&] { return x.viewable(main) && x.viewable(second) && docked(x, main, second); }, kUiMs))
        << "the second window did not come back with the main window: main " << (x.viewable(main) ? "" : "not ")
        << "viewable, second " << (x.viewable(second) ? "" : "not ") << "viewable, "
        << (docked(x, main, second) ? "" : "not ") << "docked: " << where(x, main) << " and " << where(x, second);

    const std::optional<Rect> g2 = x.geometry(second);
    ASSERT_TRUE(g2.has_value());

    // Scrolled with the wheel until the first entries are out of sight.
    ASSERT_TRUE(waitUntil([&] { return x.textAt(second, zwei(1)).has_value(); }, kUiMs));
    ASSERT_TRUE(x.xdotool({QStringLiteral("mousemove"), QString::number(g2->centerX()),
                           QString::number(g2->y + g2->height / 3), QStringLiteral("sleep"), QStringLiteral("0.3"),
                           QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("6"),
                           QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("5")})
                    .ok());
    ASSERT_TRUE(waitUntil([&] { return !x.textAt(second, zwei(1)).has_value(); }, kUiMs))
        << "the second list did not scroll";
    int target = 0;
    std::optional<std::pair<int, int>> to;
    for (int i = 10; i <= 40 && !to; ++i)
        if ((to = x.textAt(second, zwei(i))))
            target = i;
    ASSERT_TRUE(to.has_value()) << "no entry of the scrolled second list found on screen";

    // Drag "2. Song 02" from the main list onto that entry.
    const std::optional<std::pair<int, int>> from = x.textAt(main, entry(2, QStringLiteral("Song 02")));
    ASSERT_TRUE(from.has_value());
    const auto n = [](int v) { return QString::number(v); };
    const QString pause = QStringLiteral("0.3");
    ASSERT_TRUE(x.xdotool({QStringLiteral("mousemove"), n(from->first), n(from->second), QStringLiteral("sleep"), pause,
                           QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), pause,
                           QStringLiteral("mousemove"), n(from->first + 10), n(from->second + 6), QStringLiteral("sleep"),
                           pause, QStringLiteral("mousemove"), n(from->first + 40), n(from->second),
                           QStringLiteral("sleep"), pause, QStringLiteral("mousemove"), n(to->first), n(to->second),
                           QStringLiteral("sleep"), pause, QStringLiteral("mousemove"), n(to->first + 2), n(to->second),
                           QStringLiteral("sleep"), pause, QStringLiteral("mouseup"), QStringLiteral("1")})
                    .ok());

    // The song took the place of the entry under the pointer.
    ASSERT_TRUE(waitUntil([&] { return x.textAt(second, zweiAt(target + 1, target)).has_value(); }, kUiMs))
        << "the entry under the pointer did not move down";
    ASSERT_TRUE(x.clickText(second, QStringLiteral("Speichern")));
    QStringList saved;
    ASSERT_TRUE(waitUntil([&] { return (saved = readLines(file2)).size() == 41; }, kUiMs)) << joined(saved);
    QStringList expected = two;
    expected.insert(target - 1, home.songs.at(1) + QStringLiteral(":5"));
    EXPECT_EQ(saved, expected) << "dropped on entry " << target;
}

TEST(SecondPlaylist, ListTwoPlayedToItsEndWithTheBoxCheckedAsksLogindToSwitchOff)
{
    XSession x(true);
    ASSERT_EQ(x.error().toStdString(), "");
    kiva::test::PrivateSystemBus &bus = x.systemBus();
    ASSERT_TRUE(bus.startLogind(Logind::Answers));
    // The first answer waits until the test lets it go.
    bus.holdLogind();
    JukeboxHome home(x, 2, 30.0);
    writeSongsOfListTwo(home, home.root + QStringLiteral("/music2"), {QStringLiteral("Abend"), QStringLiteral("Nacht")});

    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<Windows> shown = showSecondWindow(x, app);
    ASSERT_TRUE(shown.has_value()) << "no main window, or \"Playliste 2 anzeigen\" showed no window \"Playliste 2\"";
    const WindowId second = shown->second;
    ASSERT_TRUE(waitUntil([&] { return x.textAt(second, QStringLiteral("1. Abend")).has_value(); }, kUiMs));

    // The box, through its caption; then a double click plays list 2 from its start.
    ASSERT_TRUE(x.clickText(second, QStringLiteral("PC herunterfahren bei Playlist Ende")));
    ASSERT_TRUE(x.doubleClickText(second, QStringLiteral("1. Abend")));

    PlayerProbe player(home.socketPath());
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<QJsonValue> path = player.get(QStringLiteral("path"));
            return path && path->toString().endsWith(QLatin1String("Nacht.mp3"));
        },
        kUiMs))
        << "the second song of list 2 never played";
    ASSERT_TRUE(waitUntil([&] { return !bus.logindCalls().isEmpty(); }, kUiMs)) << "logind was never asked";

    // The end of the list asks once, whether logind answers at once, late
    // or not at all. Ticks of the playback monitor show on screen: each one
    // docks the second window at the main window again after that has been
    // moved; a second request would come at one of them.
    const WindowId main = shown->main;
    const QString powerOff = QStringLiteral("org.freedesktop.login1.Manager.PowerOff(false)");
    const auto ticksPass = [&](std::initializer_list<std::pair<int, int>> places) {
        for (const auto &[left, top] : places) {
            ASSERT_TRUE(x.xdotool({QStringLiteral("windowmove"), QString::number(main), QString::number(left),
                                   QString::number(top)})
                            .ok());
            EXPECT_TRUE(waitUntil(
                [&] {
                    const std::optional<Rect> moved = x.geometry(main);
                    return moved && moved->x >= left && moved->x < left + 50 && docked(x, main, second);
                },
                kUiMs))
                << "no tick docked the second window at the main window moved to " << left << "," << top;
        }
    };
    ticksPass({{60, 90}, {140, 170}});
    EXPECT_EQ(joined(bus.logindCalls()), joined(QStringList{powerOff})) << "while logind has not answered";
    // Answered, without the machine going down: play mode has ended, and
    // nothing asks again.
    bus.releaseLogind();
    ticksPass({{60, 90}, {140, 170}});
    EXPECT_EQ(joined(bus.logindCalls()), joined(QStringList{powerOff})) << "after logind's answer";
    EXPECT_TRUE(x.textAt(main, QStringLiteral("PC wird heruntergefahren")).has_value())
        << "the status line does not say that the computer goes off";
    EXPECT_EQ(bus.systemctlCalls(), QStringList()) << joined(bus.systemctlCalls());
    EXPECT_TRUE(app.running());
}

TEST(SecondPlaylist, AListOneSongEndingBesideAnEmptyOrUnplayedListTwoNeverSwitchesOff)
{
    struct Case {
        const char *name;
        QStringList two; // the names of list 2's songs
    };
    const Case cases[] = {
        {"list 2 empty", {}},
        {"list 2 never played", {QStringLiteral("Abend")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XSession x(true);
        ASSERT_EQ(x.error().toStdString(), "");
        kiva::test::PrivateSystemBus &bus = x.systemBus();
        ASSERT_TRUE(bus.startLogind(Logind::Answers));
        // "play" starts the second song of list 1 at the first tick; it
        // lasts long enough to show the second window and check its box.
        JukeboxHome home(x, 2, 12.0);
        if (!c.two.isEmpty())
            writeSongsOfListTwo(home, home.root + QStringLiteral("/music2"), c.two);
        Jukebox app(x, home, {QStringLiteral("play")});
        ASSERT_TRUE(app.started());
        PlayerProbe player(home.socketPath());
        ASSERT_TRUE(waitUntil([&] { return playingSong(player).endsWith(QLatin1String("Song 02.mp3")); }, kStartMs))
            << "list 1 does not play";
        const std::optional<Windows> shown = showSecondWindow(x, app);
        ASSERT_TRUE(shown.has_value());
        ASSERT_TRUE(x.clickText(shown->second, QStringLiteral("PC herunterfahren bei Playlist Ende")));

        // The song of list 1 ends: list 2 is active, and the program stops.
        const QString ended = QStringLiteral("Playlistende erreicht");
        ASSERT_TRUE(waitUntil([&] { return x.textAt(shown->main, ended).has_value(); }, 30000))
            << "the end of the list was never reported";
        EXPECT_EQ(bus.logindCalls(), QStringList()) << joined(bus.logindCalls());
        EXPECT_EQ(bus.systemctlCalls(), QStringList()) << joined(bus.systemctlCalls());
        EXPECT_TRUE(app.running());
    }
}

} // namespace
