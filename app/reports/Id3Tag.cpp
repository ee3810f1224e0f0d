/*
 * Reads and changes ID3v2 tags of versions 2.2 to 2.4 and the 128-byte ID3v1 block, and recognises
 * where MPEG audio starts. A tag's bytes, cut to the length tagSize gives, go through parseTag
 * into a Tag of raw frames; readFields decodes the song's fields from these, writeFields rebuilds
 * the frames of the chosen fields, and renderTag joins everything into bytes again. Frames that
 * are not rebuilt keep their stored bytes, so content unknown here survives a change. The version,
 * the flags and the way frame sizes were written stay in the Tag and steer both reading and
 * writing. The ID3v1 functions work on their own block, independent of the Tag.
 */
#include "Id3Tag.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <id3v1genres.h>
#include <tstring.h>

#include <algorithm>

namespace kiva::id3 {

using tags::Field;
using tags::FieldSet;

namespace {

// The size field has four bytes of seven usable bits; renderTag gives up on a body that is larger.
constexpr qint64 kMaxBody = 0x0FFFFFFF; // 28 bits, syncsafe
// Zero bytes added when a tag outgrows its old body, so that later small changes fit without
// moving what follows.
constexpr qint64 kGrowPadding = 1024;

// The cast matters: where char is signed, a stored 0xFF would be -1 and never equal 0xFF in a
// comparison.
quint8 byteAt(QByteArrayView b, qsizetype i)
{
    return quint8(b[i]);
}

// Checks no bounds: the caller must know that `bytes` bytes lie at `at`. The bytes 00 01 2C give
// 300.
quint32 bigEndian(QByteArrayView b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | byteAt(b, at + i);
    return v;
}

bool isSyncsafe(QByteArrayView b, qsizetype at)
{
    for (int i = 0; i < 4; ++i)
        if (byteAt(b, at + i) & 0x80)
            return false;
    return true;
}

// Seven bits from each byte: 00 00 02 01 gives 2 * 128 + 1 = 257. The top bits are masked away
// silently, so callers ask isSyncsafe first.
quint32 syncsafe(QByteArrayView b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 7) | (byteAt(b, at + i) & 0x7F);
    return v;
}

QByteArray bigEndianBytes(quint32 v, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        out[i] = char(v & 0xFF);
    return out;
}

// The reverse of syncsafe; bits that do not fit are dropped. Five bytes hold 35 bits, enough for a
// whole CRC-32.
QByteArray syncsafeBytes(quint64 v, int bytes = 4)
{
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 7)
        out[i] = char(v & 0x7F);
    return out;
}

// Unsynchronisation: a zero after every 0xFF that a frame sync could
// follow, so that no reader of MPEG audio mistakes tag bytes for a frame.
QByteArray unsynchronise(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size() + in.size() / 64);
    for (qsizetype i = 0; i < in.size(); ++i) {
        out += in[i];
        // FF E0 becomes FF 00 E0. FF 00 becomes FF 00 00, or reading would take the real zero for
        // an inserted one. An FF at the very end also gets a zero, as the byte that will follow is
        // not known here.
        if (byteAt(in, i) == 0xFF
            && (i + 1 == in.size() || byteAt(in, i + 1) == 0 || (byteAt(in, i + 1) & 0xE0) == 0xE0))
            out += '\0';
    }
    return out;
}

QByteArray resynchronise(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        out += in[i];
        // Drops one zero after an FF, no more: FF 00 00 comes back as FF 00, the exact reverse of
        // unsynchronise.
        if (byteAt(in, i) == 0xFF && i + 1 < in.size() && in[i + 1] == 0)
            ++i;
    }
    return out;
}

