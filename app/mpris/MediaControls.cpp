/*
 * Connects the player to the desktop's media controls over MPRIS. Commands from the bus are
 * checked against the play state or the current track and passed to the transport; signals from
 * the transport, the player state, the monitor and the lists come back as announcements. Each
 * announcement takes a fresh snapshot of the properties and sends only what differs from the last
 * one. A song start replaces the track record at once, and its tags and cover follow from a worker
 * thread. Nothing is sent on the bus as a property change until publish has succeeded.
 */
#include "MediaControls.h"

#include "MprisAdaptors.h"
#include "platform/CodePage.h"
#include "platform/SessionBus.h"
#include "playback/Monitor.h"
#include "playback/PlayerState.h"
#include "playback/Transport.h"
#include "playback/WinampModule.h"
#include "playlist/Playlists.h"
#include "playlist/SongEntry.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace kiva {

namespace {

// The answers of QueryWinamp(2) that are told apart; any other number counts as stopped.
constexpr int kPlaying = 1;
constexpr int kPaused = 3;
constexpr qint64 kUsPerSecond = 1000000;
// Far beyond any song, and far from overflowing when added up.
constexpr qint64 kMaxOffsetUs = qint64(1) << 50;

// The file's URL with its bytes as they are on disk.
QString fileUrl(const QString &path)
{
    return QStringLiteral("file://")
           + QString::fromLatin1(platform::encodeCodePage(path).toPercentEncoding("/"));
}

// The cover in the cache, named by its content: each picture is written
// once, whole or not at all, however many songs carry it.
QString cachedCover(const SongTags &tags, const QString &folder)
{
    if (tags.cover.isEmpty() || folder.isEmpty())
        return {};
    const QString name = QString::fromLatin1(QCryptographicHash::hash(tags.cover, QCryptographicHash::Sha256).toHex())
                         + QLatin1Char('.') + tags.coverSuffix;
    const QString file = folder + QLatin1Char('/') + name;
    const QFileInfo there(file);
    // The name already stands for the content, so a matching size is enough to reuse the file; one
    // of another size is written anew.
    if (there.isFile() && there.size() == tags.cover.size())
        return file;
    if (!QDir().mkpath(folder))
        return {};
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(tags.cover) != tags.cover.size() || !out.commit())
        return {};
    return file;
}

struct TagsAndCover {
    SongTags tags;
    QString coverFile;
};

} // namespace

QString MediaControls::coverCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/KivaMP3Player/covers");
}

MediaControls::MediaControls(Playlists &lists, PlayerState &state, Transport &transport,
                             PlaybackMonitor &monitor, WinampModule &winamp, QObject *parent)
    : QObject(parent), lists_(lists), state_(state), transport_(transport), winamp_(winamp)
{
    // The adaptors are children of this object, which owns them. QtDBus finds them there when the
    // object is registered, so they must exist before publish.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);

    connect(&transport_, &Transport::songStarted, this, &MediaControls::songStarted);
    connect(&transport_, &Transport::historyChanged, this, &MediaControls::announce);
    connect(&transport_, &Transport::jumped, this,
            [this](qint64 milliseconds) { emit seeked(milliseconds * 1000); });
    connect(&monitor, &PlaybackMonitor::positionRangeChanged, this, &MediaControls::lengthKnown);
    connect(&state_, &PlayerState::winampStatusChanged, this, &MediaControls::announce);
    connect(&state_, &PlayerState::volumeChanged, this, &MediaControls::announce);
    connect(&monitor, &PlaybackMonitor::volumeTaken, this, &MediaControls::announce);
    connect(&state_, &PlayerState::shuffleChanged, this, &MediaControls::announce);
    connect(&lists_, &Playlists::activeListChanged, this, &MediaControls::announce);
    connect(&lists_, &Playlists::list1Reordered, this, &MediaControls::announce);
}

bool MediaControls::publish(platform::SessionBus &bus)
{
    // The object goes first, so that whoever sees the name appear finds the interfaces already in
    // place.
    if (!bus.registerObject(kMprisPath, this))
        return false;
    const QString ownName =
        kMprisService + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    if (!bus.registerService(kMprisService) && !bus.registerService(ownName))
        return false;
    bus_ = &bus;
    // The starting point for later comparisons: the first announcement tells only what has changed
    // since now.
    announced_ = playerProperties();
    return true;
}

