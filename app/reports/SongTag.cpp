/*
 * Reads and edits the tag of a song file and tells which format the file has. layoutOf() finds the
 * ID3 tags around the audio, openSong() takes the first entry of kFormats that matches, and that
 * entry's open function builds a SongFile or gives a German reason why not. Saving goes through a
 * FileRewrite: write() appends the new version piece by piece and remembers what it made, then
 * check() opens the copy from scratch and compares. check() therefore needs a write() on the same
 * object first.
 */
#include "SongTag.h"

#include "Id3Tag.h"
#include "OggTag.h"
#include "platform/CodePage.h"
#include "platform/FileRewrite.h"

#include <id3v1genres.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kiva {

namespace {

using platform::FileBytes;
using platform::FileRewrite;
using tags::Field;
using tags::FieldSet;

// Where the parts of a song file lie, found before its format is known.
struct Layout {
    // layoutOf() keeps 0 <= tagsEnd <= audioEnd <= size, so the differences taken between these
    // are never negative.
    qint64 size = 0;
    qint64 tagsEnd = 0;  // after the ID3v2 tags in front, 0 without
    qint64 audioEnd = 0; // before an ID3v1 tag at the end
    // At most id3::kMpegWindow bytes, and never any of the ID3v1 tag. The format tests look at
    // nothing else of the file's contents, so they must cope with a short or empty array.
    QByteArray start;    // the first bytes after the tags in front
};

// A song file of a format whose tag is edited here.
class SongFile {
public:
    // Opened deletes the concrete classes through a pointer to this base, which needs a virtual
    // destructor.
    virtual ~SongFile() = default;
    // The fields of the file as it was opened; write() keeps its results apart and does not change
    // this answer.
    virtual SongTag fields() const = 0;
    // Writes the new version of the file to `out`, with the fields in `set`
    // changed to their values; false with a reason when it cannot.
    virtual bool write(FileRewrite &out, const SongTag &values, FieldSet set, QString *reason) = 0;
    // Whether the new version, read through `copy`, is the one write() made.
    virtual bool check(const FileBytes &copy) const = 0;
};

// Either song is set and reason is empty, or song is null and reason says why. Callers test song.
struct Opened {
    std::unique_ptr<SongFile> song;
    QString reason; // why not, as in "Die Datei ... <reason>"
};

// Declared ahead because the check() methods of the classes below send the copy through the whole
// format detection again.
Opened openSong(const FileBytes &file);

// Like the other reasons, the end of a sentence that notRead() and notSaved() start with "Die
// Datei" and the path.
QString unreadable()
{
    return QStringLiteral("kann nicht gelesen werden");
}

// --- MP3: ID3v2 in front, ID3v1 at the end ------------------------------

class Mp3File : public SongFile {
public:
    // Parses only the first ID3v2 tag, while layout.tagsEnd may lie behind several. Any further
    // tags fall between tagEnd_ and audioEnd_ and are copied along with the audio. A tag that
    // cannot be parsed refuses the file, since writing replaces the whole tag and would lose what
    // was not understood.
    static Opened open(const FileBytes &file, const Layout &layout)
    {
        auto song = std::make_unique<Mp3File>();
        song->tagEnd_ = id3::tagSize(file.read(0, 10));
        if (song->tagEnd_ > 0) {
            const QByteArray bytes = file.read(0, song->tagEnd_);
            if (bytes.isNull())
                return {nullptr, unreadable()};
            song->tag_ = id3::parseTag(bytes);
            if (!song->tag_)
                return {nullptr, QStringLiteral("hat einen ID3 Tag, der hier nicht ohne Schaden geändert werden kann")};
        }
        song->audioEnd_ = layout.audioEnd;
        // layoutOf() lowers audioEnd only for an ID3v1 tag, so a gap here means there is one; v1_
        // stays empty otherwise.
        if (layout.audioEnd < layout.size) {
            song->v1_ = file.read(layout.audioEnd, id3::kV1Size);
            if (song->v1_.isNull())
                return {nullptr, unreadable()};
        }
        song->fields_ = fieldsOf(song->tag_, song->v1_);
        return {std::move(song), {}};
    }

    SongTag fields() const override { return fields_; }