// CRC-32 of ISO 3309, as the extended header carries it.
quint32 crc32(QByteArrayView data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        // One round per bit, lowest first. 0u - (crc & 1u) is all ones when the lowest bit is set
        // and zero otherwise, so the polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool validId(QByteArrayView id)
{
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

struct FrameScan {
    QList<Frame> frames;
    qsizetype end = 0; // where the frames stop
    bool clean = false; // nothing but zeros after them
};

// Walks the frames from `from` until a zero byte, an impossible id or a size that does not fit.
// `plainSizes` matters for version 2.4 alone: it reads the sizes as ordinary big-endian numbers.
// Whatever stops the walk, `end` stays at the first byte not taken into a frame.
FrameScan scanFrames(int major, QByteArrayView body, qsizetype from, bool plainSizes)
{
    const int headerSize = major == 2 ? 6 : 10;
    const int idSize = major == 2 ? 3 : 4;
    FrameScan scan;
    qsizetype pos = from;
    while (pos + headerSize <= body.size() && body[pos] != 0) {
        const QByteArrayView id = tags::part(body, pos, idSize);
        if (!validId(id))
            break;
        // The stored size leaves out the frame's own header. It is kept in 64 bits so that even FF
        // FF FF FF cannot overflow the sum tested against the body's length.
        qint64 size = 0;
        if (major == 2)
            size = bigEndian(body, pos + 3, 3);
        else if (major == 3 || plainSizes)
            size = bigEndian(body, pos + 4, 4);
        else if (isSyncsafe(body, pos + 4))
            size = syncsafe(body, pos + 4);
        else
            break;
        if (pos + headerSize + size > body.size())
            break;
        Frame f;
        f.id = id.toByteArray();
        f.flags = major == 2 ? 0 : quint16(bigEndian(body, pos + 8, 2));
        // The raw bytes include the header, so an untouched frame can be written back exactly as
        // it was.
        f.raw = tags::part(body, pos, headerSize + size).toByteArray();
        f.headerSize = headerSize;
        scan.frames << f;
        pos += headerSize + size;
    }
    scan.end = pos;
    // Also true when nothing is left at all. parseTag uses this to judge whether the sizes were
    // read in the right way.
    scan.clean = std::all_of(body.begin() + pos, body.end(), [](char c) { return c == 0; });
    return scan;
}

// Where the CRC lies in a version 2.4 extended header, or -1.
qsizetype v24CrcOffset(QByteArrayView ext)
{
    // Byte 4 counts the flag bytes, which must be one, and byte 5 holds the flags. The CRC has a
    // length byte of 5 before its own five bytes, so the result is 7, or 8 when the update flag
    // puts its length byte in front.
    if (ext.size() < 6 || byteAt(ext, 4) != 1)
        return -1;
    const quint8 flags = byteAt(ext, 5);
    if (!(flags & 0x20))
        return -1;
    qsizetype at = 6;
    if (flags & 0x40)
        at += 1; // "tag is an update": no data, only its length byte
    return at + 6 <= ext.size() && byteAt(ext, at) == 5 ? at + 1 : -1;
}

// --- Frame contents ---------------------------------------------------

// The frame's data as the format defines it, without the additions of its
// flags; nullopt for data that cannot be read here (compressed, encrypted).
std::optional<QByteArray> frameData(const Tag &tag, const Frame &frame)
{
    // Versions 2.2 and 2.3 need no resynchronising here, since parseTag has already done it for
    // their whole body.
    QByteArray data = frame.raw.mid(frame.headerSize);
    if (tag.major == 2)
        return data;
    const quint8 format = frame.flags & 0xFF;
    if (tag.major == 3) {
        if (format & 0xC0)
            return std::nullopt;
        // The group byte stands before the data and is not part of it.
        return (format & 0x20) ? data.mid(1) : data;
    }
    if (format & 0x0C)
        return std::nullopt;
    // The extras lie in this order: one group byte, then four bytes of data length. Both must go
    // before the data is read.
    if (format & 0x40)
        data = data.mid(1);
    if (format & 0x01)
        data = data.mid(4);
    // In version 2.4 each frame is unsynchronised by itself; the flag in the tag's header says it
    // of all of them.
    if ((format & 0x02) || (tag.flags & 0x80))
        data = resynchronise(data);
    return data;
}

int terminatorSize(quint8 encoding)
{
    return encoding == 1 || encoding == 2 ? 2 : 1;
}

// Where the first terminator of a text in `encoding` begins, or -1.
qsizetype findTerminator(QByteArrayView bytes, quint8 encoding)
{
    if (terminatorSize(encoding) == 1)
        return bytes.indexOf('\0');
    // Steps by whole code units: in little-endian "A" followed by U+0100, the bytes 41 00 00 01
    // hold two zeros side by side that are no terminator.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == 0 && bytes[i + 1] == 0)
            return i;
    return -1;
}

QString decodeOne(QByteArrayView bytes, quint8 encoding)
{
    switch (encoding) {
    case 0:
        return QString::fromLatin1(bytes);
    case 3:
        return QString::fromUtf8(bytes);
    default: {
        auto kind = QStringConverter::Utf16BE;
        if (encoding == 1) {
            // Without a byte order mark: little-endian, as Windows writers do.
            kind = QStringConverter::Utf16LE;
            if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFE && byteAt(bytes, 1) == 0xFF) {
                kind = QStringConverter::Utf16BE;
                bytes = tags::part(bytes, 2);
            } else if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xFE) {
                bytes = tags::part(bytes, 2);
            }
        }
        QStringDecoder decoder(kind, QStringConverter::Flag::Stateless);
        return decoder(bytes);
    }
    }
}

// The texts of a text frame's value, split at their terminators.
QStringList decodeTexts(QByteArrayView bytes, quint8 encoding)
{
    // Empty texts are left out, so a closing terminator or two in a row add no empty value. Each
    // text is decoded by itself because in encoding 1 each can have its own byte order mark.
    QStringList out;
    while (!bytes.isEmpty()) {
        const qsizetype end = findTerminator(bytes, encoding);
        const QString text = decodeOne(end < 0 ? bytes : tags::part(bytes, 0, end), encoding);
        if (!text.isEmpty())
            out << text;
        if (end < 0)
            break;
        bytes = tags::part(bytes, end + terminatorSize(encoding));
    }
    return out;
}

