#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <cstdint>

namespace kiva {

namespace platform { class Mp3Probe; }

// The song information of the selected entry of playlist 1: its file is
// analysed by MP3Probe and the frame histogram announced for the mini
// diagram. A song of another format (FLAC, Ogg, MP4, ...) is not analysed
// and announces a histogram without frames. The analysis runs on a thread of its own, so a slow disk or a
// huge file never holds up the window; a result that arrives after the
// selection has moved on to another song is dropped.
class SongInfo : public QObject {
    Q_OBJECT
public:
    using Histogram = std::array<std::int32_t, 16>;

    // probe must outlive this object.
    explicit SongInfo(platform::Mp3Probe &probe, QObject *parent = nullptr);
    ~SongInfo() override;

    // MP3ProbeAvailable: without the library nothing is analysed.
    void setProbeAvailable(bool available) { available_ = available; }
    bool probeAvailable() const { return available_; }

    // The selected entry of playlist 1 changed (a click, the keyboard or the
    // program). Selecting the song analysed last again does nothing.
    void entrySelected(const QString &entry);

    // The path last handed to the analysis; empty at first.
    const QString &lastPath() const { return lastPath_; }

    // Waits until no analysis is running and delivers what has arrived.
    void waitForIdle();

signals:
    // The frames per bitrate index of the selected song; all zero when it
    // has no MP3 frames.
    void histogramReady(const kiva::SongInfo::Histogram &histogram);

private:
    void deliver(std::uint64_t request, const Histogram &histogram);

    platform::Mp3Probe &probe_;
    bool available_ = false;
    QString lastPath_;
    // Counts the songs asked for; a job or a result of an older one is stale.
    std::atomic<std::uint64_t> request_ = 0;
    QThreadPool pool_;
};

} // namespace kiva
