/*
 * Builds tags, pages and metadata blocks as plain byte arrays, parses Ogg and FLAC files back into
 * their parts, and reaches files through system calls where Qt's own classes would hide holes or
 * raw names. Frame data goes through frameBytes and framesBytes into id3v2, which adds padding and
 * the header. For Ogg, oggPages supplies the offsets that oggPackets needs. The functions share no
 * state, so the builders can be called in any order. mutagenRead hands a file to a separate Python
 * process, which gives a second opinion on the tags.
 */
#include "TagFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStringEncoder>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace kiva::test {

namespace {

// Writes the lowest `bytes` bytes of v, highest first, and drops whatever does not fit: 0x0102 in
// 3 bytes gives 00 01 02. `bytes` may be at most 4, the width of v.
QByteArray bigEndian(quint32 v, int bytes)
{
    QByteArray out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
    return out;
}

// Spreads 28 bits over four bytes of 7 bits, so no byte has its top bit set: 257 gives 00 00 02
// 01. Bits above the 28th are lost.
QByteArray syncsafe(quint32 v)
{
    QByteArray out;
    for (int shift = 21; shift >= 0; shift -= 7)
        out += char((v >> shift) & 0x7F);
    return out;
}

// Takes 64 bits because the Ogg granule position needs eight bytes; a granule of -1 comes out as
// eight FF bytes.
QByteArray littleEndian(quint64 v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i, v >>= 8)
        out += char(v & 0xFF);
    return out;
}

// The Ogg checksum: CRC-32 with the polynomial 0x04C11DB7, most
// significant bit first, starting from zero.
quint32 oggCrc(const QByteArray &bytes)
{
    quint32 crc = 0;
    for (char c : bytes) {
        crc ^= quint32(quint8(c)) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Goes from the highest byte down, so the byte at `at` ends up lowest. The caller makes sure that
// at + 3 is still inside the array.
quint32 readLittle(const QByteArray &b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// The data parts of a file, as the file system reports them.
QList<std::pair<qint64, qint64>> dataParts(int fd, qint64 size)
{
    QList<std::pair<qint64, qint64>> parts;
    qint64 pos = 0;
    while (pos < size) {
        // Fails when no data follows pos, which means the rest is one hole and the list is
        // complete.
        const off_t data = ::lseek(fd, pos, SEEK_DATA);
        if (data < 0)
            break;
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        // The end of the file counts as a hole, so the last part is closed too. Clipping to size
        // also ends the loop; data that only starts beyond size yields a part whose end is before
        // its start, which sameContent's loop passes over.
        const qint64 end = hole < 0 ? size : std::min<qint64>(hole, size);
        parts.append({data, end});
        pos = end;
    }
    return parts;
}

QByteArray readAt(int fd, qint64 at, qint64 length)
{
    QByteArray out(length, '\0');
    qint64 done = 0;
    // pread may return fewer bytes than asked for, so it is repeated from where it stopped.
    while (done < length) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(length - done), at + done);
        if (n <= 0)
            break; // beyond the end: zeros, which the length check catches
        done += n;
    }
    return out;
}

} // namespace

QByteArray latin1Text(const QByteArray &latin1)
{
    return '\0' + latin1;
}

QByteArray utf16Text(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    // The encoder writes no byte order mark by default, so FF FE is put in by hand after the
    // encoding byte 1.
    return QByteArray("\x01\xFF\xFE", 3) + QByteArray(encoder(text));
}

// The NUL separators stay single bytes in UTF-8: "a" and "b" give 03 61 00 62, with no NUL after
// the last text.
QByteArray utf8Text(const QStringList &texts)
{
    return '\x03' + texts.join(QChar(0)).toUtf8();
}

QByteArray comment(char encoding, const QByteArray &language, const QString &description, const QString &text)
{
    QByteArray out(1, encoding);
    out += language;
    if (encoding == 1) {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        // In UTF-16 the description ends with two zero bytes, and each of the two strings carries
        // its own byte order mark.
        out += QByteArray("\xFF\xFE", 2) + QByteArray(encoder(description)) + QByteArray(2, '\0');
        out += QByteArray("\xFF\xFE", 2) + QByteArray(encoder(text));
    } else if (encoding == 3) {
        out += description.toUtf8() + '\0' + text.toUtf8();
    } else {
        out += description.toLatin1() + '\0' + text.toLatin1();
    }
    return out;
}

