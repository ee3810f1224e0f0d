#include "MainWindow.h"

#include "AppIcon.h"
#include "appearance/KivaMP3Settings.h"
#include "appearance/KivaMp3Tree.h"
#include "appearance/KivaSlider.h"
#include "ClickLabel.h"
#include "platform/Defaults.h"
#include "platform/Dialogs.h"
#include "platform/Mp3ProbeLibrary.h"
#include "platform/ProgramLauncher.h"
#include "platform/TrayIcon.h"
#include "playlist/MusicFolders.h"
#include "platform/SettingsStore.h"
#include "playlist/Priorities.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>

namespace kiva {

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kPreviousSongs = QStringLiteral("PreviousSongs");

// The fixed colours of the SHUFFLE and AUTOCUE switches.
const QColor kSwitchOn(0, 192, 0);
const QColor kSwitchOff(0, 64, 0);

QLineEdit *makeField(const char *name, bool readOnly, QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setReadOnly(readOnly);
    return f;
}

template <typename Label = QLabel>
Label *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new Label(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QAction *makeAction(const QString &name, const QString &caption, QMenu *menu)
{
    auto *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

void setTextColor(QLabel *label, const QColor &color)
{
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
    default: return qtKey >= 0 && qtKey < 0x100 ? uint16_t(qtKey) : 0;
    }
}

// A stored playlist name of "0" or nothing means no playlist.
bool namesPlaylist(const QString &stored)
{
    return !stored.isEmpty() && stored != QLatin1String("0");
}

} // namespace

KivaMP3PlayerMain::KivaMP3PlayerMain(const platform::Platform &platform,
                                     platform::SettingsStore &settings, QWidget *parent)
    : QMainWindow(parent),
      playlists(*platform.clock, status),
      winamp(*platform.player, *platform.dialogs, status),
      transport(playlists, player, winamp, status, test, *platform.clock, *platform.random,
                transportHooks()),
      monitor(playlists, player, winamp, transport, status, test2, monitorHooks()),
      files(playlists, PlaylistFields{status, fileName1, fileName2}, *platform.dialogs, settings,
            [this] { transport.ResetPrevSongs(); }),
      builder(playlists, status, *platform.clock, [this] { transport.ResetPrevSongs(); }),
      platform_(platform),
      settings_(settings)
{
    setObjectName(QStringLiteral("KivaMP3PlayerMain"));
    setWindowTitle(QStringLiteral("Kiva MP3 Player!"));
    setWindowIcon(appIcon());
    buildControls();
    buildMenus();
    connectTransport();
    connectMonitor();
    connectCommands();
    connectTray();
    endProgram = [] { QCoreApplication::exit(0); };

    connect(&status, &TextLine::textChanged, this, [this](const QString &t, bool repaintNow) {
        FStatus->setText(t);
        FStatus->setCursorPosition(0);
        if (repaintNow)
            FStatus->repaint();
    });
    connect(&test, &TextLine::textChanged, FTest, [this](const QString &t) { FTest->setText(t); });
    connect(&test2, &TextLine::textChanged, FTest2, [this](const QString &t) { FTest2->setText(t); });
    connect(&fileName1, &TextLine::textChanged, FActPlaylist,
            [this](const QString &t) { FActPlaylist->setText(t); });
    connect(&playlists, &Playlists::focusRequested, this, [this](int nr) {
        if (nr == 1)
            FPlaylist->setFocus();
    });
}

KivaMP3PlayerMain::~KivaMP3PlayerMain() = default;

Transport::Hooks KivaMP3PlayerMain::transportHooks()
{
    Transport::Hooks h;
    h.list1Active = [this] { return PL[1]->isChecked(); };
    h.focusList = [this](int nr) {
        if (nr == 1 && FPlaylist->isVisible())
            FPlaylist->setFocus();
    };
    h.updateColors = [this] { UpdateColors(); };
    h.updatePreviousMenu = [this] { UpdatePreviousMenu(); };
    h.showSelectedPriority = [this] { ShowSelectedPriority(); };
    h.setShuffleCheck = [this](bool on) { MenuShuffleStatus->setChecked(on); };
    h.setTrayTooltip = [this](const QString &t) {
        if (platform_.tray && platform_.tray->present())
            platform_.tray->setToolTip(t);
    };
    return h;
}

PlaybackMonitor::Hooks KivaMP3PlayerMain::monitorHooks()
{
    PlaybackMonitor::Hooks h;
    h.list1Active = [this] { return PL[1]->isChecked(); };
    h.switchShuffleOffShown = [this] {
        MenuShuffleStatus->setChecked(false);
        UpdateColors();
    };
    h.setTitleScrollRunning = [this](bool on) {
        if (on)
            tmrTitleScroll->start();
        else
            tmrTitleScroll->stop();
    };
    h.focusPlaylist = [this] {
        if (FPlaylist->isVisible())
            FPlaylist->setFocus();
    };
    h.sliderSetValue = [this](const QString &name, int value) { KivaSlider1->SetValue(name, value); };
    return h;
}

void KivaMP3PlayerMain::connectMonitor()
{
    tmrTime = new QTimer(this);
    tmrTime->setObjectName(QStringLiteral("tmrTime"));
    tmrTime->setInterval(750);
    connect(tmrTime, &QTimer::timeout, this, [this] { monitor.tick(); });
    tmrTitleScroll = new QTimer(this);
    tmrTitleScroll->setObjectName(QStringLiteral("tmrTitleScroll"));
    tmrTitleScroll->setInterval(250);
    connect(tmrTitleScroll, &QTimer::timeout, this, [this] { monitor.scrollTick(); });

    const auto mirror = [this](TextLine &line, QLabel *label) {
        connect(&line, &TextLine::textChanged, label, [label](const QString &t) { label->setText(t); });
    };
    mirror(monitor.trackName, lblTrackName);
    mirror(monitor.time, lblTime);
    mirror(monitor.bitrate, LMP3Bitrate);
    mirror(monitor.sampleRate, LMP3Samplerate);

    // The wheel and the keys change the volume without pressing the knob;
    // their caption goes back a moment after the last change, as on release.
    auto *wheelRelease = new QTimer(this);
    wheelRelease->setSingleShot(true);
    wheelRelease->setInterval(1000);
    connect(wheelRelease, &QTimer::timeout, this, [this] { monitor.volumeReleased(); });
    connect(sldVol, &QSlider::sliderPressed, this, [this, wheelRelease] {
        wheelRelease->stop();
        monitor.volumePressed();
    });
    connect(sldVol, &QSlider::valueChanged, this, [this, wheelRelease](int v) {
        if (!sldVol->isSliderDown()) {
            monitor.volumePressed();
            wheelRelease->start();
        }
        monitor.volumeChanged(v);
    });
    connect(sldVol, &QSlider::sliderReleased, this, [this] { monitor.volumeReleased(); });

    SliderHost slider;
    slider.setMonitorRunning = [this](bool on) {
        if (on)
            tmrTime->start();
        else
            tmrTime->stop();
    };
    slider.setPositionDragging = [this](bool on) { monitor.PositionDragging = on; };
    slider.setTitleScrollPaused = [this](bool on) { monitor.TitleScrollPaused = on; };
    slider.clearLastTrackName = [this] { monitor.LastTrackName.clear(); };
    slider.focusPlaylist = [this] {
        if (FPlaylist->isVisible())
            FPlaylist->setFocus();
    };
    slider.jumpToTime = [this](int32_t seconds, int32_t ms) { return winamp.JumpToTime(seconds, ms); };
    KivaSlider1->setHost(std::move(slider));

    tmrTime->start();
}

void KivaMP3PlayerMain::buildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);

    buildDisplay(central);
    layout->addWidget(Picture1);
    KivaSlider1 = new KivaSlider(central);
    KivaSlider1->setObjectName(QStringLiteral("KivaSlider1"));
    layout->addWidget(KivaSlider1);

    auto *transportRow = new QHBoxLayout;
    BLast = makeButton("BLast", QStringLiteral("Previous"), central);
    BStop = makeButton("BStop", QStringLiteral("Stop"), central);
    BPlay = makeButton("BPlay", QStringLiteral("Play"), central);
    BPause = makeButton("BPause", QStringLiteral("Pause"), central);
    BNext = makeButton("BNext", QStringLiteral("Next"), central);
    for (QPushButton *b : {BLast, BStop, BPlay, BPause, BNext})
        transportRow->addWidget(b);
    transportRow->addSpacing(12);
    transportRow->addWidget(makeLabel(QStringLiteral("Label3"), QStringLiteral("Volume"), central));
    sldVol = new QSlider(Qt::Horizontal, central);
    sldVol->setObjectName(QStringLiteral("sldVol"));
    sldVol->setRange(0, 255);
    sldVol->setFocusPolicy(Qt::NoFocus);
    transportRow->addWidget(sldVol);
    layout->addLayout(transportRow);

    auto *listButtons = new QHBoxLayout;
    BPLOpen = makeButton("BPLOpen", QStringLiteral("Playliste öffnen"), central);
    BPLSave = makeButton("BPLSave", QStringLiteral("Playliste speichern"), central);
    BUpdateList = makeButton("BUpdateList", QStringLiteral("Playliste aktualisieren"), central);
    BCreateList = makeButton("BCreateList", QStringLiteral("Playliste erstellen"), central);
    BPlaylist2 = makeButton("BPlaylist2", QStringLiteral("Playliste 2 anzeigen"), central);
    for (QPushButton *b : {BPLOpen, BPLSave, BUpdateList, BCreateList, BPlaylist2})
        listButtons->addWidget(b);
    layout->addLayout(listButtons);

    auto *paths = new QGridLayout;
    FActPlaylist = makeField("FActPlaylist", true, central);
    FBrowsePath = makeField("FBrowsePath", true, central);
    paths->addWidget(makeLabel(QStringLiteral("Label1"), QStringLiteral("Aktuelle Playliste:"), central), 0, 0);
    paths->addWidget(FActPlaylist, 0, 1);
    paths->addWidget(makeLabel(QStringLiteral("Label2"), QStringLiteral("MP3s suchen in..."), central), 1, 0);
    paths->addWidget(FBrowsePath, 1, 1);
    layout->addLayout(paths);

    auto *middle = new QHBoxLayout;
    FPlaylist = new QListView(central);
    FPlaylist->setObjectName(QStringLiteral("FPlaylist"));
    FPlaylist->setModel(&playlists.view(1));
    FPlaylist->setSelectionModel(&playlists.selection(1));
    FPlaylist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FPlaylist->setUniformItemSizes(true);
    FPlaylist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FPlaylist->setMinimumSize(420, 300);
    connect(&playlists.selection(1), &QItemSelectionModel::currentChanged, FPlaylist,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    FPlaylist->scrollTo(current);
            });
    middle->addWidget(FPlaylist, 1);

    auto *side = new QVBoxLayout;
    Frame1 = new QGroupBox(QStringLiteral("Liedpriorität"), central);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *prioLayout = new QGridLayout(Frame1);
    const char *prioLabels[6] = {"0 = nie", "1", "2 = selten", "3", "4", "5 = normal"};
    for (int p = 5; p >= 0; --p) {
        FPrio[p] = new QRadioButton(Frame1);
        FPrio[p]->setObjectName(QStringLiteral("FPrio(%1)").arg(p));
        FPrio[p]->setFocusPolicy(Qt::NoFocus);
        const int row = 5 - p;
        prioLayout->addWidget(FPrio[p], row, 0);
        prioLayout->addWidget(makeLabel(QStringLiteral("Label%1").arg(6 + row),
                                        QString::fromUtf8(prioLabels[p]), Frame1),
                              row, 1);
    }
    side->addWidget(Frame1);

    auto *active = new QGridLayout;
    active->addWidget(makeLabel(QStringLiteral("Label13"), QStringLiteral("Aktive Playliste:"), central), 0, 0, 1, 2);
    for (int i = 1; i <= 2; ++i) {
        PL[i] = new QRadioButton(central);
        PL[i]->setObjectName(QStringLiteral("PL(%1)").arg(i));
        PL[i]->setFocusPolicy(Qt::NoFocus);
        active->addWidget(PL[i], i, 0);
    }
    PL[1]->setChecked(true);
    active->addWidget(makeLabel(QStringLiteral("Label5"), QStringLiteral("PL1"), central), 1, 1);
    active->addWidget(makeLabel(QStringLiteral("Label12"), QStringLiteral("PL2"), central), 2, 1);
    side->addLayout(active);

    auto *sleep = new QGridLayout;
    FSleepmode = new QCheckBox(central);
    FSleepmode->setObjectName(QStringLiteral("FSleepmode"));
    FSleepmode->setFocusPolicy(Qt::NoFocus);
    LabelSleep = makeLabel(QStringLiteral("LabelSleep"), QStringLiteral("Sleepmode"), central);
    FSleepmodeTime = new QComboBox(central);
    FSleepmodeTime->setObjectName(QStringLiteral("FSleepmodeTime"));
    FSleepmodeTime->setEditable(true);
    FSleepmodeTime->addItems({QStringLiteral("1 min"), QStringLiteral("2 min"), QStringLiteral("5 min"),
                              QStringLiteral("10 min"), QStringLiteral("20 min"), QStringLiteral("30 min"),
                              QStringLiteral("40 min"), QStringLiteral("50 min"), QStringLiteral("60 min")});
    FSleepmodeTime->setCurrentText(QStringLiteral("20 min"));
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

    FPlaylist->viewport()->installEventFilter(this);
    // Key codes of the window and of everything in it.
    qApp->installEventFilter(this);

    TimerCheck = new QTimer(this);
    TimerCheck->setObjectName(QStringLiteral("TimerCheck"));
    TimerCheck->setInterval(60000);
    TimerSleepmode = new QTimer(this);
    TimerSleepmode->setObjectName(QStringLiteral("TimerSleepmode"));
    TimerSleepmode->setInterval(60000);
}

