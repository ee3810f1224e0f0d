#pragma once

// Song files made by the tests, byte by byte, without the code under test:
// ID3v2 tags from their frames, ID3v1 tags, Ogg pages; and what Debian's
// mutagen, a tag reader of its own, reads from a file.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace kiva::test {

// One ID3v2 frame: its id, its data and its two flag bytes.
struct TagFrame {
    QByteArray id;
    QByteArray data;
    quint16 flags = 0;
};

// Frame data: an encoding byte and the text(s) in it.
QByteArray latin1Text(const QByteArray &latin1);
QByteArray utf16Text(const QString &text);        // little-endian with byte order mark
QByteArray utf8Text(const QStringList &texts);    // several values, separated by NUL
QByteArray comment(char encoding, const QByteArray &language, const QString &description, const QString &text);

QByteArray frameBytes(int major, const TagFrame &frame);
QByteArray framesBytes(int major, const QList<TagFrame> &frames);
// ID3v2 unsynchronisation, written out here from the format's rule.
QByteArray unsynchronised(const QByteArray &bytes);
// A whole tag: header, frames (unsynchronised where the flags say so) and padding.
QByteArray id3v2(int major, const QList<TagFrame> &frames, int padding, quint8 flags = 0);

// CRC-32 as ISO 3309 and zlib compute it, for extended headers.
quint32 crc32(const QByteArray &bytes);
QByteArray syncsafeBytes(quint64 value, int bytes = 4);
QByteArray bigEndianBytes(quint32 value, int bytes);

QByteArray id3v1(const char *title, const char *artist, const char *album, const char *year,
                 const char *comment, quint8 track, quint8 genre);

// An Ogg page of one stream holding whole packets, checksum included.
QByteArray oggPage(quint32 serial, quint32 sequence, quint8 type, qint64 granule,
                   const QList<QByteArray> &packets);

// The checksum a page must carry (its own checksum field is left out).
quint32 oggChecksum(QByteArray page);

struct OggPageAt {
    qint64 offset;
    qint64 size;
    quint32 serial;
    quint32 sequence;
};
// The pages of an Ogg file, as far as they follow one another.
QList<OggPageAt> oggPages(const QByteArray &file);
// The packets that begin on pages [first, last] of the file; whole packets only.
QList<QByteArray> oggPackets(const QByteArray &file, const QList<OggPageAt> &pages, int first, int last);

// A Vorbis comment packet from its parts.
QByteArray vorbisComment(const QByteArray &magic, const QByteArray &vendor, const QList<QByteArray> &entries,
                         const QByteArray &rest);

// A FLAC metadata block: its header (type, last-block flag, length) and data.
QByteArray flacBlock(quint8 type, const QByteArray &data, bool last);

struct FlacBlockAt {
    qint64 offset; // of its header
    quint8 type;
    bool last;
    QByteArray data;
};
// The metadata blocks of a FLAC file that begins with "fLaC", in order.
QList<FlacBlockAt> flacBlocks(const QByteArray &file);
// Where the audio frames begin: after the last metadata block.
qint64 flacAudioStart(const QByteArray &file);

// Runs mutagen on a file ("mp3", "vorbis", "opus" or "flac"). For MP3:
// "frames", each [key, texts...] in the tag's order, "version", "v1" and
// "seconds"; for Ogg and FLAC: "vendor", "tags" as [name, value] in order
// and "seconds"; for FLAC also "blocks", the type of each metadata block.
// "error" when mutagen could not read the file.
QJsonObject mutagenRead(const QByteArray &path, const char *kind);

// Whether a sparse file reads the same from `aFrom` as `b` from `bFrom`
// for `length` bytes, comparing only where either holds data: holes read
// as zeros in both.
bool sameContent(const QString &a, qint64 aFrom, const QString &b, qint64 bFrom, qint64 length);

// The names in a folder, hidden ones included.
QStringList folderNames(const QString &folder);

// Makes a file under a name of raw bytes (which need not be UTF-8), and
// reads one; empty when it cannot be read.
bool writeRawName(const QByteArray &path, const QByteArray &bytes);
QByteArray readRawName(const QByteArray &path);

// Removes files whose names a folder's own cleanup cannot spell.
struct RemoveAtEnd {
    QList<QByteArray> names;
    ~RemoveAtEnd();
};

} // namespace kiva::test
