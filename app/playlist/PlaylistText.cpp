#include "PlaylistText.h"

#include "platform/LargePages.h"

#include <algorithm>
#include <QStringDecoder>
#include <cstring>
#include <mutex>
#include <vector>

namespace kiva {

namespace {

// Calls f(line) for each line of contents, as splitPlaylistLines splits them.
template <typename F>
void forEachLine(QByteArrayView contents, F &&f)
{
    const qsizetype size = contents.size();
    const char *data = contents.data();
    qsizetype start = 0;
    while (start < size) {
        const char *nl = static_cast<const char *>(memchr(data + start, '\n', size_t(size - start)));
        const qsizetype end = nl ? nl - data : size;
        qsizetype lineEnd = end;
        if (nl && lineEnd > start && data[lineEnd - 1] == '\r')
            --lineEnd;
        f(QByteArrayView(data + start, lineEnd - start));
        start = end + 1;
    }
}

// Keeps a block of text that strings point into until the program ends.
void keepUntilExit(platform::LargePageBuffer block)
{
    static std::mutex mutex;
    static std::vector<platform::LargePageBuffer> kept;
    const std::lock_guard lock(mutex);
    kept.push_back(std::move(block));
}

} // namespace

QStringList splitPlaylistLines(QByteArrayView contents)
{
    QStringList lines;
    // A typical line is longer; the list grows if not.
    platform::reserveOnLargePages(lines, contents.size() / 48 + 1);

    // Valid UTF-8 throughout, the usual case: each line decodes straight
    // from the file's bytes, with no escapes to look for.
    const bool valid = contents.isValidUtf8();
    forEachLine(contents, [&](QByteArrayView line) {
        lines.append(valid ? platform::decodeUtf8(line) : decodeLine(line));
    });
    return lines;
}

QStringList splitPlaylistLinesKept(QByteArrayView contents)
{
    // No line decodes to more UTF-16 units than it has bytes.
    platform::LargePageBuffer block(std::size_t(contents.size()) * sizeof(char16_t));
    if (!block.data())
        return splitPlaylistLines(contents);
    auto *out = reinterpret_cast<QChar *>(block.data());

    QStringList lines;
    platform::reserveOnLargePages(lines, contents.size() / 48 + 1);
    if (contents.isValidUtf8()) {
        // Straight into the block; a byte order mark stays, as decodeUtf8
        // keeps it.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        forEachLine(contents, [&](QByteArrayView line) {
            QChar *end = decoder.appendToBuffer(out, line);
            lines.append(QString::fromRawData(out, end - out));
            out = end;
        });
    } else {
        forEachLine(contents, [&](QByteArrayView line) {
            const QString decoded = decodeLine(line);
            std::copy(decoded.cbegin(), decoded.cend(), out);
            lines.append(QString::fromRawData(out, decoded.size()));
            out += decoded.size();
        });
    }
    keepUntilExit(std::move(block));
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
