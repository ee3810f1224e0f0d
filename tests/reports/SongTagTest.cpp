/*
 * Tests reading and writing of song tags in MP3 files through readSongTag and writeSongTag. A test
 * puts silent audio into a temporary directory, with or without a hand-built tag around it, calls
 * the two functions, then inspects the raw bytes of the result. parseId3v2 turns those bytes into
 * a map of texts and the offset where the audio begins, so both the frames and the untouched audio
 * can be compared. The id3v23 helpers go the other way and build the old tags that an edit starts
 * from.
 */
#include "PlayerTestKit.h"
#include "TagFiles.h"
#include "TempDir.h"
#include "reports/SongTag.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

using namespace kiva;
using kiva::test::id3v1;

namespace {

// A reader of our own for the ID3v2 tag at the start of a file, so that what
// the program writes is checked against the format, not against the library
// that wrote it.
struct RawTag {
    int version = 0;      // 3 or 4; 0: no tag
    qsizetype end = 0;    // where the audio begins
    QMap<QByteArray, QString> texts; // frame id -> text; "COMM:<description>"
};

// Joins four bytes of seven useful bits, highest first: 00 00 02 01 gives 2 * 128 + 1 = 257, where
// bigEndian gives 513 for the same bytes.
quint32 syncsafe(const QByteArray &b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 7) | (quint8(b[at + i]) & 0x7F);
    return v;
}

quint32 bigEndian(const QByteArray &b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Text in one of the four ID3v2 encodings, up to its terminator; `rest`
// receives what follows the terminator.
QString decodeText(char encoding, QByteArray bytes, QByteArray *rest = nullptr)
{
    const bool wide = encoding == 1 || encoding == 2;
    qsizetype stop = bytes.size();
    // Two-byte text must be scanned in whole units: the big-endian bytes 01 00 00 41 hold two
    // characters, yet a scan byte by byte would find a terminator in the middle.
    for (qsizetype i = 0; i + (wide ? 1 : 0) < bytes.size(); i += wide ? 2 : 1) {
        if (bytes[i] == 0 && (!wide || bytes[i + 1] == 0)) {
            stop = i;
            break;
        }
    }
    // Must come before the truncation, which drops these bytes. If no terminator was found, the
    // offset lies past the end and `rest` becomes empty.
    if (rest)
        *rest = bytes.mid(stop + (wide ? 2 : 1));
    bytes.truncate(stop);
    switch (encoding) {
    case 0: return QString::fromLatin1(bytes);
    case 3: return QString::fromUtf8(bytes);
    default: {
        bool little = false;
        // Encoding 1 starts with a byte order mark, FF FE for little-endian, which is not part of
        // the text. Encoding 2 has none and is read as big-endian.
        if (encoding == 1 && bytes.size() >= 2) {
            little = quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFE;
            bytes.remove(0, 2);
        }
        QString out;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const quint8 a = quint8(bytes[i]), b = quint8(bytes[i + 1]);
            out += QChar(little ? (b << 8 | a) : (a << 8 | b));
        }
        return out;
    }
    }
}

RawTag parseId3v2(const QByteArray &file)
{
    RawTag tag;
    if (!file.startsWith("ID3"))
        return tag;
    tag.version = file[3];
    // The size in the header leaves out the ten header bytes, and also the ten of a footer, which
    // flag 0x10 announces.
    tag.end = 10 + syncsafe(file, 6) + ((file[5] & 0x10) ? 10 : 0);
    qsizetype at = 10;
    // A zero byte in place of a frame id means padding, so the frames end there even if the tag
    // goes on.
    while (at + 10 <= tag.end && file[at] != 0) {
        const QByteArray id = file.mid(at, 4);
        // Version 4 stores frame sizes with seven bits per byte, version 3 with eight. The two
        // agree up to 127, so a mix-up would show only with longer frames.
        const qsizetype size = tag.version == 4 ? syncsafe(file, at + 4) : bigEndian(file, at + 4);
        const QByteArray body = file.mid(at + 10, size);
        if (id == "COMM") {
            QByteArray text;
            // The body holds the encoding, three bytes of language, the description and the text.
            // The language is not part of the key, so a later comment with the same description
            // replaces the earlier one.
            const QString description = decodeText(body[0], body.mid(4), &text);
            tag.texts["COMM:" + description.toUtf8()] = decodeText(body[0], text);
        } else if (id.startsWith('T')) {
            tag.texts[id] = decodeText(body[0], body.mid(1));
        }
        at += 10 + size;
    }
    return tag;
}

// `id` must have four characters. The size counts the body without the ten header bytes, and the
// two zero bytes are the frame flags.
QByteArray id3v23Frame(const char *id, const QByteArray &body)
{
    QByteArray f(id);
    for (int shift = 24; shift >= 0; shift -= 8)
        f += char((body.size() >> shift) & 0xFF);
    return f + QByteArray(2, '\0') + body;
}

