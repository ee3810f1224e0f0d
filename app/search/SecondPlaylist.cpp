/*
 * Carries out the commands of the second playlist's window, mostly by passing them on with list
 * number 2 to the parts that play, delete, load and save. A drop is the exception: its text is
 * checked against list 1, the matching stored line is copied into list 2, and the outcome decides
 * what the user is told before the list is displayed again. Showing or hiding the window from the
 * main window also switches the active list, while closing it does not.
 */
#include "SecondPlaylist.h"

#include "platform/DecimalText.h"
#include "platform/Dialogs.h"
#include "playback/Transport.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/Playlists.h"
#include "playlist/Priorities.h"

#include <algorithm>

namespace kiva {

namespace {

// The same number as Qt::CopyAction, since the window passes the drop action on as a plain
// integer.
constexpr int32_t kCopy = 1;

// The position in list 1 of the entry whose display text ("n. name") was
// dragged, or -1 when the text is not that of an entry of list 1.
qsizetype entryOfList1(const Playlists &lists, const QString &text)
{
    // Only the first dot counts, so dots in the name do no harm: "12. A.B" gives 12.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    bool ok = false;
    // Without a dot, or with nothing before it, ok stays false and the text is turned down. A
    // number written differently, such as "03", may convert but fails the comparison of the whole
    // text below.
    const qsizetype n = dot > 0 ? text.left(dot).toLongLong(&ok) : 0;
    if (!ok || n < 1 || n > lists.TitleList.size() || lists.isEmpty(1))
        return -1;
    // The whole text must be the entry's: another program's text, or one
    // dragged before the list changed, inserts nothing.
    if (text != QString::number(n) + QStringLiteral(". ") + lists.TitleList.at(n - 1))
        return -1;
    // The display counts from 1, the lists from 0.
    return n - 1;
}

} // namespace

DropOutcome AddDragDropToPL2(Playlists &lists, const QString &text, int32_t row, int32_t effect)
{
    // Checked before the text, so another effect gives OnlyCopy even when the text names no entry.
    if (effect != kCopy)
        return DropOutcome::OnlyCopy;
    const qsizetype entry = entryOfList1(lists, text);
    // The entry was matched in TitleList, but the line is taken from SongList, so that list's size
    // is checked too.
    if (entry < 0 || entry >= lists.SongList.size())
        return DropOutcome::NotAnEntry;
    const QString line = lists.SongList.at(entry);
    QStringList &two = lists.SongList2;
    if (lists.isEmpty(2)) {
        // The first entry replaces the whole list, whatever the row, and is not announced as an
        // insertion.
        two = QStringList{line};
    } else {
        // With 5 entries, row 9 becomes 5 and appends, and row -1 becomes 0.
        const qsizetype at = std::clamp<qsizetype>(row, 0, two.size());
        two.insert(at, line);
        lists.announceList2Inserted(int(at));
    }
    lists.PlaylistChanged2 = true;
    return DropOutcome::Inserted;
}

QString dropStatusText(double xTwips, double yTwips, int32_t row, int32_t effect)
{
    return QStringLiteral("x: ") + decimalText(xTwips) + QStringLiteral(" / y: ") + decimalText(yTwips)
           + QStringLiteral(" ---> ") + QString::number(row) + QStringLiteral(" effect: ") + QString::number(effect);
}

SecondPlaylist::SecondPlaylist(Playlists &lists, Transport &transport, PriorityControl &priorities,
                               PlaylistFiles &files, platform::Dialogs &dialogs, QObject *parent)
    : QObject(parent),
      lists_(lists),
      transport_(transport),
      priorities_(priorities),
      files_(files),
      dialogs_(dialogs)
{
}

void SecondPlaylist::shownFromMain()
{
    lists_.setActiveList(2);
    ShowWithMain = true;
}

void SecondPlaylist::hiddenFromMain()
{
    // Unlike closedByUser, this makes list 1 the active list again.
    ShowWithMain = false;
    lists_.setActiveList(1);
}

void SecondPlaylist::closedByUser()
{
    // List 2 stays the active list.
    ShowWithMain = false;
}

void SecondPlaylist::open()
{
    files_.OpenPlaylist(2);
    // Asked for after loading; the window takes the focus only while its list is visible.
    lists_.requestFocus(2);
}

void SecondPlaylist::save()
{
    // Never over playlist 1's file, even when list 2 was opened from it.
    files_.SavePlaylist(2);
}

void SecondPlaylist::doubleClicked()
{
    if (lists_.activeList() != 2)
        lists_.setActiveList(2);
    transport_.playCurrentEntry(2);
}

void SecondPlaylist::skip()
{
    // No list number is given, and the active list is not switched to list 2 first.
    transport_.skipForward();
}

void SecondPlaylist::deleteSelected()
{
    priorities_.DeleteSelectedSongs(2);
}

void SecondPlaylist::drop(const QString &text, int32_t row, int32_t effect, double xTwips, double yTwips)
{
    // Written first, so that the error text for a foreign drop replaces it, while a refused effect
    // leaves it standing beside the message box.
    status.setText(dropStatusText(xTwips, yTwips, row, effect));
    switch (AddDragDropToPL2(lists_, text, row, effect)) {
    case DropOutcome::Inserted:
        break;
    case DropOutcome::NotAnEntry:
        status.setText(QStringLiteral("Fehler: Kein Lied aus Playliste 1 - nichts eingefügt!"));
        break;
    case DropOutcome::OnlyCopy:
        dialogs_.message(QStringLiteral("Geht noch ned... :-("));
        break;
    }
    // Needed after an insertion, because AddDragDropToPL2 does not redisplay; it also runs when
    // nothing was inserted.
    lists_.FuncDisplayPlaylist(true, 2);
}

} // namespace kiva
