#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kiva {

// Playlist files are bytes in the system's 8-bit encoding (UTF-8 here). Lines
// are decoded for display and work, and encoded back to the very same bytes:
// a byte that is not part of valid UTF-8 is carried as a lone surrogate
// U+DC80..U+DCFF and written back as that byte.
QString decodeLine(QByteArrayView bytes);
QByteArray encodeLine(const QString &text);

// Splits file contents into lines. CR LF and a lone LF end a line; the line
// end after the last line does not start another one, so "a\r\n" is one line
// and "a\r\n\r\n" two, the second empty.
QStringList splitPlaylistLines(const QByteArray &contents);

// The bytes of a playlist file: every line followed by CR LF.
QByteArray joinPlaylistLines(const QStringList &lines);

} // namespace kiva
