// The built program in a real X session, as a user meets it: a panel that
// comes up after the program, the window coming back from the tray where it
// was, the priority frame following the arrow keys, and Qt's own dialogs
// speaking German.
#include "XSession.h"

#include <QFile>
#include <QImage>

#include <array>
#include <gtest/gtest.h>

using namespace kiva::e2e;

namespace {

const QString kPromptTitle = QStringLiteral("^Kiva MP3Player$");

bool minimise(const XSession &x, WindowId w)
{
    return x.xdotool({QStringLiteral("windowminimize"), QString::number(w)}).ok()
           && waitUntil([&] { return !x.viewable(w); }, kUiMs);
}

// Puts the window's client area at (left, top) and waits until it is there.
bool place(const XSession &x, WindowId w, int left, int top)
{
    if (!x.xdotool({QStringLiteral("windowmove"), QString::number(w), QString::number(left), QString::number(top)})
             .ok())
        return false;
    return waitUntil(
        [&] {
            const std::optional<Rect> g = x.geometry(w);
            return g && g->x >= left && g->x < left + 50 && g->y >= top && g->y < top + 60;
        },
        kUiMs);
}

QImage grab(const XSession &x, WindowId w, const QString &file)
{
    QFile::remove(file);
    if (!x.helper({QStringLiteral("grab"), QString::number(w), file}).ok())
        return {};
    return QImage(file).convertToFormat(QImage::Format_Grayscale8);
}

// Which option button FPrio(0) to FPrio(5) is set, read from a picture of
// the window: the six rows lie evenly from the caption "5 = normal" down to
// "0 = nie", each button left of its caption. The set button is the one
// whose picture matches none of the other five, which all look alike.
// -1: none is set; -2: the frame was not found or no single one stands out.
int shownPriority(const XSession &x, WindowId main, const QString &shotFile)
{
    // No hover look on any button.
    x.xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    const std::optional<Rect> top = x.findText(main, QStringLiteral("5 = normal"));
    const std::optional<Rect> bottom = x.findText(main, QStringLiteral("0 = nie"));
    const QImage shot = grab(x, main, shotFile);
    if (!top || !bottom || shot.isNull())
        return -2;
    constexpr int kWidth = 28;
    constexpr int kHalfHeight = 8;
    constexpr int kShift = 2;
    const double pitch = (bottom->centerY() - top->centerY()) / 5.0;
    const int left = top->x - kWidth - 2;
    std::array<int, 6> centre{}; // by row: priority 5 - row
    for (int row = 0; row < 6; ++row)
        centre[size_t(row)] = int(top->centerY() + row * pitch + 0.5);
    if (left < 0 || centre[0] - kHalfHeight - kShift < 0 || centre[5] + kHalfHeight + kShift >= shot.height())
        return -2;
    // The least difference of two rows' pictures, over small vertical shifts.
    const auto difference = [&](int a, int b) {
        long best = -1;
        for (int s = -kShift; s <= kShift; ++s) {
            long sum = 0;
            for (int dy = -kHalfHeight; dy <= kHalfHeight; ++dy)
                for (int dx = 0; dx < kWidth; ++dx)
                    sum += std::abs(qGray(shot.pixel(left + dx, centre[size_t(a)] + dy))
                                    - qGray(shot.pixel(left + dx, centre[size_t(b)] + dy + s)));
            if (best < 0 || sum < best)
                best = sum;
        }
        return best;
    };
    const long alike = 2L * kWidth * (2 * kHalfHeight + 1); // a couple of grey levels a pixel
    std::array<int, 6> twins{};
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            if (a != b && difference(a, b) <= alike)
                ++twins[size_t(a)];
    // Either all six alike (none set), or one alone and five alike.
    int odd = -1;
    for (int row = 0; row < 6; ++row) {
        if (twins[size_t(row)] >= 4)
            continue;
        if (twins[size_t(row)] != 0 || odd != -1)
            return -2;
        odd = row;
    }
    return odd == -1 ? -1 : 5 - odd;
}

// Started with start at log-in, before the panel: the icon appears once the
// panel does, and from then on minimising hides the window to it.
TEST(DesktopUse, ATrayThatComesUpLateGetsTheIcon)
{
    XSession x(false);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 2, 30.0);
    Jukebox app(x, home, {QStringLiteral("/start")});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value()) << "no tray, and the main window stayed hidden";

    ASSERT_TRUE(x.startTray()) << str(x.error());
    ASSERT_TRUE(waitUntil([&] { return x.trayIconOf(app.pid()).has_value(); }, kStartMs))
        << "the tray host came up, but the program's icon never appeared in it";

    ASSERT_TRUE(minimise(x, *main)) << "minimised, the window is still viewable";
    ASSERT_TRUE(x.clickTrayIcon(app.pid(), 1));
    EXPECT_TRUE(waitUntil([&] { return x.viewable(*main); }, kUiMs)) << "the tray icon did not bring it back";
}

