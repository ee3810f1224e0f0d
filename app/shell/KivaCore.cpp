#include "KivaCore.h"

#include "platform/Defaults.h"
#include "platform/Dialogs.h"
#include "platform/Mp3ProbeLibrary.h"
#include "platform/ProgramLauncher.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/SystemPower.h"
#include "platform/TrayIcon.h"
#include "appearance/SettingsValues.h"
#include "playback/SongTags.h"
#include "playlist/MusicFolders.h"

#include <algorithm>
#include <cmath>
#include <future>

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
      search(playlists, status, *platform.dialogs),
      presets(settings, *platform.dialogs),
      update(settings, *platform.environment, *platform.dialogs, *platform.tcp, *platform.downloadTimer),
      updateScheduler(updateSchedule, update, *platform.updateCheckTimer),
      songInfo(*platform.mp3probe),
      bitrateReport(playlists, status, test, *platform.dialogs, *platform.clock, *platform.mp3probe, LastKeyCode),
      prioReport(playlists, status, test, *platform.dialogs, *platform.clock),
      mediaControls(playlists, player, transport, monitor, winamp),
      sleep(sleepText),
      shutdown(*platform.power),
      playlist2(playlists, transport, priorities, files, *platform.dialogs),
      platform_(platform),
      settings_(settings)
{
    // Also while the icon waits for a notification area: it shows the song
    // once one appears.
    connect(&transport, &Transport::songStarted, this, [this](int, int, const QString &name) {
        platform_.tray->setToolTip(trayTooltipFor(name));
    });
    connect(&settingsSession, &SettingsSession::saved, this, &KivaCore::takeOverSettings);
    connect(&sleep, &SleepMode::shutdownRequested, this, &KivaCore::ShutdownComputer);
    connect(&monitor, &PlaybackMonitor::shutdownRequested, this, &KivaCore::ShutdownComputer);
    connect(&update, &UpdateSession::handedOver, this, [this] { UpdatePending = true; });
    // The song information follows the priority frame on every change of
    // list 1's current entry.
    connect(&priorities, &PriorityControl::entrySelected, this,
            [this](int row) { songInfo.entrySelected(playlists.SongList.value(row)); });
    // What the song after the one that plays rests on: when it changes, the
    // song queued in the player is decided anew.
    const auto redecide = [this] { monitor.redecide(); };
    connect(&playlists, &Playlists::songsChanged, this, redecide);
    connect(&playlists, &Playlists::activeListChanged, this, redecide);
    connect(&player, &PlayerState::shuffleChanged, this, redecide);
    connect(&player, &PlayerState::shutdownOnPL2EndChanged, this, redecide);
    // Once the sleep mode has asked for the power-off, nothing more is
    // queued until its box is touched again.
    monitor.setQueueHold([this] { return sleep.askedForPowerOff(); });
    connect(&sleep, &SleepMode::shutdownRequested, &transport, &Transport::dropQueued);
    winamp.setReplayGainCheck(&hasReplayGainTags);
    connect(&mediaControls, &MediaControls::raiseRequested, this, &KivaCore::raiseRequested);
    connect(&mediaControls, &MediaControls::quitRequested, this, &KivaCore::quitRequested);

    // What the user changes during the run counts as known too.
    connect(&fileName1, &TextLine::textChanged, this, [this] { known_.playlistFile = true; });
    connect(&browsePath, &TextLine::textChanged, this, [this] { known_.musicDirectories = true; });
    connect(&player, &PlayerState::shuffleChanged, this, [this] { known_.shuffle = true; });
    connect(&player, &PlayerState::volumeChanged, this, [this] { known_.volume = true; });
    connect(&monitor, &PlaybackMonitor::volumeTaken, this, [this] { known_.volume = true; });
    connect(&transport, &Transport::songStarted, this, [this](int list) { known_.position |= list == 1; });
    connect(&transport, &Transport::historyChanged, this, [this] { known_.history = true; });

    // A player that does not answer leaves the program running: the user
    // corrects the path in the settings window.
    winamp.setEndProgram([] {});
    monitor.tmrTime.start();

    platform_.power->onRefused([this](const QString &reason) { powerOffRefused(reason); });
}

