// Song files of other tools, saved through the tag editor: what stays, what
// changes, byte for byte, and what an independent reader (mutagen) and our
// own reader make of the result.
#include "EncodedSongs.h"
#include "Mp3Frames.h"
#include "PlainUser.h"
#include "TagFiles.h"
#include "TempDir.h"
#include "platform/CodePage.h"
#include "reports/SongTag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QtEndian>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kiva;
using namespace kiva::test;

namespace {

// The audio behind the tag in every MP3 song that a function below makes. Expected files are put
// together from it again, so a single byte of audio lost or shifted shows up.
const QByteArray kAudio = mp3Frames(8);

// Encoding byte 0, MIME type, picture type 3 and the description that mutagen later lists as
// "APIC:Cover". The lengths 18 and 11 are given because the data holds zero bytes that would
// otherwise end the string early. The first literal is split after \x03 because the C of "Cover"
// is a hex digit and would join the escape.
QByteArray apic()
{
    // A picture whose bytes hold what unsynchronisation must protect.
    return QByteArray("\0image/png\0\x03" "Cover\0", 18) + QByteArray("\x89PNG\xFF\x00\xFF\xE0\xFF\xFB\x90", 11);
}

// A tag of the given total size: the frames and as much padding as fills it.
QByteArray tagOfSize(int major, const QList<TagFrame> &frames, qint64 size, quint8 flags = 0)
{
    // The tag is first built without padding to learn its bare size, with the same flags, so that
    // both builds treat the frames alike. If the bare tag has 320 bytes and 500 are wanted, 180
    // bytes of padding follow. The size must not be below the bare size, or the padding turns
    // negative.
    const qint64 bare = id3v2(major, frames, 0, flags).size();
    return id3v2(major, frames, int(size - bare), flags);
}

// One JSON array per row: the key first, then its values. Rows instead of an object keep the order
// and let a key occur twice, as GENRE does. A row with the key alone stands for a frame without
// text, such as a picture.
QJsonArray jsonRows(const QList<QStringList> &rows)
{
    QJsonArray out;
    for (const QStringList &row : rows)
        out.append(QJsonArray::fromStringList(row));
    return out;
}

// Reads the four-byte size of an ID3v2 tag, seven bits to a byte with the top bit masked off: 00
// 00 02 01 gives 2 * 128 + 1 = 257. In a tag header it stands at offset 6 and leaves out the
// header itself, which is why callers add 10. Four bytes must exist from that offset on.
qint64 syncsafeAt(const QByteArray &bytes, qsizetype at)
{
    qint64 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 7) | (quint8(bytes[at + i]) & 0x7F);
    return v;
}

// Tells a file left alone from one replaced by a new file with the same bytes, which comparing
// contents cannot do. stat follows symbolic links, so the number is that of the target.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    ::stat(platform::encodeCodePage(path).constData(), &st);
    return st.st_ino;
}

// The bytes of a file named by a path that may hold bytes of no UTF-8.
QByteArray readRaw(const QString &path)
{
    return readRawName(platform::encodeCodePage(path));
}

// The permission bits together with setuid, setgid and sticky; the mask drops the file type, so
// the result compares directly with values such as 0640.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(platform::encodeCodePage(path).constData(), &st);
    return st.st_mode & 07777;
}

// Chooses how the test finds the audio in the written file and which part of mutagen's answer it
// compares. Other is for files that are refused on reading; their rows end before either choice is
// made.
enum class Kind { Mp3, Ogg, Flac, Other };

// A song file before and after one edit.
struct Song {
    // Stays empty when the encoder fails, and the row then stops at an assertion instead of
    // testing nothing.
    QByteArray before;
    SongTag shown;  // what the window shows
    SongTag edited; // what the user makes of it
    // The expected file, built by the test's own helpers and compared byte for byte. Songs that
    // are refused leave it empty.
    QByteArray after;
    Kind kind = Kind::Other;
    const char *reader = nullptr; // mutagen's kind of file
    QJsonArray readerAfter;       // mutagen's frames (MP3) or comments (Ogg, FLAC) after the edit
    QString readerV1Title;        // mutagen's ID3v1 title after the edit, where there is one
};

// One edit with three effects on an ID3v2.3 tag: a changed title keeps its place, a cleared
// comment loses its frame, and a new track number is appended after the last frame. The ID3v1 tag
// must follow with the same title, comment and number, while its own spelling "Kuenstlerin" stays
// because the artist was not edited.
Song v23WithV1()
{
    const QList<TagFrame> before{
        {"TIT2", latin1Text("Alter Titel")},
        {"TPE1", utf16Text(QStringLiteral("Künstlerin"))},
        {"TALB", latin1Text("Album")},
        {"TYER", latin1Text("1999")},
        {"TCON", latin1Text("(17)")},
        {"COMM", comment(0, "eng", {}, QStringLiteral("Kommentar"))},
        {"COMM", comment(0, "eng", QStringLiteral("iTunNORM"), QStringLiteral(" 0000 0001"))},
        {"APIC", apic()},
        {"TXXX", QByteArray("\0replaygain_track_gain\0-6.5 dB", 30)},
    };
    QList<TagFrame> after = before;
    // The new title has characters that Latin-1 lacks, so its frame changes to UTF-16.
    after[0] = {"TIT2", utf16Text(QStringLiteral("Neuer Titel – Dvořák"))};
    after.removeAt(5); // the user's comment, cleared
    // The COMM frame described as iTunNORM is not the user's comment and must survive the removal
    // above.
    after.append({"TRCK", latin1Text("4")});
    Song s;
    s.kind = Kind::Mp3;
    s.reader = "mp3";
    // The 200 bytes of padding take up the growth of the frames. The expected tag is therefore
    // given the same total size, and the audio stays where it was.
    const QByteArray tag = id3v2(3, before, 200);
    s.before = tag + kAudio + id3v1("Alter Titel", "Kuenstlerin", "Album", "1999", "Kommentar", 0, 17);
    // In ID3v1 the dash becomes a hyphen and ř becomes r, while á exists in Latin-1 as E1. The 4
    // is the new track number and 17 the genre, unchanged.
    s.after = tagOfSize(3, after, tag.size()) + kAudio
              + id3v1("Neuer Titel - Dvor\xE1k", "Kuenstlerin", "Album", "1999", "", 4, 17);
    // The fields are track, title, artist, album, genre, year and comment. The artist comes from
    // the ID3v2 frame, not from the ID3v1 spelling, and "(17)" is shown as its genre name.
    s.shown = {"", "Alter Titel", "Künstlerin", "Album", "Rock", "1999", "Kommentar"};
    s.edited = s.shown;
    s.edited.title = QStringLiteral("Neuer Titel – Dvořák");
    s.edited.track = "4";
    s.edited.comment.clear();
    s.readerAfter = jsonRows({{"TIT2", QStringLiteral("Neuer Titel – Dvořák")},
                              {"TPE1", QStringLiteral("Künstlerin")},
                              {"TALB", "Album"},
                              {"TYER", "1999"},
                              {"TCON", "(17)"},
                              {"COMM:iTunNORM:eng", " 0000 0001"},
                              {"APIC:Cover"},
                              {"TXXX:replaygain_track_gain", "-6.5 dB"},
                              {"TRCK", "4"}});
    s.readerV1Title = QStringLiteral("Neuer Titel - Dvorák");
    return s;
}

// A frame of version 2.4 may hold several values. The window shows them joined with "; ", and a
// save splits the edited text again, so "Jazz; Blues" becomes one TCON frame with two values. The
// artist is shown joined too, but its frame must stay as it was because nobody edited it.
Song v24()
{
    const QList<TagFrame> before{
        {"TIT2", utf8Text({QStringLiteral("Grüße")})},
        {"TPE1", utf8Text({"Anna", "Bert"})},
        {"TALB", utf8Text({"Altes Album"}), 0x4000},
        {"TDRC", latin1Text("2004-05-01")},
        {"TCON", utf8Text({"Rock", "Pop"})},
        {"TXXX", QByteArray("\3Stimmung\0ruhig", 15)},
    };
    QList<TagFrame> after = before;
    // The frame flag 0x4000 belongs to the old album frame and must be carried over to the new
    // text.
    after[2] = {"TALB", utf8Text({"Neues Album"}), 0x4000};
    after[4] = {"TCON", utf8Text({"Jazz", "Blues"})};
    Song s;
    s.kind = Kind::Mp3;
    s.reader = "mp3";
    const QByteArray tag = id3v2(4, before, 200);
    s.before = tag + kAudio;
    s.after = tagOfSize(4, after, tag.size()) + kAudio;
    s.shown = {"", QStringLiteral("Grüße"), "Anna; Bert", "Altes Album", "Rock; Pop", "2004-05-01", ""};
    s.edited = s.shown;
    s.edited.album = "Neues Album";
    s.edited.genre = "Jazz; Blues";
    s.readerAfter = jsonRows({{"TIT2", QStringLiteral("Grüße")},
                              {"TPE1", "Anna", "Bert"},
                              {"TALB", "Neues Album"},
                              {"TDRC", "2004-05-01"},
                              {"TCON", "Jazz", "Blues"},
                              {"TXXX:Stimmung", "ruhig"}});
    return s;
}

