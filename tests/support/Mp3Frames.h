#pragma once

#include <QByteArray>

namespace kiva::test {

// MPEG-1 Layer III frames at 44.1 kHz without CRC or padding and with zeroed
// bodies: valid frames that decode as silence. Bitrate index 9 is 128 kbit/s
// (417 bytes a frame), 11 is 192 kbit/s (626 bytes).
inline QByteArray mp3Frame(int bitrateIndex)
{
    const int length = bitrateIndex == 11 ? 626 : 417;
    QByteArray frame(length, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(bitrateIndex << 4);
    frame[3] = char(0x64);
    return frame;
}

inline QByteArray mp3Frames(int count, int bitrateIndex = 9)
{
    return mp3Frame(bitrateIndex).repeated(count);
}

} // namespace kiva::test