void KivaMP3PlayerMain::buildDisplay(QWidget *parent)
{
    Picture1 = new QWidget(parent);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    QPalette p = Picture1->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(0, 192, 0));
    Picture1->setPalette(p);
    auto *grid = new QGridLayout(Picture1);

    lblTrackName = makeLabel(QStringLiteral("lblTrackName"),
                             QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCABCD"), Picture1);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    lblTrackName->setFont(mono);
    lblTime = makeLabel(QStringLiteral("lblTime"), QStringLiteral("Time"), Picture1);
    LMP3Bitrate = makeLabel(QStringLiteral("LMP3Bitrate"), QStringLiteral("MP3Rate"), Picture1);
    LMP3Samplerate = makeLabel(QStringLiteral("LMP3Samplerate"), QStringLiteral("MP3Sample"), Picture1);
    LSleepmode = makeLabel(QStringLiteral("LSleepmode"), QStringLiteral("Sleepmode"), Picture1);
    LAutoCue = makeLabel<ClickLabel>(QStringLiteral("LAutoCue"), QStringLiteral("AUTOCUE"), Picture1);
    lblRepeat = makeLabel(QStringLiteral("lblRepeat"), QStringLiteral("REPEAT"), Picture1);
    lblShuffle = makeLabel<ClickLabel>(QStringLiteral("lblShuffle"), QStringLiteral("SHUFFLE"), Picture1);
    setTextColor(lblRepeat, kSwitchOff);

    grid->addWidget(lblTrackName, 0, 0, 1, 4);
    grid->addWidget(lblTime, 1, 0);
    grid->addWidget(LMP3Bitrate, 1, 1);
    grid->addWidget(LMP3Samplerate, 1, 2);
    grid->addWidget(LSleepmode, 1, 3);
    grid->addWidget(LAutoCue, 2, 0);
    grid->addWidget(lblRepeat, 2, 1);
    grid->addWidget(lblShuffle, 2, 2);
}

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
    for (int n = 1; n <= PrevSongsHistory::kSlots; ++n) {
        MenuPrev[n] = makeAction(QStringLiteral("MenuPrev(%1)").arg(n), QString::number(n), MenuPrevHead);
        connect(MenuPrev[n], &QAction::triggered, this, [this, n] { transport.previousMenuChosen(n); });
    }

    MenuPopupSys = new QMenu(QStringLiteral("SysTray"), this);
    MenuPopupSys->setObjectName(QStringLiteral("MenuPopupSys"));
    MenuPopRestore = makeAction(QStringLiteral("MenuPopRestore"), QStringLiteral("&Open"), MenuPopupSys);
    MenuPopupSys->setDefaultAction(MenuPopRestore);
    MenuShuffleStatus = makeAction(QStringLiteral("MenuShuffleStatus"), QStringLiteral("Shu&ffle"), MenuPopupSys);
    MenuShuffleStatus->setCheckable(true);
    MenuNext = makeAction(QStringLiteral("MenuNext"), QStringLiteral("&Next          >>"), MenuPopupSys);
    MenuNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MenuPause = makeAction(QStringLiteral("MenuPause"), QStringLiteral("P&ause         ||"), MenuPopupSys);
    MenuPlay = makeAction(QStringLiteral("MenuPlay"), QStringLiteral("&Play            >"), MenuPopupSys);
    MenuStop = makeAction(QStringLiteral("MenuStop"), QStringLiteral("&Stop            -"), MenuPopupSys);
    MenuPrevious = makeAction(QStringLiteral("MenuPrevious"), QStringLiteral("P&revious    <<"), MenuPopupSys);
    MenuSetPrioHead = MenuPopupSys->addMenu(QStringLiteral("Priorität &setzen"));
    MenuSetPrioHead->setObjectName(QStringLiteral("MenuSetPrioHead"));
    const char *prioCaptions[6] = {"&5 = normal", "&4", "&3", "&2 = selten", "&1", "&0 = nie"};
    for (int i = 0; i <= 5; ++i) {
        MenuSetPrio[i] = makeAction(QStringLiteral("MenuSetPrio(%1)").arg(i),
                                    QString::fromUtf8(prioCaptions[i]), MenuSetPrioHead);
        MenuSetPrio[i]->setCheckable(true);
        connect(MenuSetPrio[i], &QAction::triggered, this, [this, i] { setPriority(5 - i); });
    }
    MenuPopExit = makeAction(QStringLiteral("MenuPopExit"), QStringLiteral("&Exit"), MenuPopupSys);
}

