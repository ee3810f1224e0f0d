/*
 * Opens the main window and eight secondary windows on a configured store and lets a helper list
 * the controls it objects to in each; an empty list is the passing result. The last step puts a
 * song title on the display and expects the label to keep a fixed accessible name while its
 * description carries the title.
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

#include <QPushButton>

using namespace kiva;

namespace {

class AccessibilityTest : public test::ShellTest {};

TEST_F(AccessibilityTest, EveryControlOfEveryWindowHasAName)
{
    configured();
    KivaMP3PlayerMain *main = start();
    KivaMP3Settings *settings = main->showSettings();
    // The click comes before settings->tree() is read below; a null chooser would stop the loop at
    // ASSERT_NE.
    settings->BAddDir->click();
    SecondaryWindows &small = main->windows().small();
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
        EXPECT_EQ(test::indistinctControls(window).join(", ").toStdString(), "") << what;
    }

    // A display is named for what it shows; what it shows is read as well.
    core().monitor.trackName.setText("Ein Lied");
    EXPECT_EQ(main->lblTrackName->accessibleName(), "Titel");
    EXPECT_EQ(main->lblTrackName->accessibleDescription(), "Ein Lied");
}

} // namespace
