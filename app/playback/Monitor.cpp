#include "Monitor.h"

#include "PlayerState.h"
#include "Transport.h"
#include "WinampModule.h"
#include "playlist/Playlists.h"
#include "playlist/SongEntry.h"

#include <algorithm>
#include <exception>

namespace kiva {

namespace {

const QString kEndOfList = QStringLiteral("Playlistende erreicht - Playmodus gestoppt.");
const QString kEndOfListPowerOff = QStringLiteral("Playlistende erreicht - PC wird heruntergefahren.");
const QString kPlayerGone =
    QStringLiteral("Fehler: Der Player läuft nicht mehr - Playmodus gestoppt. Play startet ihn neu.");
const QString kScrollMarker = QStringLiteral("   <<<>>> ");

} // namespace

QString FormatTime(int16_t &seconds)
{
    // Corrects the caller's variable as well. For 125 the result is 2:05, from 125 / 60 = 2 and
    // 125 % 60 = 5 padded to two digits; hours are not split off, so 3600 gives 60:00.
    if (seconds < 0)
        seconds = 0;
    return (QString::number(seconds / 60) + QLatin1Char(':')
            + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0')))
        .trimmed();
}

QString volumeCaption(int value)
{
    // value / 2.55 in whole numbers, exact: 255 shows 100, 200 shows 78.
    return QStringLiteral("VOLUME:") + QString::number(value * 100 / 255) + QLatin1Char('%');
}

AfterSong decideAfterSong(const Playlists &lists, const PlayerState &state)
{
    using Step = AfterSong::Step;
    if (state.ShuffleStatus)
        return {Step::Draw, lists.activeList(), -1};
    const int nr = lists.activeList();
    const int32_t current = nr == 1 ? state.CurrentIndex1 : state.CurrentIndex2;
    const qsizetype last = lists.songs(nr).size() - 1;
    if (lists.isEmpty(nr))
        return {Step::EndOfList, nr, -1};
    if (nr == 2 && state.ShutdownOnPL2End && state.PlayingList == 2 && current >= last)
        return {Step::PowerOff, 2, current};
    if (current < last)
        return {Step::Play, nr, current + 1};
    return {Step::EndOfList, nr, -1};
}

PlaybackMonitor::PlaybackMonitor(Playlists &lists, PlayerState &state, DisplayState &display,
                                 WinampModule &winamp, Transport &transport, TextLine &status,
                                 TextLine &test2, QObject *parent)
    : QObject(parent),
      lists_(lists),
      state_(state),
      display_(display),
      winamp_(winamp),
      transport_(transport),
      status_(status),
      test2_(test2)
{
    tmrTime.setObjectName(QStringLiteral("tmrTime"));
    tmrTime.setInterval(750);
    connect(&tmrTime, &QTimer::timeout, this, &PlaybackMonitor::tick);
    tmrTitleScroll.setObjectName(QStringLiteral("tmrTitleScroll"));
    tmrTitleScroll.setInterval(250);
    connect(&tmrTitleScroll, &QTimer::timeout, this, &PlaybackMonitor::scrollTick);
}

QString PlaybackMonitor::currentSongName() const
{
    // The song that plays, whichever list is active; before the first song
    // started here (a player that already played), the active list's.
    if (display_.PlayingList != 0)
        return transport_.songName(display_.PlayingIndex, display_.PlayingList);
    return lists_.activeList() == 1 ? transport_.songName(state_.CurrentIndex1, 1)
                                    : transport_.songName(state_.CurrentIndex2, 2);
}

void PlaybackMonitor::tick()
{
    const uint8_t playState = uint8_t(winamp_.QueryWinamp(2).toInt32());
    const platform::PlayerReply reply = winamp_.lastReply();
    // A player that is slow to answer has not stopped: its state stays as
    // last read, and nothing is started over the song it may still play.
    if (reply != platform::PlayerReply::Unknown)
        state_.setWinampStatus(playState);
    // A song the player moved on to has started before anything is decided
    // from the position it changed.
    if (reply == platform::PlayerReply::Answered)
        winamp_.DeliverPlayerStarts();
    test2_.setText(QStringLiteral("Winamp Status = ") + QString::number(state_.WinampStatus)
                   + QStringLiteral(" / Playmode = ") + QString::number(state_.PlayMode));

    // A shutdown at the end of the second list needs the list to run in order.
    if (state_.ShutdownOnPL2End && state_.ShuffleStatus)
        state_.setShuffle(false);

    if (reply == platform::PlayerReply::NoPlayer) {
        // Its playlist went with it.
        transport_.dropQueued();
        // Without a player every song would "end" at once and the list
        // would run through unheard. Play, Next or Previous start it again.
        if (state_.PlayMode == 1) {
            state_.PlayMode = 0;
            status_.setText(kPlayerGone);
        }
    } else if (reply == platform::PlayerReply::Answered && state_.PlayMode == 1 && state_.WinampStatus != 1
               && state_.WinampStatus != 3) {
        endOfSong();
    }

    emit dockWindows();

    if (reply != platform::PlayerReply::Answered)
        return;
    try {
        refreshDisplay();
        queueAhead();
    } catch (const std::exception &) {
        // The display keeps what it showed; the next tick tries again.
    }
}

AfterSong PlaybackMonitor::decideNextSong() const
{
    return decideAfterSong(lists_, state_);
}

void PlaybackMonitor::endOfSong()
{
    // A song queued for a player that stopped before it got there.
    transport_.dropQueued();
    const AfterSong next = decideNextSong();
    switch (next.step) {
    case AfterSong::Step::Draw:
        transport_.PickRandomSong();
        break;
    case AfterSong::Step::Play:
        transport_.PlaySong(next.index, int16_t(next.list));
        break;
    case AfterSong::Step::EndOfList:
        state_.PlayMode = 0;
        status_.setText(kEndOfList);
        break;
    case AfterSong::Step::PowerOff:
        // Asked once: a system that refuses says so, and nothing more plays.
        state_.PlayMode = 0;
        status_.setText(kEndOfListPowerOff);
        emit shutdownRequested();
        break;
    }
}

bool PlaybackMonitor::queuedStillHolds() const
{
    const Transport::Queued &q = transport_.queued();
    const QStringList &songs = lists_.songs(q.list);
    return state_.PlayMode == 1 && q.index < songs.size() && songs.at(q.index) == q.line
           && basis_.activeList == lists_.activeList() && basis_.shuffle == state_.ShuffleStatus
           && basis_.current1 == state_.CurrentIndex1 && basis_.current2 == state_.CurrentIndex2
           && basis_.shutdownOnPL2End == state_.ShutdownOnPL2End && basis_.playingList == state_.PlayingList;
}

void PlaybackMonitor::queueAhead()
{
    if (transport_.hasQueued()) {
        if (queuedStillHolds() || !transport_.withdrawQueued())
            return;
    }
    if (state_.PlayMode != 1 || state_.WinampStatus != 1 || (queueHeld_ && queueHeld_()))
        return;
    // Position and length as this tick's display read them.
    const int32_t pos = positionMs_;
    const int32_t length = display_.TrackLength;
    if (pos < 0 || length <= 0 || qint64(length) * 1000 - pos > kQueueAheadMs)
        return;
    basis_ = {lists_.activeList(), state_.ShuffleStatus, state_.CurrentIndex1, state_.CurrentIndex2,
              state_.ShutdownOnPL2End, state_.PlayingList};
    // The end of a list and the power-off at the end of list 2 queue nothing:
    // the end of the song takes them as it always has.
    const AfterSong next = decideNextSong();
    if (next.step == AfterSong::Step::Draw)
        transport_.queueDrawnSong();
    else if (next.step == AfterSong::Step::Play)
        transport_.queueSong(next.index, next.list);
}

void PlaybackMonitor::redecide()
{
    if (!transport_.hasQueued() || !transport_.withdrawQueued())
        return;
    try {
        // Between ticks the position is read anew.
        positionMs_ = winamp_.QueryWinamp(4).toInt32();
        if (winamp_.lastReply() != platform::PlayerReply::Answered)
            return;
        queueAhead();
    } catch (const std::exception &) {
        // The next tick decides.
    }
}

void PlaybackMonitor::refreshDisplay()
{
    const int32_t pos = winamp_.QueryWinamp(4).toInt32();
    positionMs_ = pos;
    if (pos == -1)
        return;
    bitrate.setText(QString::number(winamp_.QueryWinamp(11).toInt32()) + QStringLiteral(" kbps"));
    sampleRate.setText(QString::number(winamp_.QueryWinamp(10).toInt32()) + QStringLiteral(" kHz"));
    int16_t secs = clampToInt16(pos / 1000);
    const QString posText = FormatTime(secs);
    const QString name = currentSongName();
    display_.TrackLength = clampToInt16(winamp_.QueryWinamp(3).toInt32());
    emit positionRangeChanged(display_.TrackLength);

    // A new song or a backward seek shows the title again from its start.
    if (!(display_.LastPositionSeconds <= secs && display_.LastTrackName == name)) {
        display_.LastTrackName = name;
        display_.ScrollText = name;
        if (display_.ScrollText.size() > display_.ScrollWidth) {
            display_.ScrollText += kScrollMarker;
            tmrTitleScroll.start();
        } else {
            tmrTitleScroll.stop();
            RestoreCaption();
        }
    }
    display_.LastPositionSeconds = secs;

    if (!display_.PositionDragging) {
        int16_t length = display_.TrackLength;
        time.setText(posText + QLatin1Char('/') + FormatTime(length));
        emit positionChanged(secs);
    }
}

void PlaybackMonitor::scrollTick()
{
    QString &text = display_.ScrollText;
    if (text.size() <= display_.ScrollWidth || display_.TitleScrollPaused)
        return;
    // Moves the first character to the end, so ABCD becomes BCDA; the full text stays in
    // ScrollText and the label gets its left part.
    text = text.mid(1) + text.at(0);
    trackName.setText(text.left(display_.ScrollWidth));
}

void PlaybackMonitor::RestoreCaption()
{
    // A longer title is left to scrollTick, which writes the label at its next shift.
    if (display_.LastTrackName.size() <= display_.ScrollWidth)
        trackName.setText(currentSongName());
}

void PlaybackMonitor::volumePressed()
{
    // Otherwise the next scroll step would overwrite the volume caption.
    display_.TitleScrollPaused = true;
}

void PlaybackMonitor::volumeChanged(int value)
{
    // Clamped before the cast to uint8_t below, where 300 would wrap to 44. The field is set
    // directly, so PlayerState::volumeChanged is not emitted; volumeTaken reports the change
    // instead.
    state_.Volume = std::clamp(value, 0, 255);
    emit volumeTaken();
    trackName.setText(volumeCaption(value));
    winamp_.SetWinampVolume(uint8_t(state_.Volume));
}

void PlaybackMonitor::volumeReleased()
{
    // Has to come before LastTrackName is cleared: an empty name counts as short, and a long title
    // would then be put into the label uncut.
    RestoreCaption();
    display_.TitleScrollPaused = false;
    display_.LastTrackName.clear();
    lists_.requestFocus(1);
}

void PlaybackMonitor::positionPressed()
{
    // The tick would pull the knob back to the playing position.
    tmrTime.stop();
    display_.PositionDragging = true;
    display_.TitleScrollPaused = true;
}

void PlaybackMonitor::positionReleased(bool jump, int32_t seconds)
{
    tmrTime.start();
    display_.PositionDragging = false;
    if (jump)
        transport_.jumpTo(seconds);
    display_.TitleScrollPaused = false;
    lists_.requestFocus(1);
    // The next tick rebuilds the title.
    display_.LastTrackName.clear();
}

} // namespace kiva