void KivaMP3PlayerMain::connectTransport()
{
    connect(BPlay, &QPushButton::clicked, this, [this] { transport.play(); });
    connect(BNext, &QPushButton::clicked, this, [this] { transport.next(); });
    connect(BPause, &QPushButton::clicked, this, [this] { transport.pause(); });
    connect(BStop, &QPushButton::clicked, this, [this] { transport.stop(); });
    connect(BLast, &QPushButton::clicked, this, [this] { MenuPrevHead->popup(QCursor::pos()); });
    connect(MenuPlay, &QAction::triggered, this, [this] { transport.play(); });
    connect(MenuNext, &QAction::triggered, this, [this] { transport.next(); });
    connect(MenuPause, &QAction::triggered, this, [this] { transport.pause(); });
    connect(MenuStop, &QAction::triggered, this, [this] { transport.stop(); });
    connect(MenuPrevious, &QAction::triggered, this, [this] { transport.previousFromTray(); });
    connect(MenuShuffleStatus, &QAction::triggered, this, [this] { transport.toggleShuffle(); });
    connect(static_cast<ClickLabel *>(lblShuffle), &ClickLabel::clicked, this,
            [this] { transport.toggleShuffle(); });
    connect(static_cast<ClickLabel *>(LAutoCue), &ClickLabel::clicked, this,
            [this] { transport.toggleAutoCue(); });
    connect(FPlaylist, &QListView::doubleClicked, this, [this] {
        if (!PL[1]->isChecked())
            PL[1]->setChecked(true);
        transport.playlistDoubleClicked();
    });
    for (int p = 0; p <= 5; ++p)
        connect(FPrio[p], &QRadioButton::clicked, this, [this, p] { setPriority(p); });
}

