/*
 * Changes the priority digit in list 1's entries, deletes selected entries from either list, and
 * reports the current entry's priority. The free functions work on the lists and hand back their
 * result; PriorityControl turns that into status text and signals. Rows taken from a view index
 * its song list directly, so both must hold the same entries in the same order.
 */
#include "Priorities.h"

#include "Playlists.h"
#include "SongEntry.h"
#include "platform/TextLine.h"

namespace kiva {

std::optional<QString> setPriorityOfSelected(Playlists &lists, int p)
{
    if (lists.view(1).count() == 0)
        return std::nullopt;
    int count = 0;
    for (int row : lists.selectedRows(1)) {
        if (row >= lists.SongList.size())
            continue;
        QString &line = lists.SongList[row];
        // Only the last character is replaced, so p must be one digit: with p = 3, "C:\abc.mp3:5"
        // becomes "C:\abc.mp3:3".
        line = line.left(line.size() - 1) + QChar(u'0' + p);
        ++count;
    }
    // Priorities are what the playlist file keeps: closing must ask about them.
    if (count > 0) {
        lists.PlaylistChanged = true;
        lists.announceSongsChanged(1);
    }
    return QStringLiteral("Priorität %1 bei allen markierten Einträgen (%2) gesetzt!").arg(p).arg(count);
}

std::optional<ShownPriority> selectedPriority(Playlists &lists)
{
    const QModelIndex current = lists.selection(1).currentIndex();
    if (!current.isValid() || current.row() >= lists.SongList.size())
        return std::nullopt;
    const QString &line = lists.SongList.at(current.row());
    const int p = entryPriority(line);
    if (p < 0)
        return std::nullopt;
    return ShownPriority{p, entryPath(line)};
}

QString DeleteSelectedSongs(Playlists &lists, int nr)
{
    const int list = nr == 1 ? 1 : 2;
    QStringList &songs = lists.songs(list);
    const QList<int> selected = lists.selectedRows(list);
    const qsizetype rows = lists.view(list).count();
    QStringList kept;
    kept.reserve(rows);
    qsizetype s = 0;
    int deleted = 0;
    for (qsizetype row = 0; row < rows; ++row) {
        // One pass suffices because selected is ascending without repeats: of rows 0 to 4 with 1
        // and 3 selected, 0, 2 and 4 are kept.
        if (s < selected.size() && selected.at(s) == row) {
            ++s;
            ++deleted;
        } else if (row < songs.size()) {
            kept.append(songs.at(row));
        }
    }
    // An empty playlist is one empty string, and FuncDisplayPlaylist reads the first element
    // unconditionally.
    if (kept.isEmpty())
        kept.append(QString());
    songs = kept;
    if (list == 1)
        lists.announceList1Reordered();
    else
        lists.announceList2Reordered();
    lists.FuncDisplayPlaylist(true, int16_t(list));
    // Each list asks about its own changes when the program closes.
    lists.changed(list) = true;
    return deleted == 1 ? QStringLiteral("1 Eintrag gelöscht!")
                        : QString::number(deleted) + QStringLiteral(" Einträge gelöscht!");
}

PriorityControl::PriorityControl(Playlists &lists, TextLine &status, QObject *parent)
    : QObject(parent), lists_(lists), status_(status)
{
    connect(&lists_.selection(1), &QItemSelectionModel::currentChanged, this,
            &PriorityControl::currentEntryChanged);
    // SelectSong on the entry that is already current raises no currentChanged, so this signal is
    // what still shows its priority and path.
    connect(&lists_, &Playlists::songSelected, this, [this](int nr) {
        if (nr == 1)
            ShowSelectedPriority();
    });
}

void PriorityControl::currentEntryChanged(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    showPriority();
    // Emitted even while list 2 is active, when showPriority shows nothing.
    emit entrySelected(current.row());
}

std::optional<ShownPriority> PriorityControl::shownPriority()
{
    if (lists_.activeList() != 1)
        return std::nullopt;
    return selectedPriority(lists_);
}

std::optional<ShownPriority> PriorityControl::showPriority()
{
    const std::optional<ShownPriority> shown = shownPriority();
    if (shown)
        emit priorityShown(shown->priority);
    return shown;
}

void PriorityControl::ShowSelectedPriority()
{
    if (const std::optional<ShownPriority> shown = showPriority())
        status_.setText(shown->path);
}

void PriorityControl::setPriority(int p)
{
    const std::optional<QString> text = setPriorityOfSelected(lists_, p);
    if (!text)
        return;
    status_.setText(*text);
    // Not ShowSelectedPriority, whose path would overwrite the count just put into the status
    // line.
    if (const std::optional<ShownPriority> shown = shownPriority())
        emit priorityShown(shown->priority);
}

void PriorityControl::DeleteSelectedSongs(int16_t nr)
{
    // Without kiva:: the name would find this method, which hides the free function.
    status_.setText(kiva::DeleteSelectedSongs(lists_, nr));
}

} // namespace kiva
