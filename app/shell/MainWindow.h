#pragma once

#include "playback/Monitor.h"
#include "playback/PlayerState.h"
#include "playback/Transport.h"
#include "playback/WinampModule.h"
#include "platform/Platform.h"
#include "playlist/PlaylistBuild.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/Playlists.h"
#include "platform/TextLine.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;

namespace kiva {

namespace platform { class SettingsStore; }
class KivaMP3Settings;
class KivaSlider;

inline constexpr int kVersionMajor = 0;
inline constexpr int kVersionMinor = 152;

// The main window: playlist 1, the player display and controls, and the
// state the other windows share. Lives from start-up to the end of the
// program; closing it ends the program.
class KivaMP3PlayerMain : public QMainWindow {
    Q_OBJECT
public:
    KivaMP3PlayerMain(const platform::Platform &platform, platform::SettingsStore &settings,
                      QWidget *parent = nullptr);
    ~KivaMP3PlayerMain() override;

    // The start-up sequence. With show false the window is not shown; only
    // the tray icon remains (unless the desktop has no tray).
    void load(bool show);

    // Run-wide values prepared by the program entry.
    QString UpdaterPath;
    bool UpdatePending = false;
    bool PlayAtStart = false;
    // How the program ends once the window has closed; by default the
    // event loop ends.
    std::function<void()> endProgram;

    // Shared state.
    TextLine status;    // FStatus
    TextLine test;      // FTest
    TextLine test2;     // FTest2
    TextLine fileName1; // FActPlaylist: the file of playlist 1
    TextLine fileName2; // the file of playlist 2
    Playlists playlists;
    PlayerState player;
    WinampModule winamp;
    Transport transport;
    PlaybackMonitor monitor;
    PlaylistFiles files;
    PlaylistBuilder builder;
    QStringList musicRoots; // the directories of FBrowsePath
    bool MP3ProbeAvailable = false;
    bool firstRun = false;
    uint16_t LastKeyCode = 0;
    // The update schedule the settings window hands over.
    uint8_t UpdateMode = 0;
    int16_t UpdateInterval = 0;
    int16_t UpdateIntervalRemind = 0;
    // The settings window, created on first use.
    QPointer<KivaMP3Settings> settingsWindow;
    QString rememberedSleepTime; // the text of FSleepmodeTime at start

    // Controls.
    QListView *FPlaylist = nullptr;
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
    QPushButton *BPLOpen = nullptr;
    QPushButton *BPLSave = nullptr;
    QPushButton *BUpdateList = nullptr;
    QPushButton *BCreateList = nullptr;
    QPushButton *BPlaylist2 = nullptr;
    QPushButton *BLast = nullptr;
    QPushButton *BStop = nullptr;
    QPushButton *BPlay = nullptr;
    QPushButton *BPause = nullptr;
    QPushButton *BNext = nullptr;
    KivaSlider *KivaSlider1 = nullptr;
    QSlider *sldVol = nullptr;
    QCheckBox *FSleepmode = nullptr;
    QComboBox *FSleepmodeTime = nullptr;
    QLabel *LabelSleep = nullptr;
    QLabel *FCheck = nullptr;
    QTimer *tmrTime = nullptr;
    QTimer *tmrTitleScroll = nullptr;
    QTimer *TimerCheck = nullptr;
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

    const platform::Platform &platform() const { return platform_; }
    platform::SettingsStore &settings() { return settings_; }

    // Operations other windows and the tray call.
    void UpdateColors();
    void UpdatePreviousMenu();
    void ShowSelectedPriority();
    void setPriority(int p);
    void DeleteSelectedSongs(int16_t list);
    void RestoreCaption() { monitor.RestoreCaption(); }
    void FuncSetEnv();
    // Shows the settings window, creating it when it does not exist.
    KivaMP3Settings *showSettings();
    void SplitMP3Directories();
    // Writes the history to the settings store.
    void savePrevSongs();
    // The closing steps; false when the user chose to stay.
    bool unload();
    // Normal, in front, focus in the playlist: the way back from the tray.
    void restoreFromTray();
    // Hides the window to the tray, when there is a tray to come back from.
    void hideToTray();
    bool trayPresent() const;
    // The right button on playlist 1 at a point of its viewport.
    void playlistRightClick(const QPoint &viewportPos);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildDisplay(QWidget *parent);
    void buildMenus();
    void connectTransport();
    void connectMonitor();
    void connectCommands();
    void connectTray();
    void runStartupSequence(bool show);
    Transport::Hooks transportHooks();
    PlaybackMonitor::Hooks monitorHooks();

    platform::Platform platform_;
    platform::SettingsStore &settings_;
    bool unloaded_ = false;
    std::optional<QPoint> hiddenAt_; // where the window was when it went to the tray
};

} // namespace kiva