// Frames of version 2.3 that 2.4 no longer has, flags, and two genres.
Song v23OldFrames()
{
    // The flags 0x2000 and 0x8000 and the binary RVAD body are there to be copied unread. A writer
    // that rebuilt the tag from the frames it understands, or raised it to version 2.4, would lose
    // some of this.
    const QList<TagFrame> before{
        {"TIT2", latin1Text("Titel")},
        {"RVAD", QByteArray("\x03\x10\x01\x00\x02\x00\x00\x00\x00\x00", 10), 0x2000},
        {"TRDA", latin1Text("1.-3. Mai 1999"), 0x8000},
        {"TSIZ", latin1Text("123456")},
        {"TCON", latin1Text("(17)(13)")},
        {"TYER", latin1Text("1999")},
        {"TDAT", latin1Text("0105")},
    };
    QList<TagFrame> after = before;
    // The added artist forces the tag to be written, yet the frames before it must come out
    // unchanged.
    after.append({"TPE1", latin1Text("Neu")});
    Song s;
    s.kind = Kind::Mp3;
    s.reader = "mp3";
    const QByteArray tag = id3v2(3, before, 200);
    s.before = tag + kAudio;
    s.after = tagOfSize(3, after, tag.size()) + kAudio;
    // "(17)(13)" is shown as two genre names, but the frame keeps its numbers because the genre
    // was not edited.
    s.shown = {"", "Titel", "", "", "Rock; Pop", "1999", ""};
    s.edited = s.shown;
    s.edited.artist = "Neu";
    s.readerAfter = jsonRows({{"TIT2", "Titel"},
                              {"RVAD"},
                              {"TRDA", "1.-3. Mai 1999"},
                              {"TSIZ", "123456"},
                              {"TCON", "(17)(13)"},
                              {"TYER", "1999"},
                              {"TDAT", "0105"},
                              {"TPE1", "Neu"}});
    return s;
}

// Version 2.2 has frame names of three letters. The tag must stay in that version after the edit,
// with the changed title still called TT2, not TIT2.
Song v22()
{
    const QList<TagFrame> before{
        {"TT2", latin1Text("Alt")},
        {"TP1", latin1Text("Wer")},
        {"COM", comment(0, "deu", {}, QStringLiteral("Notiz"))},
    };
    QList<TagFrame> after = before;
    after[0] = {"TT2", utf16Text(QStringLiteral("Neu – zwei"))};
    Song s;
    s.kind = Kind::Mp3;
    s.reader = "mp3";
    const QByteArray tag = id3v2(2, before, 100);
    s.before = tag + kAudio;
    s.after = tagOfSize(2, after, tag.size()) + kAudio;
    s.shown = {"", "Alt", "Wer", "", "", "", "Notiz"};
    s.edited = s.shown;
    s.edited.title = QStringLiteral("Neu – zwei");
    // mutagen reads a 2.2 tag under the names of later versions.
    s.readerAfter = jsonRows({{"TIT2", QStringLiteral("Neu – zwei")}, {"TPE1", "Wer"}, {"COMM::deu", "Notiz"}});
    return s;
}

// The title starts with FF E0, which a player could take for the start of an MPEG frame, and the
// picture holds more such pairs. The flag 0x80 marks the tag as unsynchronised. Adding an artist
// makes the whole tag be written again, so the protection must be undone on reading and applied
// anew on writing.
Song v23Unsynchronised()
{
    const QList<TagFrame> before{
        {"TIT2", latin1Text("\xFF\xE0 Titel")},
        {"APIC", apic()},
    };
    QList<TagFrame> after = before;
    after.append({"TPE1", latin1Text("Neu")});
    Song s;
    s.kind = Kind::Mp3;
    s.reader = "mp3";
    const QByteArray tag = id3v2(3, before, 100, 0x80);
    s.before = tag + kAudio;
    s.after = tagOfSize(3, after, tag.size(), 0x80) + kAudio;
    // The Latin-1 bytes FF and E0 are ÿ and à, so the title must appear without the protecting
    // zero bytes.
    s.shown = {"", QStringLiteral("ÿà Titel"), "", "", "", "", ""};
    s.edited = s.shown;
    s.edited.artist = "Neu";
    s.readerAfter = jsonRows({{"TIT2", QStringLiteral("ÿà Titel")}, {"APIC:Cover"}, {"TPE1", "Neu"}});
    return s;
}

// An Ogg file of a real encoder, its comments edited.
Song oggSong(const QString &folder, bool opus, const SongTag &edit, const QList<QByteArray> &entriesAfter,
             const QList<QStringList> &readerAfter)
{
    // The expected file is made from the encoder's own output: page 1 is taken apart, its comment
    // packet rebuilt with the entries the edit should give, and the page put back between the
    // untouched bytes around it.
    Song s;
    s.kind = Kind::Ogg;
    s.reader = opus ? "opus" : "vorbis";
    const QString wav = folder + QStringLiteral("/quelle.wav");
    const QString out = folder + (opus ? QStringLiteral("/quelle.opus") : QStringLiteral("/quelle.ogg"));
    // The Opus encoder takes a WAV file, while sox writes Ogg Vorbis directly. The songs are 0.2
    // seconds of silence, and a result other than 0 gives up with the song still empty.
    const int made = opus ? QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "48000", "-b", "16", "-c", "1", wav,
                                                                     "trim", "0", "0.2"})
                                + QProcess::execute(QStringLiteral("opusenc"), {"--quiet", wav, out})
                          : QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "1", out, "trim",
                                                                     "0", "0.2"});
    if (made != 0)
        return s;
    s.before = readBytes(out);
    // The bytes are in memory now, so the sources go; the folder will then hold just the song that
    // the test places there.
    QFile::remove(out);
    QFile::remove(wav);
    // The header pages: the comment (and for Vorbis the setup) on page 1.
    const QList<OggPageAt> pages = oggPages(s.before);
    // Page 0 identifies the stream, page 1 holds the comment and the audio starts on page 2. With
    // fewer pages there is no audio to check.
    if (pages.size() < 3)
        return s;
    QList<QByteArray> packets = oggPackets(s.before, pages, 1, 1);
    const QByteArray magic = opus ? QByteArray("OpusTags") : QByteArray("\x03vorbis");
    // The packet starts with its magic, 8 bytes for Opus and 7 for Vorbis, followed by the length
    // of the vendor text in four little-endian bytes and the text itself. The vendor text must
    // survive an edit, so it is read from the file instead of being written out here.
    const qint32 vendorSize = qFromLittleEndian<qint32>(packets[0].constData() + magic.size());
    const QByteArray vendor = packets[0].mid(magic.size() + 4, vendorSize);
    // The comment as it is, taken apart by hand, then as it must become.
    qsizetype pos = magic.size() + 4 + vendorSize;
    const quint32 count = qFromLittleEndian<quint32>(packets[0].constData() + pos);
    pos += 4;
    // Steps over the old entries, each a four-byte length and its text. "Comment=Processed by SoX"
    // has 24 bytes and moves the position on by 28. Afterwards it stands at whatever follows the
    // list.
    for (quint32 i = 0; i < count; ++i)
        pos += 4 + qFromLittleEndian<quint32>(packets[0].constData() + pos);
    // What follows the entries, such as the framing bit of Vorbis, is carried over. The setup
    // packet of Vorbis shares this page and stays in the list untouched.
    packets[0] = vorbisComment(magic, vendor, entriesAfter, packets[0].mid(pos));
    // The new page keeps its serial and page number. As long as the comment fits on one page, the
    // pages behind it need no new number or checksum and can be copied as they are.
    s.after = s.before.left(pages[1].offset) + oggPage(pages[1].serial, pages[1].sequence, 0, 0, packets)
              + s.before.mid(pages[1].offset + pages[1].size);
    // sox leaves a comment of its own in Vorbis files. The ENCODER entry of the Opus file belongs
    // to none of the seven fields, so nothing is shown for it.
    s.shown = opus ? SongTag{} : SongTag{"", "", "", "", "", "", "Processed by SoX"};
    s.edited = s.shown;
    // A null field in the edit means that the field stays as shown. The test is isNull and not
    // isEmpty, so an empty but non-null text would clear a field.
    for (QString SongTag::*field : {&SongTag::track, &SongTag::title, &SongTag::artist, &SongTag::album,
                                    &SongTag::genre, &SongTag::year, &SongTag::comment}) {
        if (!(edit.*field).isNull())
            s.edited.*field = edit.*field;
    }
    s.readerAfter = jsonRows(readerAfter);
    return s;
}

