#include "ShellFixture.h"
#include "reports/KivaxMiniDiagram.h"
#include "search/KivaMP3Playlist2.h"
#include "search/KivaMP3QuickSearch.h"
#include "shell/KivaMP3News.h"
#include "shell/WindowPlacement.h"
#include "update/KivaMP3Update.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace kiva;

namespace {

std::string str(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The plain rules, on a screen of 1280 x 720 pixels.
const QRect kScreen(0, 0, 1280, 720);

TEST(WindowPlacement, KeepInsideMovesAsLittleAsNeeded)
{
    struct Case {
        const char *what;
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        {"inside", {100, 100, 200, 100}, {100, 100, 200, 100}},
        {"over the right edge", {1200, 100, 200, 100}, {1080, 100, 200, 100}},
        {"over the left and the bottom edge", {-50, 700, 200, 100}, {0, 620, 200, 100}},
        {"far away", {90000, -90000, 200, 100}, {1080, 0, 200, 100}},
        {"larger than the screen", {10, 10, 2000, 900}, {0, 0, 1280, 720}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(keepInside(c.frame, kScreen)), str(c.expected)) << c.what;
}

TEST(WindowPlacement, DockRightWhereItFitsElseLeftElseInside)
{
    struct Case {
        const char *what;
        QRect anchor;
        QSize size;
        QRect expected;
    };
    const Case cases[] = {
        {"room on the right", {100, 50, 700, 500}, {300, 400}, {800, 50, 300, 400}},
        {"right edge exactly on the screen's", {680, 50, 300, 500}, {300, 400}, {980, 50, 300, 400}},
        // A main window at the right edge of the screen.
        {"no room on the right", {557, 50, 723, 500}, {300, 400}, {257, 50, 300, 400}},
        {"left edge exactly on the screen's", {300, 50, 723, 500}, {300, 400}, {0, 50, 300, 400}},
        {"room on neither side", {200, 50, 1000, 500}, {300, 400}, {980, 50, 300, 400}},
        {"too low for the screen", {100, 500, 700, 200}, {300, 400}, {800, 320, 300, 400}},
        {"taller than the screen", {100, 0, 700, 200}, {300, 900}, {800, 0, 300, 720}},
        {"anchor off the screen", {-2000, -100, 700, 200}, {300, 400}, {0, 0, 300, 400}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(dockBeside(c.anchor, c.size, kScreen)), str(c.expected)) << c.what;
}

TEST(WindowPlacement, TheScreenAFrameBelongsTo)
{
    const QRect left(0, 0, 1280, 720);
    const QRect right(1280, 0, 1024, 768);
    struct Case {
        const char *what;
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        {"on the left one", {100, 100, 300, 300}, left},
        {"mostly on the right one", {1200, 100, 300, 300}, right},
        {"below the right one", {1500, 800, 300, 300}, right},
        {"far left", {-5000, 100, 300, 300}, left},
        {"far below and right", {5000, 5000, 300, 300}, right},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(areaFor(c.frame, {left, right})), str(c.expected)) << c.what;
    EXPECT_TRUE(areaFor({0, 0, 10, 10}, {}).isEmpty());
}

// The windows themselves, on two small screens side by side: "links"
// 1280 x 720 and "rechts" 1024 x 768 to its right.
class WindowPlacementTest : public test::ShellTest {
protected:
    QRect leftScreen{0, 0, 1280, 720};
    QRect rightScreen{1280, 0, 1024, 768};

    void SetUp() override
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2) << "the tests run on the two screens of small-screens.json";
        ASSERT_EQ(str(screens[0]->availableGeometry()), str(leftScreen));
        ASSERT_EQ(str(screens[1]->availableGeometry()), str(rightScreen));
    }

    KivaMP3PlayerMain *startWithSongs()
    {
        configured();
        set("PlaylistFile", dir.write("eins.txt", "/m/a/Eins.mp3:5\r\n/m/a/Zwei.mp3:3\r\n"));
        set("PlaylistFile2", dir.write("zwei.txt", "/m/b/Nachts.mp3:4\r\n"));
        auto w = start();
        if (w) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        return w;
    }

    // The main window's frame with its left edge, or its right edge, at x.
    static void placeMain(KivaMP3PlayerMain *w, int x, int y, bool rightEdge = false)
    {
        const int left = rightEdge ? x - w->frameGeometry().width() + 1 : x;
        w->move(left, y);
        QCoreApplication::processEvents();
    }
};

TEST_F(WindowPlacementTest, TheSecondPlaylistDocksWhereTheScreenHasRoom)
{
    struct Case {
        const char *where;
        std::function<void(KivaMP3PlayerMain *)> place;
        const char *side; // "right", "left" or "inside"
    };
    const Case cases[] = {
        {"room on the right", [](KivaMP3PlayerMain *w) { placeMain(w, 20, 20); }, "right"},
        {"at the right edge of the screen", [](KivaMP3PlayerMain *w) { placeMain(w, 1279, 20, true); }, "left"},
        {"as wide as the screen",
         [](KivaMP3PlayerMain *w) {
             w->resize(1180, w->height());
             placeMain(w, 40, 20);
         },
         "inside"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        auto w = startWithSongs();
        ASSERT_TRUE(w);
        c.place(w);
        const QRect main = w->frameGeometry();
        ASSERT_TRUE(leftScreen.contains(main)) << str(main);
        w->BPlaylist2->click();
        KivaMP3Playlist2 *two = w->windows().playlist2();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(two));
        const QRect docked = two->frameGeometry();
        EXPECT_TRUE(leftScreen.contains(docked)) << str(docked) << " beside " << str(main);
        EXPECT_EQ(docked.top(), main.top());
        if (std::string(c.side) == "right") {
            EXPECT_EQ(docked.left(), main.right() + 1) << str(docked);
        } else if (std::string(c.side) == "left") {
            EXPECT_EQ(docked.right(), main.left() - 1) << str(docked);
        } else {
            EXPECT_EQ(docked.right(), leftScreen.right()) << str(docked);
        }

        // It follows the main window within a tick, by the same rule.
        w->resize(w->minimumSizeHint());
        placeMain(w, 60, 10);
        core().monitor.tick();
        QCoreApplication::processEvents();
        const QRect followed = two->frameGeometry();
        EXPECT_EQ(followed.left(), w->frameGeometry().right() + 1) << str(followed);
        EXPECT_EQ(followed.top(), w->frameGeometry().top());
    }
}

// A main window low at the right edge: every window it opens is whole on
// the screen, and the quick search opens beside the list it searches.
TEST_F(WindowPlacementTest, NewsUpdateAndSearchOpenWholeOnTheScreen)
{
    auto w = startWithSongs();
    ASSERT_TRUE(w);
    placeMain(w, 1279, leftScreen.bottom() - w->frameGeometry().height() + 1, true);
    // No room right of the main window: the update window docks at its left
    // edge, the search window at the list's; the wide news window fits
    // beside neither and stands at the screen's edge.
    const QRect list(w->FPlaylist->mapToGlobal(QPoint(0, 0)), w->FPlaylist->size());
    struct Opened {
        const char *what;
        std::function<QWidget *()> open;
        int right; // where its frame ends
    };
    const Opened windows[] = {
        {"news", [&] { return static_cast<QWidget *>(w->windows().small().showNews()); }, leftScreen.right()},
        {"update", [&] { return static_cast<QWidget *>(w->windows().showUpdate()); }, w->frameGeometry().left() - 1},
        {"quick search",
         [&] { return static_cast<QWidget *>(w->windows().showQuickSearch(QChar('E'), w->FPlaylist)); },
         list.left() - 1},
    };
    for (const Opened &o : windows) {
        SCOPED_TRACE(o.what);
        QWidget *window = o.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(leftScreen.contains(frame)) << str(frame);
        EXPECT_EQ(frame.right(), o.right) << str(frame);
        window->close();
    }

    // With room beside the list, the search window stands right of it,
    // level with its top, and leaves it in sight.
    placeMain(w, 20, 20);
    KivaMP3QuickSearch *search = w->windows().showQuickSearch(QChar('E'), w->FPlaylist);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(search));
    const QRect moved(w->FPlaylist->mapToGlobal(QPoint(0, 0)), w->FPlaylist->size());
    EXPECT_EQ(search->frameGeometry().left(), moved.right() + 1) << str(search->frameGeometry()) << " " << str(moved);
    EXPECT_EQ(search->frameGeometry().top(), moved.top());
}

TEST_F(WindowPlacementTest, TheMainWindowStartsWhereItWasOnAScreenThatExists)
{
    struct Case {
        const char *stored;
        QString left;
        QString top;
        QRect screen;
        QPoint expected; // (-1, -1): anywhere on that screen
    };
    const Case cases[] = {
        {"on the left screen", "300", "20", leftScreen, {300, 20}},
        {"on the right screen", "1400", "50", rightScreen, {1400, 50}},
        {"far below the right screen", "5000", "5000", rightScreen, {-1, -1}},
        {"far left of every screen", "-3000", "20", leftScreen, {0, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        settings.values[{"Screen", "FormPositionLeft"}] = c.left;
        settings.values[{"Screen", "FormPositionTop"}] = c.top;
        auto w = startWithSongs();
        ASSERT_TRUE(w);
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(c.screen.contains(frame)) << str(frame);
        if (c.expected != QPoint(-1, -1)) {
            EXPECT_EQ(frame.topLeft(), c.expected) << str(frame);
        }
        // Closed, it writes the same place back.
        ASSERT_TRUE(w->close());
        EXPECT_EQ(settings.get("Screen", "FormPositionLeft", "?"), QString::number(frame.x()));
        EXPECT_EQ(settings.get("Screen", "FormPositionTop", "?"), QString::number(frame.y()));
    }
}

// The user made the window wider; back from the tray it keeps that width.
TEST_F(WindowPlacementTest, TheMainWindowKeepsItsSizeBackFromTheTray)
{
    auto w = startWithSongs();
    ASSERT_TRUE(w);
    placeMain(w, 40, 10);
    // As the window manager does it: the window itself never asked.
    const QSize wanted = w->size() + QSize(77, 33);
    w->windowHandle()->resize(wanted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->size() == wanted; }));
    // Something to show that asks for a different size than before.
    core().monitor.trackName.setText(QString(120, QLatin1Char('W')));

    w->hideToTray();
    ASSERT_FALSE(w->isVisible());
    w->restoreFromTray();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->size(), wanted);
}

// The bitrate chart keeps its designed size, 1470 x 975 twips, in the
// laid-out window.
TEST_F(WindowPlacementTest, TheMiniChartKeepsItsDesignedSize)
{
    auto w = startWithSongs();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->KivaxMiniDiagram1->isVisible());
    const QSize designed(qRound(1470 * w->logicalDpiX() / 1440.0), qRound(975 * w->logicalDpiY() / 1440.0));
    EXPECT_EQ(designed, QSize(98, 65));
    // No layout may squeeze it: its minimum is its designed size.
    EXPECT_EQ(w->KivaxMiniDiagram1->minimumSizeHint(), designed);
    w->resize(w->minimumSizeHint());
    QCoreApplication::processEvents();
    EXPECT_GE(w->KivaxMiniDiagram1->width(), designed.width());
    EXPECT_GE(w->KivaxMiniDiagram1->height(), designed.height());
    // Beside the fields, not above them: the window still fits a screen of
    // 720 pixels.
    EXPECT_LE(w->frameGeometry().height() - w->height() + w->minimumSizeHint().height(), leftScreen.height());
}

} // namespace
