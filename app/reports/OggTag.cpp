/*
 * Reads and rebuilds the header packets of an Ogg Vorbis or Opus stream, so that the song fields
 * in its comment packet can be changed. readHeaders() checks the first page and collects the
 * packets after it, parseComment() splits the comment packet into entries, and readFields() and
 * writeFields() work on those entries. renderComment() and headerPages() lead back to bytes, using
 * the serial and first sequence number that readHeaders() found. Whatever is not understood is
 * refused with a reason or kept byte for byte.
 */
#include "OggTag.h"

#include "platform/FileRewrite.h"

#include <oggpage.h>
#include <tbytevector.h>
#include <tbytevectorlist.h>

#include <algorithm>

namespace kiva::ogg {

using tags::Field;
using tags::FieldSet;

namespace {

// The bytes before the segment table; the last of them, at 26, holds the number of segments.
constexpr int kFixedHeader = 27;
// Header packets beyond this (cover pictures are large) are refused
// rather than held in memory.
constexpr qint64 kMaxHeaders = 64 * 1024 * 1024;

// The caller must make sure that four bytes exist at `at`. The bytes 01 02 00 00 give 513.
quint32 littleEndian(QByteArrayView b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

QByteArray littleEndianBytes(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i, v >>= 8)
        out[i] = char(v & 0xFF);
    return out;
}

// An Ogg checksum is computed with its own field, bytes 22 to 25, set to zero. The page is taken
// by value, so the caller's bytes keep theirs.
quint32 checksum(QByteArray page)
{
    page.replace(22, 4, QByteArray(4, '\0'));
    return TagLib::ByteVector(page.constData(), unsigned(page.size())).checksum();
}

QString reasonBroken()
{
    return QStringLiteral("ist beschädigt");
}

// The names a field is read from, the first being the one a new entry gets.
struct FieldNames {
    Field field;
    std::array<const char *, 2> names;
};
// Indexed by the numeric value of Field, so the order here must match that enumeration. A null
// pointer marks the lack of a second name.
constexpr std::array<FieldNames, 7> kFieldNames{{
    {Field::Track, {"TRACKNUMBER", nullptr}},
    {Field::Title, {"TITLE", nullptr}},
    {Field::Artist, {"ARTIST", nullptr}},
    {Field::Album, {"ALBUM", nullptr}},
    {Field::Genre, {"GENRE", nullptr}},
    {Field::Year, {"DATE", nullptr}},
    {Field::Comment, {"COMMENT", "DESCRIPTION"}},
}};

// Upper case makes the comparison ignore case, so "title=x" yields TITLE. An entry without "="
// yields an empty name and so belongs to no field.
QByteArray entryName(const QByteArray &entry)
{
    const qsizetype eq = entry.indexOf('=');
    return eq < 0 ? QByteArray() : entry.left(eq).toUpper();
}

// Splits at the first "=" only: "TITLE=a=b" has the value "a=b".
QString entryValue(const QByteArray &entry)
{
    return QString::fromUtf8(entry.mid(entry.indexOf('=') + 1));
}

// The name a field is read from: the first of its names with an entry.
QByteArray sourceName(const Comment &comment, Field field)
{
    for (const char *name : kFieldNames[size_t(field)].names) {
        if (name && std::any_of(comment.entries.begin(), comment.entries.end(),
                                [&](const QByteArray &e) { return entryName(e) == name; }))
            return name;
    }
    return {};
}

} // namespace

// Gives nullopt for a page that is cut off, has an unknown version or runs past the end of the
// file. The checksum is verified only when the caller asks for the bytes, since that means reading
// the whole page.
std::optional<Page> readPage(const platform::FileBytes &file, qint64 at, QByteArray *bytes)
{
    const QByteArray fixed = file.read(at, kFixedHeader);
    if (fixed.size() < kFixedHeader || !fixed.startsWith("OggS") || fixed[4] != 0)
        return std::nullopt;
    Page p;
    p.offset = at;
    p.type = quint8(fixed[5]);
    p.granule = qint64(littleEndian(fixed, 6)) | (qint64(littleEndian(fixed, 10)) << 32);
    p.serial = littleEndian(fixed, 14);
    p.sequence = littleEndian(fixed, 18);
    const int count = quint8(fixed[26]);
    p.segments = file.read(at + kFixedHeader, count);
    if (p.segments.size() != count)
        return std::nullopt;
    p.headerSize = kFixedHeader + count;
    // The body is as long as the sum of its segment lengths: segments 255, 255 and 10 make 520
    // bytes, and the page 27 + 3 + 520 = 550.
    qint64 body = 0;
    for (char s : std::as_const(p.segments))
        body += quint8(s);
    p.size = p.headerSize + body;
    if (at + p.size > file.size())
        return std::nullopt;
    if (bytes) {
        *bytes = file.read(at, p.size);
        if (bytes->size() != p.size || checksum(*bytes) != littleEndian(*bytes, 22))
            return std::nullopt;
    }
    return p;
}

QByteArray renumbered(QByteArray page, quint32 sequence)
{
    // The checksum covers the sequence number, so this test has to come before the number is
    // replaced.
    const bool intact = checksum(page) == littleEndian(page, 22);
    page.replace(18, 4, littleEndianBytes(sequence));
    // A page that was broken stays visibly broken.
    if (intact)
        page.replace(22, 4, littleEndianBytes(checksum(page)));
    return page;
}

std::variant<Headers, QString> readHeaders(const platform::FileBytes &file, qint64 start)
{
    QByteArray bytes;
    const std::optional<Page> first = readPage(file, start, &bytes);
    if (!first || !(first->type & 0x02) || (first->type & 0x01))
        return reasonBroken();
    // The first page holds the first packet alone.
    const QByteArray segments = first->segments;
    // Exactly one segment below 255, in last place, means that one packet ends on this page and no
    // other begins.
    if (segments.isEmpty() || quint8(segments.back()) == 255
        || std::count_if(segments.begin(), segments.end(), [](char s) { return quint8(s) < 255; }) != 1)
        return QStringLiteral("ist eine Ogg-Datei, deren Aufbau hier nicht bearbeitet werden kann");
    const QByteArray identification = bytes.mid(first->headerSize);
    Headers h;
    int wanted = 0; // header packets after the identification
    if (identification.startsWith("\x01vorbis")) {
        h.codec = Codec::Vorbis;
        wanted = 2;
    } else if (identification.startsWith("OpusHead")) {
        h.codec = Codec::Opus;
        wanted = 1;
    } else {
        return QStringLiteral("ist eine Ogg-Datei, deren Art hier nicht bearbeitet werden kann");
    }
    h.serial = first->serial;
    h.start = start + first->size;

    QByteArray packet;
    qint64 at = h.start;
    qint64 total = 0;
    // Runs on until the wanted packets are there and no packet is left half read, so it stops at a
    // page boundary. A further packet sharing a page with the headers therefore makes the count
    // too high, and the check after the loop refuses the file.
    while (h.packets.size() < wanted || !packet.isEmpty()) {
        const std::optional<Page> page = readPage(file, at, &bytes);
        if (!page)
            return reasonBroken();
        // Another stream between the headers: several streams woven into one.
        if (page->serial != h.serial || (page->type & 0x02))
            return QStringLiteral("ist eine Ogg-Datei, deren Aufbau hier nicht bearbeitet werden kann");
        if (h.pageCount == 0) {
            if (page->type & 0x01)
                return reasonBroken();
            h.firstSequence = page->sequence;
        }
        qsizetype pos = page->headerSize;
        bool packetEnds = false;
        for (char s : std::as_const(page->segments)) {
            const int length = quint8(s);
            packet += bytes.mid(pos, length);
            pos += length;
            // A length of 255 means that the packet goes on, possibly on the next page, which is
            // why `packet` outlives the page loop. A packet of 600 bytes is stored as 255, 255,
            // 90; one of 510 needs a closing 0.
            if (length < 255) {
                h.packets << packet;
                packet.clear();
                packetEnds = true;
            }
        }
        // Audio shares no page with the headers; a position other than 0
        // there is a stream this program does not know.
        if (packetEnds && page->granule != 0)
            return QStringLiteral("ist eine Ogg-Datei, deren Aufbau hier nicht bearbeitet werden kann");
        ++h.pageCount;
        at += page->size;
        total += page->size;
        if (total > kMaxHeaders)
            return QStringLiteral("hat einen zu großen Tag");
    }
    if (h.packets.size() != wanted)
        return QStringLiteral("ist eine Ogg-Datei, deren Aufbau hier nicht bearbeitet werden kann");
    // For Vorbis the comment packet is at 0 and the setup packet at 1; the count check above makes
    // this index valid.
    if (h.codec == Codec::Vorbis && !h.packets[1].startsWith("\x05vorbis"))
        return reasonBroken();
    h.end = at;
    return h;
}

// The new pages are numbered from the old first sequence number. If `pageCount` comes out
// different from the old count, the pages that follow no longer continue the numbering until they
// go through renumbered().
QByteArray headerPages(const Headers &headers, const QList<QByteArray> &packets, int *pageCount)
{
    TagLib::ByteVectorList list;
    for (const QByteArray &p : packets)
        list.append(TagLib::ByteVector(p.constData(), unsigned(p.size())));
    TagLib::List<TagLib::Ogg::Page *> pages = TagLib::Ogg::Page::paginate(
        list, TagLib::Ogg::Page::SinglePagePerGroup, headers.serial, int(headers.firstSequence));
    QByteArray out;
    for (TagLib::Ogg::Page *page : pages) {
        const TagLib::ByteVector bytes = page->render();
        out.append(bytes.data(), bytes.size());
        // paginate() hands over its pages, and the list does not delete them.
        delete page;
    }
    *pageCount = int(pages.size());
    return out;
}

std::optional<Comment> parseComment(Codec codec, QByteArrayView packet)
{
    return parseComment(codec == Codec::Vorbis ? QByteArrayView("\x03vorbis") : QByteArrayView("OpusTags"), packet);
}

std::optional<Comment> parseComment(QByteArrayView magic, QByteArrayView packet)
{
    Comment c;
    c.magic = magic.toByteArray();
    if (!packet.startsWith(c.magic))
        return std::nullopt;
    qsizetype pos = c.magic.size();
    // Reads one length-prefixed piece and moves `pos` past it. Both the length field and the piece
    // must fit in what is left of the packet.
    const auto take = [&](QByteArray *into) {
        if (pos + 4 > packet.size())
            return false;
        const qint64 length = littleEndian(packet, pos);
        pos += 4;
        if (length > packet.size() - pos)
            return false;
        *into = tags::part(packet, pos, length).toByteArray();
        pos += length;
        return true;
    };
    if (!take(&c.vendor) || pos + 4 > packet.size())
        return std::nullopt;
    const quint32 count = littleEndian(packet, pos);
    pos += 4;
    // Each entry takes at least its four length bytes, so 40 remaining bytes allow 10 entries at
    // most. Checking first keeps a broken count from reserving a huge list.
    if (count > quint32(packet.size() - pos) / 4)
        return std::nullopt;
    c.entries.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QByteArray entry;
        if (!take(&entry))
            return std::nullopt;
        c.entries << entry;
    }
    // Bytes after the last entry, such as the framing bit of Vorbis, are kept for renderComment().
    c.rest = tags::part(packet, pos).toByteArray();
    return c;
}

