// The frame analysis library, reached the way the program reaches it: by name,
// through the loader, from the directory of the running program.
#include "platform/Mp3ProbeLibrary.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

using kiva::platform::Mp3Probe;
using kiva::platform::Mp3ProbeLibrary;

namespace {

// One frame as it lies in the file. Lengths are given, not computed, so that
// the library's own length arithmetic is checked against known sizes.
struct Frame {
    int bitrateIndex = 9;
    int rateIndex = 0; // 44100 Hz
    bool padding = false;
    bool crc = false;
    int length = 417;
    quint8 sideInfo = 0;  // first side-information byte
    quint8 crcByte = 0;   // both CRC bytes, when crc is set
    quint8 byte1 = 0xFB;  // 0xFB/0xFA: MPEG-1 Layer III; the CRC bit follows `crc`
    bool decoy = false;   // a valid header of another bitrate inside the data
    int keep = -1;        // bytes written of the frame; -1 for all of it
};

QByteArray frameBytes(const Frame &f)
{
    QByteArray b(f.length, '\0');
    b[0] = char(0xFF);
    b[1] = char(f.crc ? (f.byte1 & 0xFE) : (f.byte1 | 0x01));
    b[2] = char((f.bitrateIndex << 4) | (f.rateIndex << 2) | (f.padding ? 2 : 0));
    b[3] = char(0x44);
    int side = 4;
    if (f.crc) {
        b[4] = b[5] = char(f.crcByte);
        side = 6;
    }
    b[side] = char(f.sideInfo);
    if (f.decoy && f.length > 200) {
        // Counted only by a scan that does not jump over whole frames.
        const char decoy[] = {char(0xFF), char(0xFB), char(0x10), char(0x44)};
        b.replace(f.length / 2, 4, decoy, 4);
    }
    if (f.keep >= 0)
        b.truncate(f.keep);
    return b;
}

QByteArray frames(int count, Frame f, bool alternatePadding = false)
{
    QByteArray out;
    const int base = f.length;
    for (int i = 0; i < count; ++i) {
        if (alternatePadding) {
            f.padding = i % 2 == 1;
            f.length = base + (f.padding ? 1 : 0);
        }
        out += frameBytes(f);
    }
    return out;
}

QByteArray id3Tag(int bodySize, const QByteArray &inside = {})
{
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char((bodySize >> shift) & 0x7F);
    QByteArray body(bodySize, '\0');
    body.replace(17, inside.size(), inside);
    return tag + body;
}

using Histogram = std::map<int, int>; // bitrate index -> frames; the rest 0

struct Case {
    const char *name;
    QByteArray bytes;
    std::int32_t code;
    std::int32_t averageBitrate;
    std::int32_t flags;
    std::int32_t playTime;
    Histogram histogram;
};

std::vector<Case> cases()
{
    const Frame plain;
    std::vector<Case> c;

    // 128 kbit/s at 44.1 kHz, 417 and 418 bytes in turn; a valid header in
    // the middle of every frame must be jumped over.
    c.push_back({"constant 128k", frames(100, Frame{.decoy = true}, true), 0, 127859, 0, 2, {{9, 100}}});
    {
        QByteArray b = frames(40, plain) + frameBytes(Frame{.sideInfo = 0x80}) + frames(9, plain);
        c.push_back({"one side-information bit set", b, 0, 127706, 2, 1, {{9, 50}}});
    }
    c.push_back({"side-information bits outside the mask", frames(50, Frame{.sideInfo = 0x70}), 0, 127706, 0, 1, {{9, 50}}});
    {
        QByteArray b;
        for (int i = 0; i < 30; ++i)
            b += frameBytes(plain) + frameBytes(Frame{.bitrateIndex = 11, .length = 626});
        c.push_back({"alternating 128k and 192k", b, 0, 159709, 1, 1, {{9, 30}, {11, 30}}});
    }
    {
        // Every table entry once: lengths 144 * bitrate / 44100, truncated.
        const int lengths[] = {104, 130, 156, 182, 208, 261, 313, 365, 417, 522, 626, 731, 835, 1044};
        QByteArray b;
        Histogram h;
        for (int i = 1; i <= 14; ++i) {
            b += frameBytes(Frame{.bitrateIndex = i, .length = lengths[i - 1]});
            h[i] = 1;
        }
        c.push_back({"every bitrate index", b, 0, 128931, 1, 0, h});
    }
    c.push_back({"48 kHz with padding", frames(20, Frame{.rateIndex = 1, .length = 384}, true), 0, 128166, 0, 0, {{9, 20}}});
    c.push_back({"32 kHz", frames(20, Frame{.rateIndex = 2, .length = 576}), 0, 128000, 0, 0, {{9, 20}}});
    c.push_back({"32 kHz at 320k, longest frames", frames(20, Frame{.bitrateIndex = 14, .rateIndex = 2, .length = 1440, .decoy = true}, true), 0, 320111, 0, 0, {{14, 20}}});

    // The CRC moves the side-information byte from 4 to 6 bytes in.
    c.push_back({"CRC, side byte behind it set", frames(50, Frame{.crc = true, .sideInfo = 0x01}), 0, 127706, 2, 1, {{9, 50}}});
    c.push_back({"CRC bytes set, side byte clear", frames(50, Frame{.crc = true, .crcByte = 0x8F}), 0, 127706, 0, 1, {{9, 50}}});
    {
        // Without a CRC the byte 6 bytes in is ordinary data.
        QByteArray b = frames(50, plain);
        for (int i = 0; i < 50; ++i)
            b[i * 417 + 6] = char(0x8F);
        c.push_back({"no CRC, byte 6 set", b, 0, 127706, 0, 1, {{9, 50}}});
    }

    // Headers the scan must reject; the other bytes are all 0.
    c.push_back({"MPEG-2", frames(20, Frame{.byte1 = 0xF3}), 2, 0, 0, 0, {}});
    c.push_back({"Layer II", frames(20, Frame{.byte1 = 0xFD}), 2, 0, 0, 0, {}});
    c.push_back({"Layer I", frames(20, Frame{.byte1 = 0xFF}), 2, 0, 0, 0, {}});
    c.push_back({"reserved layer", frames(20, Frame{.byte1 = 0xF9}), 2, 0, 0, 0, {}});
    c.push_back({"MPEG-2.5", frames(20, Frame{.byte1 = 0xE3}), 2, 0, 0, 0, {}});
    c.push_back({"reserved sample rate", frames(20, Frame{.rateIndex = 3}), 2, 0, 0, 0, {}});
    c.push_back({"bitrate index 15", frames(20, Frame{.bitrateIndex = 15}), 2, 0, 0, 0, {}});

    c.push_back({"free format in the middle",
                 frames(5, plain) + frameBytes(Frame{.bitrateIndex = 0}) + frames(5, plain), 2, 0, 0, 0, {{9, 5}}});
    c.push_back({"free format first", frameBytes(Frame{.bitrateIndex = 0}) + frames(5, plain), 2, 0, 0, 0, {}});

    {
        // Inside the tag: one sync whose bitrate index is forbidden and one
        // that is not even a sync.
        const QByteArray inside("\xFF\xFB\xF0\x00\xFF\x0F\xFF", 7);
        c.push_back({"ID3v2 tag in front", id3Tag(301, inside) + frames(20, plain), 0, 127706, 0, 0, {{9, 20}}});
    }
    {
        QByteArray b;
        const QByteArray junk("\x00\xFF\x00\xFF\xEF\x12\xFF", 7);
        for (int i = 0; i < 30; ++i)
            b += frameBytes(plain) + junk;
        c.push_back({"junk between frames", b, 0, 127706, 0, 0, {{9, 30}}});
    }

    // A cut frame counts in full while its side-information byte is in the
    // file: 6 bytes from the header on, 8 with a CRC.
    c.push_back({"last frame cut short", frames(9, plain) + frameBytes(Frame{.keep = 200}), 0, 127706, 0, 0, {{9, 10}}});
    c.push_back({"last frame 6 bytes", frames(9, plain) + frameBytes(Frame{.keep = 6}), 0, 127706, 0, 0, {{9, 10}}});
    c.push_back({"last frame 5 bytes", frames(9, plain) + frameBytes(Frame{.keep = 5}), 0, 127706, 0, 0, {{9, 9}}});
    c.push_back({"last CRC frame 8 bytes", frames(9, plain) + frameBytes(Frame{.crc = true, .keep = 8}), 0, 127706, 0, 0, {{9, 10}}});
    c.push_back({"last CRC frame 7 bytes", frames(9, plain) + frameBytes(Frame{.crc = true, .keep = 7}), 0, 127706, 0, 0, {{9, 9}}});
    // A header too close to the end to be counted still gives the sample
    // rate the averages are computed with, once all 4 of its bytes are in.
    c.push_back({"uncounted 48 kHz header, 4 bytes",
                 frames(9, plain) + frameBytes(Frame{.rateIndex = 1, .keep = 4}), 0, 139000, 0, 0, {{9, 9}}});
    c.push_back({"uncounted 48 kHz header, 3 bytes",
                 frames(9, plain) + frameBytes(Frame{.rateIndex = 1, .keep = 3}), 0, 127706, 0, 0, {{9, 9}}});
    c.push_back({"only 4 bytes of header", frameBytes(Frame{.keep = 4}), 2, 0, 0, 0, {}});

    c.push_back({"empty file", QByteArray(), 2, 0, 0, 0, {}});
    c.push_back({"3-byte file", QByteArray("\xFF\xFB\x90", 3), 2, 0, 0, 0, {}});
    c.push_back({"syncs everywhere, none valid", QByteArray(5000, char(0xFF)), 2, 0, 0, 0, {}});
    {
        // Larger than the library's read window, frames straddling its edges.
        QByteArray b = id3Tag(1001) + frames(3000, Frame{.decoy = true}, true);
        c.push_back({"3000 frames, 1.2 MB", b, 0, 127859, 0, 78, {{9, 3000}}});
    }
    return c;
}

std::array<std::int32_t, 16> expectedHistogram(const Histogram &h)
{
    std::array<std::int32_t, 16> a{};
    for (const auto &[index, count] : h)
        a[size_t(index)] = count;
    return a;
}

Mp3Probe::Result filledWithGarbage()
{
    Mp3Probe::Result r;
    r.averageBitrate = r.flags = r.playTime = -7;
    r.histogram.fill(-7);
    return r;
}

class Mp3ProbeTest : public ::testing::Test {
protected:
    kiva::test::TempDir dir;
    // Beside the test program, as beside the player.
    Mp3ProbeLibrary library{QCoreApplication::applicationDirPath()};
};

TEST_F(Mp3ProbeTest, GeneratedFilesGiveKnownAnswers)
{
    ASSERT_TRUE(library.available());
    int n = 0;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QStringLiteral("f%1.mp3").arg(n++), c.bytes);
        Mp3Probe::Result r = filledWithGarbage();
        EXPECT_EQ(library.probe(path, r), c.code);
        EXPECT_EQ(r.averageBitrate, c.averageBitrate);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.playTime, c.playTime);
        EXPECT_EQ(r.histogram, expectedHistogram(c.histogram));
    }
}

