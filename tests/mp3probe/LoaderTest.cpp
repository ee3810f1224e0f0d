// The loader when the library is not where it should be. A separate program
// from the library tests: once the real library is loaded, the dynamic loader
// finds it by name no matter where the loader is told to look.
#include "platform/Mp3ProbeLibrary.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using kiva::platform::Mp3Probe;
using kiva::platform::Mp3ProbeLibrary;

namespace {

Mp3Probe::Result filledWithGarbage()
{
    Mp3Probe::Result r;
    r.averageBitrate = r.flags = r.playTime = -7;
    r.histogram.fill(-7);
    return r;
}

TEST(Mp3ProbeLoader, MissingLibraryIsReportedAndNeverCalled)
{
    kiva::test::TempDir empty;
    Mp3ProbeLibrary library(empty.path());
    EXPECT_FALSE(library.available());
    const QString file = empty.write(QStringLiteral("a.mp3"), QByteArray("\xFF\xFB\x90\x44", 4));
    Mp3Probe::Result r = filledWithGarbage();
    EXPECT_EQ(library.probe(file, r), Mp3Probe::Unavailable);
    EXPECT_EQ(r.averageBitrate, -7);
    EXPECT_EQ(r.histogram, filledWithGarbage().histogram);
    // Still missing on the next song, without trying again.
    EXPECT_EQ(library.probe(file, r), Mp3Probe::Unavailable);
}

TEST(Mp3ProbeLoader, LibraryBrokenBesideProgramIsFoundButUnusable)
{
    kiva::test::TempDir dir;
    dir.write(QStringLiteral("libMP3Probe.so"), QByteArray("not a library"));
    Mp3ProbeLibrary library(dir.path());
    EXPECT_TRUE(library.available());
    Mp3Probe::Result r = filledWithGarbage();
    EXPECT_EQ(library.probe(dir.write(QStringLiteral("a.mp3"), QByteArray(100, '\0')), r),
              Mp3Probe::Unavailable);
    EXPECT_EQ(r.histogram, filledWithGarbage().histogram);
}

} // namespace
