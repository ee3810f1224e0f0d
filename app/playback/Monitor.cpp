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
const QString kScrollMarker = QStringLiteral("   <<<>>> ");

int16_t toInt16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

} // namespace

QString FormatTime(int16_t &seconds)
{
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

PlaybackMonitor::PlaybackMonitor(Playlists &lists, PlayerState &state, WinampModule &winamp,
                                 Transport &transport, TextLine &status, TextLine &test2,
                                 Hooks hooks)
    : lists_(lists),
      state_(state),
      winamp_(winamp),
      transport_(transport),
      status_(status),
      test2_(test2),
      hooks_(std::move(hooks))
{
}

QString PlaybackMonitor::currentSongName() const
{
    return list1Active() ? transport_.songName(state_.CurrentIndex1, 1)
                         : transport_.songName(state_.CurrentIndex2, 2);
}

void PlaybackMonitor::tick()
{
    state_.WinampStatus = uint8_t(winamp_.QueryWinamp(2).toInt32());
    test2_.setText(QStringLiteral("Winamp Status = ") + QString::number(state_.WinampStatus)
                   + QStringLiteral(" / Playmode = ") + QString::number(state_.PlayMode));

    const bool shutdownAtEnd = hooks_.shutdownOnPL2End && hooks_.shutdownOnPL2End();
    // A shutdown at the end of the second list needs the list to run in order.
    if (shutdownAtEnd && state_.ShuffleStatus) {
        state_.ShuffleStatus = false;
        if (hooks_.switchShuffleOffShown)
            hooks_.switchShuffleOffShown();
    }

    if (state_.PlayMode == 1 && state_.WinampStatus != 1 && state_.WinampStatus != 3)
        endOfSong();

    if (hooks_.dockSecondWindow)
        hooks_.dockSecondWindow();

    try {
        refreshDisplay();
    } catch (const std::exception &) {
        // The display keeps what it showed; the next tick tries again.
    }
}

void PlaybackMonitor::endOfSong()
{
    if (state_.ShuffleStatus) {
        transport_.PickRandomSong();
        return;
    }
    if (list1Active()) {
        if (state_.CurrentIndex1 < lists_.SongList.size() - 1) {
            transport_.PlaySong(state_.CurrentIndex1 + 1, 1);
        } else {
            state_.PlayMode = 0;
            status_.setText(kEndOfList);
        }
        return;
    }
    const qsizetype last2 = lists_.SongList2.size() - 1;
    if (hooks_.shutdownOnPL2End && hooks_.shutdownOnPL2End() && state_.CurrentIndex2 >= last2) {
        if (hooks_.shutdownComputer)
            hooks_.shutdownComputer();
    } else if (state_.CurrentIndex2 < last2) {
        transport_.PlaySong(state_.CurrentIndex2 + 1, 2);
    } else {
        state_.PlayMode = 0;
        status_.setText(kEndOfList);
    }
}

void PlaybackMonitor::refreshDisplay()
{
    const int32_t pos = winamp_.QueryWinamp(4).toInt32();
    if (pos == -1)
        return;
    bitrate.setText(QString::number(winamp_.QueryWinamp(11).toInt32()) + QStringLiteral(" kbps"));
    sampleRate.setText(QString::number(winamp_.QueryWinamp(10).toInt32()) + QStringLiteral(" kHz"));
    int16_t secs = toInt16(pos / 1000);
    const QString posText = FormatTime(secs);
    const QString name = currentSongName();
    transport_.TrackLength = toInt16(winamp_.QueryWinamp(3).toInt32());
    if (hooks_.sliderSetValue)
        hooks_.sliderSetValue(QStringLiteral("SliderMax"), transport_.TrackLength);

    // A new song or a backward seek shows the title again from its start.
    if (!(LastPositionSeconds <= secs && LastTrackName == name)) {
        LastTrackName = name;
        transport_.ScrollText = name;
        if (transport_.ScrollText.size() > ScrollWidth) {
            transport_.ScrollText += kScrollMarker;
            if (hooks_.setTitleScrollRunning)
                hooks_.setTitleScrollRunning(true);
        } else {
            if (hooks_.setTitleScrollRunning)
                hooks_.setTitleScrollRunning(false);
            RestoreCaption();
        }
    }
    LastPositionSeconds = secs;

    if (!PositionDragging) {
        int16_t length = transport_.TrackLength;
        time.setText(posText + QLatin1Char('/') + FormatTime(length));
        if (hooks_.sliderSetValue)
            hooks_.sliderSetValue(QStringLiteral("SliderValue"), secs);
    }
}

void PlaybackMonitor::scrollTick()
{
    QString &text = transport_.ScrollText;
    if (text.size() <= ScrollWidth || TitleScrollPaused)
        return;
    text = text.mid(1) + text.at(0);
    trackName.setText(text.left(ScrollWidth));
}

void PlaybackMonitor::RestoreCaption()
{
    if (LastTrackName.size() <= ScrollWidth)
        trackName.setText(currentSongName());
}

void PlaybackMonitor::volumePressed()
{
    TitleScrollPaused = true;
}

void PlaybackMonitor::volumeChanged(int value)
{
    trackName.setText(volumeCaption(value));
    winamp_.SetWinampVolume(uint8_t(std::clamp(value, 0, 255)));
}

void PlaybackMonitor::volumeReleased()
{
    RestoreCaption();
    TitleScrollPaused = false;
    LastTrackName.clear();
    if (hooks_.focusPlaylist)
        hooks_.focusPlaylist();
}

} // namespace kiva
