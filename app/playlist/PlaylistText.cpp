#include "PlaylistText.h"

#include <cstring>

namespace kiva {

QStringList splitPlaylistLines(const QByteArray &contents)
{
    QStringList lines;
    const qsizetype size = contents.size();
    lines.reserve(size / 48 + 1); // a typical line is longer; the list grows if not

    // Valid UTF-8 throughout, the usual case: each line decodes straight
    // from the file's bytes, with no escapes to look for.
    const bool valid = QByteArrayView(contents).isValidUtf8();
    const char *data = contents.constData();
    qsizetype start = 0;
    while (start < size) {
        const char *nl = static_cast<const char *>(memchr(data + start, '\n', size_t(size - start)));
        const qsizetype end = nl ? nl - data : size;
        qsizetype lineEnd = end;
        if (nl && lineEnd > start && data[lineEnd - 1] == '\r')
            --lineEnd;
        const QByteArrayView line(data + start, lineEnd - start);
        lines.append(valid ? platform::decodeUtf8(line) : decodeLine(line));
        start = end + 1;
    }
    return lines;
}

QByteArray joinPlaylistLines(const QStringList &lines)
{
    QByteArray out;
    qsizetype total = 0;
    for (const QString &l : lines)
        total += l.size() + 2;
    out.reserve(total);
    for (const QString &l : lines) {
        out += encodeLine(l);
        out += "\r\n";
    }
    return out;
}

} // namespace kiva
