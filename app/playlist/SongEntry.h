#pragma once

#include "platform/PathStyle.h"

#include <QString>

namespace kiva {

// A playlist line: the song's full path, ":" and one priority digit 0-5.

// The display name of an entry, or an error text beginning with "Fehler:".
// It is the file's name without its extension, whatever the extension's
// length ("Lied.flac:5" shows "Lied"); every list, tooltip, display,
// history, search, report and media control takes its names from here.
QString FuncGetSongName(const QString &entry,
                        platform::PathStyle style = platform::nativePathStyle());

// The display name as a part of the entry itself; a null view where
// FuncGetSongName gives an error text.
QStringView songNameView(const QString &entry,
                         platform::PathStyle style = platform::nativePathStyle());

// The entry without its priority suffix (its last two characters).
inline QString entryPath(const QString &entry)
{
    return entry.left(qMax(0, entry.size() - 2));
}

// The last character of the entry; a null QChar for an empty entry.
inline QChar entryPriorityChar(const QString &entry)
{
    return entry.isEmpty() ? QChar() : entry.back();
}

// The priority digit as a number, or -1 when the last character is no 0-5.
inline int entryPriority(const QString &entry)
{
    const QChar c = entryPriorityChar(entry);
    return (c >= u'0' && c <= u'5') ? c.unicode() - u'0' : -1;
}

inline bool isErrorText(QStringView name)
{
    return name.startsWith(QLatin1String("Fehler:"));
}

} // namespace kiva