// The existing entry keeps its place and the spelling "Comment" although its value changes. The
// new title is added at the end under a key in capitals.
Song vorbis(const QString &folder)
{
    SongTag edit{{}, QStringLiteral("Neuer Titel – Ωmega"), {}, {}, {}, {}, "Anders"};
    return oggSong(folder, false, edit,
                   {"Comment=Anders", QStringLiteral("TITLE=Neuer Titel – Ωmega").toUtf8()},
                   {{"Comment", "Anders"}, {"TITLE", QStringLiteral("Neuer Titel – Ωmega")}});
}

// "Rock; Pop" must become two GENRE entries, since these comments express several values by
// repeating the key. The ENCODER text names the encoder's version, so the row needs an opusenc
// that writes exactly this text.
Song opus(const QString &folder)
{
    SongTag edit{{}, {}, "Anna", {}, "Rock; Pop", {}, {}};
    return oggSong(folder, true, edit,
                   {"ENCODER=opusenc from opus-tools 0.2", "ARTIST=Anna", "GENRE=Rock", "GENRE=Pop"},
                   {{"ENCODER", "opusenc from opus-tools 0.2"}, {"ARTIST", "Anna"}, {"GENRE", "Rock"},
                    {"GENRE", "Pop"}});
}

// A FLAC file of a real encoder, rebuilt around its audio with the blocks
// other tools add: an application block and padding after the comment, or
// no comment at all.
Song flacSong(const QString &folder, bool withComment)
{
    // Takes the stream information and the audio from a real encoder and puts the other blocks
    // around them, so that mutagen gets a playable file whose block layout is known exactly.
    Song s;
    s.kind = Kind::Flac;
    s.reader = "flac";
    const QString made = folder + QStringLiteral("/quelle.flac");
    if (!encodeSong(made, 0.3))
        return s;
    const QByteArray encoded = readBytes(made);
    QFile::remove(made);
    const QList<FlacBlockAt> blocks = flacBlocks(encoded);
    // The code below relies on exactly two blocks, stream information (0) and comment (4). With
    // any other layout the song stays empty and the row fails at once.
    if (blocks.size() != 2 || blocks[0].type != 0 || blocks[1].type != 4)
        return s;
    const QByteArray audio = encoded.mid(flacAudioStart(encoded));
    // Just the data without the block header, because the header carries the last-block flag and
    // that differs between the two layouts.
    const QByteArray info = blocks[0].data;
    // The block holds byte pairs that look like an MPEG frame start and zero bytes in between. It
    // must come through whole, without being taken for audio or cut short.
    const QByteArray application = flacBlock(2, QByteArray("kiva") + QByteArray("\x00\xFF\xFB\x90", 4).repeated(8), false);
    // The padding has the same 300 bytes before and after the edit: a longer comment makes the
    // file longer and does not eat into the padding.
    const QByteArray padding = flacBlock(1, QByteArray(300, '\0'), true);
    const QByteArray vendor("reference libFLAC");
    // A comment in FLAC has neither the magic of the Ogg formats in front nor a framing bit
    // behind, hence the empty first and last arguments.
    const auto commentBlock = [&](const QByteArray &vendorText, const QList<QByteArray> &entries, bool last) {
        return flacBlock(4, vorbisComment({}, vendorText, entries, {}), last);
    };
    if (withComment) {
        s.before = "fLaC" + flacBlock(0, info, false)
                   + commentBlock(vendor, {"Comment=Processed by SoX", "ALBUM=Platte"}, false) + application
                   + padding + audio;
        // The cleared comment loses its entry, the album stays, and the new entries follow it in
        // the order of the fields, with the genre split in two.
        s.after = "fLaC" + flacBlock(0, info, false)
                  + commentBlock(vendor,
                                 {"ALBUM=Platte", QStringLiteral("TITLE=Neuer Titel – Ωmega").toUtf8(), "GENRE=Rock",
                                  "GENRE=Pop"},
                                 false)
                  + application + padding + audio;
        s.shown = {"", "", "", "Platte", "", "", "Processed by SoX"};
        s.edited = s.shown;
        s.edited.title = QStringLiteral("Neuer Titel – Ωmega");
        s.edited.genre = "Rock; Pop";
        s.edited.comment.clear();
        s.readerAfter = jsonRows({{"ALBUM", "Platte"},
                                  {"TITLE", QStringLiteral("Neuer Titel – Ωmega")},
                                  {"GENRE", "Rock"},
                                  {"GENRE", "Pop"}});
    } else {
        // The stream information alone, the last block; the new comment
        // comes right after it and takes over the last-block flag.
        s.before = "fLaC" + flacBlock(0, info, true) + audio;
        s.after = "fLaC" + flacBlock(0, info, false) + commentBlock({}, {"ARTIST=Anna"}, true) + audio;
        s.shown = SongTag{};
        s.edited = s.shown;
        s.edited.artist = "Anna";
        s.readerAfter = jsonRows({{"ARTIST", "Anna"}});
    }
    return s;
}

// Fixes the layout, so that the function takes just a folder, as a row of the table requires. The
// next one does the same for the file without a comment.
Song flac(const QString &folder)
{
    return flacSong(folder, true);
}

Song flacWithoutComment(const QString &folder)
{
    return flacSong(folder, false);
}

// Has no expected result and no reader, because it is refused on reading. The kind stays Other.
Song textFile()
{
    Song s;
    s.before = QByteArray("Keine Musik, nur Text.\n").repeated(200);
    return s;
}

// The first 16 bytes are what the reader has to recognise in order to name the format in its
// error; the rest is filler.
Song wmaFile()
{
    Song s;
    s.before = QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) + QByteArray(400, '\x11');
    return s;
}

// Where a song lies and under which name the playlist knows it.
enum class Place { Plain, Latin1Name, Symlink, ReadOnlyFile, ReadOnlyFolder };

// One song in one place. With both errors null the edit must succeed. A read error ends the row
// after a refused save, a save error after the failed one, so a row sets at most one of them.
struct Row {
    const char *name;
    std::function<Song(const QString &folder)> song;
    Place place;
    const char *readError; // part of the error the window shows on opening; it offers no saving
    const char *saveError; // part of the error of the save; the file stays as it was
};

// GoogleTest makes a new fixture for each test, so every test starts with a folder of its own.
class SongTagFilesTest : public ::testing::Test {
protected:
    TempDir dir;
};

