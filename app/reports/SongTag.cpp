/*
 * Reads and writes the tag fields of an MP3 file through TagLib. Reading takes the ID3v2 tag if it
 * has frames and otherwise the ID3v1 tag. Writing loads the whole file into memory, changes the
 * tags there and then swaps the result in for the file on disk; a failure on the way returns
 * before the swap. Texts pass between Qt and TagLib as UTF-8.
 */
#include "SongTag.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <commentsframe.h>
#include <id3v1genres.h>
#include <id3v1tag.h>
#include <id3v2frame.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tbytevectorstream.h>
#include <textidentificationframe.h>
#include <tfilestream.h>

namespace kiva {

namespace {

TagLib::String toTag(const QString &text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

QString fromTag(const TagLib::String &text)
{
    return QString::fromStdString(text.to8Bit(true));
}

// Only the first frame of an id counts; a missing one gives a null string, so the field stays
// empty.
QString frameText(const TagLib::ID3v2::Tag &tag, const char *id)
{
    const TagLib::ID3v2::FrameListMap &frames = tag.frameListMap();
    const auto it = frames.find(id);
    if (it == frames.end() || it->second.isEmpty())
        return {};
    return fromTag(it->second.front()->toString());
}

// The user's comment is the one without a description; the others belong
// to programs (iTunNORM and the like).
TagLib::ID3v2::CommentsFrame *plainComment(const TagLib::ID3v2::Tag &tag)
{
    const TagLib::ID3v2::FrameListMap &frames = tag.frameListMap();
    const auto it = frames.find("COMM");
    if (it == frames.end())
        return nullptr;
    for (TagLib::ID3v2::Frame *frame : it->second) {
        auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame);
        if (comment && comment->description().isEmpty())
            return comment;
    }
    return nullptr;
}

SongTag fromId3v2(const TagLib::ID3v2::Tag &tag)
{
    SongTag out;
    out.track = frameText(tag, "TRCK");
    out.title = frameText(tag, "TIT2");
    out.artist = frameText(tag, "TPE1");
    out.album = frameText(tag, "TALB");
    // genre() turns ID3v1 genre numbers into their names.
    out.genre = fromTag(tag.genre());
    // TagLib turns the year frame of older ID3v2 versions into TDRC when it reads the tag, so one
    // id is enough.
    out.year = frameText(tag, "TDRC");
    if (const auto *comment = plainComment(tag))
        out.comment = fromTag(comment->text());
    return out;
}

SongTag fromId3v1(const TagLib::ID3v1::Tag &tag)
{
    SongTag out;
    // ID3v1 stores 0 for an unknown track or year; the field then stays empty instead of showing
    // "0".
    if (tag.track() > 0)
        out.track = QString::number(tag.track());
    out.title = fromTag(tag.title());
    out.artist = fromTag(tag.artist());
    out.album = fromTag(tag.album());
    out.genre = fromTag(tag.genre());
    if (tag.year() > 0)
        out.year = QString::number(tag.year());
    out.comment = fromTag(tag.comment());
    return out;
}

void setTextFrame(TagLib::ID3v2::Tag &tag, const char *id, const QString &value)
{
    if (value.isEmpty()) {
        // Removes all frames of the id, so that no second one shows up in frameText afterwards.
        tag.removeFrames(id);
        return;
    }
    const TagLib::ID3v2::FrameListMap &frames = tag.frameListMap();
    const auto it = frames.find(id);
    if (it != frames.end() && !it->second.isEmpty()) {
        // The map is const but holds pointers, so this changes the frame inside the tag.
        it->second.front()->setText(toTag(value));
        return;
    }
    // Latin-1 where the text allows it; TagLib widens the encoding itself
    // for texts beyond it.
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::Latin1);
    frame->setText(toTag(value));
    // From here on the tag owns the frame and deletes it.
    tag.addFrame(frame);
}

// Touches only the comment without a description, so the comments of other programs survive both a
// change and a removal.
void setComment(TagLib::ID3v2::Tag &tag, const QString &value)
{
    TagLib::ID3v2::CommentsFrame *comment = plainComment(tag);
    if (value.isEmpty()) {
        if (comment)
            tag.removeFrame(comment);
        return;
    }
    if (!comment) {
        // A new frame has an empty description, so plainComment finds it the next time.
        comment = new TagLib::ID3v2::CommentsFrame(TagLib::String::Latin1);
        tag.addFrame(comment);
    }
    comment->setText(toTag(value));
}

void toId3v2(TagLib::ID3v2::Tag &tag, const SongTag &in)
{
    setTextFrame(tag, "TRCK", in.track);
    setTextFrame(tag, "TIT2", in.title);
    setTextFrame(tag, "TPE1", in.artist);
    setTextFrame(tag, "TALB", in.album);
    setTextFrame(tag, "TCON", in.genre);
    setTextFrame(tag, "TDRC", in.year);
    setComment(tag, in.comment);
}

// The leading number of a text such as "3/12" or "2004-05-01"; 0 for none.
unsigned leadingNumber(const QString &text)
{
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    // "3/12" gives 3; a text without leading digits, or a number too large for unsigned, gives 0.
    return text.left(digits).toUInt();
}

// ID3v1 has short fixed-length fields and a numbered genre list, so long texts are cut and a genre
// outside the list is lost here; the ID3v2 tag keeps the full values.
void toId3v1(TagLib::ID3v1::Tag &tag, const SongTag &in)
{
    tag.setTrack(leadingNumber(in.track));
    tag.setTitle(toTag(in.title));
    tag.setArtist(toTag(in.artist));
    tag.setAlbum(toTag(in.album));
    tag.setGenre(toTag(in.genre));
    tag.setYear(leadingNumber(in.year));
    tag.setComment(toTag(in.comment));
}

// The reason completes the sentence after the path. Both go in with one arg() call, so a "%2" in a
// file name is not taken for a placeholder.
QString notSaved(const QString &path, const QString &reason)
{
    return QStringLiteral("Fehler: Die Datei %1 %2. Der ID3 Tag wurde nicht gespeichert.")
        .arg(path, reason);
}

} // namespace