void KivaMP3PlayerMain::connectCommands()
{
    connect(BCreateList, &QPushButton::clicked, this, [this] { builder.CreatePlaylist(musicRoots); });
    connect(BUpdateList, &QPushButton::clicked, this, [this] { builder.UpdatePlaylist(musicRoots); });
    connect(BPLOpen, &QPushButton::clicked, this, [this] {
        files.OpenPlaylist(1);
        FPlaylist->setFocus();
    });
    connect(MenuDateiOpenPlaylist, &QAction::triggered, this, [this] { files.OpenPlaylist(1); });
    connect(BPLSave, &QPushButton::clicked, this, [this] { files.SavePlaylist1(); });
    connect(MenuDateiSavePlaylist, &QAction::triggered, this, [this] { files.SavePlaylist1(); });
    connect(MenuDateiPlaylistSaveAs, &QAction::triggered, this, [this] { files.SavePlaylist1As(); });
    connect(MenuDateiBeenden, &QAction::triggered, this, &QWidget::close);
    connect(MenuEinstellungen, &QAction::triggered, this, [this] { showSettings(); });
    connect(FPlaylist, &QListView::clicked, this, [this] { ShowSelectedPriority(); });
}

void KivaMP3PlayerMain::connectTray()
{
    connect(MenuPopRestore, &QAction::triggered, this, [this] { restoreFromTray(); });
    connect(MenuPopExit, &QAction::triggered, this, &QWidget::close);
    if (!platform_.tray)
        return;
    connect(platform_.tray, &platform::TrayIcon::clicked, this, [this](platform::TrayIcon::Click c) {
        if (c == platform::TrayIcon::Click::Right) {
            // In front first, so that the menu closes on a click elsewhere.
            activateWindow();
            MenuPopupSys->popup(QCursor::pos());
        } else {
            restoreFromTray();
        }
    });
}