// Each row goes through the same steps: make the song, place it, read it, save it unchanged, save
// it edited, then compare the file with the expected bytes and have mutagen and our own reader
// read it. The unchanged save comes first, while the original inode and bytes are still there to
// compare with.
TEST_F(SongTagFilesTest, SavingKeepsWhatItDoesNotChangeByteForByte)
{
    const Row rows[] = {
        {"MP3 mit ID3v2.3 und ID3v1", [](const QString &) { return v23WithV1(); }, Place::Plain, nullptr, nullptr},
        {"MP3 mit ID3v2.4", [](const QString &) { return v24(); }, Place::Plain, nullptr, nullptr},
        {"ID3v2.3 mit RVAD, TRDA, TSIZ und zwei Genres", [](const QString &) { return v23OldFrames(); },
         Place::Plain, nullptr, nullptr},
        {"ID3v2.2", [](const QString &) { return v22(); }, Place::Plain, nullptr, nullptr},
        {"ID3v2.3, unsynchronisiert", [](const QString &) { return v23Unsynchronised(); }, Place::Plain, nullptr,
         nullptr},
        {"Ogg Vorbis", vorbis, Place::Plain, nullptr, nullptr},
        {"Ogg Opus", opus, Place::Plain, nullptr, nullptr},
        {"FLAC mit Kommentar, Anwendungsblock und Füllung", flac, Place::Plain, nullptr, nullptr},
        {"FLAC ohne Kommentar", flacWithoutComment, Place::Plain, nullptr, nullptr},
        {"FLAC, verknüpft", flac, Place::Symlink, nullptr, nullptr},
        {"FLAC, schreibgeschützt", flac, Place::ReadOnlyFile, nullptr, "ist schreibgeschützt"},
        {"Textdatei", [](const QString &) { return textFile(); }, Place::Plain, "ist keine MP3-Datei", nullptr},
        {"WMA-Datei", [](const QString &) { return wmaFile(); }, Place::Plain, "ist eine WMA-Datei", nullptr},
        {"Name mit Latin-1-Bytes", [](const QString &) { return v23WithV1(); }, Place::Latin1Name, nullptr, nullptr},
        {"Symbolische Verknüpfung", [](const QString &) { return v24(); }, Place::Symlink, nullptr, nullptr},
        {"Schreibgeschützte Datei", [](const QString &) { return v23WithV1(); }, Place::ReadOnlyFile, nullptr,
         "ist schreibgeschützt"},
        {"Schreibgeschützter Ordner", [](const QString &) { return v23WithV1(); }, Place::ReadOnlyFolder, nullptr,
         "schreibgeschützten Ordner"},
    };
    // Each row gets a numbered folder, so a file left behind by one row cannot upset the list of
    // names of another.
    int number = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = dir.file(QString::number(++number));
        ASSERT_TRUE(QDir().mkpath(folder));
        const Song song = row.song(folder);
        ASSERT_FALSE(song.before.isEmpty()) << "the song could not be made";

        // The song in its place; `file` holds its bytes, `path` is its name in the playlist.
        QString path = folder + QStringLiteral("/lied.mp3");
        // Ogg and FLAC songs are stored under the name lied.mp3 too, so the format has to be found
        // from the contents and not from the extension. The two names part ways just for a
        // symbolic link.
        QString file = path;
        QString decoy;
        std::unique_ptr<ModeScope> readOnly;
        RemoveAtEnd rawName;
        QStringList watched{folder};
        switch (row.place) {
        case Place::Plain:
        case Place::ReadOnlyFile:
            ASSERT_TRUE(writeRawName(platform::encodeCodePage(file), song.before));
            if (row.place == Place::ReadOnlyFile) {
                // The mode is set after writing, since the file could not be filled otherwise.
                // Permissions do not bind root, so this row and the one with the folder need a
                // plain user.
                ASSERT_TRUE(setMode(file, 0444));
            }
            break;
        case Place::Latin1Name: {
            // "Grüße" in Latin-1, which is not valid UTF-8. The literal is split because the e
            // after \xDF is a hex digit.
            const QByteArray name = QFile::encodeName(folder) + "/Gr\xFC\xDF" "e.mp3";
            ASSERT_TRUE(writeRawName(name, song.before));
            rawName.names << name;
            // From here on the name exists as a QString, as in the playlist. Turning it back must
            // give the very same bytes, or the save would miss the file.
            path = file = platform::decodeCodePage(name);
            // The name that a detour through UTF-8 would make of it.
            decoy = folder + QStringLiteral("/Gr\uFFFD\uFFFDe.mp3");
            // The second file has the same contents, so a save that reached it by mistake would
            // find a proper song and succeed. That is noticed further down, where its bytes are
            // compared.
            ASSERT_TRUE(writeRawName(QFile::encodeName(decoy), song.before));
            break;
        }
        case Place::Symlink:
            file = folder + QStringLiteral("/echt/lied.mp3");
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/echt")));
            ASSERT_TRUE(writeRawName(QFile::encodeName(file), song.before));
            // A mode that differs from the usual default, so that a new file created without
            // copying the mode is noticed.
            ASSERT_TRUE(setMode(file, 0640));
            path = folder + QStringLiteral("/verknuepft.mp3");
            // The target is relative and is resolved from the folder of the link, not from the
            // working directory of the test.
            ASSERT_EQ(::symlink("echt/lied.mp3", QFile::encodeName(path).constData()), 0);
            // A temporary file could be left beside the link or beside the real file, so both
            // folders are watched.
            watched << folder + QStringLiteral("/echt");
            break;
        case Place::ReadOnlyFolder:
            ASSERT_TRUE(writeRawName(QFile::encodeName(file), song.before));
            // Without write permission on the folder no new file can be created in it, although
            // the song itself could be written. The scope object is declared outside the switch
            // and lives until the row ends, so that all checks run under this mode.
            readOnly = std::make_unique<ModeScope>(folder, 0555);
            ASSERT_TRUE(readOnly->ok());
            break;
        }
        const mode_t mode = modeOf(file);
        QList<QStringList> namesBefore;
        for (const QString &f : watched)
            namesBefore << folderNames(f);
        // Run after each outcome, refused, failed or saved: no temporary file may stay and no song
        // may vanish.
        const auto namesStay = [&] {
            for (qsizetype i = 0; i < watched.size(); ++i)
                EXPECT_EQ(folderNames(watched[i]), namesBefore[i]) << "left behind or lost in " << qPrintable(watched[i]);
        };

        // What the window shows; a file it cannot edit is refused right away.
        const SongTagRead read = readSongTag(path);
        // Checked before the error, since the size must be reported even for a file that is
        // refused.
        EXPECT_EQ(read.fileSize, song.before.size());
        if (row.readError) {
            EXPECT_TRUE(read.error.startsWith("Fehler") && read.error.contains(row.readError)) << qPrintable(read.error);
            // The window would not offer this save, but the function must refuse it by itself,
            // with the same reason and without touching the file.
            const QString saved = writeSongTag(path, SongTag{"1", "Titel", "", "", "", "", ""}, read.tag);
            EXPECT_TRUE(saved.contains(row.readError)) << qPrintable(saved);
            EXPECT_TRUE(readRaw(file) == song.before);
            namesStay();
            continue;
        }
        ASSERT_EQ(read.error, QString());
        EXPECT_EQ(read.tag, song.shown);

        // Saved as shown, and saved with what the file holds: nothing is written.
        const ino_t inode = inodeOf(file);
        // First with the shown tag given, then without it. In both cases the tag already matches
        // the file, and the inode shows that it was not even replaced by an equal copy.
        EXPECT_EQ(writeSongTag(path, read.tag, read.tag), QString());
        EXPECT_EQ(writeSongTag(path, read.tag), QString());
        EXPECT_TRUE(readRaw(file) == song.before);
        EXPECT_EQ(inodeOf(file), inode) << "the file was written anew";

        // Saved with a change.
        const QString saved = writeSongTag(path, song.edited, read.tag);
        // Names and mode are checked before the result is looked at, because they must hold for a
        // failed save as well as for a good one.
        namesStay();
        EXPECT_EQ(modeOf(file), mode);
        if (row.saveError) {
            EXPECT_TRUE(saved.startsWith("Fehler") && saved.contains(row.saveError)) << qPrintable(saved);
            EXPECT_TRUE(readRaw(file) == song.before);
            // The same inode proves that the failed save did not put a copy in place of the file.
            EXPECT_EQ(inodeOf(file), inode);
            continue;
        }
        ASSERT_EQ(saved, QString());
        const QByteArray after = readRaw(file);
        // Compared as a plain condition, so that a mismatch prints the first 400 bytes of each
        // side in hex instead of whole files.
        EXPECT_TRUE(after == song.after) << "written:  " << after.left(400).toHex().constData()
                                         << "\nexpected: " << song.after.left(400).toHex().constData();
        // The audio, spelt out: after the new ID3v2 tag, or every page after the headers.
        if (song.kind == Kind::Mp3) {
            // The end of the tag is read from the written file, so this check does not depend on
            // the expected bytes being right: 10 bytes of header plus the size it states.
            const qint64 tagEnd = 10 + syncsafeAt(after, 6);
            EXPECT_TRUE(after.mid(tagEnd, kAudio.size()) == kAudio);
        } else if (song.kind == Kind::Flac) {
            const qint64 audioStart = flacAudioStart(song.before);
            // The start of the audio is looked up in each file separately, as the comment block in
            // front of it has changed its length.
            EXPECT_TRUE(after.mid(flacAudioStart(after)) == song.before.mid(audioStart));
        } else {
            const QList<OggPageAt> pages = oggPages(song.before);
            const qint64 audioStart = pages[1].offset + pages[1].size;
            // Compared from the end of the file, because the new comment page may differ in length
            // from the old one. Everything behind page 1 counts as audio.
            EXPECT_TRUE(after.right(song.before.size() - audioStart) == song.before.mid(audioStart));
        }
        if (row.place == Place::Latin1Name) {
            EXPECT_TRUE(readBytes(decoy) == song.before) << "the tag went into the other file";
        }
        if (row.place == Place::Symlink) {
            // A save that moved a new file over the link would turn the link into a file and leave
            // the real song unedited.
            EXPECT_TRUE(QFileInfo(path).isSymLink());
            EXPECT_EQ(QFile::symLinkTarget(path), QFileInfo(file).absoluteFilePath());
        }

        const QJsonObject mutagen = mutagenRead(platform::encodeCodePage(path), song.reader);
        EXPECT_FALSE(mutagen.contains("error")) << qPrintable(mutagen.value("error").toString());
        // The shortest encoded songs last 0.2 seconds, so a smaller value means that mutagen no
        // longer finds the audio behind the edited header.
        EXPECT_GT(mutagen.value("seconds").toDouble(), 0.1);
        if (song.kind == Kind::Mp3) {
            EXPECT_EQ(mutagen.value("frames").toArray(), song.readerAfter);
            if (!song.readerV1Title.isEmpty()) {
                EXPECT_EQ(mutagen.value("v1").toObject().value("TIT2").toArray().first().toString(),
                          song.readerV1Title);
            }
        } else {
            EXPECT_EQ(mutagen.value("tags").toArray(), song.readerAfter);
        }
        if (song.kind == Kind::Flac) {
            QJsonArray blocks;
            // The order of the blocks as an independent reader sees it: 0, 4, 2, 1 with the
            // comment, application and padding blocks, and 0, 4 for the file that had no comment.
            for (const FlacBlockAt &b : flacBlocks(song.after))
                blocks.append(b.type);
            EXPECT_EQ(mutagen.value("blocks").toArray(), blocks);
        }
        const SongTagRead again = readSongTag(path);
        EXPECT_EQ(again.error, QString());
        EXPECT_EQ(again.tag, song.edited);
    }
}

