#include "reports/KivaxMiniDiagram.h"
#include "reports/SongInfo.h"

#include "platform/Mp3ProbeLibrary.h"
#include "platform/doubles/ScriptedMp3Probe.h"

#include "EncodedSongs.h"
#include "Mp3Frames.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

using kiva::SongInfo;
using kiva::platform::Mp3Probe;
using kiva::platform::ScriptedMp3Probe;

namespace {

// Puts all frames into one bitrate index, so that a result can be recognised by that index.
SongInfo::Histogram histogramOf(int bitrateIndex, int frames)
{
    SongInfo::Histogram h{};
    h[std::size_t(bitrateIndex)] = frames;
    return h;
}

ScriptedMp3Probe probeWithSongs()
{
    ScriptedMp3Probe probe;
    for (const char *path : {"/m/a.mp3", "/m/b.mp3"})
        probe.answers[QString::fromLatin1(path)] = {Mp3Probe::Analysed, {128000, 0, 100, histogramOf(9, 10)}};
    return probe;
}

struct SelectionCase {
    const char *name;
    QStringList selected;
    QStringList probed;
};

TEST(SongInfo, AnalysesASongOnlyWhenTheSelectionMovesToAnotherPath)
{
    // Only a repeat of the current path is skipped. Results are not kept for later: going from a
    // to b and back to a probes three times.
    const SelectionCase cases[] = {
        {"same entry twice", {"/m/a.mp3:5", "/m/a.mp3:5"}, {"/m/a.mp3"}},
        {"same path, other priority", {"/m/a.mp3:5", "/m/a.mp3:2"}, {"/m/a.mp3"}},
        {"back to the first song", {"/m/a.mp3:5", "/m/b.mp3:5", "/m/a.mp3:5"},
         {"/m/a.mp3", "/m/b.mp3", "/m/a.mp3"}},
        {"the empty entry of an empty list", {"", "/m/a.mp3:5"}, {"/m/a.mp3"}},
    };
    for (const SelectionCase &c : cases) {
        ScriptedMp3Probe probe = probeWithSongs();
        SongInfo info(probe);
        info.setProbeAvailable(true);
        QSignalSpy shown(&info, &SongInfo::histogramReady);
        for (const QString &entry : c.selected) {
            // Waiting after each entry lets its analysis finish; otherwise the next selection
            // could overtake it and the counts would depend on timing.
            info.entrySelected(entry);
            info.waitForIdle();
        }
        EXPECT_EQ(probe.probed, c.probed) << c.name;
        EXPECT_EQ(shown.count(), c.probed.size()) << c.name;
        EXPECT_EQ(info.lastPath(), c.probed.last()) << c.name;
    }
}

TEST(SongInfo, WithoutTheLibraryNothingIsAnalysed)
{
    ScriptedMp3Probe probe = probeWithSongs();
    // The availability flag stays unset, so the selection must leave no trace, not even in
    // lastPath().
    SongInfo info(probe);
    QSignalSpy shown(&info, &SongInfo::histogramReady);
    info.entrySelected(QStringLiteral("/m/a.mp3:5"));
    info.waitForIdle();
    EXPECT_TRUE(probe.probed.isEmpty());
    EXPECT_EQ(shown.count(), 0);
    EXPECT_TRUE(info.lastPath().isEmpty());
}

// Holds the analysis of one path until the test lets it go, as a slow disk
// would.
class SlowDisk final : public Mp3Probe {
public:
    QString slowPath;
    QSemaphore release;
    QSemaphore started;
    QStringList probed; // written on the analysis thread, read after waitForIdle