QByteArray encodeText(const QString &text, quint8 encoding)
{
    switch (encoding) {
    case 0:
        return text.toLatin1();
    case 3:
        return text.toUtf8();
    case 2: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return encoder(text);
    }
    // Each text gets its own byte order mark, even an empty one, which becomes just FF FE.
    default: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE", 2) + QByteArray(encoder(text));
    }
    }
}

bool fitsLatin1(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// The encoding a changed text is written in: the frame's own where it is
// allowed in this version and can hold the text, else the narrowest one.
quint8 encodingFor(const Tag &tag, int old, const QStringList &texts)
{
    const bool latin1 = std::all_of(texts.begin(), texts.end(), fitsLatin1);
    // Encodings 2 and 3 exist from version 2.4 on. A frame in encoding 0 whose new text has a
    // letter such as U+0141 moves to UTF-8 in 2.4 and to UTF-16 with a mark in 2.2 and 2.3.
    const int highest = tag.major == 4 ? 3 : 1;
    if (old >= 0 && old <= highest && (old != 0 || latin1))
        return quint8(old);
    if (latin1)
        return 0;
    return tag.major == 4 ? 3 : 1;
}

// --- Which frames hold which field ------------------------------------

struct FieldFrames {
    Field field;
    const char *v22;
    // The second name is one that also turns up in tags of that version: it is read, replaced and
    // removed like the first, but not used for a new frame. nullptr means there is none.
    std::array<const char *, 2> v23;
    std::array<const char *, 2> v24;
};

// The first name is the one a new frame gets.
constexpr std::array<FieldFrames, 7> kFieldFrames{{
    {Field::Track, "TRK", {"TRCK", nullptr}, {"TRCK", nullptr}},
    {Field::Title, "TT2", {"TIT2", nullptr}, {"TIT2", nullptr}},
    {Field::Artist, "TP1", {"TPE1", nullptr}, {"TPE1", nullptr}},
    {Field::Album, "TAL", {"TALB", nullptr}, {"TALB", nullptr}},
    {Field::Genre, "TCO", {"TCON", nullptr}, {"TCON", nullptr}},
    {Field::Year, "TYE", {"TYER", "TDRC"}, {"TDRC", "TYER"}},
    {Field::Comment, "COM", {"COMM", nullptr}, {"COMM", nullptr}},
}};

QList<QByteArray> frameIds(const Tag &tag, Field field)
{
    // The field's numeric value is the index, so the rows of the table must stand in the order of
    // the enumerators.
    const FieldFrames &f = kFieldFrames[size_t(field)];
    if (tag.major == 2)
        return {QByteArray(f.v22)};
    QList<QByteArray> ids;
    for (const char *id : tag.major == 3 ? f.v23 : f.v24)
        if (id)
            ids << QByteArray(id);
    return ids;
}

struct Comment {
    quint8 encoding = 0;
    QByteArray language;
    QString description;
    QString text;
};

// The data is an encoding byte, three bytes of language, the description with its terminator, and
// the text. Without that terminator description and text cannot be told apart, and there is no
// result.
std::optional<Comment> parseComment(const QByteArray &data)
{
    if (data.size() < 4 || byteAt(data, 0) > 3)
        return std::nullopt;
    Comment c;
    c.encoding = byteAt(data, 0);
    c.language = data.mid(1, 3);
    const QByteArrayView rest = tags::part(data, 4);
    const qsizetype end = findTerminator(rest, c.encoding);
    if (end < 0)
        return std::nullopt;
    c.description = decodeOne(tags::part(rest, 0, end), c.encoding);
    c.text = decodeTexts(tags::part(rest, end + terminatorSize(c.encoding)), c.encoding).join(tags::kValueSeparator);
    return c;
}

// The user's comment is the one without a description; the others belong
// to programs (iTunNORM and the like).
bool isUserComment(const Tag &tag, const Frame &frame)
{
    // A comment that cannot be read does not count as the user's, so writeFields neither replaces
    // nor removes it.
    const std::optional<QByteArray> data = frameData(tag, frame);
    if (!data)
        return false;
    const std::optional<Comment> c = parseComment(*data);
    return c && c->description.isEmpty();
}

// The frame a field is read from: the first frame of its first name that
// the tag has; -1 for none.
qsizetype sourceFrame(const Tag &tag, Field field)
{
    // The names form the outer loop, so the preferred name wins over the position in the tag: in
    // version 2.3 a TYER is taken even if a TDRC stands before it.
    for (const QByteArray &id : frameIds(tag, field)) {
        for (qsizetype i = 0; i < tag.frames.size(); ++i) {
            const Frame &frame = tag.frames[i];
            if (frame.id == id && (field != Field::Comment || isUserComment(tag, frame)))
                return i;
        }
    }
    return -1;
}

QString genreName(int number)
{
    // A number without a name in the list is shown as the number itself, so the information is not
    // lost.
    const TagLib::String name = TagLib::ID3v1::genre(number);
    return name.isEmpty() ? QString::number(number) : QString::fromStdString(name.to8Bit(true));
}

// A genre as stored: a name, a number of the ID3v1 list, or (version 2.3)
// references such as "(17)" or "(17)(13)", "(RX)" and "(CR)", followed by a
// refinement; "((" stands for "(".
QStringList genreNames(QString text)
{
    static const auto number = [](const QString &s, int *n) {
        bool ok = false;
        *n = s.toInt(&ok);
        // toInt would also accept a sign; the digit test keeps "-1" and "+7" as names. Digits too
        // long for an int fail in toInt and stay a name as well.
        return ok && !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
    };
    static const auto special = [](const QString &s) -> QString {
        if (s == QLatin1String("RX"))
            return QStringLiteral("Remix");
        if (s == QLatin1String("CR"))
            return QStringLiteral("Cover");
        return {};
    };
    int n = 0;
    if (number(text, &n))
        return {genreName(n)};
    if (const QString s = special(text); !s.isEmpty())
        return {s};
    QStringList names;
    // "(17)(13)Dance" yields Rock, then Pop, and leaves "Dance" as the refinement. "((Live)" loses
    // one parenthesis and becomes the name "(Live)".
    while (text.startsWith(QLatin1Char('('))) {
        if (text.startsWith(QLatin1String("(("))) {
            text.remove(0, 1);
            break;
        }
        const qsizetype close = text.indexOf(QLatin1Char(')'));
        if (close < 0)
            break;
        const QString ref = text.mid(1, close - 1);
        QString name = special(ref);
        if (name.isEmpty() && number(ref, &n))
            name = genreName(n);
        // Leaves before the text is cut, so a parenthesis that is no reference, as in "(Live)",
        // stays part of the name.
        if (name.isEmpty())
            break;
        names << name;
        text.remove(0, close + 1);
    }
    // A refinement that repeats the last reference is not listed twice: "(17)Rock" gives Rock
    // once.
    if (!text.isEmpty() && (names.isEmpty() || names.last() != text))
        names << text;
    return names;
}

// A missing frame, an unreadable one and an empty one all give an empty text; the caller cannot
// tell them apart.
QString fieldText(const Tag &tag, Field field)
{
    const qsizetype i = sourceFrame(tag, field);
    if (i < 0)
        return {};
    const std::optional<QByteArray> data = frameData(tag, tag.frames[i]);
    if (!data || data->isEmpty())
        return {};
    if (field == Field::Comment) {
        const std::optional<Comment> c = parseComment(*data);
        return c ? c->text : QString();
    }
    const quint8 encoding = byteAt(*data, 0);
    if (encoding > 3)
        return {};
    QStringList texts = decodeTexts(tags::part(*data, 1), encoding);
    if (field == Field::Genre) {
        QStringList names;
        for (const QString &t : texts)
            names << genreNames(t);
        texts = names;
    }
    return texts.join(tags::kValueSeparator);
}

// A frame of this tag's version with the given data; the status flags of
// the frame it replaces stay, the format flags go with the old data.
Frame makeFrame(const Tag &tag, const QByteArray &id, quint16 oldFlags, QByteArray data)
{
    Frame f;
    f.id = id;
    if (tag.major == 2) {
        // Version 2.2 has a three-letter id, a three-byte size and no flags, so the old flags play
        // no part.
        f.headerSize = 6;
        f.raw = id + bigEndianBytes(quint32(data.size()), 3) + data;
        return f;
    }
    quint16 flags = 0;
    QByteArray size;
    if (tag.major == 3) {
        // The three status bits lie at the top in version 2.3 and one bit lower in 2.4. The format
        // bits must go, because the new data is neither compressed nor encrypted and has no group
        // byte.
        flags = oldFlags & 0xE000;
        size = bigEndianBytes(quint32(data.size()), 4);
    } else {
        flags = oldFlags & 0x7000;
        // A tag that says all its frames are unsynchronised.
        if (tag.flags & 0x80) {
            // Must come before the size is computed: the frame's size counts the bytes as they are
            // stored, inserted zeros included.
            data = unsynchronise(data);
            flags |= 0x02;
        }
        // A new frame has to follow the size style of its neighbours, as a scan reads all frames
        // in one style. A size of 200 is 00 00 00 C8 in plain form and 00 00 01 48 in syncsafe
        // form.
        size = tag.plainFrameSizes ? bigEndianBytes(quint32(data.size()), 4) : syncsafeBytes(quint64(data.size()));
    }
    f.flags = flags;
    f.raw = id + size + bigEndianBytes(flags, 2) + data;
    return f;
}

QByteArray textFrameData(const Tag &tag, Field field, const QString &value, int oldEncoding)
{
    // Version 2.4 stores several genres as separate texts; the older versions get the value as one
    // text. There "(Live)" is written as "((Live)", which genreNames turns back into "(Live)".
    QStringList texts{value};
    if (field == Field::Genre) {
        if (tag.major == 4)
            texts = tags::splitValues(value);
        else if (value.startsWith(QLatin1Char('(')))
            texts = {QLatin1Char('(') + value}; // not to be read as a reference
    }
    const quint8 encoding = encodingFor(tag, oldEncoding, texts);
    QByteArray data(1, char(encoding));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Terminators stand between the texts, none after the last.
        if (i > 0)
            data += QByteArray(terminatorSize(encoding), '\0');
        data += encodeText(texts[i], encoding);
    }
    return data;
}

