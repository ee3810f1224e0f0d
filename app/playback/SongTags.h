#pragma once

#include <QByteArray>
#include <QString>

namespace kiva {

// What a song file's tags say about the song, for the desktop's sound menu
// and the loudness levelling. Tags come from files of any origin: every
// text and the picture are bounded, a picture is kept only when it is a
// JPEG or PNG image.
struct SongTags {
    QString title;
    QString artist;
    QString album;
    int track = 0;          // 0: none
    qint64 lengthMs = 0;    // 0: not known
    QByteArray cover;       // the embedded front cover (or first picture), empty for none
    QString coverSuffix;    // "jpg" or "png"
    bool replayGain = false; // carries a ReplayGain gain of the song or its album
    bool readable = false;  // the file could be read as a song at all
};

inline constexpr qsizetype kMaxTagText = 1024;
inline constexpr qsizetype kMaxCoverBytes = 8 * 1024 * 1024;

// Reads the tags of the file at path (decoded from the file system's bytes
// as the playlists decode them). Never throws; an unreadable file gives
// readable = false.
SongTags readSongTags(const QString &path);

// Whether the file carries ReplayGain tags; what the levelling of songs
// without them asks.
bool hasReplayGainTags(const QString &path);

} // namespace kiva
