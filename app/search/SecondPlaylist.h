#pragma once

#include "platform/TextLine.h"

#include <QObject>
#include <QString>
#include <cstdint>

namespace kiva {

namespace platform { class Dialogs; }
class Playlists;
class PlaylistFiles;
class PriorityControl;
class Transport;

// What a drop onto list 2 did.
enum class DropOutcome {
    Inserted,   // the dragged entry of list 1 is in list 2 now
    NotAnEntry, // the text names no entry of list 1: nothing inserted
    OnlyCopy,   // an effect other than copy: list 2 unchanged
};

// Inserts the list 1 entry that a dragged text "n. name" stands for into
// list 2 at row (priority included); a row past the end appends. Only the
// copy effect (1) inserts, and marks list 2 changed. Does not redisplay
// list 2.
DropOutcome AddDragDropToPL2(Playlists &lists, const QString &text, int32_t row, int32_t effect);

// The line of the window's status after a drop: where it landed, in twips,
// the row and the effect.
QString dropStatusText(double xTwips, double yTwips, int32_t row, int32_t effect);

// The second playlist: the commands of its window and whether the user wants
// the window beside the main one.
class SecondPlaylist : public QObject {
    Q_OBJECT
public:
    SecondPlaylist(Playlists &lists, Transport &transport, PriorityControl &priorities, PlaylistFiles &files,
                   platform::Dialogs &dialogs, QObject *parent = nullptr);

    TextLine status; // the window's own FStatus
    // The window was shown by the main window's button and not closed since.
    bool ShowWithMain = false;

    // The main window's button showed the window, or hid it.
    void shownFromMain();
    void hiddenFromMain();
    // The user closed the window: it only hides.
    void closedByUser();

    void open();
    void save();
    // A double click or Enter in the list view: list 2 becomes the active
    // list and its current entry plays.
    void doubleClicked();
    // Keys of the list view.
    void skip();
    void deleteSelected();
    // Text dropped at a position of the list view, in twips, over row.
    void drop(const QString &text, int32_t row, int32_t effect, double xTwips, double yTwips);

private:
    Playlists &lists_;
    Transport &transport_;
    PriorityControl &priorities_;
    PlaylistFiles &files_;
    platform::Dialogs &dialogs_;
};

} // namespace kiva