SongTagRead readSongTag(const QString &path)
{
    SongTagRead out;
    const QFileInfo info(path);
    if (!info.isFile()) {
        out.error = QStringLiteral("Fehler: Die Datei %1 ist nicht vorhanden.").arg(path);
        return out;
    }
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileStream stream(name.constData(), true);
    if (!stream.isOpen()) {
        out.error = QStringLiteral("Fehler: Die Datei %1 kann nicht gelesen werden.").arg(path);
        return out;
    }
    out.fileSize = stream.length();
    // The stream is declared first because the file object uses it until its own end; false skips
    // the audio properties, which nothing here needs.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    // An ID3v2 tag without frames does not hide a filled ID3v1 tag.
    if (file.hasID3v2Tag() && !file.ID3v2Tag()->isEmpty())
        out.tag = fromId3v2(*file.ID3v2Tag());
    else if (file.hasID3v1Tag())
        out.tag = fromId3v1(*file.ID3v1Tag());
    return out;
}

QString writeSongTag(const QString &path, const SongTag &tag)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return notSaved(path, QStringLiteral("ist nicht vorhanden"));
    // Replacing the file would get round its write protection, which
    // counts even for a user whom the system lets write anyway.
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!info.isWritable() || !(info.permissions() & anyWrite))
        return notSaved(path, QStringLiteral("ist schreibgeschützt"));

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return notSaved(path, QStringLiteral("kann nicht gelesen werden"));
    const QByteArray original = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return notSaved(path, QStringLiteral("kann nicht gelesen werden"));
    in.close();

    // The tag is written into a copy in memory, so that nothing touches the
    // file until the whole new content is there.
    TagLib::ByteVectorStream stream(
        TagLib::ByteVector(original.constData(), static_cast<unsigned>(original.size())));
    {
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid())
            return notSaved(path, QStringLiteral("ist keine MP3-Datei"));
        // Keep an ID3v2.3 tag at its version: older players read no other.
        TagLib::ID3v2::Version version = TagLib::ID3v2::v4;
        // Has to be read before ID3v2Tag(true) below can create a tag. Major version 2 or 3 is
        // saved as ID3v2.3; version 4, or no tag yet, as ID3v2.4.
        if (file.hasID3v2Tag() && file.ID3v2Tag()->header()->majorVersion() < 4)
            version = TagLib::ID3v2::v3;
        int tags = TagLib::MPEG::File::ID3v2;
        toId3v2(*file.ID3v2Tag(true), tag);
        if (file.hasID3v1Tag()) {
            toId3v1(*file.ID3v1Tag(), tag);
            tags |= TagLib::MPEG::File::ID3v1;
        }
        // StripNone leaves tags that are not being saved, such as APE, in the file. DoNotDuplicate
        // stops TagLib from copying fields between the two tags, which are already filled.
        if (!file.save(tags, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate))
            return notSaved(path, QStringLiteral("kann nicht geschrieben werden"));
    }

    const TagLib::ByteVector *bytes = stream.data();
    // QSaveFile writes to a temporary file that takes the original's place only in commit(); a
    // return before that discards it.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return notSaved(path, QStringLiteral("kann nicht geschrieben werden"));
    if (out.write(bytes->data(), bytes->size()) != static_cast<qint64>(bytes->size()))
        return notSaved(path, QStringLiteral("kann nicht geschrieben werden"));
    // A file removed meanwhile stays removed rather than coming back.
    if (!QFileInfo::exists(path))
        return notSaved(path, QStringLiteral("ist nicht vorhanden"));
    if (!out.commit())
        return notSaved(path, QStringLiteral("kann nicht geschrieben werden"));
    return {};
}

QStringList genreNames()
{
    QStringList names;
    for (const TagLib::String &name : TagLib::ID3v1::genreList())
        names << fromTag(name);
    // Sorted by name, so a position in this list is not the ID3v1 genre number.
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace kiva
