#pragma once

#include "TagFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

// ID3 tags as bytes: an ID3v2 tag taken apart into its frames, kept as they
// are stored, so that a change of a few fields rewrites only their frames;
// the ID3v1 tag at the end of a file; and the test for MPEG audio frames.
namespace kiva::id3 {

struct Frame {
    QByteArray id;       // three characters in version 2.2, else four
    quint16 flags = 0;   // the two flag bytes, 0 in version 2.2
    QByteArray raw;      // the whole frame as stored: header, additions, data
    int headerSize = 10; // 6 in version 2.2
};

struct Tag {
    int major = 4; // 2, 3 or 4
    int revision = 0;
    quint8 flags = 0;
    QByteArray extended;          // the extended header as stored, if any
    QList<Frame> frames;          // in their order
    QByteArray junk;              // bytes after the frames that are neither frame nor padding
    qint64 size = 0;              // bytes the tag takes in the file; 0 for a new tag
    bool plainFrameSizes = false; // a version 2.4 tag written with 2.3 frame sizes

    bool hasFooter() const { return major == 4 && (flags & 0x10); }
};

// The size of the tag that begins with `header` (at least its first ten
// bytes), header and footer included; 0 when there is no ID3v2 tag.
qint64 tagSize(QByteArrayView header);

// The tag in `bytes`, which hold tagSize(bytes) bytes; nullopt when it uses
// what cannot be changed without harm (an unknown flag, a compressed 2.2 tag,
// a broken extended header).
std::optional<Tag> parseTag(const QByteArray &bytes);

// The tag as bytes. It keeps the size it had in the file when its frames
// still fit, the rest being padding, so that the audio stays where it was;
// a grown or new tag gets room for later changes. Null when the tag would
// exceed the format's limit.
QByteArray renderTag(const Tag &tag);

// The fields as the tag holds them; fields without a frame are empty.
SongTag readFields(const Tag &tag);

// Sets the fields in `set` to their values: the frame the field is read
// from gets the new value, keeping its place and its status flags; a field
// without a frame gets one at the end; an empty value removes every frame
// the field could be read from. All other frames stay as they are.
void writeFields(Tag &tag, const SongTag &values, tags::FieldSet set);

// ID3v1: the last 128 bytes of a file.
inline constexpr qint64 kV1Size = 128;
bool isV1(QByteArrayView last128);
SongTag readV1(QByteArrayView v1);
// The tag with the fields in `set` changed; the others keep their bytes.
QByteArray writeV1(QByteArray v1, const SongTag &values, tags::FieldSet set);

// The closest text in Latin-1: characters of Latin-1 as they are, letters
// beyond it without their accents, "?" for what has no such form.
QByteArray closestLatin1(const QString &text);

// Whether MPEG audio frames begin in `bytes` (at their start or after a
// little junk): a run of frames that agree in version, layer and sample
// rate. `reachesEnd`: the bytes run to the end of the audio, where a short
// song's last frame may end.
bool startsMpegAudio(QByteArrayView bytes, bool reachesEnd);

// How many bytes from where the audio should start startsMpegAudio() needs.
inline constexpr qint64 kMpegWindow = 64 * 1024 + 4 * 2882;

} // namespace kiva::id3