    // Builds the new file from three parts: new ID3v2 tag, the original bytes from tagEnd_ to
    // audioEnd_, new ID3v1 tag. An ID3v1 tag is updated where there was one but never added.
    bool write(FileRewrite &out, const SongTag &values, FieldSet set, QString *reason) override
    {
        // Fields shown from the ID3v1 tag go into the new ID3v2 tag as well,
        // so that it shows what the window showed.
        const bool fromV1 = !v1_.isEmpty() && (!tag_ || id3::readFields(*tag_) == SongTag{});
        // Needed because fieldsOf() ignores ID3v1 as soon as ID3v2 holds any field. If four fields
        // came from ID3v1 and one is changed, writing only that one to ID3v2 would make the other
        // three vanish from view.
        const FieldSet v2Set = fromV1 || !tag_ ? set | FieldSet::filled(values) : set;
        id3::Tag tag = tag_.value_or(id3::Tag{});
        id3::writeFields(tag, values, v2Set);
        newTag_.clear();
        // A file without an ID3v2 tag gets none when there is no frame to put in it; newTag_ then
        // stays empty. An existing tag is rendered even if its last frame went.
        if (tag_ || !tag.frames.isEmpty()) {
            newTag_ = id3::renderTag(tag);
            if (newTag_.isNull()) {
                *reason = QStringLiteral("hätte einen zu großen ID3 Tag");
                return false;
            }
        }
        // Takes set, not v2Set: the fields added to v2Set are for the ID3v2 tag, and v1_ is the
        // base for everything not changed.
        newV1_ = v1_.isEmpty() ? QByteArray() : id3::writeV1(v1_, values, set);
        if (!out.append(newTag_) || !out.appendOriginal(tagEnd_, audioEnd_ - tagEnd_) || !out.append(newV1_))
            return false;
        expectedSize_ = out.written();
        // The expected fields are parsed back from the rendered bytes instead of taken from
        // values, so check() compares with what the tags really hold.
        const std::optional<id3::Tag> parsed = newTag_.isEmpty() ? std::nullopt : id3::parseTag(newTag_);
        expected_ = fieldsOf(parsed, newV1_);
        return true;
    }

    bool check(const FileBytes &copy) const override
    {
        if (copy.size() != expectedSize_ || copy.read(0, newTag_.size()) != newTag_)
            return false;
        if (!newV1_.isEmpty() && copy.read(copy.size() - id3::kV1Size, id3::kV1Size) != newV1_)
            return false;
        // Equal tag bytes are not enough: the copy must still be recognised as MP3 and show the
        // expected fields through the same path a later reading takes.
        const Opened again = openSong(copy);
        return again.song && dynamic_cast<Mp3File *>(again.song.get()) && again.song->fields() == expected_;
    }

private:
    // All or nothing: ID3v1 counts only when ID3v2 yields no field at all. The two are never mixed
    // field by field.
    static SongTag fieldsOf(const std::optional<id3::Tag> &tag, const QByteArray &v1)
    {
        const SongTag v2 = tag ? id3::readFields(*tag) : SongTag{};
        return v2 == SongTag{} && !v1.isEmpty() ? id3::readV1(v1) : v2;
    }

    std::optional<id3::Tag> tag_;
    qint64 tagEnd_ = 0;
    qint64 audioEnd_ = 0;
    QByteArray v1_;
    SongTag fields_;

    QByteArray newTag_;
    QByteArray newV1_;
    // No file has size -1, so check() fails for an object whose write() has not got as far as
    // setting this.
    qint64 expectedSize_ = -1;
    SongTag expected_;
};

// --- Ogg Vorbis and Opus: the comment header ----------------------------

class OggFile : public SongFile {
public:
    // Reading starts at layout.tagsEnd, so ID3v2 tags in front of the first page are tolerated;
    // write() copies them with everything else before headers_.start.
    static Opened open(const FileBytes &file, const Layout &layout)
    {
        auto song = std::make_unique<OggFile>();
        // Kept because appendRest() has to read the later pages one by one.
        song->file_ = file;
        auto headers = ogg::readHeaders(file, layout.tagsEnd);
        if (const QString *reason = std::get_if<QString>(&headers))
            return {nullptr, *reason};
        song->headers_ = std::get<ogg::Headers>(headers);
        const std::optional<ogg::Comment> comment =
            ogg::parseComment(song->headers_.codec, song->headers_.packets.front());
        if (!comment)
            return {nullptr, QStringLiteral("ist beschädigt")};
        song->comment_ = *comment;
        return {std::move(song), {}};
    }