QByteArray commentFrameData(const Tag &tag, const QString &value, const std::optional<Comment> &old)
{
    const quint8 encoding = encodingFor(tag, old ? old->encoding : -1, {value});
    // An existing comment keeps its language. The code is needed even when none is known, since
    // the description is found by its fixed position behind it.
    const QByteArray language = old && old->language.size() == 3 ? old->language : QByteArray("eng");
    // The description is empty, which is what isUserComment looks for. In encoding 1 it is written
    // as FF FE 00 00: a mark without text, then the terminator.
    return char(encoding) + language + encodeText(QString(), encoding)
           + QByteArray(terminatorSize(encoding), '\0') + encodeText(value, encoding);
}

// --- ID3v1 -------------------------------------------------------------

struct V1Field {
    Field field;
    int at;
    int width;
};
// Offset and width in the 128 bytes: title 3 to 32, artist 33 to 62, album 63 to 92, year 93 to
// 96. The comment follows at 97 and the genre byte is the last. Track, comment and genre need
// rules of their own and are handled apart.
constexpr std::array<V1Field, 4> kV1Texts{{
    {Field::Title, 3, 30}, {Field::Artist, 33, 30}, {Field::Album, 63, 30}, {Field::Year, 93, 4}}};
constexpr int kV1Comment = 97;
constexpr int kV1Genre = 127;