// Hidden from wherever it stood, by minimising or by a click on the version
// caption: a click on the tray icon brings the window back to that place, in
// its size.
TEST(DesktopUse, TheWindowComesBackFromTheTrayWhereItWas)
{
    XSession x(true);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 2, 30.0);
    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value());
    ASSERT_TRUE(waitUntil([&] { return x.trayIconOf(app.pid()).has_value(); }, kStartMs));

    struct Case {
        const char *how;
        int left;
        int top;
    };
    for (const Case &c : {Case{"minimised", 40, 330}, Case{"version clicked", 480, 70}}) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(place(x, *main, c.left, c.top));
        // Made wider by the user, as by dragging the frame's edge.
        const std::optional<Rect> placed = x.geometry(*main);
        ASSERT_TRUE(placed.has_value());
        const int wider = placed->width + 40;
        ASSERT_TRUE(x.xdotool({QStringLiteral("windowsize"), QString::number(*main), QString::number(wider),
                               QString::number(placed->height)})
                        .ok());
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::optional<Rect> g = x.geometry(*main);
                return g && g->width == wider;
            },
            kUiMs));
        const std::optional<Rect> before = x.geometry(*main);
        ASSERT_TRUE(before.has_value());
        if (c.how == std::string("minimised")) {
            ASSERT_TRUE(minimise(x, *main));
        } else {
            const std::optional<Rect> version = x.findText(*main, QStringLiteral("Version 0.152"));
            ASSERT_TRUE(version.has_value());
            ASSERT_TRUE(x.click(before->x + version->centerX(), before->y + version->centerY(), 1));
            ASSERT_TRUE(waitUntil([&] { return !x.viewable(*main); }, kUiMs));
        }
        ASSERT_TRUE(x.clickTrayIcon(app.pid(), 1));
        ASSERT_TRUE(waitUntil([&] { return x.viewable(*main); }, kUiMs));
        // The window manager places a window that maps anew; give it the time
        // to have done so, then the window must stand where it was, as wide
        // and high as it was.
        std::optional<Rect> after;
        EXPECT_TRUE(waitUntil(
            [&] {
                after = x.geometry(*main);
                return after && after->x == before->x && after->y == before->y && after->width == before->width
                       && after->height == before->height;
            },
            3000))
            << "back at " << (after ? after->x : -1) << "," << (after ? after->y : -1) << " "
            << (after ? after->width : -1) << "x" << (after ? after->height : -1) << " instead of " << before->x
            << "," << before->y << " " << before->width << "x" << before->height;
    }
}