    SongTag fields() const override { return ogg::readFields(comment_); }

    // Changes a copy of the comment and swaps it in as the first header packet. The other packets
    // go back in unchanged, because they share pages with the comment and those pages are laid out
    // anew. The reason is left unset, so the caller reports a failed append as a write error.
    bool write(FileRewrite &out, const SongTag &values, FieldSet set, QString *) override
    {
        ogg::Comment comment = comment_;
        ogg::writeFields(comment, values, set);
        QList<QByteArray> packets = headers_.packets;
        packets.front() = ogg::renderComment(comment);
        int pageCount = 0;
        pages_ = ogg::headerPages(headers_, packets, &pageCount);
        if (!out.appendOriginal(0, headers_.start) || !out.append(pages_) || !appendRest(out, pageCount))
            return false;
        expectedSize_ = out.written();
        expected_ = ogg::readFields(comment);
        return true;
    }

    bool check(const FileBytes &copy) const override
    {
        if (copy.size() != expectedSize_ || copy.read(headers_.start, pages_.size()) != pages_)
            return false;
        const Opened again = openSong(copy);
        return again.song && dynamic_cast<OggFile *>(again.song.get()) && again.song->fields() == expected_;
    }

private:
    // The pages after the headers; when the headers took more or fewer
    // pages than before, the stream's later pages are numbered on.
    bool appendRest(FileRewrite &out, int pageCount)
    {
        // If the headers took 1 page and now take 3, shift is 2 and the page numbered 5 becomes 7.
        // Without this, the jump in the sequence would look like lost pages to a decoder. With
        // shift 0 the loop is skipped and the rest is copied in one piece.
        const qint64 shift = qint64(pageCount) - headers_.pageCount;
        const qint64 size = file_.size();
        qint64 at = headers_.end;
        // Ends after this stream's last page, at the end of the file, or where no page can be
        // read; whatever follows is copied as it is by the final append.
        for (bool ours = shift != 0; ours && at < size;) {
            const std::optional<ogg::Page> page = ogg::readPage(file_, at);
            if (!page)
                break;
            // Pages of other streams may lie in between. They have their own numbering and are
            // copied untouched.
            if (page->serial == headers_.serial) {
                const QByteArray bytes = file_.read(at, page->size);
                if (bytes.size() != page->size
                    || !out.append(ogg::renumbered(bytes, quint32(qint64(page->sequence) + shift))))
                    return false;
                // 0x04 marks the last page of the stream. A stream chained behind it counts its
                // pages for itself and must not be shifted, even if it had the same serial.
                ours = !(page->type & 0x04);
            } else if (!out.appendOriginal(at, page->size)) {
                return false;
            }
            at += page->size;
        }
        return out.appendOriginal(at, size - at);
    }

    FileBytes file_;
    ogg::Headers headers_;
    ogg::Comment comment_;