QString v1Text(QByteArrayView bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : tags::part(bytes, 0, end)).trimmed();
}

// Version 1.1 keeps a track number in the last two bytes of the comment.
bool hasV1Track(QByteArrayView v1)
{
    // A short comment of a 1.0 tag has a zero here too, so this alone does not prove that a track
    // number is present; readV1 also wants the next byte to be above zero.
    return v1[125] == 0;
}

void putV1(QByteArray &v1, int at, int width, const QString &text)
{
    // Cut after the conversion, which can lengthen the text (U+0152 becomes "OE"). Filling up to
    // the full width keeps the block at its size and wipes the rest of an older, longer text.
    const QByteArray bytes = closestLatin1(text).left(width);
    v1.replace(at, width, bytes + QByteArray(width - bytes.size(), '\0'));
}

// "7/12" gives 7. No leading digits, or a number too large for unsigned, gives 0.
unsigned leadingNumber(const QString &text)
{
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    return text.left(digits).toUInt();
}

// --- MPEG audio --------------------------------------------------------

struct MpegHeader {
    int version = 0; // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    int layer = 0;
    int sampleRate = 0;
    int length = 0;
};

// Reads four bytes: FF FB 90 00 is MPEG 1, layer III, 128 kbit/s, 44100 Hz without padding.
// Reserved values are refused, which also keeps the table indexes in range and the length above
// zero, so that a walk along the frames moves forward.
std::optional<MpegHeader> mpegHeader(QByteArrayView b, qsizetype at)
{
    if (at + 4 > b.size() || byteAt(b, at) != 0xFF || (byteAt(b, at + 1) & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (byteAt(b, at + 1) >> 3) & 3;
    const int layerBits = (byteAt(b, at + 1) >> 1) & 3;
    const int bitrateIndex = byteAt(b, at + 2) >> 4;
    const int rateIndex = (byteAt(b, at + 2) >> 2) & 3;
    const int padding = (byteAt(b, at + 2) >> 1) & 1;
    // Free format (index 0) has no length to follow the run by.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    // The two bits count downwards: 3 is layer I, 1 is layer III.
    const int layer = 4 - layerBits;
    static constexpr int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1, layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1, layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1, layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2/2.5, layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2/2.5, layer II/III
    };
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const int row = version == 3 ? layer - 1 : (layer == 1 ? 3 : 4);
    const int bitrate = kBitrates[row][bitrateIndex] * 1000;
    // MPEG 2 halves the rates of MPEG 1 and MPEG 2.5 quarters them: 44100, 22050, 11025.
    const int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    MpegHeader h;
    h.version = version;
    h.layer = layer;
    h.sampleRate = rate;
    if (layer == 1)
        h.length = (12 * bitrate / rate + padding) * 4;
    else if (layer == 3 && version != 3)
        h.length = 72 * bitrate / rate + padding;
    else
        h.length = 144 * bitrate / rate + padding;
    return h;
}

} // namespace