// Version 2 has a three-byte size and no flags, so frame.flags is ignored there. Versions 3 and 4
// differ only in the size: 200 bytes of data are 00 00 00 C8 in version 3 and 00 00 01 48 in
// version 4.
QByteArray frameBytes(int major, const TagFrame &frame)
{
    if (major == 2)
        return frame.id + bigEndian(quint32(frame.data.size()), 3) + frame.data;
    const QByteArray size = major == 4 ? syncsafe(quint32(frame.data.size())) : bigEndian(quint32(frame.data.size()), 4);
    return frame.id + size + bigEndian(frame.flags, 2) + frame.data;
}

QByteArray framesBytes(int major, const QList<TagFrame> &frames)
{
    QByteArray out;
    for (const TagFrame &f : frames)
        out += frameBytes(major, f);
    return out;
}

QByteArray unsynchronised(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        const bool last = i + 1 == bytes.size();
        // A zero goes between FF and a byte that would complete an MPEG sync pattern (FF E0
        // becomes FF 00 E0). FF 00 becomes FF 00 00, as a reader would otherwise drop the original
        // zero. A final FF gets one because the byte after it is not known here.
        if (quint8(bytes[i]) == 0xFF && (last || bytes[i + 1] == 0 || (quint8(bytes[i + 1]) & 0xE0) == 0xE0))
            out += '\0';
    }
    return out;
}

QByteArray id3v2(int major, const QList<TagFrame> &frames, int padding, quint8 flags)
{
    QByteArray body = framesBytes(major, frames);
    // Before version 4 the frames are treated as one run after they are built, so their size
    // fields still count the original bytes. For version 4 the flag only reaches the header and
    // the frames go in as given.
    if (major < 4 && (flags & 0x80))
        body = unsynchronised(body);
    body += QByteArray(padding, '\0');
    QByteArray out("ID3");
    out += char(major);
    out += '\0';
    out += char(flags);
    // The size covers frames and padding but not the ten header bytes: a body of 300 bytes gives
    // 00 00 02 2C.
    return out + syncsafe(quint32(body.size())) + body;
}

// Works from the least significant bit, starts with all ones and inverts the result, unlike
// oggCrc; the two are not interchangeable. Empty input gives 0.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Unlike syncsafe the width is free: five bytes hold a full 32-bit value, so 0xFFFFFFFF becomes 0F
// 7F 7F 7F 7F.
QByteArray syncsafeBytes(quint64 value, int bytes)
{
    QByteArray out;
    for (int shift = 7 * (bytes - 1); shift >= 0; shift -= 7)
        out += char((value >> shift) & 0x7F);
    return out;
}

QByteArray bigEndianBytes(quint32 value, int bytes)
{
    return bigEndian(value, bytes);
}

QByteArray id3v1(const char *title, const char *artist, const char *album, const char *year,
                 const char *comment, quint8 track, quint8 genre)
{
    QByteArray t("TAG");
    // Each field is padded with zeros or cut to its exact width, so the tag is always 3 + 30 + 30
    // + 30 + 4 + 28 + 3 = 128 bytes long.
    for (auto [text, width] : {std::pair{title, 30}, {artist, 30}, {album, 30}, {year, 4}, {comment, 28}})
        t += QByteArray(text).leftJustified(width, '\0', true);
    // The zero before the track number is what tells a reader that a track follows and not more
    // comment text.
    t += '\0';
    t += char(track);
    t += char(genre);
    return t;
}

QByteArray oggPage(quint32 serial, quint32 sequence, quint8 type, qint64 granule, const QList<QByteArray> &packets)
{
    QByteArray lacing, body;
    for (const QByteArray &p : packets) {
        qsizetype left = p.size();
        // A packet ends with a lacing value below 255, so 600 bytes give 255, 255, 90 and exactly
        // 255 bytes give 255, 0. An empty packet still gets one 0.
        while (left >= 255) {
            lacing += char(255);
            left -= 255;
        }
        lacing += char(left);
        body += p;
    }
    QByteArray page("OggS");
    page += '\0';
    page += char(type);
    page += littleEndian(quint64(granule), 8);
    page += littleEndian(serial, 4);
    page += littleEndian(sequence, 4);
    page += QByteArray(4, '\0');
    // The count is a single byte, so the packets of one page may need at most 255 lacing values.
    page += char(lacing.size());
    page += lacing + body;
    // The checksum is taken while its field, bytes 22 to 25, still holds zeros, and only then
    // written in.
    page.replace(22, 4, littleEndian(oggCrc(page), 4));
    return page;
}

