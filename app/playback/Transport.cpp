/*
 * Carries a list entry to the player and keeps the shared PlayerState and DisplayState in step
 * with it. Starts by command go through PlaySong, which runs startEntry for selection, position,
 * history and handover, then finishStart for the display and the signal. A song can instead be
 * handed over ahead with queueSong or queueDrawnSong; it waits in queued_ until the player reports
 * its entry, and playerStartedEntry then runs the same two steps without the handover. At most one
 * song is queued, and PlaySong, stop and switching AutoCue on drop it first.
 */
#include "Transport.h"

#include "RandomPick.h"
#include "WinampModule.h"
#include "platform/Clock.h"
#include "platform/DecimalText.h"
#include "playlist/Playlists.h"
#include "playlist/SongEntry.h"
#include "platform/TextLine.h"
#include "playlist/Priorities.h"

#include <limits>

namespace kiva {

namespace {

constexpr int kPlayLast = 40158;
constexpr int kPlay = 40045;
constexpr int kPause = 40046;
constexpr int kStop = 40047;

// The tooltip field holds 64 characters with its terminating NUL.
constexpr qsizetype kTooltipChars = 63;

} // namespace

// The prefix takes 18 of the 63 characters, which leaves 45 for the song name; a name whose 45th
// unit is the first half of a surrogate pair keeps 44.
QString trayTooltipFor(const QString &songName)
{
    QString tip = (QStringLiteral("Kiva MP3 Player!: ") + songName).left(kTooltipChars);
    // Half a character pair would show as garbage.
    if (!tip.isEmpty() && tip.back().isHighSurrogate())
        tip.chop(1);
    return tip;
}

Transport::Transport(Playlists &lists, PlayerState &state, DisplayState &display,
                     WinampModule &winamp, PriorityControl &priorities, TextLine &status,
                     TextLine &test, const platform::Clock &clock, platform::RandomSource &random,
                     QObject *parent)
    : QObject(parent),
      lists_(lists),
      state_(state),
      display_(display),
      winamp_(winamp),
      priorities_(priorities),
      status_(status),
      test_(test),
      clock_(clock),
      random_(random)
{
    // The history holds row numbers of list 1, which mean other songs once the list is reordered.
    connect(&lists_, &Playlists::list1Reordered, this, &Transport::ResetPrevSongs);
    // The position in list 2 starts again when the list holds other songs,
    // and the song that plays is no longer one of them; it follows its entry
    // when one is put in above it.
    connect(&lists_, &Playlists::list2Reordered, this, [this] {
        state_.CurrentIndex2 = 0;
        if (state_.PlayingList == 2)
            state_.PlayingList = 0;
    });
    connect(&lists_, &Playlists::list2Inserted, this, [this](int row) {
        // With position 5, a row put in at 5 or above moves the song to 6, while one put in at 6
        // leaves it at 5. At the largest index the position stays, as adding one would overflow.
        if (row <= state_.CurrentIndex2 && state_.CurrentIndex2 < std::numeric_limits<int32_t>::max())
            ++state_.CurrentIndex2;
    });
    winamp_.setEntryStartedHandler([this](platform::PlayerEntry entry) { playerStartedEntry(entry); });
}

Transport::~Transport()
{
    // The handler captures this, so it is taken out before the object goes; a start reported later
    // would otherwise call into a destroyed Transport.
    winamp_.setEntryStartedHandler({});
}

int Transport::activeList() const
{
    return lists_.activeList();
}

QString Transport::songName(int32_t index, int list) const
{
    if (list == 1)
        return index >= 0 && index < lists_.TitleList.size() ? lists_.TitleList.at(index) : QString();
    return index >= 0 && index < lists_.SongList2.size()
               ? FuncGetSongName(lists_.SongList2.at(index), lists_.pathStyle)
               : QString();
}

void Transport::songMissing(qint64 index)
{
    state_.PlayMode = 0;
    status_.setText(
        QStringLiteral("Sub Playsong: Lied nicht vorhanden oder Listenende erreicht! Songposition = ")
        + QString::number(index));
}

bool Transport::playFollowing(int32_t index, int16_t list)
{
    // The position after the largest one exists in no list.
    if (index == std::numeric_limits<int32_t>::max()) {
        // Widened before the addition, so the text can show 2147483648, which int32_t cannot hold.
        songMissing(qint64(index) + 1);
        return false;
    }
    return PlaySong(index + 1, list);
}

// The queued song is dropped even when index turns out to name no entry. Any list number other
// than 1 counts as list 2.
bool Transport::PlaySong(int32_t index, int16_t list)
{
    // Whatever was queued behind the song that plays gives way.
    dropQueued();
    const int nr = list == 1 ? 1 : 2;
    const QStringList &songs = lists_.songs(nr);
    if (index < 0 || index >= songs.size() || lists_.isEmpty(nr)) {
        songMissing(index);
        return false;
    }
    startEntry(index, nr, true);
    finishStart(index, nr);
    return true;
}

void Transport::startEntry(int32_t index, int nr, bool handOver)
{
    // Copied before SelectSong runs, so the path handed over below is the entry as it stood here.
    const QString line = lists_.songs(nr).at(index);
    lists_.SelectSong(index, int16_t(nr));
    if (nr == 1)
        state_.CurrentIndex1 = index;
    else
        state_.CurrentIndex2 = index;
    state_.PlayingList = nr;
    if (nr == 1)
        AddToPrevSongs(index);
    // A queued song is already playing when its start is shown; handing it over again would append
    // it twice and restart it.
    if (!handOver)
        return;
    // A player that went away meanwhile is started again first.
    winamp_.EnsureWinampRunning(uint8_t(state_.Volume));
    winamp_.AddFileToWinamp(entryPath(line));
    // Both commands follow the append, since the new file has to be at the end of the player's
    // playlist before the last entry is chosen and played.
    winamp_.SendWinampCommand(kPlayLast);
    winamp_.SendWinampCommand(kPlay);
}

void Transport::finishStart(int32_t index, int nr)
{
    display_.PlayingList = nr;
    display_.PlayingIndex = index;
    display_.ScrollText = songName(index, nr);
    // A failed query reads as 0 seconds, and skipForward then finds too little time left to jump.
    display_.TrackLength = clampToInt16(winamp_.QueryWinamp(3).toInt32());
    state_.PlayMode = 1;
    // Emitted last, so that receivers find the display and play mode already set for this song.
    emit songStarted(nr, index, display_.ScrollText);
}

// The index drawn belongs to the list active at this moment, so callers read activeList() just
// before and use that number with the result.
WeightedDraw Transport::drawSong(float &drawSeconds)
{
    const double t0 = clock_.secondsSinceMidnight();
    const WeightedDraw d = drawWeighted(lists_.songs(activeList()), random_);
    // Single precision, as the time has always been shown here.
    drawSeconds = float(platform::elapsedSeconds(t0, clock_.secondsSinceMidnight()));
    return d;
}

void Transport::reportFailedDraw(const WeightedDraw &d, int nr)
{
    // Only an invalid priority turns play mode off here; a draw that ran out of tries leaves it as
    // it was. The text counts songs from 1, so index 4 is reported as song 5.
    if (d.outcome == WeightedDraw::Outcome::InvalidPriority) {
        status_.setText(QStringLiteral("Fehler: Ungültige Liedpriorität \"")
                        + (d.priority.isNull() ? QString() : QString(d.priority))
                        + QStringLiteral("\" bei Lied \"") + QString::number(d.index + 1)
                        + QStringLiteral(". ") + songName(d.index, nr) + QStringLiteral("\""));
        state_.PlayMode = 0;
        return;
    }
    status_.setText(QStringLiteral("Zufallslied konnte nicht bestimmt werden - Timeout nach 100 Versuchen!"));
}

void Transport::showAcceptedDraw(const WeightedDraw &d, int nr)
{
    test_.setText(QStringLiteral("gewonnen - Liedpriorität=") + QString::number(d.chance)
                  + QStringLiteral("   Schicksalswürfel=") + QString::number(d.dice)
                  + QStringLiteral("    Versuche=") + QString::number(d.tries));
    state_.setShuffle(true);
    lists_.SelectSong(d.index, int16_t(nr));
}

// Appends to whatever the status line holds, so it comes after the steps that may replace that
// text.
void Transport::showDrawTime(float seconds)
{
    status_.setText(status_.text() + QStringLiteral("    Zeit: ") + singleText(seconds));
}

void Transport::PickRandomSong()
{
    const int nr = activeList();
    float seconds = 0;
    const WeightedDraw d = drawSong(seconds);
    if (d.outcome != WeightedDraw::Outcome::Accepted) {
        reportFailedDraw(d, nr);
        return;
    }
    showAcceptedDraw(d, nr);
    PlaySong(d.index, int16_t(nr));
    showDrawTime(seconds);
}

// Nothing is selected or shown yet. queued_ is filled only once the player has given a nonzero
// entry, so hasQueued() implies an entry that can be removed or recognised later.
bool Transport::queueSong(int32_t index, int list)
{
    dropQueued();
    const int nr = list == 1 ? 1 : 2;
    const QStringList &songs = lists_.songs(nr);
    if (index < 0 || index >= songs.size() || lists_.isEmpty(nr) || winamp_.WinampWindow == 0)
        return false;
    winamp_.AddFileToWinamp(entryPath(songs.at(index)));
    const platform::PlayerEntry entry = winamp_.LastAddedEntry();
    if (entry == 0)
        return false;
    queued_ = Queued{nr, index, songs.at(index), entry, false, {}, 0};
    return true;
}

bool Transport::queueDrawnSong()
{
    dropQueued();
    const int nr = activeList();
    float seconds = 0;
    const WeightedDraw d = drawSong(seconds);
    if (d.outcome != WeightedDraw::Outcome::Accepted || !queueSong(d.index, nr))
        return false;
    // queueSong has just rewritten queued_ as an undrawn song, so the draw's data must be added
    // after it.
    queued_.drawn = true;
    queued_.draw = d;
    queued_.drawSeconds = seconds;
    return true;
}

bool Transport::withdrawQueued()
{
    if (!hasQueued())
        return true;
    // With no player left there is nothing to take back, so the song is forgotten and the answer
    // is true; any other failed removal keeps it queued.
    if (!winamp_.RemoveWinampEntry(queued_.entry) && winamp_.lastReply() != platform::PlayerReply::NoPlayer) {
        // Started meanwhile, or a player too slow to say: a start that
        // comes is taken.
        return false;
    }
    queued_ = {};
    return true;
}

void Transport::dropQueued()
{
    if (!hasQueued())
        return;
    // The result is ignored on purpose: once queued_ is cleared, a late start report of this entry
    // no longer matches and is passed over.
    winamp_.RemoveWinampEntry(queued_.entry);
    queued_ = {};
}

void Transport::playerStartedEntry(platform::PlayerEntry entry)
{
    // Songs started through PlaySong have been shown already, so only the queued entry matters
    // here.
    if (!hasQueued() || entry != queued_.entry)
        return;
    Queued q = queued_;
    // Cleared before the start is shown, so that a receiver of songStarted can queue the next song
    // without it being wiped afterwards.
    queued_ = {};
    // The list changed after the player had started the song: it shows
    // where that entry stands now, and nowhere when it is gone.
    const QStringList &songs = lists_.songs(q.list);
    if (q.index >= songs.size() || songs.at(q.index) != q.line) {
        // A song queued at index 4 is found at 5 after a row went in above it. When the same line
        // stands in the list more than once, the first one is taken.
        q.index = int32_t(songs.indexOf(q.line));
        if (q.index < 0)
            return;
        // showAcceptedDraw selects by the draw's own index, so it has to move along.
        q.draw.index = q.index;
    }
    if (q.drawn)
        showAcceptedDraw(q.draw, q.list);
    startEntry(q.index, q.list, false);
    finishStart(q.index, q.list);
    if (q.drawn)
        showDrawTime(q.drawSeconds);
}

void Transport::play()
{
    const int nr = activeList();
    if (lists_.view(nr).count() == 0)
        return;
    // Nothing selected (right after a build): the list plays from its start.
    const QModelIndex current = lists_.selection(nr).currentIndex();
    PlaySong(current.isValid() ? current.row() : 0, int16_t(nr));
    // A successful PlaySong has turned play mode on, so AutoCue can switch it off only after the
    // call.
    state_.PlayMode = state_.AutoCue ? 0 : 1;
    lists_.requestFocus(nr);
}

void Transport::next()
{
    if (lists_.view(1).count() == 0)
        return;
    bool started = true;
    if (!state_.ShuffleStatus) {
        // Counts from the active list's stored position, not from the view's selection: in a list
        // of 8 songs, position 6 leads to 7, while 7 leads to 8, which is reported as missing.
        started = activeList() == 1 ? playFollowing(state_.CurrentIndex1, 1)
                                    : playFollowing(state_.CurrentIndex2, 2);
    } else {
        PickRandomSong();
    }
    // Past the end of the list play mode stays off.
    if (started)
        state_.PlayMode = 1;
    lists_.requestFocus(1);
}

void Transport::pause()
{
    winamp_.SendWinampCommand(kPause);
    lists_.requestFocus(1);
}

void Transport::stop()
{
    state_.PlayMode = 0;
    // Taken back before the stop, so the player has no queued song left to move on to.
    dropQueued();
    winamp_.SendWinampCommand(kStop);
    lists_.requestFocus(1);
}

void Transport::previousFromTray()
{
    priorities_.ShowSelectedPriority();
    PlaySong(PrevSongs.slot(2), 1);
}

void Transport::playlistDoubleClicked()
{
    if (lists_.activeList() != 1)
        lists_.setActiveList(1);
    priorities_.ShowSelectedPriority();
    playCurrentEntry(1);
}

void Transport::playCurrentEntry(int nr)
{
    const QModelIndex current = lists_.selection(nr).currentIndex();
    // Without a current entry, -1 makes PlaySong report a missing song, where play() would begin
    // at the first one.
    PlaySong(current.isValid() ? current.row() : -1, int16_t(nr));
}

void Transport::toggleShuffle()
{
    state_.setShuffle(!state_.ShuffleStatus);
}

void Transport::toggleAutoCue()
{
    if (state_.AutoCue) {
        if (state_.WinampStatus == 1 || state_.WinampStatus == 3)
            state_.PlayMode = 1;
        state_.setAutoCue(false);
    } else {
        state_.PlayMode = 0;
        // The song now playing is the last one.
        dropQueued();
        state_.setAutoCue(true);
    }
}

void Transport::previousMenuChosen(int n)
{
    if (!PrevSongs.playable(n, lists_.TitleList))
        return;
    priorities_.ShowSelectedPriority();
    PlaySong(PrevSongs.slot(n), 1);
}

void Transport::skipForward()
{
    // At 174 of 200 seconds, 26 remain and the jump goes to 194; at 175 exactly 25 remain and
    // nothing happens.
    if (display_.TrackLength - display_.LastPositionSeconds > 25)
        jumpTo(display_.LastPositionSeconds + 20);
}

void Transport::jumpTo(int32_t seconds, int32_t milliseconds)
{
    try {
        // An answer of 0 counts as not taken and emits nothing; 3 seconds and 500 milliseconds
        // that are taken emit 3500.
        if (winamp_.JumpToTime(seconds, milliseconds) != 0)
            emit jumped(qint64(seconds) * 1000 + milliseconds);
    } catch (const WinampOverflow &) {
        // A position the player cannot take: the song plays on where it was.
    }
}

void Transport::AddToPrevSongs(int32_t index)
{
    if (PrevSongs.add(index))
        emit historyChanged();
}

void Transport::ResetPrevSongs()
{
    PrevSongs.reset();
    emit historyChanged();
}

} // namespace kiva
