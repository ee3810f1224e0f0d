#pragma once

#include "appearance/ColorPresets.h"
#include "appearance/SettingsSession.h"
#include "mpris/MediaControls.h"
#include "platform/Platform.h"
#include "platform/TextLine.h"
#include "playback/Monitor.h"
#include "playback/PlayerState.h"
#include "playback/Transport.h"
#include "playback/WinampModule.h"
#include "playlist/PlaylistBuild.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/Playlists.h"
#include "playlist/Priorities.h"
#include "reports/BitrateReport.h"
#include "reports/PrioReport.h"
#include "reports/SongInfo.h"
#include "search/QuickSearch.h"
#include "search/SecondPlaylist.h"
#include "sleep/Shutdown.h"
#include "sleep/SleepMode.h"
#include "update/UpdateSchedule.h"
#include "update/UpdateScheduler.h"
#include "update/UpdateSession.h"
#include "platform/ProgramVersion.h"

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <cstdint>
#include <future>
#include <optional>

namespace kiva {

namespace platform { class SettingsStore; }

inline constexpr int kVersionMajor = platform::kProgramMajor;
inline constexpr int kVersionMinor = platform::kProgramMinor;

// "Version 0.152".
QString versionCaption();

// The application core: the state every window shares and every
// subsystem's logic, without a single widget. The program entry builds it
// before any window; windows are views of it. Lives until the program ends.
class KivaCore : public QObject {
    Q_OBJECT
public:
    KivaCore(const platform::Platform &platform, platform::SettingsStore &settings,
             QObject *parent = nullptr);
    ~KivaCore() override;

    const platform::Platform &platform() const { return platform_; }
    platform::SettingsStore &settings() { return settings_; }

    // Run-wide values the program entry prepares; UpdatePending is set once
    // the update session has handed a new version over.
    QString UpdaterPath;
    bool UpdatePending = false;
    bool PlayAtStart = false;

    // Found out by the start-up sequence.
    bool MP3ProbeAvailable = false;
    bool firstRun = false;
    // The key code of the last key pressed in the main window (27: Escape).
    uint16_t LastKeyCode = 0;

    // Lines of text the windows show.
    TextLine status;        // FStatus of the main window
    TextLine test;          // FTest
    TextLine test2;         // FTest2
    TextLine fileName1;     // FActPlaylist: the file of playlist 1
    TextLine fileName2;     // the file of playlist 2
    TextLine browsePath;    // FBrowsePath: the music directories
    TextLine sleepText;     // LSleepmode

    Playlists playlists;
    PlayerState player;
    DisplayState display;
    PriorityControl priorities;
    WinampModule winamp;
    Transport transport;
    PlaybackMonitor monitor;
    PlaylistFiles files;
    PlaylistBuilder builder;
    QuickSearch search;
    SettingsSession settingsSession;
    ColorPresets presets; // every coloured window follows its colours
    UpdateSchedule updateSchedule;
    UpdateSession update;
    UpdateScheduler updateScheduler; // its FCheck is the main window's
    SongInfo songInfo;               // the current entry's bitrate histogram
    BitrateReport bitrateReport;
    PrioReport prioReport;
    MediaControls mediaControls; // the player on the session bus
    SleepMode sleep;
    ShutdownModule shutdown;
    SecondPlaylist playlist2;
    // The directories of FBrowsePath; never empty, so that a build before
    // the first split reports the missing folder.
    QStringList musicRoots{QString()};

    // Shuts the computer down and powers it off: the end of the sleep mode
    // and of list 2 when asked for. A refusal shows in the status line.
    void ShutdownComputer();

    // "Playliste erstellen": playlist 1 built anew from the music folders,
    // once the user has had the chance to keep priorities and changes.
    void createPlaylist();

    // Reads the player path again and splits the directory text.
    void FuncSetEnv();
    void SplitMP3Directories();

    // Starts reading the stored playlist files while the windows are still
    // being built; the start-up sequence shows what was read in its steps,
    // and reads anew a file the settings no longer name by then.
    void readPlaylistsAhead();

    // Steps of the start-up sequence, in the order the main window runs
    // them; those that read settings throw platform::SettingsError.
    void checkMp3Probe();
    void clearDisplay();
    // Loads the preset stored as active and applies its colours.
    void applyActivePreset();
    void resetPlaylists();
    void readPlayerSettings();
    void readPrevSongs();
    // Decides whether the program has been set up; sets firstRun.
    bool checkFirstRun();
    // Starts the player and loads both playlists; step holds the sub-step
    // that runs, for the failure message.
    void startPlayerAndPlaylists(int &step);
    void readUpdateSchedule();
    // False when the desktop has no notification area yet; the icon then
    // appears with one.
    bool addTrayIcon(const QIcon &icon);
    void showStartStatus(bool trayShown);
    void armAutoPlay();
    // Where the main window's frame stood when the program last ended;
    // nothing when that was never stored or is no number.
    std::optional<QPoint> storedWindowPosition() const;

    // The closing steps, in order.
    void saveSessionSettings(const QPoint &windowPosition);
    // Asks about a changed playlist 1, then a changed playlist 2, and saves
    // them; false when the program must stay open (the user cancelled, or a
    // playlist could not be written).
    bool askToSaveChangedPlaylist();
    // At the end of the session, with nobody to ask: each changed playlist
    // is written to a recovery copy beside the settings file, never over
    // its own file, and the next start names the copies (saveSessionSettings
    // stores where they are).
    void keepChangedPlaylists();
    void removeTrayIcon();
    void closePlayer();
    void startPendingUpdater();
    void endProgram();

    // Puts the player on the session bus; without a bus nothing happens.
    void publishMediaControls();

signals:
    // Closing stopped because playlist 1 could not be saved; the reason is
    // in the status line, which the user has to see.
    void closingSaveFailed();
    // The closing steps are done: the program ends now.
    void endRequested();
    // From outside the program (the desktop's sound menu): the main window
    // back in front, or closed the normal way.
    void raiseRequested();
    void quitRequested();
    // The user must look at the settings, for the reason given: the player
    // at the stored path did not answer.
    void settingsWanted(const QString &reason);

private:
    void takeOverSettings(const SavedSettings &values);
    // A read of the file on its own thread; none for a name that names no
    // playlist.
    std::future<PlaylistRead> startReading(const QString &fileName);
    // The read begun ahead for list nr when it is of that file, else a new one.
    std::future<PlaylistRead> readOf(int nr, const QString &fileName);
    // Starts the player at path; false with the reason when none answers.
    bool startPlayer(const QString &path, QString &reason);
    void powerOffRefused(const QString &reason);

    // Which values the run has: read by the start-up sequence or set since.
    // The closing steps write only those, so that a start-up that failed
    // half-way never overwrites the stored values it did not get to.
    struct Known {
        bool playlistFile = false;
        bool musicDirectories = false;
        bool shuffle = false;
        bool position = false;
        bool volume = false;
        bool dialogPath = false;
        bool history = false;
    } known_;

    platform::Platform platform_;
    platform::SettingsStore &settings_;

    // Read by the start-up sequence for its later steps.
    QString playlistFileAtStart_;
    QString playlistFile2AtStart_;
    QString musicDirectoriesAtStart_;
    QString startStatus_;
    // What the start-up found wrong with the stored colour preset.
    QString presetProblem_;
    // Where the end of the session put unsaved playlists; stored with the
    // session's settings.
    QString recoveryNote_;

    struct ReadAhead {
        QString fileName;
        std::future<PlaylistRead> read;
    };
    ReadAhead readAhead_[2]; // of list 1 and list 2
};

} // namespace kiva
