#pragma once

#include <QString>

namespace kiva::test {

// A song file as other tools write it, made by Debian's encoders (installed
// by tools/install-deps): sox writes FLAC, Ogg Vorbis, WAV and AIFF, chosen
// by the name's extension; opusenc writes Opus. A tone of `seconds` at
// `rate` Hz, two channels. False when the tool failed or is missing.
bool encodeSong(const QString &path, double seconds, int rate = 44100);

} // namespace kiva::test
