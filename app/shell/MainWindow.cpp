/*
 * Builds the player's main window and ties it to the core, which holds the player, the lists and
 * the settings. The constructor creates widgets and menus first and then connects them; load runs
 * the start-up steps that read the settings, start the player and show the window. User input
 * travels from the widgets to core objects through signals, and state changes come back the same
 * way, shown without counting as a new choice by the user. hideToTray and restoreFromTray share
 * the remembered place and size. A normal close and an ending session both finish in
 * finishClosing, and unloaded_ records that this has happened.
 */
#include "MainWindow.h"

#include "AppIcon.h"
#include "appearance/AccessibleNames.h"
#include "appearance/ChoiceControls.h"
#include "appearance/ClickLabel.h"
#include "appearance/LineViews.h"
#include "appearance/KivaMP3Settings.h"
#include "appearance/KivaSlider.h"
#include "appearance/PictureBackdrop.h"
#include "appearance/SkinControl.h"
#include "appearance/WindowColors.h"
#include "platform/Dialogs.h"
#include "platform/ProgramEnvironment.h"
#include "platform/SessionEnd.h"
#include "platform/SettingsStore.h"
#include "platform/TrayIcon.h"
#include "playlist/SongListView.h"
#include "reports/KivaxMiniDiagram.h"
#include "search/KivaMP3QuickSearch.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <exception>

namespace kiva {

namespace {

// The fixed colours of the SHUFFLE and AUTOCUE switches.
const QColor kSwitchOn(0, 192, 0);
// Also the lasting colour of REPEAT, which buildDisplay sets once and UpdateColors leaves alone.
const QColor kSwitchOff(0, 64, 0);

// The switches beside the list are reached with Tab; a click on one leaves
// the keyboard in the list.
constexpr Qt::FocusPolicy kChoiceFocus = Qt::TabFocus;

// The parent owns the field, so the members that keep the returned pointer must not delete it.
QLineEdit *makeField(const char *name, bool readOnly, QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setReadOnly(readOnly);
    return f;
}

// Label may be any type built from a text and a parent. The ClickLabel ones are used through
// static_cast when they are connected, so a label created here as a plain QLabel must not be cast
// that way.
template <typename Label = QLabel>
Label *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new Label(text, parent);
    l->setObjectName(name);
    return l;
}

// The menu owns the new action, which therefore lives exactly as long as the menu does unless it
// is deleted earlier.
QAction *makeAction(const QString &name, const QString &caption, QMenu *menu)
{
    auto *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

void setTextColor(QLabel *label, const QColor &color)
{
    // Changes a copy of the label's present palette, so that the other colour roles stay as they
    // are. From then on this role no longer follows the parent's palette.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// The key codes the program compares with: Escape is 27, letters and digits
// are their upper-case character codes.
uint16_t keyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_Delete: return 46;
    case Qt::Key_F3: return 114;
    // Below 0x100 Qt's key codes equal the Latin-1 character codes, with letters in upper case:
    // Qt::Key_A is 65 and stays 65 whether or not Shift is held. Special keys lie far above that
    // range, so one that has no case here, such as F5, gives 0.
    default: return qtKey >= 0 && qtKey < 0x100 ? uint16_t(qtKey) : 0;
    }
}

} // namespace