int MediaControls::playState()
{
    // The query must come before lastReply, which tells how this very query went.
    const int32_t now = winamp_.QueryWinamp(2).toInt32();
    // A player slow to answer has not stopped: as last read.
    return winamp_.lastReply() == platform::PlayerReply::Unknown ? state_.WinampStatus : now;
}

void MediaControls::playPause()
{
    // Transport::pause also resumes, so it serves both states; only a stopped player is sent play.
    const int s = playState();
    if (s == kPlaying || s == kPaused)
        transport_.pause();
    else
        transport_.play();
    announce();
}

void MediaControls::play()
{
    const int s = playState();
    if (s == kPaused)
        transport_.pause(); // resumes
    else if (s != kPlaying)
        transport_.play();
    announce();
}

void MediaControls::pause()
{
    // Asked first because pausing a paused player would resume it.
    if (playState() == kPlaying)
        transport_.pause();
    announce();
}

void MediaControls::stop()
{
    transport_.stop();
    announce();
}

void MediaControls::next()
{
    transport_.next();
    announce();
}

void MediaControls::previous()
{
    transport_.previousFromTray();
    announce();
}

void MediaControls::seek(qint64 offsetUs)
{
    if (!canSeek())
        return;
    // Clamping the offset before the addition keeps an extreme value from the bus from overflowing
    // qint64.
    const qint64 target = std::max<qint64>(0, positionUs() + std::clamp(offsetUs, -kMaxOffsetUs, kMaxOffsetUs));
    // In a song of 200 s, 10 s forward from 195 s gives 205 s and starts the next song. While the
    // length is still 0 this test is skipped and the jump is passed on.
    if (track_.lengthSeconds > 0 && target > track_.lengthSeconds * kUsPerSecond) {
        next();
        return;
    }
    // 83456789 µs become 83456 ms, passed as 83 s and 456 ms. The clamp keeps the seconds near
    // 1126 million at most, which fits int32_t.
    const qint64 ms = target / 1000;
    transport_.jumpTo(int32_t(ms / 1000), int32_t(ms % 1000));
}

void MediaControls::setPosition(const QString &trackId, qint64 positionUs)
{
    // The id guards against a request meant for the previous song arriving after the change. The
    // parameters hide the methods of the same names, hence this->trackId().
    if (!canSeek() || trackId != this->trackId() || positionUs < 0 || positionUs > kMaxOffsetUs)
        return;
    if (track_.lengthSeconds > 0 && positionUs > track_.lengthSeconds * kUsPerSecond)
        return;
    const qint64 ms = positionUs / 1000;
    transport_.jumpTo(int32_t(ms / 1000), int32_t(ms % 1000));
}

QString MediaControls::playbackStatus()
{
    switch (playState()) {
    case kPlaying: return QStringLiteral("Playing");
    case kPaused: return QStringLiteral("Paused");
    default: return QStringLiteral("Stopped");
    }
}

QString MediaControls::trackId() const
{
    if (track_.index < 0)
        return kMprisNoTrack;
    // Built from list and index, so a song that starts again in the same place has the same id;
    // songStarted therefore forces the metadata out.
    return QStringLiteral("/org/kivamp3player/track/%1/%2").arg(track_.list).arg(track_.index);
}

QVariantMap MediaControls::metadata() const
{
    QVariantMap m;
    // Wrapped as an object path so that it travels with that D-Bus type, not as a string.
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId())));
    if (track_.index < 0)
        return m;
    const SongTags &tags = track_.tags;
    // Without a title tag the song is called by its file's name.
    m.insert(QStringLiteral("xesam:title"), tags.title.isEmpty() ? track_.name : tags.title);
    m.insert(QStringLiteral("xesam:url"), fileUrl(track_.path));
    if (!tags.artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{tags.artist});
    if (!tags.album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), tags.album);
    if (tags.track > 0)
        m.insert(QStringLiteral("xesam:trackNumber"), tags.track);
    // The length from the tags is the finer one and wins; the monitor's whole seconds fill in
    // without it.
    if (tags.lengthMs > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(tags.lengthMs * 1000));
    else if (track_.lengthSeconds > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(track_.lengthSeconds * kUsPerSecond));
    if (!track_.coverFile.isEmpty())
        m.insert(QStringLiteral("mpris:artUrl"), fileUrl(track_.coverFile));
    return m;
}