// Takes the page by value, so the caller's bytes keep their checksum field. Pass exactly one page,
// since every byte counts.
quint32 oggChecksum(QByteArray page)
{
    page.replace(22, 4, QByteArray(4, '\0'));
    return oggCrc(page);
}

QList<OggPageAt> oggPages(const QByteArray &file)
{
    QList<OggPageAt> pages;
    qint64 at = 0;
    while (at + 27 <= file.size() && file.mid(at, 4) == "OggS") {
        const int count = quint8(file[at + 26]);
        // Header, lacing table and the sum of the lacing values: two values of 255 and 10 make 27
        // + 2 + 265 = 294 bytes.
        qint64 size = 27 + count;
        for (int i = 0; i < count; ++i)
            size += quint8(file[at + 27 + i]);
        pages.append({at, size, readLittle(file, at + 14), readLittle(file, at + 18)});
        at += size;
    }
    return pages;
}

// The packet under construction outlives the page loop, so one that runs over several pages is
// joined. The pages should belong to one stream, as serials are not compared, and `first` should
// start a new packet, or the tail of the one before comes out as a packet. What is unfinished
// after `last` is dropped.
QList<QByteArray> oggPackets(const QByteArray &file, const QList<OggPageAt> &pages, int first, int last)
{
    QList<QByteArray> packets;
    QByteArray packet;
    for (int i = first; i <= last; ++i) {
        const qint64 at = pages[i].offset;
        const int count = quint8(file[at + 26]);
        qint64 pos = at + 27 + count;
        for (int s = 0; s < count; ++s) {
            const int length = quint8(file[at + 27 + s]);
            packet += file.mid(pos, length);
            pos += length;
            if (length < 255) {
                packets << packet;
                packet.clear();
            }
        }
    }
    return packets;
}

// All lengths and the entry count are four bytes, little-endian, unlike the big-endian FLAC block
// around such a packet. magic and rest are copied as they are.
QByteArray vorbisComment(const QByteArray &magic, const QByteArray &vendor, const QList<QByteArray> &entries,
                         const QByteArray &rest)
{
    QByteArray out = magic + littleEndian(quint64(vendor.size()), 4) + vendor + littleEndian(quint64(entries.size()), 4);
    for (const QByteArray &e : entries)
        out += littleEndian(quint64(e.size()), 4) + e;
    return out + rest;
}

QByteArray flacBlock(quint8 type, const QByteArray &data, bool last)
{
    return QByteArray(1, char(type | (last ? 0x80 : 0))) + bigEndian(quint32(data.size()), 3) + data;
}

QList<FlacBlockAt> flacBlocks(const QByteArray &file)
{
    QList<FlacBlockAt> out;
    if (!file.startsWith("fLaC"))
        return out;
    // Starts behind the four magic bytes. The header 84 00 01 02 means type 4, last block, 258
    // bytes of data, and the walk stops there, before audio could be taken for a header.
    for (qint64 at = 4; at + 4 <= file.size();) {
        const quint8 head = quint8(file[at]);
        const qint64 length = qint64(quint8(file[at + 1])) << 16 | qint64(quint8(file[at + 2])) << 8
                              | quint8(file[at + 3]);
        out.append({at, quint8(head & 0x7F), (head & 0x80) != 0, file.mid(at + 4, length)});
        at += 4 + length;
        if (head & 0x80)
            break;
    }
    return out;
}

// Gives -1 when there are no blocks, so check for that before using it as an offset.
qint64 flacAudioStart(const QByteArray &file)
{
    const QList<FlacBlockAt> blocks = flacBlocks(file);
    return blocks.isEmpty() ? -1 : blocks.last().offset + 4 + blocks.last().data.size();
}