// The length of the whole tag, or 0 when no known tag starts here. The stored size counts neither
// header nor footer: 00 00 02 01 means 257, so the tag takes 267 bytes, or 277 with a footer.
qint64 tagSize(QByteArrayView header)
{
    if (header.size() < 10 || !header.startsWith("ID3"))
        return 0;
    const int major = byteAt(header, 3);
    if (major < 2 || major > 4 || byteAt(header, 4) == 0xFF || !isSyncsafe(header, 6))
        return 0;
    const bool footer = major == 4 && (byteAt(header, 5) & 0x10);
    return 10 + qint64(syncsafe(header, 6)) + (footer ? 10 : 0);
}

std::optional<Tag> parseTag(const QByteArray &bytes)
{
    const qint64 size = tagSize(bytes);
    // The bytes must be exactly one tag, no more and no less, so the caller cuts them to tagSize
    // beforehand.
    if (size == 0 || size != bytes.size())
        return std::nullopt;
    Tag tag;
    tag.major = byteAt(bytes, 3);
    tag.revision = byteAt(bytes, 4);
    tag.flags = byteAt(bytes, 5);
    tag.size = size;
    // Flags this version does not define: a tag of a kind not known here.
    static constexpr quint8 kKnownFlags[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    if (tag.flags & ~kKnownFlags[tag.major])
        return std::nullopt;
    if (tag.major == 2 && (tag.flags & 0x40))
        return std::nullopt; // compression without a defined scheme
    // Taking the stored size leaves a footer out of the body.
    QByteArray body = bytes.mid(10, syncsafe(bytes, 6));
    // Before version 2.4 the inserted zeros run through the whole body and are not counted in the
    // sizes, so they must go before any size is read. Version 2.4 is left to frameData.
    if (tag.major < 4 && (tag.flags & 0x80))
        body = resynchronise(body);

    qsizetype pos = 0;
    if (tag.major >= 3 && (tag.flags & 0x40)) {
        if (body.size() < 6)
            return std::nullopt;
        qsizetype extSize = 0;
        if (tag.major == 3) {
            // The 2.3 size does not count its own four bytes: 6 stands for 10 bytes and 10 for 14,
            // the longer form having the CRC. The flag must agree with the length.
            extSize = qsizetype(bigEndian(body, 0, 4)) + 4;
            if (extSize != 10 && extSize != 14)
                return std::nullopt;
            if (extSize != ((byteAt(body, 4) & 0x80) ? 14 : 10))
                return std::nullopt;
        } else {
            if (!isSyncsafe(body, 0))
                return std::nullopt;
            // In version 2.4 the size does count itself, and 6 is the smallest header possible.
            extSize = syncsafe(body, 0);
            if (extSize < 6)
                return std::nullopt;
        }
        if (extSize > body.size())
            return std::nullopt;
        tag.extended = body.left(extSize);
        pos = extSize;
    }

    FrameScan scan = scanFrames(tag.major, body, pos, false);
    // A plain size of 300 is stored as 00 00 01 2C, which read as syncsafe gives 172 and sends the
    // scan into the middle of the frame. The second reading counts when nothing but zeros follows
    // its last frame; otherwise the first one stands.
    if (tag.major == 4 && !scan.clean) {
        // Writers that took the 2.3 sizes into 2.4 tags: taken as they were
        // written where that reads the tag to its end.
        FrameScan plain = scanFrames(tag.major, body, pos, true);
        if (plain.clean) {
            scan = plain;
            tag.plainFrameSizes = true;
        }
    }
    tag.frames = scan.frames;
    QByteArrayView rest = tags::part(body, scan.end);
    while (!rest.isEmpty() && rest.back() == 0)
        rest.chop(1);
    // Bytes behind the frames that could not be read as frames are kept, and renderTag writes them
    // back after the frames.
    tag.junk = rest.toByteArray();
    return tag;
}

QByteArray renderTag(const Tag &tag)
{
    QByteArray frames;
    for (const Frame &f : tag.frames)
        frames += f.raw;
    frames += tag.junk;

    // Version 2.4 is left out because the raw bytes of its frames already have their inserted
    // zeros.
    const bool wholeUnsync = tag.major < 4 && (tag.flags & 0x80);
    const qint64 oldBody = tag.size > 0 ? tag.size - 10 - (tag.hasFooter() ? 10 : 0) : 0;
    QByteArray extended = tag.extended;
    // The CRC of version 2.3 covers the frames before unsynchronisation and without padding, so it
    // can be set before the loop.
    if (tag.major == 3 && extended.size() >= 14)
        extended.replace(10, 4, bigEndianBytes(crc32(frames), 4));

    // The padding size that the 2.3 extended header names can change the
    // length of an unsynchronised body; a few rounds settle it.
    QByteArray body;
    qint64 padding = 0;
    // The first round assumes no padding. When the true amount differs, the next round stores it
    // and measures again, since its bytes may now need inserted zeros or lose some.
    for (int round = 0; round < 4; ++round) {
        if (tag.major == 3 && extended.size() >= 10)
            extended.replace(6, 4, bigEndianBytes(quint32(padding), 4));
        body = extended + frames;
        if (wholeUnsync)
            body = unsynchronise(body);
        const qint64 need = body.size();
        // A body that still fits is filled up to its old size, so the tag keeps its length: 1800
        // bytes in an old body of 2000 get 200 of padding. 2100 bytes would grow to 3124. With a
        // footer the format allows no padding.
        const qint64 target = tag.hasFooter() ? need : (need <= oldBody ? oldBody : need + kGrowPadding);
        if (target - need == padding)
            break;
        padding = target - need;
    }
    body += QByteArray(padding, '\0');
    // The CRC of version 2.4 covers the padding as well, so it has to wait until the padding is in
    // place. It replaces five bytes by five, and the length stays as it is.
    if (tag.major == 4) {
        const qsizetype crcAt = v24CrcOffset(extended);
        if (crcAt >= 0)
            body.replace(crcAt, 5, syncsafeBytes(crc32(tags::part(body, extended.size())), 5));
    }
    // An empty result means that the tag cannot be written, as the size field could not hold its
    // length.
    if (body.size() > kMaxBody)
        return {};

    QByteArray header("ID3");
    header += char(tag.major);
    header += char(tag.revision);
    header += char(tag.flags);
    header += syncsafeBytes(quint64(body.size()));
    QByteArray out = header + body;
    // The footer repeats the header under its own mark; the size in both leaves the footer out.
    if (tag.hasFooter())
        out += QByteArray("3DI") + header.mid(3);
    return out;
}

SongTag readFields(const Tag &tag)
{
    SongTag out;
    for (Field f : tags::kFields)
        tags::value(out, f) = fieldText(tag, f);
    return out;
}

// Fields outside `set` are not touched. An empty value removes the field's frames under all of its
// names, whereas a text replaces just the frame that readFields would read; further frames of the
// same name stay.
void writeFields(Tag &tag, const SongTag &values, FieldSet set)
{
    for (Field field : tags::kFields) {
        if (!set.has(field))
            continue;
        const QString &value = tags::value(values, field);
        const QList<QByteArray> ids = frameIds(tag, field);
        if (value.isEmpty()) {
            tag.frames.removeIf([&](const Frame &f) {
                return ids.contains(f.id) && (field != Field::Comment || isUserComment(tag, f));
            });
            continue;
        }
        const qsizetype i = sourceFrame(tag, field);
        // Points into the list, so the list must not grow while it is in use: the append below
        // runs only when there is no old frame.
        const Frame *old = i >= 0 ? &tag.frames[i] : nullptr;
        const std::optional<QByteArray> oldData = old ? frameData(tag, *old) : std::nullopt;
        QByteArray data;
        if (field == Field::Comment) {
            data = commentFrameData(tag, value, oldData ? parseComment(*oldData) : std::nullopt);
        } else {
            const int oldEncoding = oldData && !oldData->isEmpty() ? byteAt(*oldData, 0) : -1;
            data = textFrameData(tag, field, value, oldEncoding);
        }
        // The old id is kept, so a TDRC found in a 2.3 tag stays a TDRC and no second year frame
        // appears.
        if (old)
            tag.frames[i] = makeFrame(tag, old->id, old->flags, data);
        else
            tag.frames << makeFrame(tag, ids.front(), 0, data);
    }
}

bool isV1(QByteArrayView last128)
{
    return last128.size() == kV1Size && last128.startsWith("TAG");
}

SongTag readV1(QByteArrayView v1)
{
    SongTag out;
    if (!isV1(v1))
        return out;
    for (const V1Field &f : kV1Texts)
        tags::value(out, f.field) = v1Text(tags::part(v1, f.at, f.width));
    const bool track = hasV1Track(v1);
    out.comment = v1Text(tags::part(v1, kV1Comment, track ? 28 : 30));
    if (track && byteAt(v1, 126) > 0)
        out.track = QString::number(byteAt(v1, 126));
    // Unlike in genreName, a number without a name leaves the genre empty.
    const TagLib::String genre = TagLib::ID3v1::genre(byteAt(v1, kV1Genre));
    out.genre = QString::fromStdString(genre.to8Bit(true));
    return out;
}

// A block that is no ID3v1 tag comes back unchanged; otherwise the length stays the same and
// fields outside `set` keep their bytes.
QByteArray writeV1(QByteArray v1, const SongTag &values, FieldSet set)
{
    if (!isV1(v1))
        return v1;
    for (const V1Field &f : kV1Texts)
        if (set.has(f.field))
            putV1(v1, f.at, f.width, tags::value(values, f.field));
    if (set.has(Field::Track)) {
        const unsigned track = leadingNumber(values.track);
        // One byte holds the track, so "300" is stored as 0, meaning none.
        const quint8 number = track <= 255 ? quint8(track) : 0;
        // A number turns a 1.0 tag into 1.1, which shortens its comment.
        if (number > 0 || hasV1Track(v1)) {
            v1[125] = 0;
            v1[126] = char(number);
        }
    }
    // Must follow the track: setting a number may just have shortened the comment from 30 bytes to
    // 28, and a full-width comment would overwrite it.
    if (set.has(Field::Comment))
        putV1(v1, kV1Comment, hasV1Track(v1) ? 28 : 30, values.comment);
    if (set.has(Field::Genre)) {
        const QStringList names = tags::splitValues(values.genre);
        // There is room for one genre, so the first of several is stored.
        const QString first = names.isEmpty() ? QString() : names.front();
        int index = TagLib::ID3v1::genreIndex(TagLib::String(first.toStdString(), TagLib::String::UTF8));
        // Names as typed, in any letter case.
        if (index == 255) {
            const TagLib::StringList all = TagLib::ID3v1::genreList();
            for (unsigned n = 0; n < all.size(); ++n)
                if (QString::fromStdString(all[n].to8Bit(true)).compare(first, Qt::CaseInsensitive) == 0)
                    index = int(n);
        }
        v1[kV1Genre] = char(index);
    }
    return v1;
}

// The result can be longer than the text, so a caller with a fixed width must cut afterwards.
QByteArray closestLatin1(const QString &text)
{
    // Signs that have a plain form but no decomposition that leads to it.
    static const QHash<char32_t, const char *> kPlain{
        {U'\u2010', "-"}, {U'\u2011', "-"}, {U'\u2012', "-"}, {U'\u2013', "-"}, {U'\u2014', "-"},
        {U'\u2015', "-"}, {U'\u2018', "'"}, {U'\u2019', "'"}, {U'\u201A', "'"}, {U'\u201B', "'"},
        {U'\u201C', "\""}, {U'\u201D', "\""}, {U'\u201E', "\""}, {U'\u201F', "\""},
        {U'\u0141', "L"}, {U'\u0142', "l"}, {U'\u0110', "D"}, {U'\u0111', "d"}, {U'\u0152', "OE"},
        {U'\u0153', "oe"}, {U'\u0131', "i"}, {U'\u0126', "H"}, {U'\u0127', "h"}, {U'\u0166', "T"},
        {U'\u0167', "t"}};
    QByteArray out;
    out.reserve(text.size());
    // Works on whole code points: a sign outside the 16-bit range gives one "?" and not two.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x100) {
            out += char(c);
            continue;
        }
        if (const auto it = kPlain.constFind(c); it != kPlain.constEnd()) {
            out += it.value();
            continue;
        }
        // The decomposition splits U+0151 into "o" and an accent; the accent is skipped below and
        // "o" remains. A ligature such as U+FB01 becomes "fi".
        const QString parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
        QByteArray plain;
        bool ok = true;
        for (QChar p : parts) {
            const auto category = p.category();
            if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
                || category == QChar::Mark_Enclosing)
                continue;
            if (p.unicode() >= 0x100) {
                ok = false;
                break;
            }
            plain += char(p.unicode());
        }
        // A single part without a Latin-1 form rejects the whole sign, and so does a lone accent,
        // which leaves nothing behind.
        out += ok && !plain.isEmpty() ? plain : QByteArray("?");
    }
    return out;
}

// Two bytes of sync pattern turn up by chance in other data, so a start counts when three headers
// follow one another at the computed distances, for instance at 0, 417 and 834. `reachesEnd` says
// that the bytes run to the end of the file: a shorter run is then enough if its last frame ends
// exactly there.
bool startsMpegAudio(QByteArrayView bytes, bool reachesEnd)
{
    constexpr qsizetype kSearch = 64 * 1024;
    constexpr int kRun = 3;
    for (qsizetype start = 0; start < std::min(bytes.size(), kSearch); ++start) {
        const std::optional<MpegHeader> first = mpegHeader(bytes, start);
        if (!first)
            continue;
        qsizetype pos = start;
        for (int frames = 0;;) {
            const std::optional<MpegHeader> h = mpegHeader(bytes, pos);
            // Bit rate and padding may change from frame to frame; version, layer and sample rate
            // must not.
            if (!h || h->version != first->version || h->layer != first->layer
                || h->sampleRate != first->sampleRate)
                break;
            pos += h->length;
            if (++frames >= kRun || (reachesEnd && pos == bytes.size()))
                return true;
        }
    }
    return false;
}

} // namespace kiva::id3
