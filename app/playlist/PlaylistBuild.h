#pragma once

#include "MusicFolders.h"

#include <QStringList>

namespace kiva {

namespace platform { class Clock; }
class Playlists;
class TextLine;

// Fills playlist 1 from the music root list: a new build, or an update that
// keeps the priorities of the songs still found.
class PlaylistBuilder {
public:
    // maxSongs: the most songs a walk may find; one more fails it.
    PlaylistBuilder(Playlists &lists, TextLine &status, const platform::Clock &clock,
                    int16_t maxSongs = SongWalk::kMaxSongs);

    // Replaces playlist 1 with every song below the roots, priority 5,
    // sorted and shown. A walk that fails or finds no song leaves playlist 1,
    // its view and the history as they were, with the failure, the missing
    // folder or noSongsBuiltText() in the status line. True when the list
    // was built.
    bool CreatePlaylist(const QStringList &roots);

    // Walks the roots again and replaces playlist 1 with what it finds,
    // carrying each priority over to the same path. A walk that fails or
    // finds no song leaves playlist 1 unchanged. True when the list was
    // replaced completely.
    bool UpdatePlaylist(const QStringList &roots);

    static QString noSongsText();
    static QString noSongsBuiltText();

private:
    struct Walked {
        QStringList songs;
        int16_t count = 0;
        QString failure; // empty unless the walk failed
        bool rootMissing = false;
    };
    Walked walkRoots(const QStringList &roots);

    Playlists &lists_;
    TextLine &status_;
    const platform::Clock &clock_;
    int16_t maxSongs_;
};

// Carries each old entry's priority over to the new entry with the same
// path. The old entries are taken in order, each looked for from the last
// match to the end of `fresh`; an old entry that sorts before that match is
// not found again. Returns the count of comparisons that did not match, as
// that search entry by entry would make them, without making them: the cost
// grows with n log n, not old × new. Fastest on a sorted `fresh`.
qint64 CarryPriorities(const QStringList &old, QStringList &fresh);

} // namespace kiva