QByteArray id3v23(const QByteArray &frames)
{
    // The explicit length keeps the zero bytes, at which a plain C string would end. The size that
    // follows always has seven bits per byte, even in version 3, unlike the frame sizes.
    QByteArray h("ID3\x03\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        h += char((frames.size() >> shift) & 0x7F);
    return h + frames;
}

class SongTagTest : public ::testing::Test {
protected:
    test::TempDir dir;
    const QByteArray audio = test::silentMp3(1.0);
};

TEST_F(SongTagTest, FileWithoutTagShowsEmptyFieldsAndItsSize)
{
    const QString song = dir.write("ohne.mp3", audio);
    const SongTagRead read = readSongTag(song);
    EXPECT_EQ(read.error, QString());
    EXPECT_EQ(read.fileSize, audio.size());
    EXPECT_EQ(read.tag, SongTag{});
}

TEST_F(SongTagTest, WrittenTagReadsBackAndLeavesTheAudioAlone)
{
    const QString song = dir.write("lied.mp3", audio);
    const SongTag tag{"3/12", "Grüße aus Köln", "Die Ärzte", "Größenwahn € Edition", "Rock", "2004",
                      "Schöne Grüße\nzweite Zeile"};
    ASSERT_EQ(writeSongTag(song, tag), QString());

    EXPECT_EQ(readSongTag(song).tag, tag);
    const QByteArray bytes = test::readBytes(song);
    const RawTag raw = parseId3v2(bytes);
    EXPECT_EQ(raw.version, 4);
    // The whole map is compared, so an extra text or comment frame fails the test as well as a
    // missing one.
    const QMap<QByteArray, QString> expected{
        {"TRCK", tag.track}, {"TIT2", tag.title}, {"TPE1", tag.artist}, {"TALB", tag.album},
        {"TCON", tag.genre}, {"TDRC", tag.year}, {"COMM:", tag.comment}};
    EXPECT_EQ(raw.texts, expected);
    EXPECT_TRUE(bytes.mid(raw.end) == audio);
}

TEST_F(SongTagTest, EditKeepsTheTagVersionAndFramesItDoesNotShow)
{
    // Four bodies of 12, 13, 7 and 18 bytes plus four frame headers make 90 bytes, so the audio
    // starts at offset 100 of the file.
    const QByteArray oldTag = id3v23(
        id3v23Frame("TIT2", QByteArray("\0Alter Titel", 12))
        + id3v23Frame("TPE1", QByteArray("\0Alter Artist", 13))
        + id3v23Frame("TPUB", QByteArray("\0Verlag", 7))
        + id3v23Frame("COMM", QByteArray("\0engiTunNORM\0 0000", 18)));
    const QString song = dir.write("alt.mp3", oldTag + audio);

    const SongTagRead read = readSongTag(song);
    EXPECT_EQ(read.tag.title, "Alter Titel");
    EXPECT_EQ(read.tag.artist, "Alter Artist");
    EXPECT_EQ(read.tag.comment, QString()) << "a program's comment is not the user's";

    SongTag edited = read.tag;
    // The dash does not exist in Latin-1, so the title survives only if it is written in a Unicode
    // encoding.
    edited.title = "Neuer Titel – zweite Fassung";
    edited.artist.clear();
    edited.comment = "Übermut";
    ASSERT_EQ(writeSongTag(song, edited), QString());

    const QByteArray bytes = test::readBytes(song);
    const RawTag raw = parseId3v2(bytes);
    EXPECT_EQ(raw.version, 3);
    EXPECT_EQ(raw.texts.value("TIT2"), edited.title);
    // A cleared field must remove its frame, not leave an empty one behind.
    EXPECT_FALSE(raw.texts.contains("TPE1"));
    EXPECT_EQ(raw.texts.value("TPUB"), "Verlag");
    EXPECT_EQ(raw.texts.value("COMM:iTunNORM"), " 0000");
    EXPECT_EQ(raw.texts.value("COMM:"), "Übermut");
    EXPECT_TRUE(bytes.mid(raw.end) == audio);
}

TEST_F(SongTagTest, Id3v1OnlyFileShowsItsValuesAndSavingAddsAnId3v2Tag)
{
    // The last two arguments are the track and the genre number; 17 is shown as "Rock".
    const QString song = dir.write("v1.mp3", audio + id3v1("Titel", "Artist", "Album", "1999",
                                                           "Kommentar", 5, 17));
    const SongTag shown{"5", "Titel", "Artist", "Album", "Rock", "1999", "Kommentar"};
    EXPECT_EQ(readSongTag(song).tag, shown);

    SongTag edited = shown;
    edited.title = "Neu";
    ASSERT_EQ(writeSongTag(song, edited), QString());

    const QByteArray bytes = test::readBytes(song);
    const RawTag raw = parseId3v2(bytes);
    EXPECT_EQ(raw.texts.value("TIT2"), "Neu");
    EXPECT_EQ(raw.texts.value("TPE1"), "Artist");
    // The old tag at the end follows the edit, so that no reader sees the old title.
    EXPECT_TRUE(bytes.right(128) == id3v1("Neu", "Artist", "Album", "1999", "Kommentar", 5, 17));
    // The audio now lies between the new tag in front and the 128 bytes at the end, so both are
    // cut away before comparing.
    EXPECT_TRUE(bytes.mid(raw.end, bytes.size() - raw.end - 128) == audio);
}

TEST_F(SongTagTest, FailedWriteLeavesTheFileAsItWasAndSaysSo)
{
    const QString readOnly = dir.write("schreibgeschuetzt.mp3", audio);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString vanished = dir.file("weg.mp3");

    const SongTag tag{"1", "Titel", "", "", "", "", ""};
    struct Case {
        QString path;
        QByteArray before; // null: no file
    };
    for (const Case &c : {Case{readOnly, audio}, Case{vanished, {}}}) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_TRUE(writeSongTag(c.path, tag).startsWith("Fehler"));
        // An empty and a null QByteArray compare equal, so the next check alone would not notice
        // an empty file created by the failed write.
        EXPECT_EQ(QFile::exists(c.path), !c.before.isNull());
        EXPECT_TRUE(test::readBytes(c.path) == c.before);
    }
    EXPECT_TRUE(readSongTag(vanished).error.startsWith("Fehler"));
}

} // namespace
