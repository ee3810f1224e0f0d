#pragma once

#include "playback/SongTags.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>

namespace kiva {

class Playlists;
class PlaybackMonitor;
class PlayerState;
class Transport;
class WinampModule;
namespace platform { class SessionBus; }

// Where the desktop finds the player on the session bus (MPRIS 2).
inline const QString kMprisService = QStringLiteral("org.mpris.MediaPlayer2.kivamp3player");
inline const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kMprisRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString kMprisPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The track id while no song has been started.
inline const QString kMprisNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// The jukebox as media keys, sound menus and other programs see it: the
// commands are the transport commands of the active list, the properties
// what the player plays. The bus interfaces hang on this object; each
// change of the song, the play state, the volume or the shuffle switch is
// announced on the bus once it is published.
class MediaControls : public QObject {
    Q_OBJECT
public:
    MediaControls(Playlists &lists, PlayerState &state, Transport &transport, PlaybackMonitor &monitor,
                  WinampModule &winamp, QObject *parent = nullptr);

    // Where embedded covers are written for the sound menu to show: a
    // folder of the user's cache ($XDG_CACHE_HOME/KivaMP3Player/covers).
    static QString coverCacheFolder();

    // Puts the interfaces on the bus under the player's name, or under a
    // name of this process while another jukebox holds it. False when
    // there is no bus: the program goes on without.
    bool publish(platform::SessionBus &bus);

    // The window: back in front (from the tray, too), or the program closed
    // the normal way, save question included.
    void raise() { emit raiseRequested(); }
    void quit() { emit quitRequested(); }

    // Playing, paused or stopped as the player says at this moment.
    void playPause();
    void play();
    void pause();
    void stop();
    void next();
    void previous();
    // Moves the position by offset microseconds; before the start means the
    // start, past the end of the song means the next song.
    void seek(qint64 offsetUs);
    // Ignored for another song than the current one and for a position
    // outside the song.
    void setPosition(const QString &trackId, qint64 positionUs);

    QString playbackStatus(); // "Playing", "Paused" or "Stopped"
    QVariantMap metadata() const;
    QString trackId() const;
    qint64 positionUs();
    // The volume knob's 0-255 as 0.0-1.0.
    double volume() const;
    void setVolume(double volume);
    bool shuffle() const;
    void setShuffle(bool on);
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canSeek() const;

signals:
    void raiseRequested();
    void quitRequested();
    // The position jumped (a seek of any origin), in microseconds.
    void seeked(qint64 positionUs);

private:
    int playState();
    QVariantMap playerProperties();
    // Tells the bus which player properties differ from the last telling;
    // withMetadata: the metadata also when they look the same (a song that
    // starts again).
    void announceChanges(bool withMetadata);
    void announce() { announceChanges(false); }
    void songStarted(int list, int index, const QString &name);
    void lengthKnown(int seconds);
    // The tags of the song started as number `start`, read off this thread.
    void tagsRead(quint64 start, const kiva::SongTags &tags, const QString &coverFile);

    Playlists &lists_;
    PlayerState &state_;
    Transport &transport_;
    WinampModule &winamp_;

    struct Track {
        int list = 0;
        int index = -1;
        QString name;
        QString path;
        int lengthSeconds = 0; // 0: not known yet
        SongTags tags;         // once read
        QString coverFile;     // the cover in the cache, "" for none
    };
    Track track_;
    quint64 starts_ = 0; // counts song starts; a late read of an earlier one is dropped
    platform::SessionBus *bus_ = nullptr;
    QVariantMap announced_;
};

} // namespace kiva
