#include "SongEntry.h"

namespace kiva {

namespace {

enum class NameFault { None, Empty, NoSeparator, NotAbsolute, PathTooShort, NameTooShort };

// Finds the display name in an entry, or what keeps the entry from having one.
NameFault findSongName(const QString &entry, platform::PathStyle style, QStringView &name)
{
    if (entry.isEmpty())
        return NameFault::Empty;
    const qsizetype lastSep = entry.lastIndexOf(platform::separator(style));
    if (lastSep < 0)
        return NameFault::NoSeparator;
    if (!platform::hasAbsoluteStart(entry, style))
        return NameFault::NotAbsolute;
    // The path without its priority suffix must hold at least 10 characters:
    // C:\ab.mp3:5 is too short, C:\abc.mp3:5 is a song.
    if (entry.size() - 2 < 10)
        return NameFault::PathTooShort;
    const qsizetype nameLength = entry.size() - lastSep - 1 - 6;
    // A file part too short to hold an extension, ":" and a digit has no name.
    if (nameLength < 0)
        return NameFault::NameTooShort;
    name = QStringView(entry).mid(lastSep + 1, nameLength);
    return NameFault::None;
}

} // namespace

QString FuncGetSongName(const QString &entry, platform::PathStyle style)
{
    QStringView name;
    switch (findSongName(entry, style, name)) {
    case NameFault::None: return name.toString();
    case NameFault::Empty: return QStringLiteral("Fehler: Leerer String!");
    case NameFault::NoSeparator: return QStringLiteral("Fehler: Pfad ohne Backslash! --> ") + entry;
    case NameFault::NotAbsolute: return QStringLiteral("Fehler: Pfad enthält nicht :\\ oder \\\\! --> ") + entry;
    case NameFault::PathTooShort: return QStringLiteral("Fehler: Pfad zu kurz! --> ") + entry;
    case NameFault::NameTooShort: return QStringLiteral("Fehler: Dateiname zu kurz! --> ") + entry;
    }
    return {};
}

QStringView songNameView(const QString &entry, platform::PathStyle style)
{
    QStringView name;
    return findSongName(entry, style, name) == NameFault::None ? name : QStringView();
}

} // namespace kiva
