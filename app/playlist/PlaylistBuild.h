#pragma once

#include <QStringList>

namespace kiva {

namespace platform { class Clock; }
class Playlists;
class TextLine;

// Fills playlist 1 from the music root list: a new build, or an update that
// keeps the priorities of the songs still found.
class PlaylistBuilder {
public:
    PlaylistBuilder(Playlists &lists, TextLine &status, const platform::Clock &clock);

    // Replaces playlist 1 with every song below the roots, priority 5,
    // sorted and shown. On a failed walk playlist 1 and its view stay as they
    // were and the status line shows the failure. True when the list was built.
    bool CreatePlaylist(const QStringList &roots);

    // Walks the roots again and replaces playlist 1 with what it finds,
    // carrying each priority over to the same path. A walk that fails or
    // finds no song leaves playlist 1 unchanged. True when the list was
    // replaced completely.
    bool UpdatePlaylist(const QStringList &roots);

    static QString noSongsText();

private:
    // Walks every root into songs; false with the failure text on failure.
    bool walkRoots(const QStringList &roots, QStringList &songs, int16_t &count, QString &failure);

    Playlists &lists_;
    TextLine &status_;
    const platform::Clock &clock_;
};

} // namespace kiva