    QByteArray pages_;
    qint64 expectedSize_ = -1;
    SongTag expected_;
};

// --- FLAC: the Vorbis comment among the metadata blocks ----------------

class FlacFile : public SongFile {
public:
    // Walks the chain of metadata blocks up to the one marked last, then parses the comment block.
    // A file without a comment is accepted; one with two is refused, as it would be unclear which
    // to edit.
    static Opened open(const FileBytes &file, const Layout &layout)
    {
        // Which of an ID3 tag and the comment a player shows differs from
        // player to player: the file is left as it is.
        if (layout.tagsEnd > 0 || layout.audioEnd < layout.size)
            return {nullptr, QStringLiteral("ist eine FLAC-Datei mit ID3 Tag, deren Tag hier nicht bearbeitet werden kann")};
        auto song = std::make_unique<FlacFile>();
        song->file_ = file;
        qint64 at = 4; // after "fLaC"
        for (bool last = false; !last;) {
            if (song->blocks_.size() == kMaxBlocks)
                return {nullptr, structure()};
            const QByteArray h = file.read(at, 4);
            if (h.size() != 4)
                return {nullptr, broken()};
            // One byte with the last flag in its top bit and the type in the other seven, then a
            // 24-bit length, high byte first. The bytes 84 00 01 2C mean last block, type 4,
            // length 256 + 44 = 300. The quint8 casts keep bytes from 0x80 up from turning
            // negative.
            const Block b{at, quint8(h[0] & 0x7F), (h[0] & 0x80) != 0,
                          qint64(quint8(h[1])) << 16 | qint64(quint8(h[2])) << 8 | quint8(h[3])};
            // The stream information comes first; 127 is no block.
            if (b.type == 127 || (song->blocks_.empty() && b.type != kStreamInfo) || at + 4 + b.length > file.size())
                return {nullptr, broken()};
            song->blocks_.push_back(b);
            last = b.last;
            at += 4 + b.length;
        }
        for (size_t i = 0; i < song->blocks_.size(); ++i) {
            if (song->blocks_[i].type != kComment)
                continue;
            if (song->comment_)
                return {nullptr, structure()};
            const Block &b = song->blocks_[i];
            const QByteArray data = file.read(b.at + 4, b.length);
            if (data.size() != b.length)
                return {nullptr, unreadable()};
            // The empty magic selects the parsing of a bare comment, as FLAC stores it.
            song->comment_ = ogg::parseComment(QByteArrayView(), data);
            if (!song->comment_)
                return {nullptr, broken()};
            song->commentBlock_ = i;
        }
        return {std::move(song), {}};
    }

    SongTag fields() const override { return comment_ ? ogg::readFields(*comment_) : SongTag{}; }

    bool write(FileRewrite &out, const SongTag &values, FieldSet set, QString *reason) override
    {
        ogg::Comment comment = comment_.value_or(ogg::Comment{});
        ogg::writeFields(comment, values, set);
        const QByteArray data = ogg::renderComment(comment);
        // The block header has only 24 bits for the length. This must be refused before
        // blockBytes(), which would drop the higher bits.
        if (data.size() > kMaxLength) {
            *reason = QStringLiteral("hätte einen zu großen Tag");
            return false;
        }
        const qint64 size = file_.size();
        bool ok = true;
        if (comment_) {
            // The block in its place, everything around it as it was.
            const Block &b = blocks_[commentBlock_];
            // The new block takes over the last flag of the one it replaces, so the chain still
            // ends at the same block.
            newBlock_ = blockBytes(b.last, data);
            newAt_ = b.at;
            ok = out.appendOriginal(0, b.at) && out.append(newBlock_)
                 && out.appendOriginal(b.at + 4 + b.length, size - (b.at + 4 + b.length));
        } else {
            // A new block right after the stream information, which may
            // then no longer be the last one.
            const Block &info = blocks_.front();
            // The new block inherits the last flag, and the stream information's first byte is
            // written anew without it; otherwise readers would stop before the comment. With that
            // block at 4 and 34 bytes long, newAt_ is 42: 4 original bytes, the new type byte, 37
            // original bytes, then the new block.
            newBlock_ = blockBytes(info.last, data);
            newAt_ = info.at + 4 + info.length;
            ok = out.appendOriginal(0, info.at) && out.append(QByteArray(1, char(kStreamInfo)))
                 && out.appendOriginal(info.at + 1, newAt_ - info.at - 1) && out.append(newBlock_)
                 && out.appendOriginal(newAt_, size - newAt_);
        }
        if (!ok)
            return false;
        expectedSize_ = out.written();
        expected_ = ogg::readFields(comment);
        return true;
    }

    bool check(const FileBytes &copy) const override
    {
        if (copy.size() != expectedSize_ || copy.read(newAt_, newBlock_.size()) != newBlock_)
            return false;
        const Opened again = openSong(copy);
        // A copy that could not be opened has a null song, for which dynamic_cast gives null as
        // well.
        const auto *flac = dynamic_cast<FlacFile *>(again.song.get());
        // One block more is expected only when the comment was inserted, not when it was replaced.
        return flac && flac->blocks_.size() == blocks_.size() + (comment_ ? 0 : 1) && flac->fields() == expected_;
    }

private:
    static constexpr quint8 kStreamInfo = 0;
    static constexpr quint8 kComment = 4;
    static constexpr qint64 kMaxLength = 0xFFFFFF; // 24 bits
    // Real files have a handful; a file of nothing but block headers is
    // not read to its end.
    static constexpr size_t kMaxBlocks = 1024;

