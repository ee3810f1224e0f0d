/*
 * Walks a new user from an empty store to a playing song, using the same clicks and text fields a
 * person would use, and checks how the settings window opens and closes. Saving in that window is
 * the turning point: it fills the store, hands the values to the core and starts the player, after
 * which a playlist can be built.
 */
#include "ShellFixture.h"
#include "appearance/KivaMP3Settings.h"
#include "appearance/KivaMp3Tree.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kiva;
using Call = kiva::platform::FakePlayerWindow::Call;

namespace {

class FirstRunTest : public test::ShellTest {};

// A new user: no settings at all. The settings window asks for the player
// and the music folder; after saving, a playlist can be built and played at once.
TEST_F(FirstRunTest, FromAnEmptyStoreToAPlayingSong)
{
    const QString music = dir.path() + "/Musik";
    // Three of these five files are songs: both MP3 files, whatever the case of the extension, and
    // Lied.ogg. The picture and the file in the folder with a leading dot are left out, which
    // gives the 3 rows expected below.
    for (const char *name : {"Band/Album/01 Anfang.mp3", "Band/Album/02 Mitte.MP3", "Band/Album/cover.jpg",
                             "Andere/Lied.ogg", ".versteckt/geheim.mp3"})
        dir.write(QStringLiteral("Musik/") + QString::fromUtf8(name), "ID3");
    const QString playerProgram = dir.write("bin/player", "#!/bin/sh\n");

    // Playing is asked for on the command line, but with no player path stored it must not begin:
    // PlayMode stays 0.
    auto w = start("/play");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->core().firstRun);
    KivaMP3Settings *settingsWindow = w->windows().settings();
    ASSERT_NE(settingsWindow, nullptr);
    EXPECT_TRUE(settingsWindow->isVisible());
    EXPECT_EQ(settingsWindow->FStatus->text(),
              "Bitte füllen Sie alle Felder aus und speichen die Einstellungen!");
    EXPECT_TRUE(playerWindow.started.isEmpty()); // no player before set-up
    EXPECT_EQ(w->FPlaylist->model()->rowCount(), 0);
    EXPECT_EQ(w->core().player.PlayMode, 0);

    settingsWindow->FWinampPath->setText(playerProgram);
    settingsWindow->FUserMP3Directory->setPlainText(music);
    QTest::mouseClick(settingsWindow->BSaveAndClose, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messageTexts().join('|').toStdString();
    EXPECT_EQ(settings.get("Settings", "WinampPath", "0"), playerProgram);
    EXPECT_EQ(settings.get("Settings", "UserMP3Directory", "0"), music);
    EXPECT_EQ(w->FStatus->text(), "Einstellungen gespeichert!");
    EXPECT_EQ(w->FBrowsePath->text(), music);
    EXPECT_EQ(w->core().musicRoots, QStringList{music});
    EXPECT_EQ(w->core().winamp.WinampPath, playerProgram);
    EXPECT_EQ(playerWindow.started, QStringList{playerProgram});
    // The window may go away later than the click returns, so its pointer is polled until it is
    // null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->windows().settings() == nullptr; }, 2000));

    QTest::mouseClick(w->BCreateList, Qt::LeftButton);
    EXPECT_EQ(w->FPlaylist->model()->rowCount(), 3);
    EXPECT_TRUE(w->FStatus->text().endsWith("s  -  Einträge: 3")) << w->FStatus->text().toStdString();
    EXPECT_TRUE(w->core().playlists.PlaylistChanged);

    w->core().playlists.SelectSong(0, 1);
    QTest::mouseClick(w->BPlay, Qt::LeftButton);
    ASSERT_FALSE(playerWindow.playlist.isEmpty());
    // Row 0 is Andere/Lied.ogg, listed before the Band folder. The player receives the plain path,
    // without the priority that the list entry carries.
    EXPECT_EQ(playerWindow.playlist.last(), music + "/Andere/Lied.ogg");
    EXPECT_EQ(playerWindow.state, platform::FakePlayerWindow::State::Playing);
    EXPECT_EQ(w->core().player.PlayMode, 1);
}

TEST_F(FirstRunTest, SettingsMenuOpensOneWindow)
{
    configured();
    auto w = start();
    EXPECT_TRUE((w->windows().settings() == nullptr));
    w->MenuEinstellungen->trigger();
    KivaMP3Settings *first = w->windows().settings();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    w->MenuEinstellungen->trigger();
    // A second trigger has to give the same window, not another one beside it.
    EXPECT_EQ(w->windows().settings(), first);
    // Cancel closes it; the next opening reads the store anew.
    QTest::mouseClick(first->BCancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->windows().settings() == nullptr; }, 2000));
    w->MenuEinstellungen->trigger();
    EXPECT_NE(w->windows().settings(), nullptr);
}

} // namespace