KivaCore::~KivaCore()
{
    platform_.power->onRefused(nullptr);
}

void KivaCore::ShutdownComputer()
{
    shutdown.ShutdownWindows(1);
}

void KivaCore::powerOffRefused(const QString &reason)
{
    status.setText(QStringLiteral("Fehler: Der PC konnte nicht heruntergefahren werden - ") + reason);
    sleep.shutdownRefused();
}

void KivaCore::createPlaylist()
{
    if (files.confirmBuild())
        builder.CreatePlaylist(musicRoots);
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

bool KivaCore::startPlayer(const QString &path, QString &reason)
{
    winamp.StartWinamp(path);
    if (winamp.WinampWindow != 0) {
        // The player plays at the volume the user left the knob at.
        winamp.SetWinampVolume(uint8_t(player.Volume));
        return true;
    }
    reason = QStringLiteral("Fehler: Der Player \"") + path
             + QStringLiteral("\" hat nicht geantwortet. Bitte wählen Sie den Player (mpv) aus und speichern die "
                              "Einstellungen!");
    return false;
}

void KivaCore::takeOverSettings(const SavedSettings &values)
{
    updateSchedule = values.schedule;
    browsePath.setText(values.musicDirectories);
    SplitMP3Directories();
    // The path is kept only once a player has answered at it: a path that
    // names no player would otherwise stop every later start.
    QString reason;
    if (!startPlayer(values.playerPath, reason)) {
        status.setText(reason);
        settingsSession.refuse(reason);
        return;
    }
    winamp.SetLoudness(values.loudness);
    if (!settings_.save(keys::WinampPath, values.playerPath)) {
        const QString failed = QStringLiteral("Fehler: Die Einstellungen konnten nicht gespeichert werden!");
        status.setText(failed);
        settingsSession.refuse(failed);
        return;
    }
    status.setText(QStringLiteral("Einstellungen gespeichert!"));
    FuncSetEnv();
}

void KivaCore::checkMp3Probe()
{
    MP3ProbeAvailable = platform_.mp3probe->available();
    songInfo.setProbeAvailable(MP3ProbeAvailable);
}

void KivaCore::clearDisplay()
{
    for (TextLine *line : {&monitor.trackName, &monitor.time, &monitor.bitrate, &monitor.sampleRate, &sleepText})
        line->clear();
}

void KivaCore::applyActivePreset()
{
    const QString shown =
        presets.LoadPreset(settings_.get(keys::ActivePreset), QStringLiteral("PlayerMainSetColorAll"));
    // Said in the settings window, which nobody sees at start: the status
    // line names it once the start-up is done.
    if (shown.startsWith(QLatin1String("Fehler")))
        presetProblem_ = shown;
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
    known_.position = true;
    winamp.WinampPath = settings_.get(keys::WinampPath);
    player.setVolume(settings_.getInt32(keys::Volume));
    // Before the player starts, so that it plays the first song levelled.
    winamp.SetLoudness(StoredLoudness(settings_.get(keys::LevelLoudness), settings_.get(keys::LevelUntaggedSongs)));
    files.DialogLastpath = settings_.get(keys::DialogLastpath, platform::defaultDialogDirectory());
    known_.dialogPath = true;
}

void KivaCore::readPrevSongs()
{
    PrevSongsHistory read;
    for (int n = 1; n <= PrevSongsHistory::kSlots; ++n)
        read.setSlot(n, settings_.getInt32(QString::fromLatin1(keys::kPreviousSongs), PrevSongsHistory::key(n), 0));
    // All twenty or none: a history read half-way is not this user's.
    transport.PrevSongs = read;
    known_.history = true;
}

bool KivaCore::checkFirstRun()
{
    firstRun = winamp.WinampPath == QLatin1String(keys::kNotSet)
               || musicDirectoriesAtStart_ == QLatin1String(keys::kNotSet)
               || musicDirectoriesAtStart_.isEmpty();
    return firstRun;
}

std::future<PlaylistRead> KivaCore::startReading(const QString &fileName)
{
    if (!namesPlaylist(fileName))
        return {};
    // Held over one kept block: a huge list reads several times faster.
    return std::async(std::launch::async | std::launch::deferred,
                      [fileName, style = playlists.pathStyle, &clock = *platform_.clock] {
                          return readPlaylistFile(fileName, style, clock, LineStorage::KeptBlock);
                      });
}

void KivaCore::readPlaylistsAhead()
{
    for (int nr = 1; nr <= 2; ++nr) {
        const QString fileName = settings_.get(nr == 1 ? keys::PlaylistFile : keys::PlaylistFile2);
        readAhead_[nr - 1] = {fileName, startReading(fileName)};
    }
}

std::future<PlaylistRead> KivaCore::readOf(int nr, const QString &fileName)
{
    ReadAhead &ahead = readAhead_[nr - 1];
    std::future<PlaylistRead> read = std::move(ahead.read);
    if (ahead.fileName != fileName || !read.valid())
        read = startReading(fileName);
    ahead = {};
    return read;
}

void KivaCore::startPlayerAndPlaylists(int &step)
{
    // The playlist files are read while the player starts, which keeps the
    // program waiting for a good part of a second, if that has not begun
    // before; a huge list then costs the start hardly more than a short
    // one. Each is shown in its own step.
    std::future<PlaylistRead> read1 = readOf(1, playlistFileAtStart_);
    std::future<PlaylistRead> read2 = readOf(2, playlistFile2AtStart_);

    step = 141;
    QString reason;
    if (!startPlayer(winamp.WinampPath, reason))
        emit settingsWanted(reason);

    step = 142;
    browsePath.setText(musicDirectoriesAtStart_);
    SplitMP3Directories();
    known_.musicDirectories = true;

    step = 143;
    known_.playlistFile = true;
    if (read1.valid()) {
        fileName1.setText(playlistFileAtStart_);
        startStatus_ = playlists.showPlaylist(read1.get(), true, 1);
        playlists.SelectSong(player.CurrentIndex1, 1);
    } else {
        fileName1.setText(QString());
    }

    step = 144;
    playlists.setActiveList(1);

    step = 145;
    playlists.resetList(2);

    step = 146;
    if (read2.valid()) {
        fileName2.setText(playlistFile2AtStart_);
        startStatus_ = playlists.showPlaylist(read2.get(), true, 2);
    } else {
        fileName2.setText(QString());
    }
}

void KivaCore::readUpdateSchedule()
{
    updateScheduler.readAtStartup(settings_);
}

bool KivaCore::addTrayIcon(const QIcon &icon)
{
    // Added also without a notification area: a panel that starts after the
    // program (a start at log-in) still gets the icon.
    platform_.tray->add(icon, kTrayToolTip);
    return platform_.tray->present();
}

void KivaCore::showStartStatus(bool trayShown)
{
    // What the last session left to be told comes first, once: where its
    // unsaved playlists went and the updater program's refusal of the last
    // update; then a colour preset that could not be read.
    QStringList notes;
    for (const keys::Key &once : {keys::RecoveryNote, keys::UpdateError}) {
        const QString note = settings_.get(once);
        if (note.isEmpty())
            continue;
        notes << note;
        settings_.save(once, QString());
    }
    if (!presetProblem_.isEmpty())
        notes << presetProblem_;
    QString shown = notes.isEmpty() ? startStatus_ : notes.join(QStringLiteral(" - "));
    if (trayShown) {
        status.setText(shown);
        return;
    }
    // With no tray to come back from, the window must stay in sight.
    const QString noTray = QStringLiteral("Kein Infobereich (Tray) verfügbar - das Fenster bleibt sichtbar.");
    status.setText(shown.isEmpty() ? noTray : shown + QStringLiteral(" - ") + noTray);
}

void KivaCore::armAutoPlay()
{
    if (playlists.view(1).count() > 0 && PlayAtStart && !firstRun)
        player.PlayMode = 1;
}

std::optional<QPoint> KivaCore::storedWindowPosition() const
{
    const std::optional<double> left = platform::textToNumber(settings_.get(keys::FormPositionLeft, QString()));
    const std::optional<double> top = platform::textToNumber(settings_.get(keys::FormPositionTop, QString()));
    if (!left || !top)
        return std::nullopt;
    // Any number names a place, however far off the screens: the window
    // goes onto the nearest one.
    constexpr double kFar = 1e6;
    return QPoint(int(std::lround(std::clamp(*left, -kFar, kFar))), int(std::lround(std::clamp(*top, -kFar, kFar))));
}

void KivaCore::saveSessionSettings(const QPoint &windowPosition)
{
    using platform::SettingsValue;
    QList<SettingsValue> values;
    if (known_.playlistFile)
        values << SettingsValue::of(keys::PlaylistFile, fileName1.text());
    if (known_.musicDirectories)
        values << SettingsValue::of(keys::UserMP3Directory, browsePath.text());

    values << SettingsValue::of(keys::FormPositionLeft, QString::number(windowPosition.x()))
           << SettingsValue::of(keys::FormPositionTop, QString::number(windowPosition.y()));

    if (known_.shuffle)
        values << SettingsValue::of(keys::ShuffleStatus, platform::flagToText(player.ShuffleStatus));
    if (known_.position)
        values << SettingsValue::of(keys::CurrentPlaylistPosition, QString::number(player.CurrentIndex1));
    if (known_.volume)
        values << SettingsValue::of(keys::Volume, QString::number(player.Volume));
    if (known_.dialogPath || files.DialogLastpath != platform::defaultDialogDirectory())
        values << SettingsValue::of(keys::DialogLastpath, files.DialogLastpath);

    if (known_.history) {
        for (int n = 1; n <= PrevSongsHistory::kSlots; ++n)
            values << SettingsValue{QString::fromLatin1(keys::kPreviousSongs), PrevSongsHistory::key(n),
                                    QString::number(transport.PrevSongs.slot(n))};
    }
    if (!recoveryNote_.isEmpty())
        values << SettingsValue::of(keys::RecoveryNote, recoveryNote_);
    // One write: a full disk or a kill leaves the old values or the new ones.
    if (!settings_.saveAll(values))
        status.setText(QStringLiteral("Fehler: Die Einstellungen konnten nicht gespeichert werden!"));
}

bool KivaCore::askToSaveChangedPlaylist()
{
    for (int16_t nr : {int16_t(1), int16_t(2)}) {
        switch (files.askToSave(nr)) {
        case PlaylistFiles::Unsaved::GoOn:
            continue;
        case PlaylistFiles::Unsaved::Stay:
            return false;
        case PlaylistFiles::Unsaved::SaveFailed:
            // A playlist that could not be written keeps the program open:
            // the failure shows in the status line and nothing is lost.
            emit closingSaveFailed();
            return false;
        }
    }
    return true;
}

void KivaCore::keepChangedPlaylists()
{
    QStringList notes;
    for (int16_t nr : {int16_t(1), int16_t(2)}) {
        if (!playlists.changed(nr))
            continue;
        const QString list = QStringLiteral("Playliste ") + QString::number(nr);
        QString text;
        const QString copy = files.saveRecoveryCopy(settings_.folder(), nr, text);
        if (copy.isEmpty())
            notes << QStringLiteral("Fehler: Die ungespeicherten Änderungen der ") + list
                         + QStringLiteral(" konnten beim Sitzungsende nicht gesichert werden (") + text
                         + QLatin1Char(')');
        else
            notes << QStringLiteral("Die ungespeicherten Änderungen der ") + list
                         + QStringLiteral(" wurden beim Sitzungsende gesichert in \"") + copy + QLatin1Char('"');
    }
    recoveryNote_ = notes.join(QStringLiteral(" - "));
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

void KivaCore::publishMediaControls()
{
    mediaControls.publish(*platform_.sessionBus);
}

} // namespace kiva
