#pragma once

#include "platform/CodePage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kiva {

// Playlist files are bytes in the system's 8-bit encoding; lines are
// decoded for display and work and encoded back to the very same bytes.
inline QString decodeLine(QByteArrayView bytes)
{
    return platform::decodeCodePage(bytes);
}
inline QByteArray encodeLine(const QString &text)
{
    return platform::encodeCodePage(text);
}

// Splits file contents into lines. CR LF and a lone LF end a line; the line
// end after the last line does not start another one, so "a\r\n" is one line
// and "a\r\n\r\n" two, the second empty.
QStringList splitPlaylistLines(QByteArrayView contents);

// The same lines as strings over one block of text, on large pages, instead
// of an allocation each: a huge playlist reads many times faster. The block
// is kept until the program ends, since any copy of a line may be read as
// long as that; meant for the one read at start.
QStringList splitPlaylistLinesKept(QByteArrayView contents);

// The bytes of a playlist file: every line followed by CR LF.
QByteArray joinPlaylistLines(const QStringList &lines);

} // namespace kiva
