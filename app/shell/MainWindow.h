#pragma once

#include "playback/PlayerState.h"
#include "platform/Platform.h"
#include "playlist/Playlists.h"
#include "playlist/TextLine.h"

#include <QMainWindow>
#include <cstdint>

class QLabel;
class QLineEdit;
class QListView;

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
    bool MP3ProbeAvailable = false;
    int16_t ScrollWidth = 43;
    QString WinampPath;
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

    const platform::Platform &platform() const { return platform_; }
    platform::SettingsStore &settings() { return settings_; }

private:
    void buildControls();
    void runStartupSequence(bool show);

    platform::Platform platform_;
    platform::SettingsStore &settings_;
};

} // namespace kiva
