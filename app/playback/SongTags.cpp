/*
 * Reads the title, artist, album, track number, length, ReplayGain presence and cover picture of a
 * song file through TagLib. A path is encoded to a byte string and opened as a FileRef, which owns
 * the file and its tags while the reading lasts. Texts are shortened and cleaned on the way out,
 * and the concrete file type decides how pictures are gathered. An exception discards whatever was
 * read so far, so callers get either a finished result or an empty one.
 */
#include "SongTags.h"

#include "platform/CodePage.h"

#include <QFile>

#include <attachedpictureframe.h>
#include <fileref.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tpropertymap.h>

#include <exception>
#include <vector>

namespace kiva {

namespace {

QString boundedText(const TagLib::String &text)
{
    QString s = QString::fromStdWString(text.toWString()).left(kMaxTagText);
    // A control character would break the one-line displays it goes to.
    for (QChar &c : s) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    // The cut counts UTF-16 units and may split a surrogate pair; a first half left at the end is
    // no valid character.
    if (!s.isEmpty() && s.back().isHighSurrogate())
        s.chop(1);
    // Trimming comes last so that blanks made from control characters go too: "\nAbc" becomes "
    // Abc", then "Abc".
    return s.trimmed();
}

// "jpg" or "png" by the picture's own first bytes, whatever its tag claims.
QString imageSuffix(const TagLib::ByteVector &data)
{
    // Plain char may be signed, in which case byte 0xFF would read as -1 and never match without
    // the cast.
    if (data.size() >= 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF)
        return QStringLiteral("jpg");
    if (data.size() >= 8 && data.startsWith(TagLib::ByteVector("\x89PNG\r\n\x1a\n", 8)))
        return QStringLiteral("png");
    return {};
}

void takeCover(SongTags &tags, const TagLib::ByteVector &data)
{
    // An empty, oversized or unrecognised picture leaves the cover fields untouched; no second
    // picture is tried.
    if (data.isEmpty() || data.size() > unsigned(kMaxCoverBytes))
        return;
    const QString suffix = imageSuffix(data);
    if (suffix.isEmpty())
        return;
    // Copies the bytes, since the result outlives the TagLib file.
    tags.cover = QByteArray(data.data(), int(data.size()));
    tags.coverSuffix = suffix;
}

// The front cover, else the first picture.
template <typename Picture>
const Picture *frontOrFirst(const std::vector<const Picture *> &pictures)
{
    for (const Picture *p : pictures) {
        if (p->type() == Picture::FrontCover)
            return p;
    }
    return pictures.empty() ? nullptr : pictures.front();
}

void readMpegCover(SongTags &tags, TagLib::MPEG::File &file)
{
    // With false, TagLib returns null for a missing ID3v2 tag instead of creating an empty one.
    TagLib::ID3v2::Tag *id3 = file.ID3v2Tag(false);
    if (!id3)
        return;
    std::vector<const TagLib::ID3v2::AttachedPictureFrame *> pictures;
    for (const TagLib::ID3v2::Frame *frame : id3->frameListMap()["APIC"]) {
        if (const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame))
            pictures.push_back(picture);
    }
    if (const auto *chosen = frontOrFirst(pictures))
        takeCover(tags, chosen->picture());
}

void readFlacCover(SongTags &tags, TagLib::FLAC::File &file)
{
    std::vector<const TagLib::FLAC::Picture *> pictures;
    for (const TagLib::FLAC::Picture *picture : file.pictureList())
        pictures.push_back(picture);
    if (const auto *chosen = frontOrFirst(pictures))
        takeCover(tags, chosen->data());
}

bool replayGainIn(const TagLib::PropertyMap &properties)
{
    return properties.contains("REPLAYGAIN_TRACK_GAIN") || properties.contains("REPLAYGAIN_ALBUM_GAIN");
}

} // namespace

SongTags readSongTags(const QString &path)
{
    SongTags tags;
    try {
        const QByteArray name = platform::encodeCodePage(path);
        TagLib::FileRef ref(name.constData(), true, TagLib::AudioProperties::Fast);
        if (ref.isNull())
            return tags;
        tags.readable = true;
        if (const TagLib::Tag *tag = ref.tag()) {
            tags.title = boundedText(tag->title());
            tags.artist = boundedText(tag->artist());
            tags.album = boundedText(tag->album());
            // 0 also stands for a missing number in TagLib, so 10000 counts as no track.
            tags.track = tag->track() <= 9999 ? int(tag->track()) : 0;
        }
        if (const TagLib::AudioProperties *audio = ref.audioProperties())
            tags.lengthMs = audio->lengthInMilliseconds() > 0 ? audio->lengthInMilliseconds() : 0;
        tags.replayGain = replayGainIn(ref.file()->properties());
        if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(ref.file()))
            readMpegCover(tags, *mpeg);
        else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(ref.file()))
            readFlacCover(tags, *flac);
    } catch (const std::exception &) {
        // A tag the library cannot take is no tag.
        return SongTags{};
    }
    return tags;
}

bool hasReplayGainTags(const QString &path)
{
    try {
        const QByteArray name = platform::encodeCodePage(path);
        // False skips the audio properties, as only the tags matter here.
        TagLib::FileRef ref(name.constData(), false);
        return !ref.isNull() && replayGainIn(ref.file()->properties());
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace kiva