// The frame shows the priority of the entry the arrow keys move to, from
// the entry restored at start on.
TEST(DesktopUse, ThePriorityFrameFollowsTheArrowKeys)
{
    XSession x(true);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 4, 30.0);
    const QByteArray priorities = "5310";
    QByteArray list;
    for (int i = 0; i < 4; ++i)
        list += QFile::encodeName(home.songs[i]) + ':' + priorities[i] + "\r\n";
    QFile pl(home.playlistFile);
    ASSERT_TRUE(pl.open(QIODevice::WriteOnly));
    pl.write(list);
    pl.close();
    home.writeSettings({{QStringLiteral("Settings/CurrentPlaylistPosition"), QStringLiteral("1")}});

    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value());
    const QString shot = home.root + QStringLiteral("/frame.png");
    int shown = -3;
    EXPECT_TRUE(waitUntil([&] { return (shown = shownPriority(x, *main, shot)) == 3; }, kUiMs))
        << "the entry restored at start has priority 3; the frame shows " << shown;

    x.activate(*main);
    ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == *main; }, kUiMs));
    struct Step {
        const char *key;
        int priority;
    };
    for (const Step &s : {Step{"Down", 1}, Step{"Down", 0}, Step{"Up", 1}, Step{"Home", 5}}) {
        ASSERT_TRUE(x.key(QLatin1String(s.key)));
        EXPECT_TRUE(waitUntil([&] { return (shown = shownPriority(x, *main, shot)) == s.priority; }, 5000))
            << "after " << s.key << " the frame shows " << shown << ", not " << s.priority;
    }
}

// The save prompt and the file dialog carry German buttons and captions.
TEST(DesktopUse, QtsOwnDialogsSpeakGerman)
{
    XSession x(true);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 3, 30.0);
    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value());
    ASSERT_TRUE(waitUntil([&] { return x.trayIconOf(app.pid()).has_value(); }, kStartMs));

    // Deleting the selected entry changes the playlist; Exit then asks.
    x.activate(*main);
    ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == *main; }, kUiMs));
    ASSERT_TRUE(x.key(QStringLiteral("Delete")));
    ASSERT_TRUE(x.openTrayMenu(app.pid(), kUiMs));
    ASSERT_TRUE(x.key(QStringLiteral("e")));
    const std::optional<WindowId> prompt = x.waitForWindowOf(app.pid(), kPromptTitle, kUiMs);
    ASSERT_TRUE(prompt.has_value()) << "Exit with a changed playlist showed no prompt";
    // Mapped is not yet drawn: wait for the German buttons, then an English
    // caption would show on the same drawn box.
    QStringList missing;
    EXPECT_TRUE(waitUntil(
        [&] {
            missing.clear();
            for (const char *caption : {"Ja", "Nein", "Abbrechen"})
                if (!x.findText(*prompt, QLatin1String(caption)).has_value())
                    missing << QLatin1String(caption);
            return missing.isEmpty();
        },
        kUiMs))
        << "the prompt shows no " << joined(missing);
    EXPECT_FALSE(x.findText(*prompt, QStringLiteral("Cancel")).has_value());
    x.activate(*prompt);
    ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == *prompt; }, kUiMs));
    ASSERT_TRUE(x.key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return x.windowsOf(app.pid(), kPromptTitle, true).empty(); }, kUiMs));

    const std::optional<Rect> g = x.geometry(*main);
    const std::optional<Rect> open = x.findText(*main, QStringLiteral("Playliste öffnen"));
    ASSERT_TRUE(g && open);
    ASSERT_TRUE(x.click(g->x + open->centerX(), g->y + open->centerY(), 1));
    // The changed playlist is asked about before a file replaces it.
    const std::optional<WindowId> again = x.waitForWindowOf(app.pid(), kPromptTitle, kUiMs);
    ASSERT_TRUE(again.has_value()) << "opening over a changed playlist did not ask";
    ASSERT_TRUE(waitUntil([&] { return x.textAt(*again, QStringLiteral("Nein")).has_value(); }, kUiMs));
    ASSERT_TRUE(x.clickText(*again, QStringLiteral("Nein")));
    const std::optional<WindowId> dialog =
        x.waitForWindowOf(app.pid(), QStringLiteral("^Playliste öffnen$"), kUiMs);
    ASSERT_TRUE(dialog.has_value()) << "no file dialog";
    // Mapped is not yet drawn: the button opens the dialog as it is pressed.
    EXPECT_TRUE(waitUntil([&] { return x.findText(*dialog, QStringLiteral("Suchen in:")).has_value(); }, kUiMs));
    EXPECT_TRUE(x.findText(*dialog, QStringLiteral("Abbrechen")).has_value());
    EXPECT_FALSE(x.findText(*dialog, QStringLiteral("Look in:")).has_value());
}

} // namespace
