#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kiva {

// The fields of a song's ID3 tag that the ID3 window edits, as texts the
// way the tag stores them: the track may read "3/12", the year a whole date.
struct SongTag {
    QString track;
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString year;
    QString comment;

    bool operator==(const SongTag &) const = default;
};

struct SongTagRead {
    SongTag tag;
    qint64 fileSize = -1; // -1 when the file could not be read
    QString error;        // empty when the tag can be edited; else begins with "Fehler"
};

// The tag of a song file. An MP3 file (MPEG audio frames, after any ID3v2
// tag) gives its ID3v2 tag, or its ID3v1 tag when that is all it has; an
// Ogg Vorbis or Opus file its comments, a FLAC file the comment among its
// metadata blocks. Other files (MP4, AAC, WMA, WAV, AIFF, ...), and tags
// that cannot be changed without harm, give an error that says so. `path` is decoded
// from the file system's bytes as the playlists decode it.
SongTagRead readSongTag(const QString &path);

// Writes the fields that differ from `shown` (the values the user started
// from; without it, from what the file holds) and no others: only their
// frames or entries are rewritten, everything else keeps its bytes and its
// order, and an ID3v1 tag is changed only where the file has one. When
// nothing differs, nothing is written. The new file is written beside the
// original and replaces it only once it is complete and reads back right.
// Returns an empty text on success, else an error text beginning with
// "Fehler"; the file is then left as it was.
QString writeSongTag(const QString &path, const SongTag &tag, const std::optional<SongTag> &shown = {});

// Whether the file begins as audio of a format other than MPEG (FLAC, Ogg,
// MP4, AAC, ...), after any ID3v2 tag. False for MPEG audio, for what is no
// known format and for what cannot be read.
bool holdsOtherAudio(const QString &path);

// The ID3v1 genre names, sorted for a choice list.
QStringList genreNames();

} // namespace kiva
