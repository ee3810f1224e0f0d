#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string_view>

namespace kiva {

class TextLine;

// The music directory text split into the music root list.
struct MusicDirectories {
    QString text;      // the text for FBrowsePath: line breaks turned into ", "
    QStringList roots; // never empty
};

// Splits the directory text at line breaks (CR LF) and at ", ", the pieces
// unchanged and in order.
MusicDirectories SplitMP3Directories(const QString &browsePath);

// The song name markers, lower case: the four a build has always taken,
// then the other formats of today's collections that the player plays.
inline constexpr std::array<std::string_view, 11> kSongMarkers{
    ".mp3", ".wma", ".ogg", ".mpc",                             // the original four
    ".flac", ".opus", ".oga", ".m4a", ".aac", ".wav", ".aiff"}; // and the rest

// Whether a directory entry name marks a song: it holds one of the markers
// anywhere, in any letter case.
bool isSongName(const char *name, size_t length);

// Gathers the songs below music roots, depth first, as entries with the
// priority 5. Names beginning with "." are hidden and left out, and so are
// names with a line break (CR or LF), which no playlist line can hold; an
// entry that cannot be listed is skipped. Every 64 songs the count is shown in the
// status line and repainted. A directory that is its own ancestor (a link
// loop) is not entered again.
class SongWalk {
public:
    // At most this many songs; finding one more is a failure.
    static constexpr int16_t kMaxSongs = 32767;

    SongWalk(QStringList &songs, TextLine &status, int16_t maxSongs = kMaxSongs)
        : songs_(songs), status_(status), maxSongs_(maxSongs)
    {
    }

    // Whether the root exists as a directory.
    static bool rootExists(const QString &root);
    // Walks one root; false when the walk failed (see failure()), after which
    // no further root should be walked.
    bool walk(const QString &root);

    int16_t count() const { return count_; }
    // "Fehler: #" with the failure's number, a blank and its description.
    const QString &failure() const { return failure_; }

private:
    bool walkTree(const QString &root);

    QStringList &songs_;
    TextLine &status_;
    int16_t maxSongs_;
    int16_t count_ = 0;
    QString failure_;
};

} // namespace kiva
