#include "SongEntry.h"

namespace kiva {

namespace {

// An extension is the file name's last dot and up to five letters and
// digits after it, at least one of them a letter: ".mp3", ".flac", ".m4a",
// but not the ".1" of "Vol.1" or the ". Teil" of "Lied. Teil". Its length
// with the dot, 0 without one.
qsizetype extensionLength(QStringView file)
{
    constexpr qsizetype kMaxLetters = 5;
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const qsizetype letters = file.size() - dot - 1;
    if (dot < 0 || letters < 1 || letters > kMaxLetters)
        return 0;
    bool letter = false;
    for (const QChar c : file.sliced(dot + 1)) {
        const char16_t u = c.unicode();
        const bool isLetter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!isLetter && !(u >= u'0' && u <= u'9'))
            return 0;
        letter = letter || isLetter;
    }
    return letter ? letters + 1 : 0;
}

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
    // The file's name, without the priority suffix.
    const qsizetype fileLength = entry.size() - lastSep - 1 - 2;
    if (fileLength < 0)
        return NameFault::NameTooShort;
    const QStringView file = QStringView(entry).sliced(lastSep + 1, fileLength);
    const qsizetype extension = extensionLength(file);
    // Without an extension of its own the name loses four characters, as
    // if it had one of three letters.
    const qsizetype nameLength = file.size() - (extension > 0 ? extension : 4);
    // A file part too short for that has no name.
    if (nameLength < 0)
        return NameFault::NameTooShort;
    name = file.first(nameLength);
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
