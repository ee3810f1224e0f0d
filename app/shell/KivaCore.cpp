#include "KivaCore.h"

#include "platform/Defaults.h"
#include "platform/Dialogs.h"
#include "platform/Mp3ProbeLibrary.h"
#include "platform/ProgramLauncher.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TrayIcon.h"
#include "playlist/MusicFolders.h"

namespace kiva {

namespace {

// A stored playlist name of "0" or nothing means no playlist.
bool namesPlaylist(const QString &stored)
{
    return !stored.isEmpty() && stored != QLatin1String(keys::kNotSet);
}

const QString kTrayToolTip = QStringLiteral("Kiva MP3 Player!");

} // namespace

QString versionCaption()
{
    return QStringLiteral("Version %1.%2").arg(kVersionMajor).arg(kVersionMinor);
}

KivaCore::KivaCore(const platform::Platform &platform, platform::SettingsStore &settings,
                   QObject *parent)
    : QObject(parent),
      playlists(*platform.clock, status),
      priorities(playlists, status),
      winamp(*platform.player, *platform.dialogs, status),
      transport(playlists, player, display, winamp, priorities, status, test, *platform.clock,
                *platform.random),
      monitor(playlists, player, display, winamp, transport, status, test2),
      files(playlists, PlaylistFields{status, fileName1, fileName2}, *platform.dialogs, settings),
      builder(playlists, status, *platform.clock),
      sleep(sleepText),
      shutdown(*platform.power),
      playlist2(playlists, transport, priorities, files, fileName2, status, *platform.dialogs),
      platform_(platform),
      settings_(settings)
{
    connect(&transport, &Transport::songStarted, this, [this](int, int, const QString &name) {
        if (platform_.tray->present())
            platform_.tray->setToolTip(trayTooltipFor(name));
    });
    connect(&settingsSession, &SettingsSession::saved, this, &KivaCore::takeOverSettings);
    connect(&sleep, &SleepMode::shutdownRequested, this, &KivaCore::ShutdownComputer);
    connect(&monitor, &PlaybackMonitor::shutdownRequested, this, &KivaCore::ShutdownComputer);
    monitor.tmrTime.start();
}

KivaCore::~KivaCore() = default;

void KivaCore::ShutdownComputer()
{
    shutdown.ShutdownWindows(1);
}

void KivaCore::FuncSetEnv()
{
    winamp.WinampPath = settings_.get(keys::WinampPath);
    SplitMP3Directories();
}

void KivaCore::SplitMP3Directories()
{
    const MusicDirectories d = kiva::SplitMP3Directories(browsePath.text());
    browsePath.setText(d.text);
    musicRoots = d.roots;
}

void KivaCore::takeOverSettings(const SavedSettings &values)
{
    updateSchedule = values.schedule;
    browsePath.setText(values.musicDirectories);
    status.setText(QStringLiteral("Einstellungen gespeichert!"));
    FuncSetEnv();
    winamp.StartWinamp(values.playerPath);
    winamp.SetWinampVolume(uint8_t(player.Volume));
}

void KivaCore::checkMp3Probe()
{
    MP3ProbeAvailable = platform_.mp3probe->available();
}

void KivaCore::clearDisplay()
{
    for (TextLine *line : {&monitor.trackName, &monitor.time, &monitor.bitrate, &monitor.sampleRate, &sleepText})
        line->clear();
}

void KivaCore::resetPlaylists()
{
    playlists.PlaylistChanged = false;
    player.PlayMode = 0;
    playlists.resetList(1);
}

void KivaCore::readPlayerSettings()
{
    playlistFileAtStart_ = settings_.get(keys::PlaylistFile);
    playlistFile2AtStart_ = settings_.get(keys::PlaylistFile2);
    musicDirectoriesAtStart_ = settings_.get(keys::UserMP3Directory);
    player.setShuffle(settings_.getFlag(keys::ShuffleStatus));
    player.CurrentIndex1 = settings_.getInt32(keys::CurrentPlaylistPosition);
    winamp.WinampPath = settings_.get(keys::WinampPath);
    player.setVolume(settings_.getInt32(keys::Volume));
    files.DialogLastpath = settings_.get(keys::DialogLastpath, platform::defaultDialogDirectory());
}

void KivaCore::readPrevSongs()
{
    for (int n = 1; n <= PrevSongsHistory::kSlots; ++n)
        transport.PrevSongs.setSlot(
            n, settings_.getInt32(QString::fromLatin1(keys::kPreviousSongs), PrevSongsHistory::key(n), 0));
}

bool KivaCore::checkFirstRun()
{
    firstRun = winamp.WinampPath == QLatin1String(keys::kNotSet)
               || musicDirectoriesAtStart_ == QLatin1String(keys::kNotSet)
               || musicDirectoriesAtStart_.isEmpty();
    return firstRun;
}

void KivaCore::startPlayerAndPlaylists(int &step)
{
    step = 141;
    winamp.StartWinamp(winamp.WinampPath);
    // The player plays at the volume the user left the knob at.
    winamp.SetWinampVolume(uint8_t(player.Volume));

    step = 142;
    browsePath.setText(musicDirectoriesAtStart_);
    SplitMP3Directories();

    step = 143;
    if (namesPlaylist(playlistFileAtStart_)) {
        fileName1.setText(playlistFileAtStart_);
        startStatus_ = playlists.FuncReadPlaylistAndDisplay(playlistFileAtStart_, true, 1);
        playlists.SelectSong(player.CurrentIndex1, 1);
    } else {
        fileName1.setText(QString());
    }

    step = 144;
    playlists.setActiveList(1);

    step = 145;
    playlists.resetList(2);

    step = 146;
    if (namesPlaylist(playlistFile2AtStart_)) {
        fileName2.setText(playlistFile2AtStart_);
        startStatus_ = playlists.FuncReadPlaylistAndDisplay(playlistFile2AtStart_, true, 2);
    } else {
        fileName2.setText(QString());
    }
}

void KivaCore::readUpdateSchedule()
{
    updateSchedule.UpdateMode = settings_.getByte(keys::UpdateMode);
    if (updateSchedule.UpdateMode == 1) {
        updateSchedule.UpdateInterval = settings_.getInt16(keys::UpdateInterval);
        if (updateSchedule.UpdateInterval != 0)
            updateCounter.setText(QStringLiteral("0/") + QString::number(updateSchedule.UpdateInterval));
    } else if (updateSchedule.UpdateMode == 2) {
        updateSchedule.UpdateIntervalRemind = settings_.getInt16(keys::UpdateIntervalRemind);
    }
}

bool KivaCore::addTrayIcon(const QIcon &icon)
{
    if (!platform_.tray->available())
        return false;
    platform_.tray->add(icon, kTrayToolTip);
    return true;
}

void KivaCore::showStartStatus(bool trayShown)
{
    if (trayShown) {
        status.setText(startStatus_);
        return;
    }
    // With no tray to come back from, the window must stay in sight.
    const QString noTray = QStringLiteral("Kein Infobereich (Tray) verfügbar - das Fenster bleibt sichtbar.");
    status.setText(startStatus_.isEmpty() ? noTray : startStatus_ + QStringLiteral(" - ") + noTray);
}

void KivaCore::armAutoPlay()
{
    if (playlists.view(1).count() > 0 && PlayAtStart && !firstRun)
        player.PlayMode = 1;
}

void KivaCore::saveSessionSettings(const QPoint &windowPosition)
{
    settings_.save(keys::PlaylistFile, fileName1.text());
    settings_.save(keys::UserMP3Directory, browsePath.text());

    settings_.saveNumber(keys::FormPositionLeft, windowPosition.x());
    settings_.saveNumber(keys::FormPositionTop, windowPosition.y());

    settings_.saveFlag(keys::ShuffleStatus, player.ShuffleStatus);
    settings_.saveNumber(keys::CurrentPlaylistPosition, player.CurrentIndex1);
    settings_.saveNumber(keys::Volume, player.Volume);
    settings_.save(keys::DialogLastpath, files.DialogLastpath);

    savePrevSongs();
}

void KivaCore::savePrevSongs()
{
    for (int n = 1; n <= PrevSongsHistory::kSlots; ++n)
        settings_.saveNumber(QString::fromLatin1(keys::kPreviousSongs), PrevSongsHistory::key(n),
                             transport.PrevSongs.slot(n));
}

bool KivaCore::askToSaveChangedPlaylist()
{
    if (!playlists.PlaylistChanged)
        return true;
    const platform::MessageAnswer answer = platform_.dialogs->message(
        QStringLiteral("Möchten Sie die Änderungen in der Playliste \"") + fileName1.text()
            + QStringLiteral("\" speichern?"),
        platform::MessageButtons::YesNoCancel, QStringLiteral("Kiva MP3Player"));
    if (answer == platform::MessageAnswer::Cancel)
        return false;
    // A playlist that could not be written keeps the program open: the
    // failure shows in the status line and nothing is lost.
    return answer != platform::MessageAnswer::Yes
           || files.SavePlaylist1() != PlaylistFiles::SaveOutcome::Failed;
}

void KivaCore::removeTrayIcon()
{
    platform_.tray->remove();
}

void KivaCore::closePlayer()
{
    winamp.SendWinampCommand(40001);
}

void KivaCore::startPendingUpdater()
{
    if (UpdatePending)
        platform_.launcher->start(UpdaterPath, {});
}

void KivaCore::endProgram()
{
    emit endRequested();
}

} // namespace kiva
