#pragma once

#include "playback/PlayerState.h"
#include "playback/Transport.h"
#include "playback/WinampModule.h"
#include "platform/Platform.h"
#include "playlist/Playlists.h"
#include "playlist/TextLine.h"

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;

namespace kiva {

namespace platform { class SettingsStore; }

inline constexpr int kVersionMajor = 0;
inline constexpr int kVersionMinor = 152;


// The main window: playlist 1, the player display and controls, and the
// state the other windows share. Lives from start-up to the end of the
// program.
class KivaMP3PlayerMain : public QMainWindow {
    Q_OBJECT
public:
    KivaMP3PlayerMain(const platform::Platform &platform, platform::SettingsStore &settings,
                      QWidget *parent = nullptr);
    ~KivaMP3PlayerMain() override;

    // The start-up sequence. With show false the window is never shown; only
    // the tray icon remains.
    void load(bool show);

    // Run-wide values prepared by the program entry.
    QString UpdaterPath;
    bool UpdatePending = false;
    bool PlayAtStart = false;

    // Shared state.
    TextLine status;  // FStatus
    TextLine test;    // FTest
    TextLine test2;   // FTest2
    Playlists playlists;
    PlayerState player;
    WinampModule winamp;
    Transport transport;
    bool MP3ProbeAvailable = false;
    int16_t ScrollWidth = 43;
    QString DialogLastpath;
    QString PlaylistFile2; // the file of playlist 2
    bool firstRun = false;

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
    QPushButton *BLast = nullptr;
    QPushButton *BStop = nullptr;
    QPushButton *BPlay = nullptr;
    QPushButton *BPause = nullptr;
    QPushButton *BNext = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 6> FPrio{}; // index = priority
    std::array<QRadioButton *, 3> PL{};    // PL[1], PL[2]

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

    const platform::Platform &platform() const { return platform_; }
    platform::SettingsStore &settings() { return settings_; }

    // Operations other windows and the tray call.
    void UpdateColors();
    void UpdatePreviousMenu();
    void ShowSelectedPriority();
    void setPriority(int p);
    void DeleteSelectedSongs(int16_t list);
    // Writes the history to the settings store.
    void savePrevSongs();

private:
    void buildControls();
    void buildDisplay(QWidget *parent);
    void buildMenus();
    void connectTransport();
    void runStartupSequence(bool show);
    Transport::Hooks transportHooks();

    platform::Platform platform_;
    platform::SettingsStore &settings_;
};

} // namespace kiva
