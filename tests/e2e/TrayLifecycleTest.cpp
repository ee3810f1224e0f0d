// The built program in a real X session: hidden start with the tray icon and
// auto-play, restoring from the tray, minimising to the tray, and leaving
// through the tray menu with the save prompt.
#include "XSession.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSettings>

#include <gtest/gtest.h>

using namespace kiva::e2e;

namespace {

const QString kPromptTitle = QStringLiteral("^Kiva MP3Player$");
const QString kDisplayFont = QStringLiteral("DejaVu Sans Mono");

// Chooses a tray menu item by its mnemonic; true once the player plays a
// song other than `before`.
QString nextFromTrayMenu(const XSession &x, qint64 pid, PlayerProbe &player, const QString &before)
{
    if (!x.openTrayMenu(pid, kUiMs) || !x.key(QStringLiteral("n")))
        return {};
    QString now;
    waitUntil([&] { return !(now = playingSong(player)).isEmpty() && now != before; }, kUiMs);
    return now == before ? QString() : now;
}

std::optional<WindowId> waitForPrompt(const XSession &x, qint64 pid)
{
    return x.waitForWindowOf(pid, kPromptTitle, kUiMs);
}

// Gives the window the keyboard and presses a key there.
bool answer(const XSession &x, WindowId w, const QString &key)
{
    x.activate(w);
    if (!waitUntil([&] { return x.activeWindow() == w; }, kUiMs))
        return false;
    return x.key(key);
}

bool contains(const std::vector<WindowId> &list, WindowId w)
{
    return std::find(list.begin(), list.end(), w) != list.end();
}

} // namespace

// Start with the words start and play: only the tray icon shows, the player
// plays by itself, and a left click on the icon brings the window to the front.
// The window, playing, is then captured for a person to look at.
TEST(TrayLifecycle, HiddenStartPlaysAndTrayClickBringsWindowToFront)
{
    XSession x(true);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 3, 30.0);
    Jukebox app(x, home, {QStringLiteral("/start"), QStringLiteral("/play")});
    ASSERT_TRUE(app.started());

    std::optional<WindowId> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = x.trayIconOf(app.pid())).has_value(); }, kStartMs))
        << "no window of the program is embedded in the tray host";

    PlayerProbe player(home.socketPath());
    QString playing;
    ASSERT_TRUE(waitUntil([&] { return home.songs.contains(playing = playingSong(player)); }, kStartMs))
        << "the player did not start a song of the playlist by itself; it plays \"" << str(playing) << "\"";
    const std::optional<QJsonValue> paused = player.get(QStringLiteral("pause"));
    ASSERT_TRUE(paused.has_value());
    EXPECT_FALSE(paused->toBool());

    // Loading is over (icon present, song started): the window stays hidden.
    EXPECT_TRUE(app.running());
    EXPECT_FALSE(app.viewableMainWindow().has_value()) << "the main window is mapped after a start with start";

    const std::optional<Rect> g = x.geometry(*icon);
    ASSERT_TRUE(g.has_value());
    ASSERT_TRUE(x.click(g->centerX(), g->centerY(), 1));
    const std::optional<WindowId> main = app.waitForMainWindow(kUiMs);
    ASSERT_TRUE(main.has_value()) << "a left click on the tray icon did not show the main window";
    EXPECT_TRUE(waitUntil([&] { return x.activeWindow() == *main; }, kUiMs))
        << "the restored window is not the active window";
    EXPECT_TRUE(contains(x.clientList(), *main));
    EXPECT_FALSE(x.property(*main, QStringLiteral("_NET_WM_STATE")).contains(QLatin1String("HIDDEN")))
        << "the restored window is still minimised";
    EXPECT_TRUE(x.trayIconOf(app.pid()).has_value()) << "the tray icon went away when the window showed";

    // The ticks of the playback monitor put the song into the display, in
    // its own font.
    const QString title = QFileInfo(playingSong(player)).completeBaseName();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return x.findText(*main, title, kDisplayFont).has_value(); }, kUiMs))
        << "the display does not show \"" << str(title) << "\"";
    const QString shot = QStringLiteral(E2E_OUTPUT_DIR "/e2e-main.png");
    QFile::remove(shot);
    const CommandResult grab = x.helper({QStringLiteral("grab"), QString::number(*main), shot});
    ASSERT_TRUE(grab.ok()) << grab.err.constData();
    QImageReader reader(shot);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    const std::optional<Rect> wg = x.geometry(*main);
    ASSERT_TRUE(wg.has_value());
    EXPECT_EQ(image.width(), wg->width);
    EXPECT_EQ(image.height(), wg->height);
    // The names differ in one digit: another song's name must not be found
    // there, or the look-up above proves nothing.
    for (const QString &song : home.songs) {
        const QString other = QFileInfo(song).completeBaseName();
        if (other != title) {
            EXPECT_FALSE(x.findText(*main, other, kDisplayFont).has_value())
                << "the display also passes for \"" << str(other) << "\"";
        }
    }
}