void KivaMP3PlayerMain::restoreFromTray()
{
    const bool wasHidden = !isVisible();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    // Back where the user left it, not where the window manager would place
    // a new window.
    if (wasHidden && hiddenAt_)
        move(*hiddenAt_);
    raise();
    activateWindow();
    FPlaylist->setFocus();
}

bool KivaMP3PlayerMain::trayPresent() const
{
    return platform_.tray && platform_.tray->present();
}

void KivaMP3PlayerMain::hideToTray()
{
    // Without an icon to come back from, hiding would strand the user.
    if (trayPresent()) {
        if (isVisible())
            hiddenAt_ = pos();
        hide();
    }
}

void KivaMP3PlayerMain::playlistRightClick(const QPoint &viewportPos)
{
    const QModelIndex index = FPlaylist->indexAt(viewportPos);
    if (!index.isValid() || index.row() >= playlists.view(1).count())
        return;
    playlists.selection(1).setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    ShowSelectedPriority();
    playlists.SelectSong(index.row(), 1);
    MenuPlaylist->popup(FPlaylist->viewport()->mapToGlobal(viewportPos), MenuPlaylistID3);
}

KivaMP3Settings *KivaMP3PlayerMain::showSettings()
{
    if (!settingsWindow) {
        SettingsHost host;
        host.setBrowsePath = [this](const QString &t) { FBrowsePath->setText(t); };
        host.setMainStatus = [this](const QString &t) { status.setText(t); };
        host.funcSetEnv = [this] { FuncSetEnv(); };
        host.startWinamp = [this](const QString &path) {
            winamp.StartWinamp(path);
            winamp.SetWinampVolume(uint8_t(sldVol->value()));
        };
        host.setUpdateValues = [this](uint8_t mode, int16_t minutes, int16_t days) {
            UpdateMode = mode;
            UpdateInterval = minutes;
            UpdateIntervalRemind = days;
        };
        settingsWindow = new KivaMP3Settings(settings_, *platform_.dialogs, host, this);
    }
    settingsWindow->present();
    return settingsWindow;
}