QJsonObject mutagenRead(const QByteArray &path, const char *kind)
{
    // The path goes over stdin as hex: an argument would be re-encoded and
    // lose the bytes of a name that is not UTF-8.
    static const char *const kScript = R"(
import json, sys
from mutagen.id3 import ID3, ID3NoHeaderError, ParseID3v1
from mutagen.mp3 import MP3
from mutagen.oggvorbis import OggVorbis
from mutagen.oggopus import OggOpus
from mutagen.flac import FLAC
path = bytes.fromhex(sys.stdin.readline().strip())
kind = sys.argv[1]
out = {}
try:
    if kind == 'mp3':
        try:
            tags = ID3(path, translate=False)
            out['version'] = tags.version[1]
            out['frames'] = [[f.HashKey] + [str(t) for t in getattr(f, 'text', [])] for f in tags.values()]
        except ID3NoHeaderError:
            out['frames'] = []
        with open(path, 'rb') as f:
            f.seek(0, 2)
            size = f.tell()
            f.seek(max(0, size - 128))
            v1 = ParseID3v1(f.read(128))
        out['v1'] = {k: [str(t) for t in getattr(v, 'text', [])] for k, v in (v1 or {}).items()}
        out['seconds'] = MP3(path).info.length
    else:
        f = {'vorbis': OggVorbis, 'opus': OggOpus, 'flac': FLAC}[kind](path)
        if kind == 'flac':
            out['blocks'] = [b.code for b in f.metadata_blocks]
        out['vendor'] = f.tags.vendor
        out['tags'] = [[k, v] for k, v in f.tags]
        out['seconds'] = f.info.length
except Exception as e:
    out['error'] = type(e).__name__ + ': ' + str(e)
print(json.dumps(out))
)";
    // Exceptions inside the script's try come back as "error" in the JSON, possibly beside keys
    // already filled in. A failed import happens before it and prints no JSON, so stderr becomes
    // the error. On a timeout the destructor of QProcess kills the interpreter.
    QProcess python;
    // Debian's interpreter, the one python3-mutagen is installed for.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kScript),
                                                      QString::fromLatin1(kind)});
    if (!python.waitForStarted(10000))
        return {{QStringLiteral("error"), QStringLiteral("python3 did not start")}};
    python.write(path.toHex() + '\n');
    python.closeWriteChannel();
    if (!python.waitForFinished(60000))
        return {{QStringLiteral("error"), QStringLiteral("mutagen did not finish")}};
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput());
    if (!doc.isObject())
        return {{QStringLiteral("error"), QString::fromUtf8(python.readAllStandardError())}};
    return doc.object();
}

bool sameContent(const QString &a, qint64 aFrom, const QString &b, qint64 bFrom, qint64 length)
{
    const int fa = ::open(QFile::encodeName(a).constData(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(QFile::encodeName(b).constData(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    if (same) {
        // Every byte that is data in either file, compared with the other;
        // the rest are holes in both.
        QList<std::pair<qint64, qint64>> ranges; // relative to the compared part
        // Parts are cut to the compared stretch and shifted to its start, so ranges from both
        // files can be used on either: with aFrom 100, data from 50 to 300 becomes 0 to 200.
        for (const auto &[start, end] : dataParts(fa, aFrom + length))
            if (end > aFrom)
                ranges.append({std::max<qint64>(start, aFrom) - aFrom, end - aFrom});
        for (const auto &[start, end] : dataParts(fb, bFrom + length))
            if (end > bFrom)
                ranges.append({std::max<qint64>(start, bFrom) - bFrom, end - bFrom});
        for (const auto &[start, end] : ranges) {
            // Reads at most 1 MiB at a time, so large files are not held in memory, and stops at
            // the first difference.
            for (qint64 at = start; same && at < end; at += 1 << 20) {
                const qint64 n = std::min<qint64>(1 << 20, end - at);
                same = readAt(fa, aFrom + at, n) == readAt(fb, bFrom + at, n);
            }
        }
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

// The System filter also lists broken links and special files, which would otherwise be left out.
QStringList folderNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

bool writeRawName(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as failure and is not continued.
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close comes first in the condition so that the descriptor is released even after a failed
    // write.
    return ::close(fd) == 0 && ok;
}

// An empty result can also mean an empty file. A read error ends the loop and returns what was
// read until then.
QByteArray readRawName(const QByteArray &path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(fd);
    return out;
}

// Results of unlink are ignored, so names that were never created do no harm. A copy of the struct
// would remove the files when it is destroyed.
RemoveAtEnd::~RemoveAtEnd()
{
    for (const QByteArray &name : names)
        ::unlink(name.constData());
}

} // namespace kiva::test
