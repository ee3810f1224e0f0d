#pragma once

#include "KivaCore.h"
#include "ShellWindows.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QRadioButton;
class QSlider;
class QTimer;

namespace kiva {

class KivaMP3Settings;
class KivaSlider;
class PictureBackdrop;
class SkinControl;
class KivaxMiniDiagram;
class SongListView;

// The main window: a view of the core showing playlist 1, the player
// display and controls. Lives from start-up to the end of the program;
// closing it ends the program.
class KivaMP3PlayerMain : public QMainWindow {
    Q_OBJECT
public:
    explicit KivaMP3PlayerMain(KivaCore &core, QWidget *parent = nullptr);
    ~KivaMP3PlayerMain() override;

    KivaCore &core() { return core_; }
    ShellWindows &windows() { return windows_; }

    // The start-up sequence. With show false the window is not shown; only
    // the tray icon remains (unless the desktop has no tray).
    void load(bool show);

    // Controls.
    SongListView *FPlaylist = nullptr;
    QLineEdit *FActPlaylist = nullptr;
    QLineEdit *FBrowsePath = nullptr;
    QLineEdit *FStatus = nullptr;
    QLineEdit *FTest = nullptr;
    QLineEdit *FTest2 = nullptr;
    QLabel *Version = nullptr;
    QWidget *Picture1 = nullptr;
    QLabel *lblTrackName = nullptr;
    QLabel *lblTime = nullptr;
    QLabel *LMP3Bitrate = nullptr;
    QLabel *LMP3Samplerate = nullptr;
    QLabel *LSleepmode = nullptr;
    QLabel *LAutoCue = nullptr;
    QLabel *lblRepeat = nullptr;
    QLabel *lblShuffle = nullptr;
    SkinControl *BPLOpen = nullptr;
    SkinControl *BPLSave = nullptr;
    SkinControl *BUpdateList = nullptr;
    SkinControl *BCreateList = nullptr;
    SkinControl *BPlaylist2 = nullptr;
    SkinControl *BLast = nullptr;
    SkinControl *BStop = nullptr;
    SkinControl *BPlay = nullptr;
    SkinControl *BPause = nullptr;
    SkinControl *BNext = nullptr;
    SkinControl *BReportPrio = nullptr;
    SkinControl *BReportBitrate = nullptr;
    KivaxMiniDiagram *KivaxMiniDiagram1 = nullptr;
    KivaSlider *KivaSlider1 = nullptr;
    QSlider *sldVol = nullptr;
    QCheckBox *FSleepmode = nullptr;
    QComboBox *FSleepmodeTime = nullptr;
    QLabel *LabelSleep = nullptr;
    QLabel *FCheck = nullptr;
    QTimer *tmrTime = nullptr;        // the core's monitor timers
    QTimer *tmrTitleScroll = nullptr;
    QTimer *TimerSleepmode = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 6> FPrio{}; // index = priority
    std::array<QRadioButton *, 3> PL{};    // PL[1], PL[2]

    // The menu bar.
    QMenu *MenuDatei = nullptr;
    QAction *MenuDateiOpenPlaylist = nullptr;
    QAction *MenuDateiSavePlaylist = nullptr;
    QAction *MenuDateiPlaylistSaveAs = nullptr;
    QAction *MenuDateiBeenden = nullptr;
    QAction *MenuEinstellungen = nullptr;
    QAction *MenuUpdate = nullptr;
    QAction *MenuNews = nullptr;
    QAction *MenuAbout = nullptr;

    // Menus that never show in the menu bar.
    QMenu *MenuPopupSys = nullptr;
    QMenu *MenuPrevHead = nullptr;
    std::array<QAction *, 21> MenuPrev{}; // MenuPrev[1..20]
    QAction *MenuPopRestore = nullptr;
    QAction *MenuShuffleStatus = nullptr;
    QAction *MenuNext = nullptr;
    QAction *MenuPause = nullptr;
    QAction *MenuPlay = nullptr;
    QAction *MenuStop = nullptr;
    QAction *MenuPrevious = nullptr;
    QMenu *MenuSetPrioHead = nullptr;
    std::array<QAction *, 6> MenuSetPrio{}; // element i is priority 5 - i
    QAction *MenuPopExit = nullptr;
    QMenu *MenuPlaylist = nullptr;
    QAction *MenuPlaylistID3 = nullptr;

    // The window's surface, which shows the background picture.
    PictureBackdrop *backdrop() const;

    // Operations other code calls by their names.
    void UpdateColors();
    // The background picture from the file; "" removes it, a file that does
    // not load keeps the picture shown.
    void LoadBGImage(const QString &path);
    void UpdatePreviousMenu();
    void ShowSelectedPriority() { core_.priorities.ShowSelectedPriority(); }
    void setPriority(int p) { core_.priorities.setPriority(p); }
    void DeleteSelectedSongs(int16_t list) { core_.priorities.DeleteSelectedSongs(list); }
    void RestoreCaption() { core_.monitor.RestoreCaption(); }
    void FuncSetEnv() { core_.FuncSetEnv(); }
    KivaMP3Settings *showSettings() { return windows_.showSettings(); }
    // The closing steps; false when the user chose to stay.
    bool unload();
    // The closing steps at the end of the session, without a question:
    // changed playlists go to recovery copies.
    void endSession();
    // Normal, in front, focus in the playlist: the way back from the tray.
    void restoreFromTray();
    // Hides the window to the tray, when there is a tray to come back from.
    void hideToTray();
    bool trayPresent() const;
    // The right button on an entry of playlist 1.
    void playlistRightClick(int row, const QPoint &globalPos);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildDisplay(QWidget *parent);
    void buildMenus();
    void nameControls();
    void bindDisplay();
    void bindPlayer();
    void bindLists();
    void bindSleep();
    void connectCommands();
    void connectTray();
    void openSettingsForFirstRun();
    // The closing steps after the playlists have been seen to.
    void finishClosing();
    // At the place stored when the program last ended, on a screen that
    // exists now; where the window manager likes without one.
    void placeWhereItWas();
    // The buttons' captions and faces.
    void dressButtons();
    void focusPlaylist();
    // The tray's priority marks show priority p; none for -1.
    void showPriorityMarks(int p);

    KivaCore &core_;
    ShellWindows windows_;
    bool unloaded_ = false;
    int shownPriority_ = -1; // the priority the tray's marks show
    std::optional<QPoint> hiddenAt_; // where its client area was when it went to the tray
    std::optional<QSize> hiddenSize_; // and its size
};

} // namespace kiva