    struct Block {
        // Offset of the block's 4-byte header in the file; the contents start at at + 4 and the
        // next block at at + 4 + length.
        qint64 at; // its header
        quint8 type;
        bool last;
        qint64 length; // after the header
    };

    static QString broken() { return QStringLiteral("ist beschädigt"); }
    static QString structure()
    {
        return QStringLiteral("ist eine FLAC-Datei, deren Aufbau hier nicht bearbeitet werden kann");
    }

    // A comment block with its header, the reverse of the parsing in open(). data must not be
    // longer than kMaxLength.
    static QByteArray blockBytes(bool last, const QByteArray &data)
    {
        QByteArray out(4, '\0');
        out[0] = char(kComment | (last ? 0x80 : 0));
        out[1] = char((data.size() >> 16) & 0xFF);
        out[2] = char((data.size() >> 8) & 0xFF);
        out[3] = char(data.size() & 0xFF);
        return out + data;
    }

    FileBytes file_;
    std::vector<Block> blocks_;
    std::optional<ogg::Comment> comment_;
    // Index into blocks_, valid only while comment_ is set; 0 is otherwise the stream information.
    size_t commentBlock_ = 0;

    QByteArray newBlock_;
    qint64 newAt_ = 0;
    qint64 expectedSize_ = -1;
    SongTag expected_;
};

// --- Which format a file is ----------------------------------------------

bool isOgg(const Layout &l) { return l.start.startsWith("OggS"); }
bool isFlac(const Layout &l) { return l.start.startsWith("fLaC"); }
// The first four bytes are the size of the box and vary, so the mark is looked for behind them. On
// a short file mid() gives fewer bytes and the comparison fails.
bool isMp4(const Layout &l) { return l.start.mid(4, 4) == "ftyp"; }
bool isAsf(const Layout &l)
{
    // The length is given because the pattern contains a zero byte, where a plain C string would
    // end.
    return l.start.startsWith(QByteArrayView("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16));
}
bool isMusepack(const Layout &l) { return l.start.startsWith("MP+") || l.start.startsWith("MPCK"); }
bool isWav(const Layout &l) { return l.start.startsWith("RIFF") && l.start.mid(8, 4) == "WAVE"; }
bool isAiff(const Layout &l)
{
    return l.start.startsWith("FORM") && (l.start.mid(8, 4) == "AIFF" || l.start.mid(8, 4) == "AIFC");
}
// AAC in ADTS frames: the sync of MPEG audio with a layer MPEG audio never
// uses; the next frame where the first one's length says.
bool isAdts(const Layout &l)
{
    // Asks for 7 bytes, the shortest ADTS header, which also covers the bytes 3 to 5 read below.
    // The mask 0xF6 keeps the layer bits: 0xF1 gives 0xF0 and matches, while 0xFB of an MP3 frame
    // gives 0xF2 and does not.
    const auto header = [&](qsizetype at) {
        return l.start.size() >= at + 7 && quint8(l.start[at]) == 0xFF && (quint8(l.start[at + 1]) & 0xF6) == 0xF0;
    };
    if (!header(0))
        return false;
    // A 13-bit frame length, header included, spread over three bytes. With 0 in the low bits of
    // byte 3, 0x2E in byte 4 and 0x60 in byte 5 it is 46 * 8 + 3 = 371.
    const qsizetype length = (qsizetype(quint8(l.start[3]) & 0x03) << 11) | (qsizetype(quint8(l.start[4])) << 3)
                             | (quint8(l.start[5]) >> 5);
    // Two bytes alone could match by chance, so a second header must follow where the first frame
    // ends, or the audio must end exactly there.
    return length >= 7 && (header(length) || l.tagsEnd + length == l.audioEnd);
}
bool isMpeg(const Layout &l)
{
    // The second argument tells whether start reaches to the end of the audio or is only a window
    // on it.
    return id3::startsMpegAudio(l.start, l.tagsEnd + l.start.size() == l.audioEnd);
}

// One row of kFormats. To support another format's tags, give its row an open function; the rest
// of the code goes by this table.
struct Format {
    const char *kind; // as in "ist eine FLAC-Datei"
    bool (*matches)(const Layout &);
    // Null where the tags of the format are not edited here.
    Opened (*open)(const FileBytes &, const Layout &);
};

// Formats with a mark of their own first: MPEG audio has none and is
// found by its frames.
constexpr Format kFormats[] = {
    {"Ogg", isOgg, OggFile::open},
    {"FLAC", isFlac, FlacFile::open},
    {"MP4", isMp4, nullptr},
    {"WMA", isAsf, nullptr},
    {"Musepack", isMusepack, nullptr},
    {"WAV", isWav, nullptr},
    {"AIFF", isAiff, nullptr},
    {"AAC", isAdts, nullptr},
    {"MP3", isMpeg, Mp3File::open},
};

// Works inwards from both ends. In a file of 10000 bytes with tags of 1000 and 500 bytes in front
// and an ID3v1 tag of 128 behind, tagsEnd is 1500 and audioEnd 9872. Returns nullopt only when a
// read fails.
std::optional<Layout> layoutOf(const FileBytes &file)
{
    Layout l;
    l.size = file.size();
    // Some writers put one tag in front of another.
    for (int i = 0; i < 16; ++i) {
        const QByteArray head = file.read(l.tagsEnd, 10);
        if (head.isNull())
            return std::nullopt;
        const qint64 size = id3::tagSize(head);
        // A tag claiming to reach beyond the file is not skipped; its bytes then count as the
        // start of the audio.
        if (size == 0 || l.tagsEnd + size > l.size)
            break;
        l.tagsEnd += size;
    }
    l.audioEnd = l.size;
    // The ID3v1 tag must fit behind the tags in front, so that audioEnd cannot fall below tagsEnd.
    if (l.size - l.tagsEnd >= id3::kV1Size) {
        const QByteArray last = file.read(l.size - id3::kV1Size, id3::kV1Size);
        if (last.isNull())
            return std::nullopt;
        if (id3::isV1(last))
            l.audioEnd -= id3::kV1Size;
    }
    l.start = file.read(l.tagsEnd, std::min(id3::kMpegWindow, l.audioEnd - l.tagsEnd));
    if (l.start.isNull())
        return std::nullopt;
    return l;
}

// The first matching format decides: if its open function refuses the file, no later format is
// tried. Serves both the original and the copy under check.
Opened openSong(const FileBytes &file)
{
    const std::optional<Layout> layout = layoutOf(file);
    if (!layout)
        return {nullptr, unreadable()};
    for (const Format &format : kFormats) {
        if (!format.matches(*layout))
            continue;
        if (!format.open)
            return {nullptr, QStringLiteral("ist eine %1-Datei, deren Tag hier nicht bearbeitet werden kann")
                                 .arg(QLatin1String(format.kind))};
        return format.open(file, *layout);
    }
    return {nullptr, QStringLiteral("ist keine MP3-Datei")};
}

// The sentence end for a failed status; Ok has none and gives an empty string.
QString reasonOf(FileRewrite::Status status)
{
    switch (status) {
    case FileRewrite::Status::Ok: break;
    case FileRewrite::Status::Missing: return QStringLiteral("ist nicht vorhanden");
    case FileRewrite::Status::NotAFile: return QStringLiteral("ist keine Datei");
    case FileRewrite::Status::Unreadable: return unreadable();
    case FileRewrite::Status::ReadOnly: return QStringLiteral("ist schreibgeschützt");
    case FileRewrite::Status::FolderReadOnly: return QStringLiteral("liegt in einem schreibgeschützten Ordner");
    case FileRewrite::Status::WriteFailed: return QStringLiteral("kann nicht geschrieben werden");
    case FileRewrite::Status::CheckFailed: return QStringLiteral("wurde nicht fehlerfrei geschrieben");
    case FileRewrite::Status::Changed: return QStringLiteral("wurde währenddessen von einem anderen Programm geändert");
    }
    return {};
}

QString notRead(const QString &path, const QString &reason)
{
    // Both texts are filled in by one arg() call, so a path that itself contains "%2" is not
    // replaced a second time.
    return QStringLiteral("Fehler: Die Datei %1 %2.").arg(path, reason);
}

QString notSaved(const QString &path, const QString &reason)
{
    return QStringLiteral("Fehler: Die Datei %1 %2. Der ID3 Tag wurde nicht gespeichert.").arg(path, reason);
}

} // namespace

SongTagRead readSongTag(const QString &path)
{
    SongTagRead out;
    FileRewrite file;
    const FileRewrite::Status status = file.open(platform::encodeCodePage(path));
    if (status != FileRewrite::Status::Ok) {
        out.error = notRead(path, reasonOf(status));
        return out;
    }
    // Set before the format is looked at, so the size is known even for a song whose tag cannot be
    // read.
    out.fileSize = file.original().size();
    const Opened song = openSong(file.original());
    if (!song.song) {
        out.error = notRead(path, song.reason);
        return out;
    }
    out.tag = song.song->fields();
    return out;
}

// Returns an empty string on success and also when nothing had to be written, else the error text.
// Nothing is begun before the file could be opened, its format allows editing and at least one
// field really changes.
QString writeSongTag(const QString &path, const SongTag &tag, const std::optional<SongTag> &shown)
{
    FileRewrite file;
    FileRewrite::Status status = file.open(platform::encodeCodePage(path));
    if (status != FileRewrite::Status::Ok)
        return notSaved(path, reasonOf(status));
    const Opened song = openSong(file.original());
    if (!song.song)
        return notSaved(path, song.reason);

    // The fields the user changed, as far as the file does not hold them yet.
    const SongTag current = song.song->fields();
    // With shown given, a field counts as changed only if the user altered it. Shown "A", entered
    // "B": it joins the set unless the file already holds "B". Shown "A", entered "A", file now
    // "C": it stays out of the set, as the user did not touch it.
    const SongTag &before = shown ? *shown : current;
    FieldSet set;
    for (Field f : tags::kFields)
        if (tags::value(tag, f) != tags::value(before, f) && tags::value(tag, f) != tags::value(current, f))
            set.add(f);
    if (set.isEmpty())
        return {};

    // begin() runs only after checkWritable() succeeded, and status keeps the value of whichever
    // failed.
    if ((status = file.checkWritable()) != FileRewrite::Status::Ok || (status = file.begin()) != FileRewrite::Status::Ok)
        return notSaved(path, reasonOf(status));
    QString reason;
    if (!song.song->write(file, tag, set, &reason))
        return notSaved(path, reason.isEmpty() ? reasonOf(FileRewrite::Status::WriteFailed) : reason);
    // The check reads the written copy back through file.copy(), and needs the state that write()
    // has just left in the song.
    status = file.commit([&] { return song.song->check(file.copy()); });
    if (status != FileRewrite::Status::Ok)
        return notSaved(path, reasonOf(status));
    return {};
}

// True for a format in the table other than MP3, whether or not its tag can be edited. Goes by the
// layout alone instead of openSong(), so a FLAC file with a damaged comment still counts. A file
// that cannot be read or is not recognised gives false, and SongInfo then hands it to the probe.
bool holdsOtherAudio(const QString &path)
{
    FileRewrite file;
    if (file.open(platform::encodeCodePage(path)) != FileRewrite::Status::Ok)
        return false;
    const std::optional<Layout> layout = layoutOf(file.original());
    if (!layout)
        return false;
    return std::any_of(std::begin(kFormats), std::end(kFormats),
                       [&](const Format &f) { return f.matches != isMpeg && f.matches(*layout); });
}

// Sorted for display, so a position in this list is not the ID3v1 genre number.
QStringList genreNames()
{
    QStringList names;
    // to8Bit(true) yields UTF-8, which is what fromStdString() expects.
    for (const TagLib::String &name : TagLib::ID3v1::genreList())
        names << QString::fromStdString(name.to8Bit(true));
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace kiva
