/*
 * Checks that a control has the same effect whether it is chosen by mouse, by keyboard or through
 * its accessible interface. A table holds, for each control, a preparation and a series of steps;
 * each step chooses the control and then compares the program's state. The choose() overloads turn
 * a Route into Qt events or an accessible action for buttons, click labels and menu items. All
 * runs share one started program, so a case has to undo its effect or set its own starting point
 * in arrange.
 */
#include "ShellFixture.h"
#include "appearance/ClickLabel.h"
#include "appearance/KivaMP3Settings.h"
#include "search/KivaMP3Playlist2.h"
#include "search/KivaMP3QuickSearch.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>

using namespace kiva;

namespace {

// The ways a user changes a check box, an option button or a checkable menu
// item: the mouse, the keyboard (Space on a button, Enter in a menu), and a
// screen reader's action on the control's accessible interface.
enum class Route { Mouse, Keys, ScreenReader };

// Names the route in the failure trace. The switch has no default, so a compiler can warn when a
// new Route is not handled; the last return only serves values outside the enumeration.
const char *routeName(Route r)
{
    switch (r) {
    case Route::Mouse: return "mouse";
    case Route::Keys: return "keys";
    case Route::ScreenReader: return "screen reader";
    }
    return "?";
}

// The screen reader's actions on an interface: the one it offers to toggle a
// control, or to press it where it offers no toggle.
void screenReaderAct(QAccessibleInterface *control)
{
    // A failed ASSERT leaves only this helper, not the test. The loop at the end of the test
    // therefore asks HasFatalFailure() before it goes on.
    ASSERT_NE(control, nullptr);
    QAccessibleActionInterface *actions = control->actionInterface();
    ASSERT_NE(actions, nullptr) << control->text(QAccessible::Name).toStdString();
    const QStringList names = actions->actionNames();
    const QString action = names.contains(QAccessibleActionInterface::toggleAction())
                               ? QAccessibleActionInterface::toggleAction()
                               : QAccessibleActionInterface::pressAction();
    // doAction() returns nothing, so an action the control does not offer has to be caught before
    // the call.
    ASSERT_TRUE(names.contains(action)) << names.join(',').toStdString();
    actions->doAction(action);
}

void choose(QAbstractButton *button, Route route)
{
    switch (route) {
    case Route::Mouse: {
        // On the box or circle itself: a check box without a caption is
        // wider than what a click may hit.
        QStyleOptionButton option;
        // Copies the button's rectangle and state into the option, from which the style works out
        // where the indicator lies.
        option.initFrom(button);
        const bool box = qobject_cast<QCheckBox *>(button) != nullptr;
        // Check boxes and radio buttons have different indicator elements in the style, hence the
        // cast above to tell them apart.
        const QRect indicator = button->style()->subElementRect(
            box ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
        QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
        break;
    }
    case Route::Keys:
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        break;
    case Route::ScreenReader:
        screenReaderAct(QAccessible::queryAccessibleInterface(button));
        break;
    }
}

// A switch of the display panel: a label to click.
void choose(ClickLabel *label, Route route)
{
    switch (route) {
    case Route::Mouse:
        QTest::mouseClick(label, Qt::LeftButton);
        break;
    case Route::Keys:
        label->setFocus();
        QTest::keyClick(label, Qt::Key_Space);
        break;
    case Route::ScreenReader:
        screenReaderAct(QAccessible::queryAccessibleInterface(label));
        break;
    }
}

void choose(QMenu *menu, QAction *item, Route route)
{
    // popup() returns at once, unlike exec(), so the test can go on to operate the open menu. It
    // waits for the menu to be exposed before asking for an item's geometry or sending events.
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    switch (route) {
    case Route::Mouse:
        // actionGeometry() is in the menu's own coordinates, which is what mouseClick() expects
        // for its position.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        break;
    case Route::Keys:
        // Return triggers whichever item is active, so the wanted one is made active first.
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
        break;
    case Route::ScreenReader: {
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(list, nullptr);
        // The menu's accessible children stand for its items; the right one is found by the
        // QAction behind it, not by position or caption.
        QAccessibleInterface *found = nullptr;
        for (int i = 0; i < list->childCount(); ++i)
            if (list->child(i)->object() == item)
                found = list->child(i);
        ASSERT_NE(found, nullptr) << item->objectName().toStdString();
        screenReaderAct(found);
        // A click or Return closes the menu by itself. After the accessible action it is hidden
        // here, so that the next popup() starts from a closed menu.
        menu->hide();
        break;
    }
    }
}

class ControlRoutesTest : public test::ShellTest {
protected:
    KivaMP3PlayerMain *w = nullptr;
    Playlists *lists = nullptr;

    // Stores the settings and marks the player as running before start(). The window must become
    // active because the key routes depend on focus. If an ASSERT fails here, Google Test does not
    // run the test body.
    void SetUp() override
    {
        configured();
        set("PlaylistFile", dir.write("eins.txt", "/m/a/Eins.mp3:5\r\n/m/a/Zwei.mp3:3\r\n/m/a/Drei.mp3:1\r\n"
                                                  "/m/a/Vier.mp3:0\r\n"));
        set("PlaylistFile2", dir.write("zwei.txt", "/m/b/Nachts.mp3:4\r\n"));
        set("UpdateMode", "3");
        playerWindow.running = true;
        w = start();
        ASSERT_TRUE(w);
        lists = &core().playlists;
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    // Entries of list 1 selected, the first of them current and its priority
    // shown; priorities as they were read.
    void selectOnly(std::initializer_list<int> rows)
    {
        // Writing the list afresh undoes the priorities an earlier route set, so every run starts
        // from 5, 3, 1, 0.
        lists->SongList = {"/m/a/Eins.mp3:5", "/m/a/Zwei.mp3:3", "/m/a/Drei.mp3:1", "/m/a/Vier.mp3:0"};
        QItemSelectionModel &sel = lists->selection(1);
        // The first row becomes current and the only one selected; the loop then adds the others
        // without moving the current entry. {3, 0, 2} selects rows 0, 2 and 3 with row 3 current.
        // The list must not be empty, since its first element is read.
        sel.setCurrentIndex(lists->view(1).index(*rows.begin()), QItemSelectionModel::ClearAndSelect);
        for (int row : rows)
            sel.select(lists->view(1).index(row), QItemSelectionModel::Select);
        core().priorities.ShowSelectedPriority();
        ASSERT_EQ(priorities(), "5310") << "showing the current entry's priority changed one";
    }

    // Puts the last character of each entry of list 1 into one string, in list order: entries
    // ending in :5, :3, :1 and :0 give "5310".
    QString priorities() const
    {
        QString digits;
        for (const QString &line : core().playlists.SongList)
            digits += line.back();
        return digits;
    }

    // Gives the priority whose menu item is ticked, or -1 if none is. The items run from high to
    // low, so index 3 stands for priority 2 (5 - 3). A second tick gives -100, which a third
    // leaves as it is, so more than one mark cannot pass for a valid priority.
    int shownMark() const
    {
        int mark = -1;
        for (int i = 0; i <= 5; ++i)
            if (w->MenuSetPrio[size_t(i)]->isChecked())
                mark = mark == -1 ? 5 - i : -100; // two marks
        return mark;
    }
    KivaCore &core() const { return *program.core; }
};

// Every check box, option button, checkable menu item and switch of the
// display does what a user's choice means through each route; a check box
// chosen twice goes back.
TEST_F(ControlRoutesTest, EveryCheckableControlActsAlikeByMouseKeysAndScreenReader)
{
    // Shown once for the whole test, because the ShutdownOnPL2End case clicks in this window and
    // needs it exposed.
    KivaMP3Playlist2 *two = w->windows().playlist2();
    two->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(two));
    const QString player = dir.write("bin/player", "#!/bin/sh\n");
    set("WinampPath", player);

    // One choice and the check that follows it. The route is a parameter, so the same step serves
    // all three.
    struct Step {
        std::function<void(Route)> choose;
        std::function<void()> expect; // the program's state after the choice
    };
    // arrange runs once per route before the first step, not between steps, so a second step
    // builds on the first. The cases below leave routes out and get all three, which makes 33 runs
    // of eleven cases.
    struct Case {
        const char *control;
        std::function<void()> arrange;
        std::vector<Step> steps;
        std::vector<Route> routes = {Route::Mouse, Route::Keys, Route::ScreenReader};
    };
    const std::vector<Case> cases = {
        {"FSleepmode",
         [&] { w->FSleepmodeTime->setCurrentText("5 min"); },
         {{[&](Route r) { choose(w->FSleepmode, r); },
           [&] {
               EXPECT_TRUE(w->FSleepmode->isChecked());
               EXPECT_TRUE(core().sleep.TimerSleepmode.isActive());
               EXPECT_EQ(core().sleep.SleepMinutes, 5);
               EXPECT_EQ(w->LSleepmode->text(), "Herunterfahren in 5 min");
           }},
          {[&](Route r) { choose(w->FSleepmode, r); },
           [&] {
               // The second choice also leaves the box unticked, ready for the next route.
               EXPECT_FALSE(w->FSleepmode->isChecked());
               EXPECT_FALSE(core().sleep.TimerSleepmode.isActive());
               EXPECT_EQ(w->LSleepmode->text(), "");
           }}}},
        {"ShutdownOnPL2End",
         [] {},
         {{[&](Route r) { choose(two->ShutdownOnPL2End, r); },
           [&] { EXPECT_TRUE(core().player.ShutdownOnPL2End); }},
          {[&](Route r) { choose(two->ShutdownOnPL2End, r); },
           [&] { EXPECT_FALSE(core().player.ShutdownOnPL2End); }}}},
        {"PL(2), PL(1)",
         [] {},
         {{[&](Route r) { choose(w->PL[2], r); }, [&] { EXPECT_EQ(lists->activeList(), 2); }},
          {[&](Route r) { choose(w->PL[1], r); }, [&] { EXPECT_EQ(lists->activeList(), 1); }}}},
        {"FPrio(2) on two selected entries",
         [&] { selectOnly({0, 1}); },
         {{[&](Route r) { choose(w->FPrio[2], r); },
           [&] {
               // Rows 0 and 1 are selected, so "5310" becomes "2210"; the entries outside the
               // selection keep their 1 and 0.
               EXPECT_EQ(priorities(), "2210");
               EXPECT_EQ(w->FStatus->text(), "Priorität 2 bei allen markierten Einträgen (2) gesetzt!");
           }}}},
        // The option that shows the current entry's priority, chosen again,
        // gives it to the whole selection.
        {"FPrio(5), which shows the current entry's priority",
         [&] { selectOnly({0, 1}); },
         {{[&](Route r) { choose(w->FPrio[5], r); },
           [&] {
               // Row 0 already has priority 5, so the change shows in row 1: "5310" becomes
               // "5510". A radio button that is already checked emits no toggled signal when
               // chosen again, so the effect must not depend on that signal.
               EXPECT_EQ(priorities(), "5510");
               EXPECT_EQ(w->FStatus->text(), "Priorität 5 bei allen markierten Einträgen (2) gesetzt!");
               EXPECT_TRUE(w->FPrio[5]->isChecked());
           }}}},
        {"MenuShuffleStatus",
         [] {},
         {{[&](Route r) { choose(w->MenuPopupSys, w->MenuShuffleStatus, r); },
           [&] {
               EXPECT_TRUE(core().player.ShuffleStatus);
               EXPECT_TRUE(w->MenuShuffleStatus->isChecked());
               // The brighter green stands for on, the darker one in the next step for off.
               EXPECT_EQ(w->lblShuffle->palette().color(QPalette::WindowText), QColor(0, 192, 0));
           }},
          {[&](Route r) { choose(w->MenuPopupSys, w->MenuShuffleStatus, r); },
           [&] {
               EXPECT_FALSE(core().player.ShuffleStatus);
               EXPECT_FALSE(w->MenuShuffleStatus->isChecked());
               EXPECT_EQ(w->lblShuffle->palette().color(QPalette::WindowText), QColor(0, 64, 0));
           }}}},
        {"lblShuffle",
         [] {},
         {{[&](Route r) { choose(static_cast<ClickLabel *>(w->lblShuffle), r); },
           [&] {
               EXPECT_TRUE(core().player.ShuffleStatus);
               // The label and the menu item show the same player state, so a choice made on the
               // label must also tick the menu item.
               EXPECT_TRUE(w->MenuShuffleStatus->isChecked());
               EXPECT_TRUE(QAccessible::queryAccessibleInterface(w->lblShuffle)->state().checked);
           }},
          {[&](Route r) { choose(static_cast<ClickLabel *>(w->lblShuffle), r); },
           [&] {
               EXPECT_FALSE(core().player.ShuffleStatus);
               EXPECT_FALSE(QAccessible::queryAccessibleInterface(w->lblShuffle)->state().checked);
           }}}},
        {"LAutoCue",
         [] {},
         {{[&](Route r) { choose(static_cast<ClickLabel *>(w->LAutoCue), r); },
           [&] {
               EXPECT_TRUE(core().player.AutoCue);
               EXPECT_EQ(w->LAutoCue->palette().color(QPalette::WindowText), QColor(0, 192, 0));
               EXPECT_TRUE(QAccessible::queryAccessibleInterface(w->LAutoCue)->state().checked);
           }},
          {[&](Route r) { choose(static_cast<ClickLabel *>(w->LAutoCue), r); },
           [&] {
               EXPECT_FALSE(core().player.AutoCue);
               EXPECT_FALSE(QAccessible::queryAccessibleInterface(w->LAutoCue)->state().checked);
           }}}},
        {"MenuSetPrio(3), the item of priority 2",
         [&] { selectOnly({3, 0, 2}); },
         {{[&](Route r) { choose(w->MenuSetPrioHead, w->MenuSetPrio[3], r); },
           [&] {
               // Rows 3, 0 and 2 get priority 2 and row 1 keeps its 3: "5310" becomes "2322".
               EXPECT_EQ(priorities(), "2322");
               EXPECT_EQ(w->FStatus->text(), "Priorität 2 bei allen markierten Einträgen (3) gesetzt!");
               EXPECT_EQ(shownMark(), 2) << "the current entry's priority";
           }}}},
        {"RSearchMode(1) of the quick search",
         [&] {
             w->windows().showQuickSearch(QChar('R'), w->FPlaylist);
             // Each route has to start in mode 0, or choosing mode 1 would prove nothing.
             ASSERT_TRUE(w->windows().quickSearch()->RSearchMode[0]->isChecked());
         },
         {{[&](Route r) { choose(w->windows().quickSearch()->RSearchMode[1], r); },
           [&] {
               // The search runs on ok(). None of the titles Eins, Zwei, Drei and Vier begins with
               // R, so a hit needs a match inside the title.
               w->windows().quickSearch()->ok();
               EXPECT_EQ(core().search.LastSearchMode, "fulltext");
               EXPECT_EQ(w->FStatus->text(), "\"R gefunden!"); // "Drei" holds an r
           }}}},
        {"RUpdateMode(1) of the settings window",
         [&] {
             // The previous route saved mode 1, so the stored value goes back to 3. The saved
             // window may disappear only while events are processed, hence the wait for settings()
             // to be null before a new one is opened.
             settings.values[{"Settings", "UpdateMode"}] = "3";
             ASSERT_TRUE(QTest::qWaitFor([&] { return w->windows().settings() == nullptr; }));
             ASSERT_TRUE(w->showSettings()->RUpdateMode[3]->isChecked());
         },
         {{[&](Route r) { choose(w->windows().settings()->RUpdateMode[1], r); },
           [&] {
               // The chosen mode is checked in the store after saving, not just on the button.
               w->windows().settings()->BSaveAndClose->click();
               EXPECT_EQ(settings.get("Settings", "UpdateMode", "?"), "1");
           }}}},
    };

    for (const Case &c : cases) {
        for (Route route : c.routes) {
            SCOPED_TRACE(std::string(c.control) + " by " + routeName(route));
            c.arrange();
            for (const Step &step : c.steps) {
                // Asked before each step, so a failed ASSERT in arrange or in the step before ends
                // the whole test instead of working on windows or menus that are not there.
                if (::testing::Test::HasFatalFailure())
                    return;
                step.choose(route);
                step.expect();
            }
        }
    }
}

} // namespace