// The tag starts without any padding, and the title grows from 4 to 50 characters, so the audio
// has to move. The second save then shows that the padding left by the first one is used.
TEST_F(SongTagFilesTest, TagThatOutgrowsItsPaddingMovesTheAudioAndKeepsRoomForTheNextChange)
{
    const QList<TagFrame> before{{"TIT2", latin1Text("Kurz")}, {"TPE1", latin1Text("Wer")}};
    const QByteArray v1 = id3v1("Kurz", "Wer", "", "", "", 0, 255);
    const QString path = dir.write("lied.mp3", id3v2(3, before, 0) + kAudio + v1);

    SongTag tag = readSongTag(path).tag;
    const SongTag shown = tag;
    tag.title = "Ein Titel, der nicht mehr in den alten Platz passt";
    ASSERT_EQ(writeSongTag(path, tag, shown), QString());
    QByteArray bytes = readBytes(path);
    const QByteArray frames = framesBytes(3, {{"TIT2", latin1Text(tag.title.toLatin1())}, before[1]});
    const qint64 tagEnd = 10 + syncsafeAt(bytes, 6);
    EXPECT_TRUE(bytes.startsWith(QByteArray("ID3\x03\x00\x00", 6)));
    EXPECT_TRUE(bytes.mid(10, frames.size()) == frames);
    // The amount of padding is left open; it just has to be more than none, and the next check
    // wants all of it to be zeros.
    EXPECT_GT(tagEnd - 10 - frames.size(), 0) << "no room left for the next change";
    EXPECT_EQ(bytes.mid(10 + frames.size(), tagEnd - 10 - frames.size()).count('\0'), tagEnd - 10 - frames.size());
    // ID3v1 has room for 30 characters, so the title is cut after "in d".
    EXPECT_TRUE(bytes.mid(tagEnd) == kAudio + id3v1("Ein Titel, der nicht mehr in d", "Wer", "", "", "", 0, 255));

    // The next change fits into the room and moves nothing.
    const SongTag second = tag;
    tag.title = "Kurz";
    ASSERT_EQ(writeSongTag(path, tag, second), QString());
    const QByteArray again = readBytes(path);
    // The shorter title leaves more padding instead of a shorter file, so the audio still starts
    // at the same place and the ID3v1 tag is again the one from the start.
    EXPECT_EQ(again.size(), bytes.size());
    EXPECT_TRUE(again.mid(tagEnd) == kAudio + v1);
    EXPECT_EQ(readSongTag(path).tag, tag);
}

// The file is copied with a new tag, but its hole must not turn into gigabytes of zeros on the
// disk. A second file made the same way stays untouched for comparison.
TEST_F(SongTagFilesTest, FileOverFourGigabytesIsStreamedAndStaysSparse)
{
    // Tag and frames at the start, a hole, frames and an ID3v1 tag beyond
    // 4 GiB: what a 32-bit size would cut off.
    const qint64 size = (qint64(1) << 32) + 3 * 4096 + 123;
    // The size above is 4294979707 bytes; cut to 32 bits it would be 12411. The extra 123 keeps
    // the end off a block boundary.
    const QByteArray head = id3v2(3, {{"TIT2", latin1Text("Gro\xDF")}}, 16) + kAudio;
    const QByteArray tail = kAudio + id3v1("Gross", "", "", "", "", 0, 255);
    const auto makeSparse = [&](const QString &path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // ftruncate sets the length without writing, then the two ends are written and the middle
        // remains a hole. The chain stops at the first step that fails.
        const bool ok = fd >= 0 && ::ftruncate(fd, size) == 0
                        && ::pwrite(fd, head.constData(), size_t(head.size()), 0) == head.size()
                        && ::pwrite(fd, tail.constData(), size_t(tail.size()), size - tail.size()) == tail.size();
        // close comes first in the condition, so the descriptor is released even when a step
        // before it failed.
        return ::close(fd) == 0 && ok;
    };
    const QString path = dir.file("gross.mp3");
    const QString reference = dir.file("referenz.mp3");
    ASSERT_TRUE(makeSparse(path));
    ASSERT_TRUE(makeSparse(reference));
    const auto diskUse = [](const QString &p) {
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        // st_blocks counts units of 512 bytes that are really allocated, whereas st_size would
        // include the hole.
        return qint64(st.st_blocks) * 512;
    };
    // Where holes are filled on creation, the limit on disk use at the end would say nothing about
    // the save.
    if (diskUse(path) > 64 * 1024 * 1024)
        GTEST_SKIP() << "this file system keeps no sparse files";
    const QStringList names = folderNames(dir.path());

    const SongTagRead read = readSongTag(path);
    ASSERT_EQ(read.error, QString());
    EXPECT_EQ(read.fileSize, size);
    EXPECT_EQ(read.tag.title, QStringLiteral("Groß"));

    SongTag edited = read.tag;
    // Longer than the old tag's room: everything after it moves by an odd amount.
    edited.title = QStringLiteral("Größer als zuvor, und zwar um einiges");
    ASSERT_EQ(writeSongTag(path, edited, read.tag), QString());
    EXPECT_EQ(folderNames(dir.path()), names);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray start = file.read(64 * 1024);
    const qint64 tagEnd = 10 + syncsafeAt(start, 6);
    const QByteArray frame = frameBytes(3, {"TIT2", latin1Text(edited.title.toLatin1())});
    EXPECT_TRUE(start.mid(10, frame.size()) == frame);
    // The head is the old tag followed by the frames, so taking the frames off gives the place
    // where the moved part begins.
    const qint64 oldTagEnd = head.size() - kAudio.size();
    // The new size may differ from the old by the change in the tag alone. The ID3v1 tag is
    // rewritten in place and adds nothing.
    EXPECT_EQ(file.size(), size - oldTagEnd + tagEnd);
    // Everything between the tags, the hole included, as it was.
    EXPECT_TRUE(sameContent(reference, oldTagEnd, path, tagEnd, size - oldTagEnd - 128));
    ASSERT_TRUE(file.seek(file.size() - 128));
    // The title cut to 30 characters, which ends in a blank.
    EXPECT_TRUE(file.read(128) == id3v1("Gr\xF6\xDF" "er als zuvor, und zwar um ", "", "", "", "", 0, 255));
    // A copy that wrote the zeros would take more than 4 GiB, so the limit leaves ample room for
    // file system overhead.
    EXPECT_LT(diskUse(path), 16 * 1024 * 1024) << "the hole was written out";

    const QJsonObject mutagen = mutagenRead(QFile::encodeName(path), "mp3");
    EXPECT_EQ(mutagen.value("frames").toArray(), jsonRows({{"TIT2", edited.title}}));
    EXPECT_EQ(readSongTag(path).tag, edited);
}

