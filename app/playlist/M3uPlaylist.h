#pragma once

#include "platform/PathStyle.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kiva {

// Whether a playlist file is an M3U or M3U8 playlist of another program
// (".m3u", ".m3u8" in any letter case) rather than one of our own.
bool isM3uFile(const QString &fileName);

// The songs of an M3U or M3U8 playlist as song entries, each with priority
// 5. Blank lines and "#" lines name no song; a relative path is taken from
// folder, a file: URL is its path, other URLs (streams) are left out.
// Whether a song's file exists is not checked, as for our own playlists.
struct M3uEntries {
    QStringList entries;
    QList<qsizetype> lines; // the zero-based file line each entry came from
};
M3uEntries readM3u(const QByteArray &contents, const QString &folder,
                   platform::PathStyle style = platform::nativePathStyle());

// An M3U8 playlist of song entries that other players open: "#EXTM3U", then
// for every song "#EXTINF:-1," with its display name and its full path, in
// UTF-8 with LF line ends. Priorities have no place in it.
QByteArray writeM3u8(const QStringList &entries,
                     platform::PathStyle style = platform::nativePathStyle());

} // namespace kiva
