#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace kiva {

class Playlists;
class TextLine;

// Gives priority p to every selected entry of list 1 and marks the playlist
// changed; the status text, or nothing when the list view is empty.
std::optional<QString> setPriorityOfSelected(Playlists &lists, int p);

// The priority and path of the current entry of list 1's view, when its line
// ends in a priority digit.
struct ShownPriority {
    int priority;
    QString path;
};
std::optional<ShownPriority> selectedPriority(Playlists &lists);

// Removes the selected entries of list nr, redisplays it, marks that list
// changed and returns the status text. Removing from list 1 moves its
// positions; removing from list 2 resets its current position.
QString DeleteSelectedSongs(Playlists &lists, int nr);

// The priority frame and the tray's priority items as one piece of state:
// which priority the current entry of list 1 shows, and the commands that
// change priorities and delete entries. Every change of list 1's current
// entry (a click, the keyboard, or the program selecting a song) shows that
// entry's priority and then announces the entry with entrySelected. The
// user's choice of an entry (ShowSelectedPriority) and the program's own
// selection of one (SelectSong: a song that starts, a search hit) also put
// its path into the status line; the entry a list takes by itself with the
// first focus leaves the program's report there.
class PriorityControl : public QObject {
    Q_OBJECT
public:
    PriorityControl(Playlists &lists, TextLine &status, QObject *parent = nullptr);

    // Shows the current entry's priority and path, while list 1 is active.
    void ShowSelectedPriority();
    // Sets priority p on the selected entries; the frame then shows the
    // current entry's priority as it now is.
    void setPriority(int p);
    void DeleteSelectedSongs(int16_t nr);

signals:
    void priorityShown(int priority);
    // The current entry of list 1 is now row, and its priority is shown:
    // the place for everything else that follows the selection.
    void entrySelected(int row);

private:
    void currentEntryChanged(const QModelIndex &current);
    // Shows the current entry's priority, while list 1 is active; what it
    // showed.
    std::optional<ShownPriority> showPriority();
    // The priority of the current entry, while list 1 is active.
    std::optional<ShownPriority> shownPriority();

    Playlists &lists_;
    TextLine &status_;
};

} // namespace kiva