// A save that cannot finish must report an error, remove its partial file and leave the song as it
// was.
TEST_F(SongTagFilesTest, WriteThatFailsHalfwayLeavesTheOriginal)
{
    const Song song = v23WithV1();
    const QString path = dir.write("lied.mp3", song.before);
    const QStringList names = folderNames(dir.path());
    // The disk is full halfway through the new file: the file size limit
    // stands in for it, its signal ignored so that the write only fails.
    struct sigaction ignore {}, old {};
    // By default SIGXFSZ ends the process. Ignored, the write beyond the limit returns an error
    // that the code has to handle.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    struct rlimit low = limit;
    // Just the soft limit is lowered, to half the song. The hard limit stays, so a plain user may
    // raise the soft one again.
    low.rlim_cur = rlim_t(song.before.size() / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    // The result is kept and checked after the limit and then the signal handling are restored. An
    // assertion in between would leave the whole test process unable to write larger files, and
    // restoring the signal first would let it strike while the limit is still low.
    const QString error = writeSongTag(path, song.edited, song.shown);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_TRUE(error.startsWith("Fehler") && error.contains("kann nicht geschrieben werden")) << qPrintable(error);
    EXPECT_TRUE(readBytes(path) == song.before);
    EXPECT_EQ(folderNames(dir.path()), names);
}

// ID3v1 has no encoding beyond one byte per character. Accents that Latin-1 lacks are dropped,
// ligatures and full-width letters are spelt out, and what has no counterpart becomes one question
// mark per character, even for an emoji that takes two UTF-16 units.
TEST_F(SongTagFilesTest, Id3v1GetsTheClosestLatin1Text)
{
    struct Case {
        QString title;
        QByteArray v1; // the title as the ID3v1 tag holds it
    };
    // Some literals are split where a letter after an escape would be read as a hex digit, such as
    // the d after \xF3.
    const Case cases[] = {
        {QStringLiteral("Dvořák"), "Dvor\xE1k"},
        {QStringLiteral("Łódź und Kraków"), "L\xF3" "dz und Krak\xF3w"},
        {QStringLiteral("Œuvre – № 5"), "OEuvre - No 5"},
        {QStringLiteral("Ærø Café"), "\xC6r\xF8 Caf\xE9"},
        {QStringLiteral("Ελλάδα"), "??????"},
        {QStringLiteral("東京 ＴＯＫＹＯ"), "?? TOKYO"},
        {QStringLiteral("5 € und 😀"), "5 ? und ?"},
        {QStringLiteral("„Anführung“ ﬁnal"), "\"Anf\xFChrung\" final"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.title));
        // The file starts with an ID3v1 tag alone, so the title shown comes from there. The 255 is
        // the genre byte, and it must stay as it is.
        const QString path = dir.write("v1.mp3", kAudio + id3v1("Alt", "Wer", "", "", "", 0, 255));
        const SongTag shown = readSongTag(path).tag;
        SongTag edited = shown;
        edited.title = c.title;
        ASSERT_EQ(writeSongTag(path, edited, shown), QString());
        const QByteArray bytes = readBytes(path);
        EXPECT_TRUE(bytes.right(128) == id3v1(c.v1.constData(), "Wer", "", "", "", 0, 255))
            << bytes.right(128).mid(3, 30).constData();
        // The ID3v2 tag has the title as typed.
        EXPECT_EQ(readSongTag(path).tag.title, c.title);
    }
}

