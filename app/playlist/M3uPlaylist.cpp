/*
 * Converts between M3U text and song entries. Reading splits the bytes into lines, passes over
 * blanks and "#" lines, turns file URLs into paths, completes relative paths from the playlist's
 * folder and adds a priority. Writing drops the priority, so a song written and read back has
 * priority 5.
 */
#include "M3uPlaylist.h"

#include "PlaylistText.h"
#include "SongEntry.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace kiva {

namespace {

const QByteArray kUtf8Bom("\xef\xbb\xbf");

// "scheme://": a URL rather than a path. Two letters at least, so that a
// drive letter never reads as a scheme.
bool isUrl(const QString &line)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    return scheme.match(line).hasMatch();
}

// The path of a local file: URL, bytes decoded as our file names are; empty
// for any other URL.
QString localPath(const QString &line)
{
    const QUrl url = QUrl::fromEncoded(encodeLine(line));
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return {};
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return {};
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing; "/a%20b.mp3" becomes "/a
    // b.mp3".
    return decodeLine(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString resolve(const QString &path, const QString &folder, platform::PathStyle style)
{
    if (platform::hasAbsoluteStart(path, style))
        return path;
    const QChar sep = platform::separator(style);
    QString joined = folder;
    if (!joined.endsWith(sep))
        joined += sep;
    joined += path;
    // Folds "." and ".." steps: "../a.mp3" in "/music/lists" becomes "/music/a.mp3".
    if (style == platform::PathStyle::Posix)
        return QDir::cleanPath(joined);
    return joined;
}

} // namespace

bool isM3uFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive)
           || fileName.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

M3uEntries readM3u(const QByteArray &contents, const QString &folder, platform::PathStyle style)
{
    const QByteArray body = contents.startsWith(kUtf8Bom) ? contents.mid(kUtf8Bom.size()) : contents;
    const QStringList lines = splitPlaylistLines(body);
    M3uEntries out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Taken untrimmed, since blanks at either end can belong to a file name.
        QString path = line;
        if (isUrl(line)) {
            path = localPath(line);
            if (path.isEmpty())
                continue;
        }
        out.entries.append(resolve(path, folder, style) + QStringLiteral(":5"));
        // Counts skipped lines too: a song after "#EXTM3U" and one "#EXTINF" line gets 2. Must
        // stay paired with the append to entries.
        out.lines.append(i);
    }
    return out;
}

QByteArray writeM3u8(const QStringList &entries, platform::PathStyle style)
{
    QByteArray out("#EXTM3U\n");
    for (const QString &entry : entries) {
        if (entry.isEmpty())
            continue; // the one element of an empty playlist
        const QString path = entryPath(entry);
        QString name = FuncGetSongName(entry, style);
        // Without a display name, the part after the path's last separator stands in.
        if (isErrorText(name))
            name = path.section(platform::separator(style), -1);
        out += "#EXTINF:-1," + encodeLine(name) + '\n';
        out += encodeLine(path) + '\n';
    }
    return out;
}

} // namespace kiva