void KivaMP3PlayerMain::FuncSetEnv()
{
    winamp.WinampPath = settings_.get(kSettings, QStringLiteral("WinampPath"), QStringLiteral("0"));
    SplitMP3Directories();
}

void KivaMP3PlayerMain::SplitMP3Directories()
{
    const MusicDirectories d = kiva::SplitMP3Directories(FBrowsePath->text());
    FBrowsePath->setText(d.text);
    musicRoots = d.roots;
}

bool KivaMP3PlayerMain::unload()
{
    settings_.save(kSettings, QStringLiteral("PlaylistFile"), FActPlaylist->text());
    settings_.save(kSettings, QStringLiteral("UserMP3Directory"), FBrowsePath->text());

    settings_.saveNumber(QStringLiteral("Screen"), QStringLiteral("FormPositionLeft"), pos().x());
    settings_.saveNumber(QStringLiteral("Screen"), QStringLiteral("FormPositionTop"), pos().y());

    settings_.saveFlag(kSettings, QStringLiteral("ShuffleStatus"), player.ShuffleStatus);
    settings_.saveNumber(kSettings, QStringLiteral("CurrentPlaylistPosition"), player.CurrentIndex1);
    settings_.saveNumber(kSettings, QStringLiteral("Volume"), sldVol->value());
    settings_.save(kSettings, QStringLiteral("DialogLastpath"), files.DialogLastpath);

    savePrevSongs();

    if (playlists.PlaylistChanged) {
        const platform::MessageAnswer answer = platform_.dialogs->message(
            QStringLiteral("Möchten Sie die Änderungen in der Playliste \"") + FActPlaylist->text()
                + QStringLiteral("\" speichern?"),
            platform::MessageButtons::YesNoCancel, QStringLiteral("Kiva MP3Player"));
        if (answer == platform::MessageAnswer::Cancel)
            return false;
        // A playlist that could not be written keeps the program open: the
        // failure shows in the status line and nothing is lost.
        if (answer == platform::MessageAnswer::Yes
            && files.SavePlaylist1() == PlaylistFiles::SaveOutcome::Failed)
            return false;
    }

    if (platform_.tray)
        platform_.tray->remove();

    winamp.SendWinampCommand(40001);

    if (UpdatePending && platform_.launcher)
        platform_.launcher->start(UpdaterPath, {});

    unloaded_ = true;
    if (endProgram)
        endProgram();
    return true;
}