// The reverse of parseComment(): an unchanged comment gives the same bytes again.
QByteArray renderComment(const Comment &comment)
{
    QByteArray out = comment.magic + littleEndianBytes(quint32(comment.vendor.size())) + comment.vendor
                     + littleEndianBytes(quint32(comment.entries.size()));
    for (const QByteArray &entry : comment.entries)
        out += littleEndianBytes(quint32(entry.size())) + entry;
    return out + comment.rest;
}

// Several entries of one name are joined into one value. With both COMMENT and DESCRIPTION
// present, only the COMMENT entries count.
SongTag readFields(const Comment &comment)
{
    SongTag out;
    for (Field f : tags::kFields) {
        const QByteArray name = sourceName(comment, f);
        QStringList values;
        for (const QByteArray &entry : comment.entries)
            if (!name.isEmpty() && entryName(entry) == name)
                values << entryValue(entry);
        tags::value(out, f) = values.join(tags::kValueSeparator);
    }
    return out;
}

void writeFields(Comment &comment, const SongTag &values, FieldSet set)
{
    for (Field f : tags::kFields) {
        if (!set.has(f))
            continue;
        const QString &value = tags::value(values, f);
        const auto &names = kFieldNames[size_t(f)].names;
        const QByteArray source = sourceName(comment, f);
        // A new value replaces only the entries the field is read from, so a DESCRIPTION beside a
        // COMMENT stays. An empty value removes both names, or DESCRIPTION would show up as the
        // comment afterwards.
        const auto belongs = [&](const QByteArray &entry) {
            const QByteArray n = entryName(entry);
            if (n.isEmpty())
                return false;
            if (!value.isEmpty())
                return n == source;
            return std::any_of(names.begin(), names.end(), [&](const char *x) { return x && n == x; });
        };
        // Where the field's first entry was, and its name as it was written.
        qsizetype at = comment.entries.size();
        QByteArray name = names[0];
        for (qsizetype i = 0; i < comment.entries.size(); ++i) {
            if (belongs(comment.entries[i])) {
                at = i;
                name = comment.entries[i].left(comment.entries[i].indexOf('='));
                break;
            }
        }
        // `at` stays valid because it is the first entry to go and nothing before it is removed.
        comment.entries.removeIf(belongs);
        // Genre is written as one entry per value; other fields become a single entry, even where
        // several were read.
        const QStringList texts = f == Field::Genre ? tags::splitValues(value)
                                  : value.isEmpty() ? QStringList() : QStringList{value};
        for (const QString &text : texts)
            comment.entries.insert(at++, name + '=' + text.toUtf8());
    }
}

} // namespace kiva::ogg
