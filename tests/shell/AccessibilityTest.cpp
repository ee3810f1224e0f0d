/*
 * Starts the program on the fixture's doubles and asks Qt's accessibility interfaces what a screen
 * reader would announce. The first test opens the windows, looks through each for controls without
 * a distinct name, and then looks up selected controls by object name, so that a search which
 * finds nothing cannot pass. The second drives sleep mode, playback and a download until the
 * labels show text, and compares that text with each label's accessible description. Settings and
 * the state of the player double are set before start().
 */
#include "UnnamedControls.h"
#include "ShellFixture.h"
#include "appearance/KivaMP3Settings.h"
#include "search/KivaMP3Playlist2.h"
#include "search/KivaMP3QuickSearch.h"
#include "shell/KivaMP3About.h"
#include "shell/KivaMP3ID3.h"
#include "shell/KivaMP3News.h"
#include "update/KivaMP3Update.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kiva;

namespace {

class AccessibilityTest : public test::ShellTest {};

TEST_F(AccessibilityTest, EveryControlOfEveryWindowHasAName)
{
    configured();
    KivaMP3PlayerMain *main = start();
    KivaMP3Settings *settings = main->showSettings();
    // The click comes before the table is filled, because settings->tree() is read there and a
    // null window ends the test at the first ASSERT_NE.
    settings->BAddDir->click();
    SecondaryWindows &small = main->windows().small();
    // Braced initialisers are evaluated from left to right, so the windows open in the order
    // written here, and the loop starts only once they have all been requested.
    const std::vector<std::pair<const char *, QWidget *>> windows = {
        {"main", main},
        {"settings", settings},
        {"directory chooser", settings->tree()},
        {"about", small.showAbout()},
        {"news", small.showNews()},
        {"ID3", small.showId3(dir.write("a.mp3", "x"))},
        {"update", main->windows().showUpdate()},
        {"quick search", main->windows().showQuickSearch(QChar('A'))},
        {"playlist 2", main->windows().playlist2()},
    };
    for (const auto &[what, window] : windows) {
        ASSERT_NE(window, nullptr) << what;
        // The offending controls are joined into one string, so a failure lists them all at once;
        // an empty string means that none was found.
        EXPECT_EQ(test::indistinctControls(window).join(", ").toStdString(), "") << what;
    }

    // The look finds the controls of each window, under the names a screen
    // reader announces: a window whose controls it missed would pass above.
    const struct {
        const char *window;
        std::vector<std::pair<const char *, const char *>> controls; // object name, announced name
    } named[] = {
        {"main",
         {{"BPlay", "Play"}, {"BLast", "Previous"}, {"BPLOpen", "Playliste öffnen"},
          {"BPlaylist2", "Playliste 2 anzeigen"}, {"FPlaylist", "Playliste 1"}, {"FStatus", "Status"},
          {"FPrio(5)", "Liedpriorität 5 = normal"}, {"FPrio(0)", "Liedpriorität 0 = nie"}, {"lblTrackName", "Titel"},
          {"KivaSlider1", "Position"}}},
        {"settings",
         {{"BAddDir", "hinzufügen..."}, {"BDelDir", "entfernen..."}, {"BSaveAndClose", "Speichern & Schliessen"},
          {"BCancel", "Abbrechen"}, {"FUserMP3Directory", "Standard MP3 Verzeichnisse"}, {"SliderRed", "Rot"}}},
        {"directory chooser", {{"BOK", "OK"}, {"Dir1", "Verzeichnisse"}}},
        {"about", {{"Title", "Kiva MP3 Player!"}, {"Version", "Version 0.152"}}},
        {"news", {{"FHistory", "News"}}},
        {"ID3", {{"BtnSave", "Speichern und Schliessen"}, {"FileName", "Pfad"}, {"ID3V2Title", "Songtitel"}}},
        {"update", {{"BStart", "Start"}, {"BCancel", "Abbrechen"}, {"FLog", "Protokoll"}}},
        {"quick search",
         {{"OKButton", "OK"}, {"CancelButton", "Abbrechen"}, {"RSearchMode(0)", "nach Liedanfang"},
          {"FSearchtext", "Suchtext"}}},
        {"playlist 2",
         {{"BPLOpen", "Öffnen"}, {"BPLSave", "Speichern"}, {"FPlaylist", "Playliste 2"},
          {"ShutdownOnPL2End", "PC herunterfahren bei Playlist Ende"}}},
    };
    // The trace names the window because object names repeat between windows: BCancel stands in
    // "settings" and in "update", FPlaylist in "main" and in "playlist 2".
    for (const auto &n : named) {
        SCOPED_TRACE(n.window);
        // Stays null when a name in this table matches no entry of the first one; the ASSERT_NE
        // then stops the test before the window is searched. The names are compared as
        // std::string, since == on two const char pointers would compare addresses.
        QWidget *window = nullptr;
        for (const auto &[what, w] : windows)
            if (std::string(what) == n.window)
                window = w;
        ASSERT_NE(window, nullptr);
        // Keyed by object name. If two controls of a window share one, the later insert replaces
        // the earlier, so the names listed above have to be unique within their window.
        QMap<QString, QString> found;
        for (const test::AccessibleControl &c : test::accessibleControls(window))
            found.insert(c.widget->objectName(), c.name);
        for (const auto &[object, name] : n.controls) {
            // Checked before value(), which returns an empty string for a missing key and would
            // make a missing control look like an unnamed one.
            ASSERT_TRUE(found.contains(QString::fromUtf8(object))) << object << " is not among the window's controls";
            EXPECT_EQ(found.value(QString::fromUtf8(object)).toStdString(), name) << object;
        }
    }

    // A display is named for what it shows; what it shows is read as well.
    core().monitor.trackName.setText("Ein Lied");
    // The name stays "Titel" whatever plays; only the description follows the text.
    EXPECT_EQ(main->lblTrackName->accessibleName(), "Titel");
    EXPECT_EQ(main->lblTrackName->accessibleDescription(), "Ein Lied");
}

// A label read out by a name of its own carries what it shows as its
// description, also after the program changed it: a blind user learns why an
// update failed, how far the sleep mode has counted, what plays.
TEST_F(AccessibilityTest, EveryNamedLabelAlsoReadsOutWhatItShows)
{
    configured();
    set("PlaylistFile", dir.write("eins.txt", "/musik/a/Ein Lied.mp3:5\r\n"));
    set("LastUpdateCheck", "27.11.2004 14:35:12");
    set("LastUpdateCheckStatus", "Aktuellste Version des Players bereits vorhanden.");
    playerWindow.running = true;
    KivaMP3PlayerMain *main = start();
    ASSERT_TRUE(main);

    // The program changes what the labels show.
    main->FSleepmodeTime->setCurrentText("10 min");
    // The time is chosen before the box is ticked, so the countdown starts at 10 and the label
    // reads "Herunterfahren in 10 min".
    main->FSleepmode->click();
    core().updateScheduler.FCheck.setText("7/30");
    core().transport.PlaySong(0, 1);
    // The position is given in milliseconds and the length in seconds: 61 s into a song of 200 s.
    // Both are set before tick(), which brings them to the display.
    playerWindow.positionMs = 61000;
    playerWindow.lengthSeconds = 200;
    core().monitor.tick();
    KivaMP3Update *update = main->windows().showUpdate();
    update->BStart->click();
    // Whatever transfer BStart began is closed first, so that the connection accepted below
    // belongs to the download started here.
    core().update.download().CloseDownload();
    core().update.download().DownloadFile("http://h/KivaMP3/Downloads/KivaMP3Player", dir.file("neu"), true,
                                          UpdateSession::kMaxProgramFileBytes);
    tcp.accept();
    // Only 1024 of the 2048 announced bytes arrive, so the download is still under way, half done,
    // while the progress labels are checked.
    tcp.deliver("HTTP/1.0 200 OK\r\nContent-Length: 2048\r\n\r\n" + QByteArray(1024, 'x'));
    downloadTimer.fire(2);
    KivaMP3Settings *settingsWindow = main->showSettings();

    // Each of these shows a text now; all of it must reach a screen reader.
    const std::vector<QLabel *> changing = {
        main->lblTrackName, main->lblTime, main->LMP3Bitrate, main->LMP3Samplerate, main->LSleepmode,
        main->FCheck, update->FLog, update->ProgressInfo, update->ProgressPercent, update->FTest,
        settingsWindow->FLastUpdateCheck, settingsWindow->FLastUpdateCheckStatus,
    };
    // The search below skips labels without text, so an empty one would pass unchecked; this makes
    // sure that each of the twelve has something to compare.
    for (QLabel *l : changing)
        EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString() << " shows nothing to check";
    EXPECT_EQ(main->LSleepmode->text(), "Herunterfahren in 10 min");
    EXPECT_TRUE(update->FLog->text().startsWith("Überprüfe Player Version")) << update->FLog->text().toStdString();

    const std::vector<QWidget *> windows = {main, update, settingsWindow, main->windows().playlist2()};
    int named = 0;
    for (QWidget *window : windows) {
        for (QLabel *l : window->findChildren<QLabel *>()) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(l);
            ASSERT_NE(a, nullptr);
            const QString name = a->text(QAccessible::Name);
            // An empty label has nothing to read out, and one whose name is its own text is
            // already announced in full. The rest need the description.
            if (l->text().isEmpty() || name == l->text())
                continue;
            ++named;
            EXPECT_EQ(a->text(QAccessible::Description).toStdString(), l->text().toStdString())
                << window->objectName().toStdString() << "/" << l->objectName().toStdString() << " named \""
                << name.toStdString() << "\"";
        }
    }
    // Guards against a search that skipped nearly everything: at least as many labels must have
    // been compared as were made to show text above.
    EXPECT_GE(named, int(changing.size()));

    // It follows the next change as well.
    core().sleep.tick();
    // One tick takes a minute off, from 10 to 9, and the description has to follow without the
    // window being opened again.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(main->LSleepmode)->text(QAccessible::Description),
              "Herunterfahren in 9 min");
}

} // namespace