void KivaMP3PlayerMain::closeEvent(QCloseEvent *event)
{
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
            if (isMinimized())
                hideToTray();
        });
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        FPlaylist->setFocus();
    }
}

bool KivaMP3PlayerMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this)
            LastKeyCode = keyCode(static_cast<QKeyEvent *>(event)->key());
        return false;
    }
    if (watched == Version && event->type() == QEvent::MouseButtonPress) {
        hideToTray();
        return true;
    }
    if (watched == FPlaylist->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::RightButton) {
            playlistRightClick(m->position().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void KivaMP3PlayerMain::UpdateColors()
{
    setTextColor(lblShuffle, player.ShuffleStatus ? kSwitchOn : kSwitchOff);
    setTextColor(LAutoCue, player.AutoCue ? kSwitchOn : kSwitchOff);
}

void KivaMP3PlayerMain::UpdatePreviousMenu()
{
    for (int n = 1; n <= PrevSongsHistory::kSlots; ++n) {
        const PrevSongsHistory::MenuItem item = transport.PrevSongs.menuItem(n, playlists.TitleList);
        MenuPrev[n]->setText(item.caption);
        MenuPrev[n]->setVisible(item.visible);
    }
}

void KivaMP3PlayerMain::ShowSelectedPriority()
{
    if (!PL[1]->isChecked())
        return;
    const std::optional<ShownPriority> shown = selectedPriority(playlists);
    if (!shown)
        return;
    for (QAction *a : MenuSetPrio)
        a->setChecked(false);
    MenuSetPrio[5 - shown->priority]->setChecked(true);
    FPrio[shown->priority]->setChecked(true);
    status.setText(shown->path);
}

void KivaMP3PlayerMain::setPriority(int p)
{
    if (const std::optional<QString> text = setPriorityOfSelected(playlists, p))
        status.setText(*text);
}

void KivaMP3PlayerMain::DeleteSelectedSongs(int16_t list)
{
    status.setText(kiva::DeleteSelectedSongs(playlists, list, [this] { transport.ResetPrevSongs(); }));
}

void KivaMP3PlayerMain::savePrevSongs()
{
    for (int n = 1; n <= PrevSongsHistory::kSlots; ++n)
        settings_.saveNumber(kPreviousSongs, PrevSongsHistory::key(n), transport.PrevSongs.slot(n));
}

void KivaMP3PlayerMain::load(bool show)
{
    runStartupSequence(show);
}

// The start-up sequence, step by step in its fixed order. A failing step ends
// the sequence with a message naming the step; the window stays loaded.
void KivaMP3PlayerMain::runStartupSequence(bool show)
{
    int step = 0;
    try {
        step = 1;
        Version->setText(QStringLiteral("Version %1.%2").arg(kVersionMajor).arg(kVersionMinor));

        step = 2;
        MP3ProbeAvailable = platform_.mp3probe && platform_.mp3probe->available();

        step = 3;
        monitor.ScrollWidth = 43;

        step = 4;
        for (QLabel *l : {lblTrackName, lblTime, LMP3Bitrate, LMP3Samplerate, LSleepmode})
            l->clear();

        step = 5;
        rememberedSleepTime = FSleepmodeTime->currentText();

        step = 8;
        KivaSlider1->SetValue(QStringLiteral("SliderWidth"), 5860);

        step = 10;
        playlists.PlaylistChanged = false;
        player.PlayMode = 0;
        playlists.resetList(1);

        step = 11;
        const QString playlistFile = settings_.get(kSettings, QStringLiteral("PlaylistFile"), QStringLiteral("0"));
        const QString playlistFile2 = settings_.get(kSettings, QStringLiteral("PlaylistFile2"), QStringLiteral("0"));
        const QString musicDirectories = settings_.get(kSettings, QStringLiteral("UserMP3Directory"), QStringLiteral("0"));
        player.ShuffleStatus = settings_.getFlag(kSettings, QStringLiteral("ShuffleStatus"), false);
        MenuShuffleStatus->setChecked(player.ShuffleStatus);
        player.CurrentIndex1 = settings_.getInt32(kSettings, QStringLiteral("CurrentPlaylistPosition"), 0);
        winamp.WinampPath = settings_.get(kSettings, QStringLiteral("WinampPath"), QStringLiteral("0"));
        {
            // Set quietly: the knob is not being moved, and no player is known yet.
            const QSignalBlocker quiet(sldVol);
            sldVol->setValue(settings_.getInt32(kSettings, QStringLiteral("Volume"), 200));
        }
        files.DialogLastpath = settings_.get(kSettings, QStringLiteral("DialogLastpath"),
                                             platform::defaultDialogDirectory());

        step = 12;
        UpdateColors();

        step = 13;
        for (int n = 1; n <= PrevSongsHistory::kSlots; ++n)
            transport.PrevSongs.setSlot(n, settings_.getInt32(kPreviousSongs, PrevSongsHistory::key(n), 0));

        step = 14;
        QString loadStatus;
        firstRun = winamp.WinampPath == QLatin1String("0") || musicDirectories == QLatin1String("0")
                   || musicDirectories.isEmpty();
        if (firstRun) {
            KivaMP3Settings *w = showSettings();
            w->FStatus->setText(
                QStringLiteral("Bitte füllen Sie alle Felder aus und speichen die Einstellungen!"));
            w->setFocus();
        } else {
            step = 141;
            winamp.StartWinamp(winamp.WinampPath);
            // The player plays at the volume the user left the knob at.
            winamp.SetWinampVolume(uint8_t(sldVol->value()));

            step = 142;
            FBrowsePath->setText(musicDirectories);
            SplitMP3Directories();

            step = 143;
            if (namesPlaylist(playlistFile)) {
                fileName1.setText(playlistFile);
                loadStatus = playlists.FuncReadPlaylistAndDisplay(playlistFile, true, 1);
                playlists.SelectSong(player.CurrentIndex1, 1);
            } else {
                fileName1.setText(QString());
            }

            step = 144;
            PL[1]->setChecked(true);

            step = 145;
            playlists.resetList(2);

            step = 146;
            if (namesPlaylist(playlistFile2)) {
                fileName2.setText(playlistFile2);
                loadStatus = playlists.FuncReadPlaylistAndDisplay(playlistFile2, true, 2);
            } else {
                fileName2.setText(QString());
            }
        }

        step = 15;
        UpdateMode = settings_.getByte(kSettings, QStringLiteral("UpdateMode"), 0);
        if (UpdateMode == 1) {
            UpdateInterval = settings_.getInt16(kSettings, QStringLiteral("UpdateInterval"), 0);
            if (UpdateInterval != 0)
                FCheck->setText(QStringLiteral("0/") + QString::number(UpdateInterval));
        } else if (UpdateMode == 2) {
            UpdateIntervalRemind = settings_.getInt16(kSettings, QStringLiteral("UpdateIntervalRemind"), 0);
        }

        step = 16;
        if (show) {
            QMainWindow::show();
            repaint();
        }

        step = 17;
        const bool trayShown = platform_.tray && platform_.tray->available();
        if (trayShown)
            platform_.tray->add(windowIcon(), QStringLiteral("Kiva MP3 Player!"));

        step = 18;
        if (trayShown) {
            status.setText(loadStatus);
        } else {
            // With no tray to come back from, the window must stay in sight.
            const QString noTray = QStringLiteral("Kein Infobereich (Tray) verfügbar - das Fenster bleibt sichtbar.");
            status.setText(loadStatus.isEmpty() ? noTray : loadStatus + QStringLiteral(" - ") + noTray);
            if (!isVisible()) {
                QMainWindow::show();
                repaint();
            }
        }

        step = 19;
        if (show && !isVisible())
            QMainWindow::show();

        step = 20;
        if (isVisible())
            FPlaylist->setFocus();

        step = 21;
        UpdatePreviousMenu();

        step = 22;
        if (playlists.view(1).count() > 0 && PlayAtStart && !firstRun)
            player.PlayMode = 1;
    } catch (const std::exception &e) {
        platform_.dialogs->message(QStringLiteral("Fehler in Player Form Load in Zeile ")
                                   + QString::number(step) + QStringLiteral(": ")
                                   + QString::fromUtf8(e.what()));
    }
}

} // namespace kiva
