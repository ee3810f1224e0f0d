// A music folder of several formats, built, shown and played through the
// built program in a real X session. (The names are checked character by
// character where they are made; on screen a missing dot cannot be told
// from a stray pixel.)
#include "EncodedSongs.h"
#include "XSession.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kiva::e2e;

TEST(MixedCollection, IsBuiltShownAndPlayedThrough)
{
    XSession x(false);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 0, 0);
    // Names that no other caption resembles on screen; sorted as listed.
    const QString mp3 = home.musicDir + QStringLiteral("/Anfang.mp3");
    const QString flac = home.musicDir + QStringLiteral("/Bach Fuge.flac");
    const QString opus = home.musicDir + QStringLiteral("/Chor.opus");
    const QString vorbis = home.musicDir + QStringLiteral("/Duett.ogg");
    QFile f(mp3);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(silentMp3(30.0));
    f.close();
    ASSERT_TRUE(kiva::test::encodeSong(flac, 2.0));
    ASSERT_TRUE(kiva::test::encodeSong(opus, 2.0, 48000));
    ASSERT_TRUE(kiva::test::encodeSong(vorbis, 20.0));
    QFile cover(home.musicDir + QStringLiteral("/cover.jpg"));
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.close();

    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value()) << "the main window did not show";
    PlayerProbe player(home.socketPath());
    ASSERT_TRUE(waitUntil([&] { return player.get(QStringLiteral("idle-active")).has_value(); }, kStartMs))
        << "the player did not come up";

    const QString build = QStringLiteral("Playliste erstellen");
    ASSERT_TRUE(waitUntil([&] { return x.textAt(*main, build).has_value(); }, kUiMs));
    ASSERT_TRUE(x.clickText(*main, build));
    for (const char *item : {"1. Anfang", "2. Bach Fuge", "3. Chor", "4. Duett"})
        EXPECT_TRUE(waitUntil([&] { return x.textAt(*main, QString::fromLatin1(item)).has_value(); }, kUiMs))
            << item << " is not shown";

    // A double click on the FLAC song plays it; the Opus and the Vorbis
    // song follow by themselves.
    ASSERT_TRUE(x.doubleClickText(*main, QStringLiteral("2. Bach Fuge")));
    for (const QString &song : {flac, opus, vorbis}) {
        QString playing;
        EXPECT_TRUE(waitUntil([&] { return (playing = playingSong(player)) == song; }, kUiMs))
            << str(song) << " did not play; the player played " << str(playing);
    }
}
