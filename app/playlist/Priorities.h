#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace kiva {

class Playlists;

// Gives priority p to every selected entry of list 1; the status text, or
// nothing when the list view is empty. Does not mark the playlist changed.
std::optional<QString> setPriorityOfSelected(Playlists &lists, int p);

// The priority and path of the current entry of list 1's view, when its line
// ends in a priority digit.
struct ShownPriority {
    int priority;
    QString path;
};
std::optional<ShownPriority> selectedPriority(Playlists &lists);

// Removes the selected entries of list nr, redisplays it and returns the
// status text. resetHistory runs for list 1, whose positions just moved.
QString DeleteSelectedSongs(Playlists &lists, int nr, const std::function<void()> &resetHistory);

} // namespace kiva