TEST_F(Mp3ProbeTest, UnreadableLeavesHistogramAlone)
{
    QDir(dir.path()).mkdir(QStringLiteral("folder.mp3"));
    for (const QString &path : {dir.file(QStringLiteral("missing.mp3")), dir.file(QStringLiteral("folder.mp3")),
                                QString()}) {
        SCOPED_TRACE(path.toStdString());
        Mp3Probe::Result r = filledWithGarbage();
        EXPECT_EQ(library.probe(path, r), Mp3Probe::Unreadable);
        EXPECT_EQ(r.averageBitrate, 0);
        EXPECT_EQ(r.flags, 0);
        EXPECT_EQ(r.playTime, 0);
        EXPECT_EQ(r.histogram, filledWithGarbage().histogram);
    }
}

TEST_F(Mp3ProbeTest, NonAsciiPathIsPassedAsLocaleBytes)
{
    const QString path = dir.write(QStringLiteral("Grüße – Lied.mp3"), frames(20, Frame{}));
    Mp3Probe::Result r;
    EXPECT_EQ(library.probe(path, r), Mp3Probe::Analysed);
    EXPECT_EQ(r.histogram[9], 20);
}

TEST_F(Mp3ProbeTest, RepeatedCallsKeepNothing)
{
    const QString a = dir.write(QStringLiteral("a.mp3"), frames(30, Frame{}));
    const QString b = dir.write(QStringLiteral("b.mp3"), frameBytes(Frame{.bitrateIndex = 11, .length = 626}) + frames(5, Frame{}));
    for (int round = 0; round < 2; ++round) {
        Mp3Probe::Result ra, rb;
        EXPECT_EQ(library.probe(a, ra), 0);
        EXPECT_EQ(library.probe(b, rb), 0);
        EXPECT_EQ(ra.flags, 0);
        EXPECT_EQ(ra.histogram, expectedHistogram({{9, 30}}));
        EXPECT_EQ(rb.flags, 1);
        EXPECT_EQ(rb.histogram, expectedHistogram({{9, 5}, {11, 1}}));
    }
}

TEST(Mp3ProbeCli, PrintsOneLinePerFile)
{
    kiva::test::TempDir dir;
    const QString good = dir.write(QStringLiteral("good.mp3"),
                                   frames(30, Frame{}) + frames(10, Frame{.bitrateIndex = 11, .length = 626}));
    QProcess cli;
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mp3probe-cli"),
              {good, dir.file(QStringLiteral("missing.mp3"))});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 1); // one file could not be analysed
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_EQ(out, good + QStringLiteral(": result 0, average bitrate 143707, flags 1, play time 1, frames 9:30 11:10\n") +
                       dir.file(QStringLiteral("missing.mp3")) +
                       QStringLiteral(": result 1, average bitrate 0, flags 0, play time 0, frames\n"));
}

} // namespace