qint64 MediaControls::positionUs()
{
    const int32_t ms = winamp_.QueryWinamp(4).toInt32();
    return ms < 0 ? 0 : qint64(ms) * 1000;
}

double MediaControls::volume() const
{
    return state_.Volume / 255.0;
}

void MediaControls::setVolume(double volume)
{
    // NaN would pass through the clamp and has no meaningful rounding.
    if (!std::isfinite(volume))
        return;
    // 0.5 gives 127.5, rounded to 128, so volume() then reads about 0.502.
    const auto value = int32_t(std::lround(std::clamp(volume, 0.0, 1.0) * 255));
    state_.setVolume(value);
    winamp_.SetWinampVolume(uint8_t(state_.Volume));
}

bool MediaControls::shuffle() const
{
    return state_.ShuffleStatus;
}

void MediaControls::setShuffle(bool on)
{
    state_.setShuffle(on);
}

bool MediaControls::canGoNext() const
{
    // Next looks at the main list, whichever list is active.
    return lists_.view(1).count() > 0;
}

bool MediaControls::canGoPrevious() const
{
    return lists_.view(1).count() > 0 && transport_.PrevSongs.playable(2, lists_.TitleList);
}

bool MediaControls::canPlay() const
{
    return lists_.view(lists_.activeList()).count() > 0;
}

bool MediaControls::canSeek() const
{
    return track_.index >= 0;
}

// Not const, because the status is asked of the player. The position is left out: it moves
// constantly while playing, and jumps are told through seeked instead.
QVariantMap MediaControls::playerProperties()
{
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("Shuffle"), shuffle()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPlay()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

void MediaControls::announceChanges(bool withMetadata)
{
    if (!bus_)
        return;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        // After a turn of the volume knob, only Volume differs and is sent alone.
        if (announced_.value(it.key()) != it.value()
            || (withMetadata && it.key() == QLatin1String("Metadata")))
            changed.insert(it.key(), it.value());
    }
    announced_ = now;
    if (changed.isEmpty())
        return;
    bus_->emitSignal(kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"),
                     {kMprisPlayerInterface, changed, QStringList()});
}

void MediaControls::songStarted(int list, int index, const QString &name)
{
    const QStringList &songs = lists_.songs(list);
    // Length, tags and cover start empty, so nothing of the previous song shows; until the tags
    // arrive the title is the name given here. An index past the list's end leaves the path empty.
    track_ = {list, index, name, index < songs.size() ? entryPath(songs.at(index)) : QString(), 0, {}, {}};
    const quint64 start = ++starts_;
    announceChanges(true);
    // The file may lie on a slow disk: its tags are read on a thread of
    // their own, and the sound menu hears of them when they are there.
    auto *watcher = new QFutureWatcher<TagsAndCover>(this);
    // With this as context, the result is handled on this object's thread, so track_ needs no
    // lock.
    connect(watcher, &QFutureWatcher<TagsAndCover>::finished, this, [this, watcher, start] {
        const TagsAndCover read = watcher->result();
        watcher->deleteLater();
        tagsRead(start, read.tags, read.coverFile);
    });
    // Path and folder are captured by value: the worker touches no member and does not depend on
    // this object staying alive.
    watcher->setFuture(QtConcurrent::run([path = track_.path, folder = coverCacheFolder()] {
        TagsAndCover read;
        read.tags = readSongTags(path);
        read.coverFile = cachedCover(read.tags, folder);
        read.tags.cover.clear(); // written out; not kept in memory
        return read;
    }));
}

void MediaControls::tagsRead(quint64 start, const SongTags &tags, const QString &coverFile)
{
    // If song 2 starts while the tags of song 1 are still being read, start is 1 and starts_ is 2,
    // and the late result is dropped.
    if (start != starts_)
        return;
    track_.tags = tags;
    track_.coverFile = coverFile;
    announce();
}

void MediaControls::lengthKnown(int seconds)
{
    // A repeated length is ignored to spare a needless announcement. seek and setPosition take
    // their end from this value, even when the metadata shows the length from the tags.
    if (track_.index < 0 || seconds <= 0 || seconds == track_.lengthSeconds)
        return;
    track_.lengthSeconds = seconds;
    announce();
}

} // namespace kiva