// Minimising hides the window from the window list; Exit from the tray menu
// with a changed playlist asks to save; Cancel keeps everything running, No
// ends the program and its player, and the settings of the exit are written.
TEST(TrayLifecycle, MinimiseHidesAndTrayExitAsksThenWritesSettingsAndClosesPlayer)
{
    XSession x(true);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 4, 30.0);
    // A stored history (from an older, longer list) that the rebuilt
    // playlist must clear.
    home.writeSettings({{QStringLiteral("PreviousSongs/Prev01"), QStringLiteral("7")},
                        {QStringLiteral("PreviousSongs/Prev02"), QStringLiteral("5")}});
    Jukebox app(x, home, {QStringLiteral("/play")});
    ASSERT_TRUE(app.started());

    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value()) << "the main window did not show";
    ASSERT_TRUE(waitUntil([&] { return x.trayIconOf(app.pid()).has_value(); }, kStartMs))
        << "no window of the program is embedded in the tray host";
    PlayerProbe player(home.socketPath());
    QString playing;
    ASSERT_TRUE(waitUntil([&] { return home.songs.contains(playing = playingSong(player)); }, kStartMs))
        << "auto-play did not start; the player plays \"" << str(playing) << "\"";

    // Put the window somewhere the window manager would not, to see the
    // position written on exit.
    ASSERT_TRUE(x.xdotool({QStringLiteral("windowmove"), QString::number(*main), QStringLiteral("211"),
                           QStringLiteral("143")})
                    .ok());
    std::optional<Rect> placed;
    const auto whereMoved = [&] {
        placed = x.geometry(*main);
        return placed && placed->x >= 211 && placed->x < 260 && placed->y >= 143 && placed->y < 200;
    };
    ASSERT_TRUE(waitUntil(whereMoved, kUiMs));

    // Change the playlist: "Playliste erstellen" rebuilds it from the music folder.
    const std::optional<Rect> button = x.findText(*main, QStringLiteral("Playliste erstellen"));
    ASSERT_TRUE(button.has_value()) << "the button \"Playliste erstellen\" was not found on screen";
    ASSERT_TRUE(x.click(placed->x + button->centerX(), placed->y + button->centerY(), 1));

    // Two songs from the tray menu after the rebuild: they make the history.
    const QString first = nextFromTrayMenu(x, app.pid(), player, playing);
    ASSERT_FALSE(first.isEmpty()) << "Next in the tray menu did not start another song";
    const QString second = nextFromTrayMenu(x, app.pid(), player, first);
    ASSERT_FALSE(second.isEmpty()) << "Next in the tray menu did not start another song";

    const auto minimiseToTray = [&] {
        ASSERT_TRUE(x.xdotool({QStringLiteral("windowminimize"), QString::number(*main)}).ok());
        EXPECT_TRUE(waitUntil([&] { return !x.viewable(*main) && !contains(x.clientList(), *main); }, kUiMs))
            << "the minimised window is still viewable or in the window list";
        EXPECT_TRUE(app.running());
        ASSERT_TRUE(x.trayIconOf(app.pid()).has_value()) << "the tray icon went away with the window";
    };
    minimiseToTray();
    if (HasFatalFailure())
        return;
    // Back from the tray, the window is normal again, not minimised.
    ASSERT_TRUE(x.clickTrayIcon(app.pid(), 1));
    EXPECT_TRUE(waitUntil([&] { return x.viewable(*main) && x.activeWindow() == *main; }, kUiMs))
        << "a click on the tray icon did not bring the minimised window back to the front";
    // The window manager may clear the minimised state a moment after it
    // gave the window the keyboard.
    EXPECT_TRUE(waitUntil(
        [&] { return !x.property(*main, QStringLiteral("_NET_WM_STATE")).contains(QLatin1String("HIDDEN")); },
        kUiMs))
        << "the window came back from the tray still marked as minimised";
    // Back where it was moved to (it may map first where the window manager
    // likes and be moved back a moment later); the place the window leaves
    // from is the one written on exit.
    ASSERT_TRUE(waitUntil(whereMoved, kUiMs)) << "the window came back from the tray elsewhere: at "
                                          << (placed ? placed->x : -1) << ", " << (placed ? placed->y : -1);
    minimiseToTray();
    if (HasFatalFailure())
        return;

    const std::optional<QJsonValue> playerPid = player.get(QStringLiteral("pid"));
    ASSERT_TRUE(playerPid.has_value() && playerPid->isDouble());
    const qint64 mpvPid = playerPid->toInteger();
    ASSERT_FALSE(processGone(mpvPid));

    // Only what the program writes on exit may be found afterwards.
    home.removeSettings({QStringLiteral("Settings/PlaylistFile"), QStringLiteral("Settings/UserMP3Directory"),
                         QStringLiteral("Settings/ShuffleStatus"),
                         QStringLiteral("Settings/CurrentPlaylistPosition"), QStringLiteral("Settings/Volume"),
                         QStringLiteral("Settings/DialogLastpath"), QStringLiteral("PreviousSongs"),
                         QStringLiteral("Screen")});

    // Exit, then Cancel at the prompt: nothing ends.
    ASSERT_TRUE(x.openTrayMenu(app.pid(), kUiMs)) << "a right click on the tray icon opened no menu";
    ASSERT_TRUE(x.key(QStringLiteral("e")));
    std::optional<WindowId> prompt = waitForPrompt(x, app.pid());
    ASSERT_TRUE(prompt.has_value()) << "Exit with a changed playlist showed no prompt titled \"Kiva MP3Player\"";
    ASSERT_TRUE(answer(x, *prompt, QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([&] { return x.windowsOf(app.pid(), kPromptTitle, true).empty(); }, kUiMs));
    EXPECT_TRUE(app.running()) << "Cancel ended the program";
    EXPECT_TRUE(x.trayIconOf(app.pid()).has_value()) << "Cancel removed the tray icon";
    EXPECT_FALSE(processGone(mpvPid)) << "Cancel closed the player";
    EXPECT_EQ(str(playingSong(player)), str(second));

    // Exit again and answer No: the program and its player end.
    ASSERT_TRUE(x.openTrayMenu(app.pid(), kUiMs));
    ASSERT_TRUE(x.key(QStringLiteral("e")));
    prompt = waitForPrompt(x, app.pid());
    ASSERT_TRUE(prompt.has_value()) << "the second Exit showed no prompt";
    ASSERT_TRUE(answer(x, *prompt, QStringLiteral("n")));
    ASSERT_TRUE(app.waitForExit(kUiMs)) << "the program did not end after No";
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return processGone(mpvPid); }, 10000)) << "the player process still runs";
    EXPECT_FALSE(QFileInfo::exists(home.socketPath())) << "the player's socket is left behind";

    // Settings written on exit: the history holds the two songs started after
    // the rebuild (newest first) and nothing older.
    const qsizetype firstIndex = home.songs.indexOf(first);
    const qsizetype secondIndex = home.songs.indexOf(second);
    EXPECT_EQ(str(home.setting(QStringLiteral("PreviousSongs/Prev01"))), str(QString::number(secondIndex)));
    EXPECT_EQ(str(home.setting(QStringLiteral("PreviousSongs/Prev02"))), str(QString::number(firstIndex)));
    EXPECT_EQ(str(home.setting(QStringLiteral("PreviousSongs/Prev03"))), str(QStringLiteral("0")));
    EXPECT_EQ(str(home.setting(QStringLiteral("PreviousSongs/Prev20"))), str(QStringLiteral("0")));
    EXPECT_EQ(str(home.setting(QStringLiteral("Settings/CurrentPlaylistPosition"))), str(QString::number(secondIndex)));
    EXPECT_EQ(str(home.setting(QStringLiteral("Settings/Volume"))), str(QStringLiteral("170")));
    EXPECT_EQ(str(home.setting(QStringLiteral("Settings/UserMP3Directory"))), str(home.musicDir));
    {
        QSettings s(home.settingsFile(), QSettings::IniFormat);
        EXPECT_TRUE(s.contains(QStringLiteral("Settings/ShuffleStatus")));
        EXPECT_TRUE(s.contains(QStringLiteral("Settings/PlaylistFile")));
    }
    // Pixels, not twips: the frame's corner lies between the window manager's
    // frame edge and the client area.
    const QString frame = x.property(*main, QStringLiteral("_NET_FRAME_EXTENTS"));
    bool leftOk = false;
    bool topOk = false;
    const int left = home.setting(QStringLiteral("Screen/FormPositionLeft")).toInt(&leftOk);
    const int top = home.setting(QStringLiteral("Screen/FormPositionTop")).toInt(&topOk);
    ASSERT_TRUE(leftOk && topOk) << "no window position written on exit";
    EXPECT_GE(left, placed->x - 40) << str(frame);
    EXPECT_LE(left, placed->x) << str(frame);
    EXPECT_GE(top, placed->y - 60) << str(frame);
    EXPECT_LE(top, placed->y) << str(frame);
}

// Without a tray host the program must not hide itself away with no way back.
TEST(TrayLifecycle, WithoutTrayHostHiddenStartStillShowsWindow)
{
    XSession x(false);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 2, 10.0);
    Jukebox app(x, home, {QStringLiteral("/start"), QStringLiteral("/play")});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value()) << "no tray host, and the main window stayed hidden";
    EXPECT_TRUE(contains(x.clientList(), *main));
}
