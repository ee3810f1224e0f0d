#include "SongInfo.h"

#include "platform/Mp3ProbeLibrary.h"
#include "SongTag.h"
#include "playlist/SongEntry.h"

#include <QCoreApplication>

namespace kiva {

SongInfo::SongInfo(platform::Mp3Probe &probe, QObject *parent)
    : QObject(parent), probe_(probe)
{
    // One song at a time: a newer selection waits for the file being read,
    // and the ones it overtook are skipped.
    pool_.setMaxThreadCount(1);
}

SongInfo::~SongInfo()
{
    ++request_;
    pool_.waitForDone();
}

void SongInfo::entrySelected(const QString &entry)
{
    const QString path = entryPath(entry);
    if (!available_ || path == lastPath_)
        return;
    lastPath_ = path;
    const std::uint64_t request = ++request_;
    // No path, no song: nothing to analyse, and whatever is still on its
    // way belongs to a song no longer selected.
    if (path.isEmpty())
        return;
    pool_.start([this, path, request] {
        if (request != request_)
            return;
        platform::Mp3Probe::Result result;
        // What the library finds in another format's audio are chance
        // patterns, no bitrates: such a song shows an empty chart.
        if (!holdsOtherAudio(path))
            probe_.probe(path, result);
        QMetaObject::invokeMethod(
            this, [this, request, histogram = result.histogram] { deliver(request, histogram); },
            Qt::QueuedConnection);
    });
}

void SongInfo::deliver(std::uint64_t request, const Histogram &histogram)
{
    if (request == request_)
        emit histogramReady(histogram);
}

void SongInfo::waitForIdle()
{
    pool_.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

} // namespace kiva
