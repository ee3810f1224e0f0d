#pragma once

#include <QString>
#include <QStringList>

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
    QString error;        // empty when the file was read; else begins with "Fehler"
};

// The ID3v2 tag of a song file; a file with only an ID3v1 tag gives that
// tag's values, a file without a tag empty fields.
SongTagRead readSongTag(const QString &path);

// Writes the fields into the file's ID3v2 tag, creating one when there is
// none, and into an ID3v1 tag the file already has; an empty field removes
// its frame. The file is replaced only once its new content is complete.
// Returns an empty text on success, else an error text beginning with
// "Fehler"; the file is then left as it was.
QString writeSongTag(const QString &path, const SongTag &tag);

// The ID3v1 genre names, sorted for a choice list.
QStringList genreNames();

} // namespace kiva