// Creates the widgets below the central one and lays them out from top to bottom. Nothing is
// connected to the core here, so setting first values, such as the checked list button, triggers
// no command. Without explicit tab orders, Tab follows the order of creation, so moving a block
// also changes the keyboard path.
void KivaMP3PlayerMain::buildControls()
{
    auto *central = new PictureBackdrop(this);
    central->setObjectName(QStringLiteral("central"));
    // backdrop() casts the central widget back to PictureBackdrop without a check, so no other
    // type may be set here.
    setCentralWidget(central);
    // A button's normal face comes back when the mouse is over the window.
    resetHoverOnMouseMove(central);
    auto *layout = new QVBoxLayout(central);

    // Creates Picture1, which the next line puts into the layout.
    buildDisplay(central);
    layout->addWidget(Picture1);
    KivaSlider1 = new KivaSlider(central);
    KivaSlider1->setObjectName(QStringLiteral("KivaSlider1"));
    layout->addWidget(KivaSlider1);

    auto *transportRow = new QHBoxLayout;
    BLast = makeTabSkinButton(QStringLiteral("BLast"), QStringLiteral("Previous"), central);
    BStop = makeTabSkinButton(QStringLiteral("BStop"), QStringLiteral("Stop"), central);
    BPlay = makeTabSkinButton(QStringLiteral("BPlay"), QStringLiteral("Play"), central);
    BPause = makeTabSkinButton(QStringLiteral("BPause"), QStringLiteral("Pause"), central);
    BNext = makeTabSkinButton(QStringLiteral("BNext"), QStringLiteral("Next"), central);
    for (SkinControl *b : {BLast, BStop, BPlay, BPause, BNext})
        transportRow->addWidget(b);
    transportRow->addSpacing(12);
    transportRow->addWidget(makeLabel(QStringLiteral("Label3"), QStringLiteral("Volume"), central));
    sldVol = new QSlider(Qt::Horizontal, central);
    sldVol->setObjectName(QStringLiteral("sldVol"));
    // The same scale is used in both directions: a moved knob passes its value on unchanged in
    // bindDisplay, and the player's value is set unchanged in bindPlayer. The slider clamps a
    // value outside 0 to 255.
    sldVol->setRange(0, 255);
    // Dragging the knob leaves the keyboard focus where it was.
    sldVol->setFocusPolicy(Qt::NoFocus);
    transportRow->addWidget(sldVol);
    layout->addLayout(transportRow);

    auto *listButtons = new QHBoxLayout;
    BPLOpen = makeTabSkinButton(QStringLiteral("BPLOpen"), QStringLiteral("Playliste öffnen"), central);
    BPLSave = makeTabSkinButton(QStringLiteral("BPLSave"), QStringLiteral("Playliste speichern"), central);
    BUpdateList = makeTabSkinButton(QStringLiteral("BUpdateList"), QStringLiteral("Playliste aktualisieren"), central);
    BCreateList = makeTabSkinButton(QStringLiteral("BCreateList"), QStringLiteral("Playliste erstellen"), central);
    BPlaylist2 = makeTabSkinButton(QStringLiteral("BPlaylist2"), QStringLiteral("Playliste 2 anzeigen"), central);
    for (SkinControl *b : {BPLOpen, BPLSave, BUpdateList, BCreateList, BPlaylist2})
        listButtons->addWidget(b);
    layout->addLayout(listButtons);

    // The report buttons above the two path fields, the chart beside all
    // three rows: it keeps its designed height without making the window
    // taller.
    auto *reportsAndPaths = new QGridLayout;
    auto *reportRow = new QHBoxLayout;
    BReportPrio = makeTabSkinButton(QStringLiteral("BReportPrio"), QStringLiteral("Liedprio Report"), central);
    BReportBitrate = makeTabSkinButton(QStringLiteral("BReportBitrate"), QStringLiteral("Bitrate Report"), central);
    reportRow->addWidget(BReportPrio);
    reportRow->addWidget(BReportBitrate);
    reportRow->addStretch(1);
    reportsAndPaths->addLayout(reportRow, 0, 0, 1, 2);
    FActPlaylist = makeField("FActPlaylist", true, central);
    FBrowsePath = makeField("FBrowsePath", true, central);
    reportsAndPaths->addWidget(makeLabel(QStringLiteral("Label1"), QStringLiteral("Aktuelle Playliste:"), central), 1, 0);
    reportsAndPaths->addWidget(FActPlaylist, 1, 1);
    reportsAndPaths->addWidget(makeLabel(QStringLiteral("Label2"), QStringLiteral("MP3s suchen in..."), central), 2, 0);
    reportsAndPaths->addWidget(FBrowsePath, 2, 1);
    KivaxMiniDiagram1 = new KivaxMiniDiagram(central);
    KivaxMiniDiagram1->setObjectName(QStringLiteral("KivaxMiniDiagram1"));
    reportsAndPaths->addWidget(KivaxMiniDiagram1, 0, 2, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    // The path fields take the spare width. When load hides the chart, its column closes up and
    // the fields grow into it.
    reportsAndPaths->setColumnStretch(1, 1);
    layout->addLayout(reportsAndPaths);

    auto *middle = new QHBoxLayout;
    FPlaylist = new SongListView(central);
    FPlaylist->setObjectName(QStringLiteral("FPlaylist"));
    // The model has to be set before the selection model: setModel installs a fresh selection
    // model of its own, and Qt refuses one that belongs to a different model. Both objects belong
    // to the core, so the core must outlive this view.
    FPlaylist->setModel(&core_.playlists.view(1));
    FPlaylist->setSelectionModel(&core_.playlists.selection(1));
    FPlaylist->setKeyRules(SongListView::Id3Key | SongListView::SkipKey | SongListView::DeleteKey
                           | SongListView::PlayKey | SongListView::ContinueSearchKey
                           | SongListView::SelectAllKey | SongListView::QuickSearchKey);
    FPlaylist->setDragSource(true);
    FPlaylist->setMinimumSize(420, 300);
    middle->addWidget(FPlaylist, 1);

    auto *side = new QVBoxLayout;
    Frame1 = new QGroupBox(QStringLiteral("Liedpriorität"), central);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *prioLayout = new QGridLayout(Frame1);
    const char *prioLabels[6] = {"0 = nie", "1", "2 = selten", "3", "4", "5 = normal"};
    // Runs downwards so that the highest priority stands at the top, while the index into FPrio
    // remains the priority itself. For p = 5 the row is 0 and the caption "5 = normal" is named
    // Label6; for p = 0 the row is 5 and the caption "0 = nie" is named Label11.
    for (int p = 5; p >= 0; --p) {
        FPrio[p] = new RepeatableOption(Frame1);
        FPrio[p]->setObjectName(QStringLiteral("FPrio(%1)").arg(p));
        FPrio[p]->setFocusPolicy(kChoiceFocus);
        const int row = 5 - p;
        prioLayout->addWidget(FPrio[p], row, 0);
        prioLayout->addWidget(makeLabel(QStringLiteral("Label%1").arg(6 + row),
                                        QString::fromUtf8(prioLabels[p]), Frame1),
                              row, 1);
    }
    side->addWidget(Frame1);

    auto *active = new QGridLayout;
    active->addWidget(makeLabel(QStringLiteral("Label13"), QStringLiteral("Aktive Playliste:"), central), 0, 0, 1, 2);
    // A group of their own: left to their parent, checking one would look
    // for the checked button among every button below that parent, find a
    // priority button first, and leave the other one checked.
    auto *activeGroup = new QButtonGroup(this);
    // PL is indexed by the list's number, so it starts at 1; the button's id in the group and its
    // grid row use the same number.
    for (int i = 1; i <= 2; ++i) {
        PL[i] = new QRadioButton(central);
        PL[i]->setObjectName(QStringLiteral("PL(%1)").arg(i));
        PL[i]->setFocusPolicy(kChoiceFocus);
        activeGroup->addButton(PL[i], i);
        active->addWidget(PL[i], i, 0);
    }
    // Done before bindLists connects the toggled signal, so this first mark does not call
    // setActiveList.
    PL[1]->setChecked(true);
    active->addWidget(makeLabel(QStringLiteral("Label5"), QStringLiteral("PL1"), central), 1, 1);
    active->addWidget(makeLabel(QStringLiteral("Label12"), QStringLiteral("PL2"), central), 2, 1);
    side->addLayout(active);

    auto *sleep = new QGridLayout;
    FSleepmode = new QCheckBox(central);
    FSleepmode->setObjectName(QStringLiteral("FSleepmode"));
    FSleepmode->setFocusPolicy(kChoiceFocus);
    LabelSleep = makeLabel<ClickLabel>(QStringLiteral("LabelSleep"), QStringLiteral("Sleepmode"), central);
    FSleepmodeTime = new QComboBox(central);
    FSleepmodeTime->setObjectName(QStringLiteral("FSleepmodeTime"));
    FSleepmodeTime->setEditable(true);
    // A typed text is taken as it is, never added to the nine.
    FSleepmodeTime->setInsertPolicy(QComboBox::NoInsert);
    FSleepmodeTime->addItems(SleepMode::timeTexts());
    // The text must match one of the entries exactly. findText gives -1 for an unknown text, and
    // the box would then start with no choice, which load passes on as the sleep time.
    FSleepmodeTime->setCurrentIndex(FSleepmodeTime->findText(QStringLiteral("20 min")));
    sleep->addWidget(FSleepmode, 0, 0);
    sleep->addWidget(LabelSleep, 0, 1);
    sleep->addWidget(FSleepmodeTime, 1, 0, 1, 2);
    side->addLayout(sleep);
    FCheck = makeLabel(QStringLiteral("FCheck"), QStringLiteral("0/0"), central);
    side->addWidget(FCheck);
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    FStatus = makeField("FStatus", true, central);
    FTest = makeField("FTest", false, central);
    FTest2 = makeField("FTest2", false, central);
    layout->addWidget(FStatus);
    layout->addWidget(FTest);
    layout->addWidget(FTest2);

    Version = makeLabel(QStringLiteral("Version"), QStringLiteral("Version x"), central);
    Version->setToolTip(QStringLiteral("Hide in Tray"));
    Version->installEventFilter(this);
    layout->addWidget(Version, 0, Qt::AlignRight);

    // Key codes of the window and of everything in it.
    qApp->installEventFilter(this);

    // These three point at timers inside the core's objects. They are not owned here and must not
    // be deleted by the window.
    tmrTime = &core_.monitor.tmrTime;
    tmrTitleScroll = &core_.monitor.tmrTitleScroll;
    TimerSleepmode = &core_.sleep.TimerSleepmode;
}

// Builds the black display panel with its labels. They inherit the green text colour from
// Picture1's palette, except where setTextColor gives a label a colour of its own.
void KivaMP3PlayerMain::buildDisplay(QWidget *parent)
{
    Picture1 = new QWidget(parent);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // A child widget normally paints no background, so without this the central widget's picture
    // would show behind the text instead of black.
    Picture1->setAutoFillBackground(true);
    QPalette p = Picture1->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(0, 192, 0));
    Picture1->setPalette(p);
    auto *grid = new QGridLayout(Picture1);

    lblTrackName = makeLabel(QStringLiteral("lblTrackName"),
                             QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCABCD"), Picture1);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    // If the named family is not installed, the hint asks for another fixed-width font. Equal
    // character widths keep the title's width the same for every text of the same length.
    mono.setStyleHint(QFont::Monospace);
    lblTrackName->setFont(mono);
    lblTime = makeLabel(QStringLiteral("lblTime"), QStringLiteral("Time"), Picture1);
    LMP3Bitrate = makeLabel(QStringLiteral("LMP3Bitrate"), QStringLiteral("MP3Rate"), Picture1);
    LMP3Samplerate = makeLabel(QStringLiteral("LMP3Samplerate"), QStringLiteral("MP3Sample"), Picture1);
    LSleepmode = makeLabel(QStringLiteral("LSleepmode"), QStringLiteral("Sleepmode"), Picture1);
    LAutoCue = makeLabel<ClickLabel>(QStringLiteral("LAutoCue"), QStringLiteral("AUTOCUE"), Picture1);
    lblRepeat = makeLabel(QStringLiteral("lblRepeat"), QStringLiteral("REPEAT"), Picture1);
    lblShuffle = makeLabel<ClickLabel>(QStringLiteral("lblShuffle"), QStringLiteral("SHUFFLE"), Picture1);
    // The two switches take the keyboard and screen readers' toggles too.
    static_cast<ClickLabel *>(LAutoCue)->setSwitch(true);
    static_cast<ClickLabel *>(lblShuffle)->setSwitch(true);
    // Nothing switches REPEAT on.
    setTextColor(lblRepeat, kSwitchOff);
    // The state is recorded as well as the colour, because a preset colours the switches by their
    // recorded state.
    setSwitchOn(lblRepeat, false);

    grid->addWidget(lblTrackName, 0, 0, 1, 4);
    grid->addWidget(lblTime, 1, 0);
    grid->addWidget(LMP3Bitrate, 1, 1);
    grid->addWidget(LMP3Samplerate, 1, 2);
    grid->addWidget(LSleepmode, 1, 3);
    grid->addWidget(LAutoCue, 2, 0);
    grid->addWidget(lblRepeat, 2, 1);
    grid->addWidget(lblShuffle, 2, 2);
}

// Gives the controls the names that assistive tools announce, since most captions are separate
// labels or are missing altogether. It reads the member pointers at once, so it has to run after
// both buildControls and buildMenus.
void KivaMP3PlayerMain::nameControls()
{
    // The namespace has to be written out: inside the class the plain name finds this method,
    // which takes no arguments.
    kiva::nameControls(this, {
        {lblTrackName, QStringLiteral("Titel")},
        {lblTime, QStringLiteral("Spielzeit")},
        {LMP3Bitrate, QStringLiteral("Bitrate")},
        {LMP3Samplerate, QStringLiteral("Samplerate")},
        {LSleepmode, QStringLiteral("Sleepmode-Anzeige")},
        {KivaSlider1, QStringLiteral("Position")},
        {sldVol, QStringLiteral("Volume")},
        {FActPlaylist, QStringLiteral("Aktuelle Playliste")},
        {FBrowsePath, QStringLiteral("MP3s suchen in")},
        {FPlaylist, QStringLiteral("Playliste 1")},
        {FPrio[5], QStringLiteral("Liedpriorität 5 = normal")},
        {FPrio[4], QStringLiteral("Liedpriorität 4")},
        {FPrio[3], QStringLiteral("Liedpriorität 3")},
        {FPrio[2], QStringLiteral("Liedpriorität 2 = selten")},
        {FPrio[1], QStringLiteral("Liedpriorität 1")},
        {FPrio[0], QStringLiteral("Liedpriorität 0 = nie")},
        {PL[1], QStringLiteral("Aktive Playliste PL1")},
        {PL[2], QStringLiteral("Aktive Playliste PL2")},
        {FSleepmode, QStringLiteral("Sleepmode")},
        {FSleepmodeTime, QStringLiteral("Sleepmode-Zeit")},
        {FCheck, QStringLiteral("Update-Zähler")},
        {FStatus, QStringLiteral("Status")},
        {FTest, QStringLiteral("Test")},
        {FTest2, QStringLiteral("Test 2")},
        {MenuPopupSys, QStringLiteral("Tray-Menü")},
        {MenuPrevHead, QStringLiteral("Vorherige Lieder")},
        {MenuPlaylist, QStringLiteral("Playliste-Menü")},
    });
}

// Fills the menu bar and creates three popup menus that hang from no bar: one for a playlist
// entry, one for the previous songs and one for the tray icon. They are opened by popup calls
// elsewhere in the class and are owned by the window.
void KivaMP3PlayerMain::buildMenus()
{
    MenuDatei = menuBar()->addMenu(QStringLiteral("&Datei"));
    MenuDatei->setObjectName(QStringLiteral("MenuDatei"));
    MenuDateiOpenPlaylist = makeAction(QStringLiteral("MenuDateiOpenPlaylist"),
                                       QStringLiteral("Playliste &öffnen..."), MenuDatei);
    MenuDateiSavePlaylist = makeAction(QStringLiteral("MenuDateiSavePlaylist"),
                                       QStringLiteral("Playliste &speichern..."), MenuDatei);
    MenuDateiPlaylistSaveAs = makeAction(QStringLiteral("MenuDateiPlaylistSaveAs"),
                                         QStringLiteral("Playliste speichern &unter..."), MenuDatei);
    MenuDateiBeenden = makeAction(QStringLiteral("MenuDateiBeenden"), QStringLiteral("&Beenden"), MenuDatei);
    // Adds an entry directly to the bar, without a menu below it, so that one click triggers the
    // command.
    const auto barItem = [this](const char *name, const QString &caption) {
        QAction *a = menuBar()->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    MenuEinstellungen = barItem("MenuEinstellungen", QStringLiteral("&Einstellungen"));
    MenuUpdate = barItem("MenuUpdate", QStringLiteral("&Update"));
    MenuNews = barItem("MenuNews", QStringLiteral("&News"));
    MenuAbout = barItem("MenuAbout", QStringLiteral("&?"));

    MenuPlaylist = new QMenu(QStringLiteral("MenuPlaylist"), this);
    MenuPlaylist->setObjectName(QStringLiteral("MenuPlaylist"));
    MenuPlaylistID3 = makeAction(QStringLiteral("MenuPlaylistID3"), QStringLiteral("ID3 Tag bearbeiten"), MenuPlaylist);
    MenuPlaylist->setDefaultAction(MenuPlaylistID3);

    MenuPrevHead = new QMenu(QStringLiteral("MenuPrevHead"), this);
    MenuPrevHead->setObjectName(QStringLiteral("MenuPrevHead"));
    // Slots count from 1, the number that previousMenuChosen and menuItem also take. The lambda
    // copies n, because the loop variable is gone when the action is triggered. The digits serve
    // as captions until UpdatePreviousMenu writes the song titles.
    for (int n = 1; n <= PrevSongsHistory::kSlots; ++n) {
        MenuPrev[n] = makeAction(QStringLiteral("MenuPrev(%1)").arg(n), QString::number(n), MenuPrevHead);
        connect(MenuPrev[n], &QAction::triggered, this, [this, n] { core_.transport.previousMenuChosen(n); });
    }

    MenuPopupSys = new QMenu(QStringLiteral("SysTray"), this);
    MenuPopupSys->setObjectName(QStringLiteral("MenuPopupSys"));
    MenuPopRestore = makeAction(QStringLiteral("MenuPopRestore"), QStringLiteral("&Open"), MenuPopupSys);
    MenuPopupSys->setDefaultAction(MenuPopRestore);
    MenuShuffleStatus = makeAction(QStringLiteral("MenuShuffleStatus"), QStringLiteral("Shu&ffle"), MenuPopupSys);
    MenuShuffleStatus->setCheckable(true);
    MenuNext = makeAction(QStringLiteral("MenuNext"), QStringLiteral("&Next          >>"), MenuPopupSys);
    MenuNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // The tray menu belongs to no window: the shortcut works in this one.
    addAction(MenuNext);
    MenuPause = makeAction(QStringLiteral("MenuPause"), QStringLiteral("P&ause         ||"), MenuPopupSys);
    MenuPlay = makeAction(QStringLiteral("MenuPlay"), QStringLiteral("&Play            >"), MenuPopupSys);
    MenuStop = makeAction(QStringLiteral("MenuStop"), QStringLiteral("&Stop            -"), MenuPopupSys);
    MenuPrevious = makeAction(QStringLiteral("MenuPrevious"), QStringLiteral("P&revious    <<"), MenuPopupSys);
    MenuSetPrioHead = MenuPopupSys->addMenu(QStringLiteral("Priorität &setzen"));
    MenuSetPrioHead->setObjectName(QStringLiteral("MenuSetPrioHead"));
    const char *prioCaptions[6] = {"&5 = normal", "&4", "&3", "&2 = selten", "&1", "&0 = nie"};
    // The index is the position in the menu, not the priority: item i stands for priority 5 - i,
    // so MenuSetPrio[1] shows "4" and sets priority 4. FPrio, in contrast, is indexed by the
    // priority itself.
    for (int i = 0; i <= 5; ++i) {
        MenuSetPrio[i] = makeAction(QStringLiteral("MenuSetPrio(%1)").arg(i),
                                    QString::fromUtf8(prioCaptions[i]), MenuSetPrioHead);
        MenuSetPrio[i]->setCheckable(true);
        // Every toggle is the user's choice: the program sets the marks
        // quietly. Checked or not, choosing an item sets its priority; the
        // marks then show the selected song's priority, not the last choice.
        connect(MenuSetPrio[i], &QAction::toggled, this, [this, i] {
            // With priority 5 shown, choosing "5 = normal" again makes Qt remove its mark. The
            // priority is still set to 5, and the marks are then redrawn from shownPriority_,
            // which ticks the item again. The order matters: if setting the priority changes the
            // shown one, the redraw must use the new value.
            setPriority(5 - i);
            showPriorityMarks(shownPriority_);
        });
    }
    MenuPopExit = makeAction(QStringLiteral("MenuPopExit"), QStringLiteral("&Exit"), MenuPopupSys);
}

// Builds before it binds: the bind and connect methods use the widget and action pointers, which
// are not set until buildControls and buildMenus have run. The core is held by reference and must
// outlive the window. Reading settings and starting the player are left to load, which can report
// a failing step.
KivaMP3PlayerMain::KivaMP3PlayerMain(KivaCore &core, QWidget *parent)
    : QMainWindow(parent), core_(core), windows_(core, this)
{
    setObjectName(QStringLiteral("KivaMP3PlayerMain"));
    setWindowTitle(QStringLiteral("Kiva MP3 Player!"));
    setWindowIcon(appIcon());
    buildControls();
    buildMenus();
    nameControls();
    bindDisplay();
    bindPlayer();
    bindLists();
    bindSleep();
    connectCommands();
    connectTray();
    followColors(this, core_.presets);
}

KivaMP3PlayerMain::~KivaMP3PlayerMain() = default;

// Does nothing while the window is hidden in the tray or not yet shown. restoreFromTray and load
// give the list the keyboard themselves once the window is visible.
void KivaMP3PlayerMain::focusPlaylist()
{
    if (FPlaylist->isVisible())
        FPlaylist->setFocus();
}

// Connects the core's text lines, the position slider and the volume slider. The position slider
// passes pressing and releasing to the monitor and gets its range and value back from it; the
// volume slider also has to tell a drag from a wheel or key step.
void KivaMP3PlayerMain::bindDisplay()
{
    bindLine(core_.status, FStatus);
    bindLine(core_.test, FTest);
    bindLine(core_.test2, FTest2);
    bindLine(core_.fileName1, FActPlaylist);
    bindLine(core_.browsePath, FBrowsePath);
    bindLine(core_.monitor.trackName, lblTrackName);
    bindLine(core_.monitor.time, lblTime);
    bindLine(core_.monitor.bitrate, LMP3Bitrate);
    bindLine(core_.monitor.sampleRate, LMP3Samplerate);
    bindLine(core_.sleepText, LSleepmode);
    bindLine(core_.updateScheduler.FCheck, FCheck);

    PlaybackMonitor &monitor = core_.monitor;
    // KivaSlider takes its properties by name, so a misspelt name still compiles. Range and value
    // are both passed in whole seconds and have to stay in the same unit.
    connect(&monitor, &PlaybackMonitor::positionRangeChanged, KivaSlider1,
            [this](int seconds) { KivaSlider1->SetValue(QStringLiteral("SliderMax"), seconds); });
    connect(&monitor, &PlaybackMonitor::positionChanged, KivaSlider1,
            [this](int seconds) { KivaSlider1->SetValue(QStringLiteral("SliderValue"), seconds); });
    connect(KivaSlider1, &KivaSlider::pressed, &monitor, &PlaybackMonitor::positionPressed);
    connect(KivaSlider1, &KivaSlider::released, &monitor, &PlaybackMonitor::positionReleased);

    // The wheel and the keys change the volume without pressing the knob;
    // their caption goes back a moment after the last change, as on release.
    auto *wheelRelease = new QTimer(this);
    wheelRelease->setSingleShot(true);
    wheelRelease->setInterval(1000);
    connect(wheelRelease, &QTimer::timeout, &monitor, &PlaybackMonitor::volumeReleased);
    connect(sldVol, &QSlider::sliderPressed, this, [this, wheelRelease] {
        // A release still pending from the wheel would otherwise arrive in the middle of the drag.
        // After a wheel step at 0 ms and a press at 400 ms, the timer would report a release at
        // 1000 ms although the knob is still held.
        wheelRelease->stop();
        core_.monitor.volumePressed();
    });
    connect(sldVol, &QSlider::valueChanged, this, [this, wheelRelease](int v) {
        // A change without a held knob has no press or release of its own, so both are supplied
        // here. start() restarts a running timer: steps at 0 ms and 600 ms give a single release
        // at 1600 ms. During a drag this is skipped, because the slider's own signals report press
        // and release.
        if (!sldVol->isSliderDown()) {
            core_.monitor.volumePressed();
            wheelRelease->start();
        }
        core_.monitor.volumeChanged(v);
    });
    connect(sldVol, &QSlider::sliderReleased, &monitor, &PlaybackMonitor::volumeReleased);
}

// Connects the player and the transport in both directions. Signals from the core update menu
// marks, colours and sliders; buttons, tray items and labels call the transport, so that a button
// and its menu item run the same command.
void KivaMP3PlayerMain::bindPlayer()
{
    PlayerState &player = core_.player;
    connect(&player, &PlayerState::shuffleChanged, this, [this](bool on) {
        showChecked(MenuShuffleStatus, on);
        UpdateColors();
    });
    connect(&player, &PlayerState::autoCueChanged, this, [this] { UpdateColors(); });
    connect(&player, &PlayerState::volumeChanged, sldVol, [this](int value) {
        // Shown quietly: the knob is not being moved.
        const QSignalBlocker quiet(sldVol);
        // If the signal got out, the handler in bindDisplay would take this for a wheel step,
        // since the knob is not down: it would report a press, start the release timer and send
        // the value back to the monitor.
        sldVol->setValue(value);
    });
    connect(&core_.transport, &Transport::historyChanged, this, &KivaMP3PlayerMain::UpdatePreviousMenu);
    // Showing a priority sets it on no song.
    connect(&core_.priorities, &PriorityControl::priorityShown, this, [this](int p) {
        // The priority is used as an index into FPrio on the next line, so it has to lie between 0
        // and 5.
        showPriorityMarks(p);
        showChecked(FPrio[size_t(p)], true);
    });

    connect(BPlay, &SkinControl::Click, &core_.transport, &Transport::play);
    connect(BNext, &SkinControl::Click, &core_.transport, &Transport::next);
    connect(BPause, &SkinControl::Click, &core_.transport, &Transport::pause);
    connect(BStop, &SkinControl::Click, &core_.transport, &Transport::stop);
    // This button does not step back itself; it opens the list of previous songs at the mouse
    // pointer. The tray's own item calls previousFromTray instead.
    connect(BLast, &SkinControl::Click, this, [this] { MenuPrevHead->popup(QCursor::pos()); });
    connect(MenuPlay, &QAction::triggered, &core_.transport, &Transport::play);
    connect(MenuNext, &QAction::triggered, &core_.transport, &Transport::next);
    connect(MenuPause, &QAction::triggered, &core_.transport, &Transport::pause);
    connect(MenuStop, &QAction::triggered, &core_.transport, &Transport::stop);
    connect(MenuPrevious, &QAction::triggered, &core_.transport, &Transport::previousFromTray);
    // Capturing the local reference is sound after this method returns, because it stands for the
    // core's player object and not for a local variable.
    connect(MenuShuffleStatus, &QAction::toggled, &player, [&player](bool on) {
        // The player is called only if its state differs from the mark, so a mark that merely
        // follows the player does not set the same state again.
        if (on != player.ShuffleStatus)
            player.setShuffle(on);
    });
    connect(static_cast<ClickLabel *>(lblShuffle), &ClickLabel::clicked, &core_.transport,
            &Transport::toggleShuffle);
    connect(static_cast<ClickLabel *>(LAutoCue), &ClickLabel::clicked, &core_.transport,
            &Transport::toggleAutoCue);
    // FPrio is indexed by the priority, so p is passed on as it is, without the 5 - i of the tray
    // menu.
    for (int p = 0; p <= 5; ++p)
        onOptionChosen(FPrio[size_t(p)], this, [this, p] { setPriority(p); });
}

// Connects list 1 and the choice of the active list. Signals that carry a list number are filtered
// for 1 where they concern FPlaylist, since the core reports on both lists through the same
// signals.
void KivaMP3PlayerMain::bindLists()
{
    Playlists &lists = core_.playlists;
    connect(&lists, &Playlists::focusRequested, this, [this](int nr) {
        if (nr == 1)
            focusPlaylist();
    });
    connect(&lists, &Playlists::activeListChanged, this, [this](int nr) { showChecked(PL[size_t(nr)], true); });
    for (int i = 1; i <= 2; ++i)
        connect(PL[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // Changing from PL1 to PL2 toggles both buttons, one off and one on; the first test
            // lets only the newly checked one act. The second test stops an echo when the button
            // merely shows a list that the core has already made active.
            if (on && core_.playlists.activeList() != i)
                core_.playlists.setActiveList(i);
        });
    connect(&lists.selection(1), &QItemSelectionModel::currentChanged, FPlaylist,
            [this](const QModelIndex &current) {
                // The current entry is invalid when there is none, for example after the list has
                // been emptied; there is then nothing to scroll to.
                if (current.isValid())
                    FPlaylist->scrollTo(current);
            });
    // Shift with an arrow or a click extends from the entry the program chose.
    connect(&lists, &Playlists::songSelected, FPlaylist, [this](int nr, int row) {
        if (nr == 1)
            FPlaylist->selectAlone(row);
    });

    // The user's choice of an entry names its path in the status line.
    connect(FPlaylist, &QListView::clicked, this, [this] { ShowSelectedPriority(); });
    connect(FPlaylist, &SongListView::currentMovedByKey, this, [this] { ShowSelectedPriority(); });
    connect(FPlaylist, &SongListView::listDoubleClicked, &core_.transport, &Transport::playlistDoubleClicked);
    connect(FPlaylist, &SongListView::skipRequested, &core_.transport, &Transport::skipForward);
    connect(FPlaylist, &SongListView::deleteRequested, this, [this] { DeleteSelectedSongs(1); });
    // Enter plays the entry as a double click does: list 1 becomes the active
    // list, so that the display names this song and the next one follows it.
    connect(FPlaylist, &SongListView::playRequested, &core_.transport, &Transport::playlistDoubleClicked);
    connect(FPlaylist, &SongListView::rightClicked, this, &KivaMP3PlayerMain::playlistRightClick);
    connect(FPlaylist, &SongListView::continueSearchRequested, &core_.search, &QuickSearch::continueLastSearch);
    connect(FPlaylist, &SongListView::quickSearchRequested, this,
            [this](QChar typed) { windows_.showQuickSearch(typed, FPlaylist); });
    // Also when the hit was already the current entry but scrolled away.
    connect(&core_.search, &QuickSearch::found, FPlaylist,
            [this](int row) { FPlaylist->scrollTo(core_.playlists.view(1).index(row)); });
}

// Passes the sleep controls to the core together with the text of the time box. The text is read
// at the moment of the click, because the box is editable and may hold a typed text that no signal
// has reported yet.
void KivaMP3PlayerMain::bindSleep()
{
    SleepMode &sleep = core_.sleep;
    connect(FSleepmode, &QCheckBox::toggled, &sleep,
            [this](bool on) { core_.sleep.FSleepmodeClick(on, FSleepmodeTime->currentText()); });
    connect(static_cast<ClickLabel *>(LabelSleep), &ClickLabel::clicked, &sleep,
            [this] { core_.sleep.LabelSleepClick(FSleepmodeTime->currentText()); });
    // textActivated is sent when the user picks an entry, not when the program sets one. That is
    // why load hands over the first text itself.
    connect(FSleepmodeTime, &QComboBox::textActivated, &sleep, &SleepMode::FSleepmodeTimeClick);
    // The sleep mode has armed or disarmed itself already.
    connect(&sleep, &SleepMode::checkedChanged, FSleepmode, [this](bool on) { showChecked(FSleepmode, on); });
}

// Connects the file, report, settings, update and help commands. The ways out of the program that
// are connected here go through close(), so that closeEvent can ask about a changed playlist and
// refuse. Captured references stand for members of the core and stay valid after this method ends.
void KivaMP3PlayerMain::connectCommands()
{
    PlaylistBuilder &builder = core_.builder;
    PlaylistFiles &files = core_.files;
    connect(BCreateList, &SkinControl::Click, &core_, &KivaCore::createPlaylist);
    connect(BUpdateList, &SkinControl::Click, this, [this, &builder] { builder.UpdatePlaylist(core_.musicRoots); });
    connect(BPLOpen, &SkinControl::Click, this, [this, &files] {
        files.OpenPlaylist(1);
        // The button may hold the keyboard if it was reached with Tab; afterwards the arrow keys
        // should move through the songs.
        FPlaylist->setFocus();
    });
    connect(MenuDateiOpenPlaylist, &QAction::triggered, this, [&files] { files.OpenPlaylist(1); });
    connect(BPLSave, &SkinControl::Click, this, [&files] { files.SavePlaylist(1); });
    connect(MenuDateiSavePlaylist, &QAction::triggered, this, [&files] { files.SavePlaylist(1); });
    connect(MenuDateiPlaylistSaveAs, &QAction::triggered, this, [&files] { files.SavePlaylistAs(1); });
    connect(MenuDateiBeenden, &QAction::triggered, this, &QWidget::close);
    connect(BReportPrio, &SkinControl::Click, this, [this] { core_.prioReport.run(); });
    connect(BReportBitrate, &SkinControl::Click, this, [this] { core_.bitrateReport.run(); });
    connect(&core_.songInfo, &SongInfo::histogramReady, KivaxMiniDiagram1, &KivaxMiniDiagram::SetMiniDiagram);
    connect(MenuEinstellungen, &QAction::triggered, this, [this] { showSettings(); });
    connect(&core_.settingsSession, &SettingsSession::backgroundImageChosen, this, &KivaMP3PlayerMain::LoadBGImage);
    // Finds only the buttons that exist below this window now, so this has to follow
    // buildControls. A skin button added later needs its own connection. It also has to come
    // before dressButtons sets the pictures, or a failed picture would go unreported.
    for (SkinControl *b : findChildren<SkinControl *>())
        connect(b, &SkinControl::imageFailed, &core_.status, [this](const QString &text) { core_.status.setText(text); });
    connect(BPlaylist2, &SkinControl::Click, this, [this] { windows_.togglePlaylist2(); });
    // Opens the settings window and writes the reason into that window's own status field, not
    // into the main window's line.
    connect(&core_, &KivaCore::settingsWanted, this,
            [this](const QString &reason) { showSettings()->FStatus->setText(reason); });
    connect(MenuAbout, &QAction::triggered, this, [this] { windows_.small().showAbout(); });
    connect(MenuUpdate, &QAction::triggered, this, [this] { windows_.showUpdate(); });
    connect(&core_.update, &UpdateSession::showRequested, this, [this] { windows_.showUpdate(); });
    // Once the new version is handed over, the program ends so that the
    // updater can replace it; after the socket's handler has returned.
    connect(&core_.update, &UpdateSession::handedOver, this, &QWidget::close, Qt::QueuedConnection);
    connect(MenuNews, &QAction::triggered, this, [this] { windows_.small().showNews(); });
    connect(MenuPlaylistID3, &QAction::triggered, this, [this] { windows_.showId3ForCurrentEntry(); });
    connect(FPlaylist, &SongListView::id3Requested, this, [this] { windows_.showId3ForCurrentEntry(); });
}

void KivaMP3PlayerMain::connectTray()
{
    // A logout, SIGTERM (the power-off sends it) or SIGINT saves like a
    // normal close, without asking.
    connect(core_.platform().sessionEnd, &platform::SessionEnd::ending, this, &KivaMP3PlayerMain::endSession);
    connect(MenuPopRestore, &QAction::triggered, this, [this] { restoreFromTray(); });
    // A hidden window gets a close event as well, so leaving from the tray takes the same path
    // through closeEvent as the window's close button.
    connect(MenuPopExit, &QAction::triggered, this, &QWidget::close);
    // A failed save stopped the closing: its reason must not stay hidden.
    connect(&core_, &KivaCore::closingSaveFailed, this, [this] {
        if (!isVisible())
            restoreFromTray();
    });
    // A notification area that goes away leaves no way back to a hidden
    // window; one that appears lets the window hide (hideToTray asks).
    connect(core_.platform().tray, &platform::TrayIcon::presenceChanged, this, [this](bool present) {
        if (!present && !isVisible())
            restoreFromTray();
    });
    // Asked from outside (the desktop's sound menu). The close comes after
    // the caller has its answer: the save question may keep it waiting.
    connect(&core_, &KivaCore::raiseRequested, this, &KivaMP3PlayerMain::restoreFromTray);
    connect(&core_, &KivaCore::quitRequested, this, &QWidget::close, Qt::QueuedConnection);
    connect(core_.platform().tray, &platform::TrayIcon::clicked, this, [this](platform::TrayIcon::Click c) {
        if (c == platform::TrayIcon::Click::Right) {
            // In front first, so that the menu closes on a click elsewhere.
            activateWindow();
            MenuPopupSys->popup(QCursor::pos());
        } else {
            restoreFromTray();
        }
    });
}

// Moves the window to its stored place, fitted to the present screens. Without a stored position
// it returns early and leaves the placing to the window system. It runs in load before the window
// is shown, so the window does not first appear somewhere else.
void KivaMP3PlayerMain::placeWhereItWas()
{
    const std::optional<QPoint> stored = core_.storedWindowPosition();
    if (!stored)
        return;
    // A window that has never been shown or sized reports Qt's default size, not the one its
    // layout needs. The fit to the screen would then be worked out for the wrong rectangle.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    // The native window, so that its frame is known where the platform
    // tells it before the window maps.
    (void)winId();
    // On a screen that exists now: one may have gone since.
    const QRect frame(*stored, frameGeometry().size());
    // The stored value comes from pos(), and move() also counts from the frame's top left corner.
    // Mixing in a client position would shift the window by the frame's width and title bar at
    // each start.
    move(keepInside(frame, areaFor(frame, screenAreas())).topLeft());
}

// Brings the window to the front from any state: hidden, minimised or merely covered. If
// hideToTray has never recorded a place, as after a start in the tray, hiddenAt_ and hiddenSize_
// are empty and the place set by load is kept.
void KivaMP3PlayerMain::restoreFromTray()
{
    // Read before show() changes it: the steps after mapping still need to know whether the window
    // was hidden. A visible window must not be put back to an old place and size.
    const bool wasHidden = !isVisible();
    if (wasHidden && hiddenAt_ && windowHandle()) {
        // A window manager places a window that maps anew as it likes,
        // unless the window names its own place. The minimised state goes
        // before it maps: mapped minimised, it would carry a minimised mark
        // that the window manager does not always take back when the window
        // comes up.
        windowHandle()->setPosition(*hiddenAt_);
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    // Needed for a window that is minimised but not hidden, which skips the block above. Other
    // state bits, such as maximised, are kept. The show() after it has nothing left to do if the
    // block has already shown the window.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    // Back where the user left it, not where the window manager would place
    // a new window. Placed by its client area: the frame around it may not
    // be known yet right after it maps, and a frame position taken for the
    // client one puts it off by the frame's size.
    if (wasHidden && hiddenAt_ && windowHandle())
        windowHandle()->setPosition(*hiddenAt_);
    // Shown again, a window the program never sized takes the size its
    // contents ask for, not the one the user gave it.
    if (wasHidden && hiddenSize_)
        resize(*hiddenSize_);
    raise();
    activateWindow();
    FPlaylist->setFocus();
}

bool KivaMP3PlayerMain::trayPresent() const
{
    return core_.platform().tray->present();
}

// Remembers place and size and hides the window, called for a click on the version label or after
// minimising. restoreFromTray uses both values again.
void KivaMP3PlayerMain::hideToTray()
{
    // Without an icon to come back from, hiding would strand the user.
    if (trayPresent()) {
        // A second call on a hidden window must not overwrite the remembered values. A minimised
        // window still counts as visible in Qt and is recorded.
        if (isVisible()) {
            // geometry() leaves out the frame, which matches windowHandle()->setPosition() in
            // restoreFromTray. pos() would include the frame and move the window a little each
            // time it comes back.
            hiddenAt_ = geometry().topLeft();
            hiddenSize_ = size();
        }
        hide();
    }
}

void KivaMP3PlayerMain::playlistRightClick(int row, const QPoint &globalPos)
{
    Playlists &lists = core_.playlists;
    // Rejects -1 as well as a row past the end, so a click on the empty area below the songs opens
    // no menu.
    if (row < 0 || row >= lists.view(1).count())
        return;
    // Moves only the current entry and leaves the selection as it is; SelectSong then deals with
    // the selection. The row has to be current before the menu opens, because the menu's ID3
    // command works on the current entry.
    lists.selection(1).setCurrentIndex(lists.view(1).index(row), QItemSelectionModel::NoUpdate);
    ShowSelectedPriority();
    lists.SelectSong(row, 1);
    // Naming an action places the menu so that this item, not the menu's corner, lies at the mouse
    // position.
    MenuPlaylist->popup(globalPos, MenuPlaylistID3);
}

// Called by load in place of starting the player and the playlists when the core reports a first
// run.
void KivaMP3PlayerMain::openSettingsForFirstRun()
{
    KivaMP3Settings *w = showSettings();
    w->FStatus->setText(QStringLiteral("Bitte füllen Sie alle Felder aus und speichen die Einstellungen!"));
    w->setFocus();
}

// Returns whether the window may close. False means that the save question did not let the closing
// go on; player and tray icon are then untouched and the program keeps running.
bool KivaMP3PlayerMain::unload()
{
    // Stored before the question, so the settings are kept even if the closing stops there. A
    // later attempt simply stores them again.
    core_.saveSessionSettings(pos());
    if (!core_.askToSaveChangedPlaylist())
        return false;
    // The session may have ended while the question was open.
    if (!unloaded_)
        finishClosing();
    return true;
}

// Closes without a question, since a session that is ending may not wait for an answer. Changed
// playlists are kept first, then the settings are stored. A second signal, or one after a normal
// close, finds unloaded_ set and does nothing.
void KivaMP3PlayerMain::endSession()
{
    if (unloaded_)
        return;
    core_.keepChangedPlaylists();
    core_.saveSessionSettings(pos());
    finishClosing();
}

// The final part shared by unload and endSession, both of which test unloaded_ first so that it
// runs once. The flag is set before endProgram, so that a close event arriving from then on is
// accepted at once.
void KivaMP3PlayerMain::finishClosing()
{
    core_.removeTrayIcon();
    core_.closePlayer();
    core_.startPendingUpdater();
    unloaded_ = true;
    core_.endProgram();
}

void KivaMP3PlayerMain::closeEvent(QCloseEvent *event)
{
    // After an ended session unloaded_ is already true and the second half is not evaluated, so
    // nothing is saved or asked twice. An ignored event leaves the window open.
    if (unloaded_ || unload())
        event->accept();
    else
        event->ignore();
}

void KivaMP3PlayerMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Hidden once the minimising has finished; only the tray icon remains.
        QTimer::singleShot(0, this, [this] {
            // Tested again because the user may have brought the window back before the timer's
            // turn came; hiding it then would take away a window just asked for.
            if (isMinimized())
                hideToTray();
        });
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        // ActivationChange arrives when the window gains and when it loses activity, so the test
        // for isActiveWindow lets only the gain through. The keyboard then returns to the song
        // list, whichever control had it before.
        FPlaylist->setFocus();
        windows_.mainActivated();
    }
}

// Installed on the whole application, so it sees events for every window and object of the program
// before they do. Returning true swallows an event and returning false lets it go on.
bool KivaMP3PlayerMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        // Limits the key handling to widgets of this window. Dialogs, popup menus and the other
        // windows are windows of their own, and a key event sent to something other than a widget
        // fails the cast.
        if (w && w->window() == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            // A key that a child ignores is offered to its parents and passes here again, which
            // only stores the same code once more.
            core_.LastKeyCode = keyCode(key->key());
            // Typed after the key that opened the search window, before the
            // window manager gave that window the keyboard.
            if (KivaMP3QuickSearch *search = windows_.quickSearch(); search && search->takesTypeAhead()) {
                search->typeAhead(*key);
                return true;
            }
        }
        return false;
    }
    if (watched == Version && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Left clicks on the version label are used up here; other buttons go on to the base
        // class.
        hideToTray();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Reads both states from the player instead of taking them as arguments, so each of the two change
// signals and load can call it alike.
void KivaMP3PlayerMain::UpdateColors()
{
    setTextColor(lblShuffle, core_.player.ShuffleStatus ? kSwitchOn : kSwitchOff);
    setTextColor(LAutoCue, core_.player.AutoCue ? kSwitchOn : kSwitchOff);
    // The next preset colours them by these states.
    setSwitchOn(lblShuffle, core_.player.ShuffleStatus);
    setSwitchOn(LAutoCue, core_.player.AutoCue);
}

void KivaMP3PlayerMain::showPriorityMarks(int p)
{
    // Kept so that a tray item can restore the marks after the user's click has toggled one. For p
    // = 2 the loop ticks only i = 3, the item "2 = selten"; a value outside 0 to 5 would leave all
    // six unticked.
    shownPriority_ = p;
    for (int i = 0; i <= 5; ++i)
        showChecked(MenuSetPrio[size_t(i)], 5 - i == p);
}

PictureBackdrop *KivaMP3PlayerMain::backdrop() const
{
    // Unchecked cast that relies on buildControls having set a PictureBackdrop as the central
    // widget.
    return static_cast<PictureBackdrop *>(centralWidget());
}

void KivaMP3PlayerMain::LoadBGImage(const QString &path)
{
    backdrop()->LoadBGImage(path);
}

// Gives the buttons their normal and mouse-over pictures, looked up from the program's directory.
// The playlist buttons take the wide pair, the transport and report buttons the narrow one. A new
// button has to be added to one of the two lists, or it is never dressed.
void KivaMP3PlayerMain::dressButtons()
{
    const ButtonFaces faces(core_.platform().environment->programDirectory());
    for (SkinControl *b : {BPLOpen, BPLSave, BUpdateList, BCreateList, BPlaylist2})
        b->dress(faces.wide, faces.wideOver);
    for (SkinControl *b : {BLast, BStop, BPlay, BPause, BNext, BReportPrio, BReportBitrate})
        b->dress(faces.narrow, faces.narrowOver);
}

// Rewrites the fixed set of items instead of adding and removing actions, so the connections made
// in buildMenus stay valid; unused slots are only hidden. It runs on each history change and once
// in load, after the playlists and the history have been read.
void KivaMP3PlayerMain::UpdatePreviousMenu()
{
    for (int n = 1; n <= PrevSongsHistory::kSlots; ++n) {
        const PrevSongsHistory::MenuItem item =
            core_.transport.PrevSongs.menuItem(n, core_.playlists.TitleList);
        // An "&" of a song name is a character, not a mnemonic.
        MenuPrev[size_t(n)]->setText(QString(item.caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        MenuPrev[size_t(n)]->setVisible(item.visible);
    }
}

// The start-up sequence, step by step in its fixed order. A failing step ends
// the sequence with a message naming the step; the window stays loaded.
void KivaMP3PlayerMain::load(bool show)
{
    // Each step writes its number before doing its work, because the handler reports the last one
    // written: an exception from readPrevSongs is reported as 13. A new step needs its own number
    // set in the same way.
    int step = 0;
    try {
        step = 1;
        Version->setText(versionCaption());
        step = 2;
        // Has to run first, because the two visibility calls below read the result it leaves in
        // MP3ProbeAvailable.
        core_.checkMp3Probe();
        // Without the library there is nothing to chart or report.
        KivaxMiniDiagram1->setVisible(core_.MP3ProbeAvailable);
        BReportBitrate->setVisible(core_.MP3ProbeAvailable);
        step = 3;
        core_.display.ScrollWidth = 43;
        step = 4;
        core_.clearDisplay();
        step = 5;
        core_.sleep.SleepTimeText = FSleepmodeTime->currentText();
        step = 6;
        core_.applyActivePreset();
        step = 7;
        LoadBGImage(core_.settings().get(keys::BGImagePath));
        step = 8;
        KivaSlider1->SetValue(QStringLiteral("SliderWidth"), 5860);
        step = 10;
        core_.resetPlaylists();
        step = 11;
        core_.readPlayerSettings();
        step = 12;
        // Colours the switches from the settings just read, whether or not reading them signalled
        // a change.
        UpdateColors();
        step = 13;
        core_.readPrevSongs();
        step = 14;
        // On a first run the player and the playlists are not started here; the user gets the
        // settings window instead. The later steps run in both cases.
        if (core_.checkFirstRun())
            openSettingsForFirstRun();
        else
            core_.startPlayerAndPlaylists(step);
        step = 15;
        core_.readUpdateSchedule();
        step = 16;
        // Placed before the first show, so that the window appears at its final position.
        placeWhereItWas();
        if (show) {
            // The class name is needed because the parameter show hides the inherited method.
            // repaint() draws the window at once, instead of waiting for the event loop, which
            // does not run until the remaining steps are over.
            QMainWindow::show();
            repaint();
        }
        step = 17;
        const bool trayShown = core_.addTrayIcon(windowIcon());
        step = 18;
        core_.showStartStatus(trayShown);
        // Even when a hidden start was asked for, the window is shown if there is no tray icon,
        // since nothing else would let the user reach it.
        if (!trayShown && !isVisible()) {
            QMainWindow::show();
            repaint();
        }
        step = 19;
        // Acts only if the window was to be shown and has been hidden again since step 16.
        if (show && !isVisible())
            QMainWindow::show();
        step = 20;
        // After a hidden start the list gets the keyboard in restoreFromTray instead.
        if (isVisible())
            FPlaylist->setFocus();
        step = 21;
        UpdatePreviousMenu();
        step = 22;
        core_.armAutoPlay();
        step = 23;
        // Comes last, so an exception in an earlier step leaves the buttons without pictures,
        // though they are already connected and usable.
        dressButtons();
    } catch (const std::exception &e) {
        // Only exceptions derived from std::exception end up here. The steps already done are not
        // undone, and the remaining ones are skipped.
        core_.platform().dialogs->message(QStringLiteral("Fehler in Player Form Load in Zeile ")
                                          + QString::number(step) + QStringLiteral(": ")
                                          + QString::fromUtf8(e.what()));
    }
}

} // namespace kiva
