#include "SongEntry.h"

namespace kiva {

QString FuncGetSongName(const QString &entry, platform::PathStyle style)
{
    if (entry.isEmpty())
        return QStringLiteral("Fehler: Leerer String!");
    const qsizetype lastSep = entry.lastIndexOf(platform::separator(style));
    if (lastSep < 0)
        return QStringLiteral("Fehler: Pfad ohne Backslash! --> ") + entry;
    if (!platform::hasAbsoluteStart(entry, style))
        return QStringLiteral("Fehler: Pfad enthält nicht :\\ oder \\\\! --> ") + entry;
    // The path without its priority suffix must hold at least 10 characters:
    // C:\ab.mp3:5 is too short, C:\abc.mp3:5 is a song.
    if (entry.size() - 2 < 10)
        return QStringLiteral("Fehler: Pfad zu kurz! --> ") + entry;
    const qsizetype nameLength = entry.size() - lastSep - 1 - 6;
    // A file part too short to hold an extension, ":" and a digit has no name.
    if (nameLength < 0)
        return QStringLiteral("Fehler: Dateiname zu kurz! --> ") + entry;
    return entry.mid(lastSep + 1, nameLength);
}

} // namespace kiva