TEST_F(SongTagFilesTest, Id3v1TrackNumberTakesTheLastTwoBytesOfTheComment)
{
    // Version 1.0: a comment of 30 characters and no track number.
    QByteArray v10 = id3v1("Titel", "", "", "", "", 0, 255);
    // The comment field begins at byte 97, after "ID3v1"'s three-letter mark, three texts of 30
    // bytes and a year of 4. Replacing exactly 30 bytes keeps the tag at 128.
    v10.replace(97, 30, "Ein Kommentar mit 30 Zeichen!!");
    const QByteArray v11 = id3v1("Titel", "", "", "", "Ein Kommentar mit 30 Zeiche", 7, 255);
    struct Case {
        const char *name;
        QByteArray before;
        QString track;
        QByteArray after;
    };
    // With a track number, byte 28 of the comment field is zero and byte 29 holds the number, so
    // the 30 characters shrink to 28. Of "7/12" just the 7 fits. An empty track or 300, which is
    // more than a byte holds, leaves 0 there and the comment as it was.
    const Case cases[] = {
        {"1.0 bekommt eine Nummer", v10, "7/12", id3v1("Titel", "", "", "", "Ein Kommentar mit 30 Zeichen", 7, 255)},
        {"1.1 verliert seine Nummer", v11, "", id3v1("Titel", "", "", "", "Ein Kommentar mit 30 Zeiche", 0, 255)},
        {"Keine Zahl bis 255", v11, "300", id3v1("Titel", "", "", "", "Ein Kommentar mit 30 Zeiche", 0, 255)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("v1.mp3", kAudio + c.before);
        const SongTag shown = readSongTag(path).tag;
        SongTag edited = shown;
        edited.track = c.track;
        ASSERT_EQ(writeSongTag(path, edited, shown), QString());
        EXPECT_TRUE(readBytes(path).right(128) == c.after) << readBytes(path).right(128).toHex().constData();
    }
}

TEST_F(SongTagFilesTest, OnlyMpegAudioIsEditedAsMp3)
{
    const QByteArray tag = id3v2(3, {{"TIT2", latin1Text("Titel")}}, 10);
    // The frame length follows from the header: 72 * 64000 / 22050 is 208 rounded down, plus one
    // byte for the padding bit in 0x82, so 209. A wrong length would put the next frame where a
    // reader does not look for it.
    QByteArray mpeg2(209, '\0'); // MPEG 2 layer III, 64 kbit/s, 22.05 kHz
    mpeg2[0] = char(0xFF);
    mpeg2[1] = char(0xF3);
    mpeg2[2] = char(0x82);
    // An ADTS frame of 100 bytes: AAC LC, 44.1 kHz, two channels.
    QByteArray adtsFrame(100, '\0');
    // The frame length of 100 is spread over two bytes here: 100 >> 3 = 12 in byte 4 and the low
    // three bits, 4, at the top of byte 5. Read back, 12 * 8 + 4 = 100.
    for (const auto &[at, value] : {std::pair{0, 0xFF}, {1, 0xF1}, {2, 0x50}, {3, 0x80}, {4, 100 >> 3},
                                    {5, ((100 & 7) << 5) | 0x1F}, {6, 0xFC}})
        adtsFrame[at] = char(value);
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *error; // nullptr: an MP3 file
    };
    // The accepted files go down to a single frame with an ID3v1 tag behind it. The refused ones
    // include a valid frame header followed by letters, so a header alone does not make an MP3
    // file, and other formats hidden behind an ID3v2 tag.
    const Case cases[] = {
        {"Frames gleich nach dem Tag", tag + kAudio, nullptr},
        {"Ohne Tag", kAudio, nullptr},
        {"Etwas Müll vor den Frames", tag + QByteArray(300, 'x') + kAudio, nullptr},
        {"Zwei Frames, sonst nichts", tag + mp3Frames(2), nullptr},
        {"Ein Frame und ID3v1", mp3Frame(9) + id3v1("T", "", "", "", "", 0, 0), nullptr},
        {"MPEG 2", tag + mpeg2.repeated(4), nullptr},
        {"Leere Datei", QByteArray(), "ist keine MP3-Datei"},
        {"Nur ein Tag", tag, "ist keine MP3-Datei"},
        {"Text hinter dem Tag", tag + QByteArray("Kein Ton, nur Text. ").repeated(100), "ist keine MP3-Datei"},
        {"Ein falscher Frame-Anfang", tag + QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(2000, 'a'),
         "ist keine MP3-Datei"},
        {"FLAC hinter einem Tag", tag + QByteArray("fLaC\0\0\0\x22", 8) + QByteArray(200, '\0'),
         "ist eine FLAC-Datei"},
        {"MP4", QByteArray("\0\0\0\x20" "ftypM4A ", 12) + QByteArray(200, '\0'), "ist eine MP4-Datei"},
        {"WAV", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(200, '\0'), "ist eine WAV-Datei"},
        {"AAC", adtsFrame.repeated(3), "ist eine AAC-Datei"},
        {"AAC, ein Frame", tag + adtsFrame, "ist eine AAC-Datei"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("probe.mp3", c.bytes);
        const SongTagRead read = readSongTag(path);
        if (!c.error) {
            EXPECT_EQ(read.error, QString());
            continue;
        }
        EXPECT_TRUE(read.error.startsWith("Fehler") && read.error.contains(c.error)) << qPrintable(read.error);
        // The save is tried without having been offered and must name the same reason; the bytes
        // are compared afterwards to show that nothing was written.
        EXPECT_TRUE(writeSongTag(path, SongTag{"", "Neu", "", "", "", "", ""}).contains(c.error));
        EXPECT_TRUE(readBytes(path) == c.bytes);
    }
}

// What a FLAC file holds besides its comment must survive a change; where
// that cannot be promised, nothing is offered for saving.
TEST_F(SongTagFilesTest, FlacThatCannotBeChangedWithoutHarmIsRefused)
{
    // The stream information has its proper 34 bytes, so each case fails for the reason in its
    // name and not because of this block.
    const QByteArray info = flacBlock(0, QByteArray(34, '\x01'), false);
    // Hides the helper function of the same name for the rest of this test.
    const QByteArray comment = flacBlock(4, vorbisComment({}, "v", {"TITLE=Alt"}, {}), false);
    const QByteArray last = flacBlock(1, QByteArray(20, '\0'), true);
    const QByteArray audio = QByteArray("\xFF\xF8\xC9\x18", 4) + QByteArray(500, '\x22');
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *error;
    };
    // Two cases aim at the arithmetic. A block of 20 bytes is cut after its 4-byte header and 6
    // bytes of data, and a comment of 4 bytes claims a vendor text of 2147483647 bytes, where
    // adding to the length would overflow 32 signed bits.
    const Case cases[] = {
        {"ID3v1 am Ende", "fLaC" + info + comment + last + audio + id3v1("T", "", "", "", "", 0, 0),
         "ist eine FLAC-Datei mit ID3 Tag"},
        {"ID3v2 davor", id3v2(3, {{"TIT2", latin1Text("T")}}, 10) + "fLaC" + info + comment + last + audio,
         "ist eine FLAC-Datei mit ID3 Tag"},
        {"Zwei Kommentare", "fLaC" + info + comment + comment + last + audio, "deren Aufbau"},
        {"Kein Streaminfo vorn", "fLaC" + comment + info + last + audio, "ist beschädigt"},
        {"Block länger als die Datei", "fLaC" + info + flacBlock(1, QByteArray(20, '\0'), true).left(10),
         "ist beschädigt"},
        {"Ohne letzten Block", "fLaC" + info + comment, "ist beschädigt"},
        {"Kaputter Kommentar", "fLaC" + info + flacBlock(4, QByteArray("\xFF\xFF\xFF\x7F", 4), true) + audio,
         "ist beschädigt"},
        {"Block 127", "fLaC" + info + flacBlock(127, QByteArray(4, '\0'), true) + audio, "ist beschädigt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("probe.flac", c.bytes);
        const SongTagRead read = readSongTag(path);
        EXPECT_TRUE(read.error.startsWith("Fehler") && read.error.contains(c.error)) << qPrintable(read.error);
        EXPECT_TRUE(writeSongTag(path, SongTag{"", "Neu", "", "", "", "", ""}).contains(c.error));
        EXPECT_TRUE(readBytes(path) == c.bytes);
        // Each case overwrites the same file, so a second name in the folder can only be a
        // leftover of the refused save.
        EXPECT_EQ(folderNames(dir.path()), QStringList{"probe.flac"});
    }
}

// The ten bytes in front of a tag: the mark, the version with revision 0, the flags and the size
// in seven-bit bytes. The size counts what follows the header, not the header itself.
QByteArray tagHeader(int major, quint8 flags, qint64 bodySize)
{
    QByteArray h("ID3");
    h += char(major);
    h += '\0';
    h += char(flags);
    return h + syncsafeBytes(quint64(bodySize));
}

// Each case has a function that builds its kind of tag from a list of frames. It makes both the
// file before the edit and the one expected after it, so checksums, padding sizes and flags are
// worked out afresh for the new frames.
TEST_F(SongTagFilesTest, UnusualPartsOfAnId3v2TagFollowTheChange)
{
    ASSERT_EQ(crc32("123456789"), 0xCBF43926u) << "the test's own CRC is not the standard one";
    const TagFrame title{"TIT2", latin1Text("Titel")};
    const TagFrame newTitle{"TIT2", latin1Text("Neuer Titel")};
    const TagFrame artist{"TPE1", latin1Text("Wer")};
    const TagFrame newArtist{"TPE1", latin1Text("Neu")};
    const SongTag titleEdit{{}, "Neuer Titel", {}, {}, {}, {}, {}};
    const SongTag artistEdit{{}, {}, "Neu", {}, {}, {}, {}};

    // Version 2.3, extended header with CRC: its padding size and CRC follow.
    const auto v23Extended = [](const QList<TagFrame> &frames, qint64 body) {
        const QByteArray f = framesBytes(3, frames);
        // The extended header takes 14 bytes: 4 for its size, 2 for flags, 4 for the padding size
        // and 4 for the CRC. The size field says 10 because version 2.3 does not count the field
        // itself. The CRC covers the frames without the padding.
        const qint64 padding = body - 14 - f.size();
        return tagHeader(3, 0x40, body) + bigEndianBytes(10, 4) + QByteArray("\x80\0", 2)
               + bigEndianBytes(quint32(padding), 4) + bigEndianBytes(crc32(f), 4) + f + QByteArray(padding, '\0');
    };
    // Version 2.4, extended header with CRC over frames and padding.
    const auto v24Extended = [](const QList<TagFrame> &frames, qint64 body) {
        // Here the extended header takes 12 bytes and its size field counts itself: 4 for the
        // size, 3 for the flag bytes and the length of the CRC, and 5 for the CRC in seven-bit
        // bytes.
        const QByteArray rest = framesBytes(4, frames) + QByteArray(body - 12 - framesBytes(4, frames).size(), '\0');
        return tagHeader(4, 0x40, body) + syncsafeBytes(12) + QByteArray("\x01\x20\x05", 3)
               + syncsafeBytes(crc32(rest), 5) + rest;
    };
    // Version 2.4 with the frame sizes of 2.3, as some writers do.
    const TagFrame picture{"APIC", apic() + QByteArray(200, 'p')};
    // The picture frame has 29 + 200 = 229 bytes. As a plain number that is E5, in seven-bit bytes
    // 01 65, so the two ways of writing a size differ and the reader has to find out which one is
    // used. Below 128 they would look the same. The new frame must follow the style of the file.
    const auto v24PlainSizes = [](const QList<TagFrame> &frames, qint64 body) {
        const QByteArray f = framesBytes(3, frames);
        return tagHeader(4, 0, body) + f + QByteArray(body - f.size(), '\0');
    };
    // Version 2.4, every frame unsynchronised.
    const TagFrame syncTitle{"TIT2", unsynchronised(latin1Text("\xFF\xE0 Titel")), 0x0002};
    const TagFrame syncArtist{"TPE1", unsynchronised(latin1Text("\xFF\xFF")), 0x0002};
    const auto v24Unsync = [](const QList<TagFrame> &frames, qint64 body) {
        // The frames arrive already unsynchronised and flagged one by one. The new artist "ÿÿ" is
        // FF FF in Latin-1, so it needs the same protection and the same frame flag as the title.
        const QByteArray f = framesBytes(4, frames);
        return tagHeader(4, 0x80, body) + f + QByteArray(body - f.size(), '\0');
    };
    // Bytes after the frames that are no frame: kept, after any new frame.
    const QByteArray junk("xyz!kein Frame");
    const auto withJunk = [junk](const QList<TagFrame> &frames, qint64 body) {
        const QByteArray f = framesBytes(3, frames) + junk;
        return tagHeader(3, 0, body) + f + QByteArray(body - f.size(), '\0');
    };
    // Version 2.4 with a footer, which allows no padding.
    const auto withFooter = [](const QList<TagFrame> &frames, qint64) {
        // The requested body size is ignored, since there is no padding to fill it. The footer
        // repeats the header with its mark reversed, so both must state the new size, and the
        // audio moves when the frames grow.
        const QByteArray f = framesBytes(4, frames);
        return tagHeader(4, 0x10, f.size()) + f + "3DI" + tagHeader(4, 0x10, f.size()).mid(3);
    };

    struct Case {
        const char *name;
        std::function<QByteArray(const QList<TagFrame> &, qint64 body)> tag;
        QList<TagFrame> before;
        QList<TagFrame> after;
        SongTag edit;
        QList<QStringList> reader; // mutagen's frames after the change
    };
    const Case cases[] = {
        {"2.3, erweiterter Kopf mit CRC", v23Extended, {title, artist}, {newTitle, artist}, titleEdit,
         {{"TIT2", "Neuer Titel"}, {"TPE1", "Wer"}}},
        {"2.4, erweiterter Kopf mit CRC", v24Extended, {title, artist}, {newTitle, artist}, titleEdit,
         {{"TIT2", "Neuer Titel"}, {"TPE1", "Wer"}}},
        {"2.4 mit Größen wie 2.3", v24PlainSizes, {title, picture}, {title, picture, newArtist}, artistEdit,
         {{"TIT2", "Titel"}, {"APIC:Cover"}, {"TPE1", "Neu"}}},
        {"2.4, unsynchronisiert", v24Unsync, {syncTitle}, {syncTitle, syncArtist},
         SongTag{{}, {}, QStringLiteral("ÿÿ"), {}, {}, {}, {}},
         {{"TIT2", QStringLiteral("ÿà Titel")}, {"TPE1", QStringLiteral("ÿÿ")}}},
        {"Fremde Bytes nach den Frames", withJunk, {title}, {title, newArtist}, artistEdit,
         {{"TIT2", "Titel"}, {"TPE1", "Neu"}}},
        {"2.4 mit Fuß", withFooter, {title, artist}, {newTitle, artist}, titleEdit,
         {{"TIT2", "Neuer Titel"}, {"TPE1", "Wer"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Large enough for the frames of every case after its edit. The padding is whatever
        // remains, so a larger frame needs a larger value here.
        const qint64 body = 400;
        const QByteArray before = c.tag(c.before, body) + kAudio;
        const QString path = dir.write("lied.mp3", before);
        const SongTagRead read = readSongTag(path);
        ASSERT_EQ(read.error, QString());
        EXPECT_EQ(writeSongTag(path, read.tag, read.tag), QString());
        EXPECT_TRUE(readBytes(path) == before);

        SongTag edited = read.tag;
        // Just title and artist are taken from the edit, and an empty text means no change, so a
        // case here cannot clear a field.
        for (QString SongTag::*field : {&SongTag::title, &SongTag::artist})
            if (!(c.edit.*field).isEmpty())
                edited.*field = c.edit.*field;
        ASSERT_EQ(writeSongTag(path, edited, read.tag), QString());
        const QByteArray after = readBytes(path);
        const QByteArray expected = c.tag(c.after, body) + kAudio;
        EXPECT_TRUE(after == expected) << "written:  " << after.left(160).toHex().constData()
                                       << "\nexpected: " << expected.left(160).toHex().constData();
        EXPECT_EQ(readSongTag(path).tag, edited);
        const QJsonObject mutagen = mutagenRead(QFile::encodeName(path), "mp3");
        EXPECT_EQ(mutagen.value("frames").toArray(), jsonRows(c.reader)) << qPrintable(mutagen.value("error").toString());
    }
}

// When the comment needs more pages than before, each later page gets a new number and with it a
// new checksum, while its audio must stay the same.
TEST_F(SongTagFilesTest, OggWhoseCommentOutgrowsItsPageNumbersTheLaterPagesOn)
{
    const QString source = dir.file("quelle.ogg");
    ASSERT_EQ(QProcess::execute("sox", {"-n", "-r", "44100", "-c", "1", source, "trim", "0", "1.5"}), 0);
    const QByteArray original = readBytes(source);
    const QList<OggPageAt> pagesBefore = oggPages(original);
    // Two header pages and at least two audio pages, so that the renumbering is seen on more than
    // the first page moved.
    ASSERT_GE(pagesBefore.size(), 4);
    // The damage of earlier versions: an ID3v2 tag in front. It stays, as
    // all the rest; the comments are edited all the same.
    const QByteArray foreign = id3v2(3, {{"TIT2", latin1Text("fremd")}}, 0);
    const QString path = dir.write("lied.ogg", foreign + original);

    const SongTagRead read = readSongTag(path);
    ASSERT_EQ(read.error, QString());
    SongTag edited = read.tag;
    // An Ogg page has at most 255 segments of 255 bytes, which makes 65025.
    edited.comment = QString(70000, QLatin1Char('k')); // more than one page holds
    ASSERT_EQ(writeSongTag(path, edited, read.tag), QString());
    const QByteArray after = readBytes(path);
    ASSERT_TRUE(after.startsWith(foreign));
    const QByteArray ogg = after.mid(foreign.size());

    // Every page whole, with its checksum, numbered without a gap.
    const QList<OggPageAt> pages = oggPages(ogg);
    ASSERT_FALSE(pages.isEmpty());
    // The last page ends exactly at the end of the file, so nothing was cut off or left behind it.
    EXPECT_EQ(pages.back().offset + pages.back().size, ogg.size());
    EXPECT_GT(pages.size(), pagesBefore.size());
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].sequence, quint32(i)) << "page " << i;
        const QByteArray page = ogg.mid(pages[i].offset, pages[i].size);
        // The checksum stands at offset 22 and covers the page number too, so a page that was
        // merely renumbered would fail here.
        EXPECT_EQ(qFromLittleEndian<quint32>(page.constData() + 22), oggChecksum(page)) << "checksum of page " << i;
    }
    // The audio packets as they were, page by page from the first audio page.
    const int headerPagesBefore = 2;
    // The number of audio pages must not change, so all additional pages belong to the header.
    // With 4 pages before and 5 after, 5 - (4 - 2) = 3 header pages, and old page 2 is compared
    // with new page 3.
    const int headerPagesAfter = pages.size() - (pagesBefore.size() - headerPagesBefore);
    for (int i = headerPagesBefore; i < pagesBefore.size(); ++i) {
        const OggPageAt &old = pagesBefore[i];
        const OggPageAt &now = pages[headerPagesAfter + i - headerPagesBefore];
        // All but the sequence number and the checksum.
        EXPECT_TRUE(original.mid(old.offset, 18) == ogg.mid(now.offset, 18)) << "audio page " << i;
        // The page number fills bytes 18 to 21 and the checksum 22 to 25. From 26 on come the
        // segment table and the audio, which must be identical.
        EXPECT_TRUE(original.mid(old.offset + 26, old.size - 26) == ogg.mid(now.offset + 26, now.size - 26))
            << "audio page " << i;
    }
    EXPECT_EQ(readSongTag(path).tag, edited);
    // mutagen reads Ogg only from the start of a file: a copy without the foreign tag.
    const QString plain = dir.write("ohne.ogg", ogg);
    const QJsonObject mutagen = mutagenRead(QFile::encodeName(plain), "vorbis");
    EXPECT_EQ(mutagen.value("tags").toArray(), jsonRows({{"Comment", edited.comment}}))
        << qPrintable(mutagen.value("error").toString());
    // The length is worked out from the audio pages, so it shows that mutagen can still follow
    // them to the end.
    EXPECT_NEAR(mutagen.value("seconds").toDouble(), 1.5, 0.05);
}

} // namespace
