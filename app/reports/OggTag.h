#pragma once

#include "TagFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>
#include <variant>

namespace kiva::platform { class FileBytes; }

// Ogg Vorbis and Ogg Opus files: the comment header that holds their tag,
// the pages it lies on, and the fields in it.
namespace kiva::ogg {

struct Page {
    qint64 offset = 0;
    qint64 size = 0;    // header, segment table and body
    int headerSize = 0; // 27 and the segment table
    quint8 type = 0;    // 1: continues a packet, 2: first page, 4: last page
    qint64 granule = 0;
    quint32 serial = 0;
    quint32 sequence = 0;
    QByteArray segments;
};

// The page at `at`; nullopt where there is none. With `bytes`, the whole
// page is read into it and its checksum must hold.
std::optional<Page> readPage(const platform::FileBytes &file, qint64 at, QByteArray *bytes = nullptr);

// The page with another sequence number and its checksum made anew.
QByteArray renumbered(QByteArray page, quint32 sequence);

enum class Codec { Vorbis, Opus };

// The header packets after the first one, on pages of their own.
struct Headers {
    Codec codec = Codec::Vorbis;
    quint32 serial = 0;
    qint64 start = 0; // the first page holding the comment
    qint64 end = 0;   // after the last page of the header packets
    quint32 firstSequence = 0;
    int pageCount = 0;
    QList<QByteArray> packets; // the comment packet, then any that share its pages
};

// The headers of the stream that starts at `start`, or the reason why they
// cannot be rewritten safely (as a text for "Die Datei ... <reason>").
std::variant<Headers, QString> readHeaders(const platform::FileBytes &file, qint64 start);

// The pages that carry `packets` in place of the header pages.
QByteArray headerPages(const Headers &headers, const QList<QByteArray> &packets, int *pageCount);

// The comment packet's contents: vendor, "NAME=value" entries in their
// order, and whatever follows them, kept as it is.
struct Comment {
    QByteArray magic;
    QByteArray vendor;
    QList<QByteArray> entries;
    QByteArray rest;
};

std::optional<Comment> parseComment(Codec codec, QByteArrayView packet);
// A comment that follows `magic`; FLAC keeps the same comment in a
// metadata block of its own, without magic and without framing.
std::optional<Comment> parseComment(QByteArrayView magic, QByteArrayView packet);
QByteArray renderComment(const Comment &comment);

SongTag readFields(const Comment &comment);
// As id3::writeFields: the entry a field is read from gets the new value
// under its own name and in its place, other entries stay as they are.
void writeFields(Comment &comment, const SongTag &values, tags::FieldSet set);

} // namespace kiva::ogg
