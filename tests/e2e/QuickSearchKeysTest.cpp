// The quick search in the built program in a real X session, typed as fast
// as a tool types: the keys that follow the first one reach the search
// window although the window manager gives it the keyboard only later, the
// keyboard comes back to the list after the search, and F3 and Enter there
// continue the search and play the hit.
#include "XSession.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kiva::e2e;

TEST(QuickSearchKeys, FastTypingSearchesThenF3AndEnterPlayTheNextHit)
{
    XSession x(false);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 0, 0);
    const QByteArray song = silentMp3(20.0);
    QByteArray list;
    QStringList paths;
    for (const char *name : {"Abba - Waterloo", "ABC - Look", "Mabel"}) {
        const QString path = home.musicDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".mp3");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(song);
        paths << path;
        list += QFile::encodeName(path) + ":5\r\n";
    }
    QFile pl(home.playlistFile);
    ASSERT_TRUE(pl.open(QIODevice::WriteOnly));
    pl.write(list);
    pl.close();

    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value()) << "the main window did not show";
    x.activate(*main);
    ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == *main; }, kUiMs));
    PlayerProbe player(home.socketPath());
    ASSERT_TRUE(waitUntil([&] { return player.get(QStringLiteral("idle-active")).has_value(); }, kStartMs))
        << "the player did not come up";

    // "a" opens the window; "b" and Enter follow 5 ms apart.
    ASSERT_TRUE(x.xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("a"),
                           QStringLiteral("b"), QStringLiteral("Return")})
                    .ok());
    const QString searchTitle = QStringLiteral("^Schnellsuche$");
    EXPECT_TRUE(waitUntil([&] { return x.windowsOf(app.pid(), searchTitle, true).empty(); }, kUiMs))
        << "the search window is still open";
    EXPECT_TRUE(waitUntil([&] { return x.activeWindow() == *main; }, kUiMs))
        << "the keyboard did not come back to the main window";
    const std::optional<QJsonValue> idle = player.get(QStringLiteral("idle-active"));
    ASSERT_TRUE(idle.has_value());
    EXPECT_TRUE(idle->toBool()) << "a key of the search started a song";

    // F3 goes on from "Abba - Waterloo" to "ABC - Look"; Enter plays it.
    ASSERT_TRUE(x.key(QStringLiteral("F3")));
    ASSERT_TRUE(x.key(QStringLiteral("Return")));
    QString playing;
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<QJsonValue> path = player.get(QStringLiteral("path"));
            playing = path ? path->toString() : QString();
            return !playing.isEmpty();
        },
        kUiMs));
    EXPECT_EQ(str(playing), str(paths[1]));
    // A song the search's keys had started would have reached the player
    // before this one, and stayed in its playlist: look there now that
    // everything the keys did is done.
    const std::optional<QJsonValue> count = player.get(QStringLiteral("playlist-count"));
    ASSERT_TRUE(count.has_value() && count->isDouble());
    QStringList entries;
    for (int i = 0; i < count->toInt(); ++i) {
        const std::optional<QJsonValue> name = player.get(QStringLiteral("playlist/%1/filename").arg(i));
        entries << (name ? name->toString() : QStringLiteral("?"));
    }
    EXPECT_TRUE(entries.contains(paths[1])) << joined(entries);
    EXPECT_FALSE(entries.contains(paths[0])) << "a key of the search started \"Abba - Waterloo\": " << joined(entries);
}