    bool available() override { return true; }
    std::int32_t probe(const QString &path, Result &result) override
    {
        probed << path;
        if (path == slowPath) {
            // The two semaphores form a handshake: started tells the test that the analysis is
            // inside probe(), and release keeps it there until the test has made its other
            // selections.
            started.release();
            release.acquire();
        }
        // Index 9 marks the slow file and 11 any other, so the test can tell whose result arrived.
        result.histogram = histogramOf(path == slowPath ? 9 : 11, 1);
        return Analysed;
    }
};

TEST(SongInfo, ResultOfASongNoLongerSelectedIsDropped)
{
    SlowDisk disk;
    disk.slowPath = QStringLiteral("/m/slow.mp3");
    SongInfo info(disk);
    info.setProbeAvailable(true);
    QSignalSpy shown(&info, &SongInfo::histogramReady);

    info.entrySelected(QStringLiteral("/m/slow.mp3:5"));
    // Waits up to 10 s until the slow file is being read. Selecting earlier could overtake it in
    // the queue, and it would then be missing from the probed list.
    ASSERT_TRUE(disk.started.tryAcquire(1, 10000));
    // The window goes on while the slow file is read: two more selections.
    info.entrySelected(QStringLiteral("/m/b.mp3:5"));
    info.entrySelected(QStringLiteral("/m/c.mp3:5"));
    // Let go only after both selections, so the slow result is already outdated when it is
    // finished.
    disk.release.release();
    info.waitForIdle();

    // The song overtaken while it waited is never read; only the song
    // selected last reaches the chart.
    EXPECT_EQ(disk.probed, (QStringList{"/m/slow.mp3", "/m/c.mp3"}));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].value<SongInfo::Histogram>(), histogramOf(11, 1));
}

// After an MP3 the chart shows the frames of the song selected next, or
// none: a song without MP3 frames never shows the lines of the song
// before it.
TEST(SongInfo, ChartShowsTheSelectedSongAndNothingForOtherFormats)
{
    kiva::test::TempDir dir;
    const QString cbr = dir.write(QStringLiteral("cbr.mp3"), kiva::test::mp3Frames(120));
    const QString flac = dir.file(QStringLiteral("Lied.flac"));
    ASSERT_TRUE(kiva::test::encodeSong(flac, 2));
    const QString opus = dir.file(QStringLiteral("Lied.opus"));
    ASSERT_TRUE(kiva::test::encodeSong(opus, 1, 48000));
    // FLAC audio whose bytes happen to hold what looks like MP3 frames.
    QByteArray streamInfo("fLaC\x80\x00\x00\x22", 8);
    streamInfo += QByteArray(34, '\0');
    const QString framesInFlac = dir.write(QStringLiteral("Frames.flac"), streamInfo + kiva::test::mp3Frames(60, 11));
    const QString text = dir.write(QStringLiteral("notes.mp3"), QByteArray("no frames here"));

    kiva::platform::Mp3ProbeLibrary library(QCoreApplication::applicationDirPath());
    // The library itself counts those frames; the song information must not show them.
    Mp3Probe::Result direct;
    library.probe(framesInFlac, direct);
    ASSERT_EQ(direct.histogram[11], 60);

    SongInfo info(library);
    info.setProbeAvailable(library.available());
    ASSERT_TRUE(info.probeAvailable());
    kiva::KivaxMiniDiagram chart;
    QObject::connect(&info, &SongInfo::histogramReady, &chart, &kiva::KivaxMiniDiagram::SetMiniDiagram);
    const auto lines = [&] {
        std::map<int, int> ends;
        for (int b = 1; b <= kiva::KivaxMiniDiagram::kLines; ++b)
            if (chart.lineEnd(b) != kiva::KivaxMiniDiagram::kStubEndTwips)
                ends[b] = chart.lineEnd(b);
        return ends;
    };

    for (const QString &other : {flac, opus, framesInFlac, text, dir.file(QStringLiteral("gone.flac"))}) {
        SCOPED_TRACE(other.toStdString());
        info.entrySelected(cbr + QStringLiteral(":5"));
        info.waitForIdle();
        ASSERT_EQ(lines(), (std::map<int, int>{{9, 1320}}));
        info.entrySelected(other + QStringLiteral(":5"));
        info.waitForIdle();
        EXPECT_EQ(lines(), (std::map<int, int>{}));
        EXPECT_EQ(chart.accessibleDescription(), QStringLiteral("Keine MP3-Frames"));
    }
}

} // namespace
